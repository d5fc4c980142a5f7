#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace Twinora::Spreadpane {

// One display as the layout sees it, in the desktop's coordinates.
struct CDisplayInfo
{
    QRect m_rcMonitor;
    // Without docks and panels; null when they cover the whole display.
    QRect m_rcWork;
    bool m_bPrimary = false;
    // Windows this display receives in the current layout.
    int m_nWindows = 0;
};

// The browser windows side by side, left to right across the displays, all of one size: how
// many windows each display receives, the common size and each window's corner. Pure arithmetic
// over the list of displays it is given, in the desktop's order (Qt's screens), on which every
// tie-break is defined.
class CDisplayLayout
{
public:
    CDisplayLayout() = default;
    virtual ~CDisplayLayout() = default;

    // Takes the displays anew. A display whose work area is empty cannot take a window and is
    // left out.
    void Enumerate(const QList<CDisplayInfo>& displays);
    // Distributes n windows and fixes the common width and height.
    virtual void Arrange(int n);
    // Width and height of the last Arrange; 0 when it placed nothing.
    virtual int GetWindowWidth() const { return m_nWidth; }
    virtual int GetWindowHeight() const { return m_nHeight; }
    // The top-left corner of window i of the last Arrange; (0, 0) outside it.
    virtual QPoint GetWindowPos(int i) const;
    // Where the closing prompts are centred.
    QPoint GetPromptCentre() const;

    // The narrowest window the browser makes. Where the common width falls below it, the windows
    // take it and the windows of a display overlap evenly, the last ending at the work area's
    // right edge: equal widths matter more than no overlap.
    void SetMinimumWidth(int nWidth) { m_nMinWidth = nWidth; }
    int MinimumWidth() const { return m_nMinWidth; }

    // Whether the last Arrange placed windows: with no display, or none receiving a window, it
    // did not, and the windows stay where the browser opens them.
    bool CanPlace() const { return m_nWidth > 0 && m_nHeight > 0; }
    const QList<CDisplayInfo>& Displays() const { return m_displays; }
    int DisplayCount() const { return int(m_displays.size()); }
    int WindowCount() const { return m_nWindows; }

private:
    // The displays sorted by their work area's left edge; equal edges, the one later in the
    // desktop's order first.
    QList<int> LeftOrder() const;

    QList<CDisplayInfo> m_displays;
    int m_nWindows = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nMinWidth = 0;
};

} // namespace Twinora::Spreadpane
