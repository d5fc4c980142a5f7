#pragma once

#include <QRect>
#include <QSize>

struct xcb_connection_t;

namespace Twinora::Test {

// A dock on the test desktop, mapped the way a panel maps one: a window of type
// _NET_WM_WINDOW_TYPE_DOCK along one edge of a display, reserving its depth there with struts
// measured from the root window's edges, on an X connection of its own (a client apart from the
// program under test, as a real panel is). Gone with the object.
class CTestDock final
{
public:
    enum class EEdge
    {
        Left,
        Right,
        Top,
        Bottom
    };
    enum class EStrut
    {
        // _NET_WM_STRUT_PARTIAL, limited to the display's side.
        Partial,
        // Only the older _NET_WM_STRUT, which reserves along the root window's whole edge.
        Widths
    };

    CTestDock(const QRect& rcDisplay, EEdge edge, int nDepth, EStrut strut = EStrut::Partial);
    ~CTestDock();
    CTestDock(const CTestDock&) = delete;
    CTestDock& operator=(const CTestDock&) = delete;

    // Whether the window exists (the X server was reached).
    bool IsValid() const { return m_nWindow != 0; }

    // Reserves another depth on the mapped dock, as a panel that changes its size does.
    void SetDepth(int nDepth);

private:
    void WriteStruts();

    xcb_connection_t* m_pConnection = nullptr;
    quint32 m_nWindow = 0;
    QRect m_rcDisplay;
    EEdge m_edge;
    int m_nDepth;
    EStrut m_strut;
    QSize m_rootSize;
};

} // namespace Twinora::Test
