/*
 * Puts a dock window on an X server through a private xcb connection and tells the window manager
 * how much room it reserves. The constructor does the whole setup: connect, find the screen,
 * measure the root window, place the window along the chosen edge, write the properties and map
 * it. If a step before window creation fails it returns early with m_nWindow still 0, which
 * IsValid(), WriteStruts() and the destructor check. SetDepth() later rewrites only the
 * reservation.
 */
#include "tests/support/CTestDock.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace Twinora::Test {

namespace {

// Waits for the server's reply, creating the atom if it does not exist yet. A failed request gives
// XCB_ATOM_NONE; the reply is allocated by xcb and freed here.
xcb_atom_t Atom(xcb_connection_t* pConnection, const char* pszName)
{
    xcb_intern_atom_reply_t* pReply = xcb_intern_atom_reply(
        pConnection, xcb_intern_atom(pConnection, 0, static_cast<quint16>(std::strlen(pszName)), pszName),
        nullptr);
    const xcb_atom_t nAtom = pReply ? pReply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(pReply);
    return nAtom;
}

} // namespace

CTestDock::CTestDock(const QRect& rcDisplay, EEdge edge, int nDepth, EStrut strut)
    : m_rcDisplay(rcDisplay), m_edge(edge), m_nDepth(nDepth), m_strut(strut)
{
    int nScreen = 0;
    m_pConnection = xcb_connect(nullptr, &nScreen);
    // xcb_connect() returns an object even on failure, so the destructor still has to disconnect
    // it.
    if (xcb_connection_has_error(m_pConnection))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection));
    // nScreen is the screen number the display name asks for; the iterator moves on that many
    // times.
    for (; it.rem > 0 && nScreen > 0; --nScreen)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return;
    const xcb_screen_t* pScreen = it.data;
    xcb_get_geometry_reply_t* pRoot =
        xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, pScreen->root), nullptr);
    if (!pRoot)
        return;
    m_rootSize = QSize(pRoot->width, pRoot->height);
    std::free(pRoot);

    // Starts as the whole display and is cut down to a strip of m_nDepth pixels. QRect::right() is
    // the last pixel inside, hence the + 1: a display covering x 0 to 1919 with depth 40 gets left
    // 1880, so the strip is 1880 to 1919.
    QRect rcWindow = m_rcDisplay;
    switch (m_edge) {
    case EEdge::Left:
        rcWindow.setWidth(m_nDepth);
        break;
    case EEdge::Right:
        rcWindow.setLeft(m_rcDisplay.right() + 1 - m_nDepth);
        break;
    case EEdge::Top:
        rcWindow.setHeight(m_nDepth);
        break;
    case EEdge::Bottom:
        rcWindow.setTop(m_rcDisplay.bottom() + 1 - m_nDepth);
        break;
    }

    m_nWindow = xcb_generate_id(m_pConnection);
    const quint32 nBackground = pScreen->black_pixel;
    xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, m_nWindow, pScreen->root,
                      static_cast<qint16>(rcWindow.x()), static_cast<qint16>(rcWindow.y()),
                      static_cast<quint16>(rcWindow.width()), static_cast<quint16>(rcWindow.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, pScreen->root_visual, XCB_CW_BACK_PIXEL, &nBackground);
    const xcb_atom_t nDockType = Atom(m_pConnection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, m_nWindow,
                        Atom(m_pConnection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &nDockType);
    // Everything a window manager reads is in place before the dock is mapped, as a panel does it.
    WriteStruts();
    xcb_map_window(m_pConnection, m_nWindow);
    xcb_flush(m_pConnection);
}

CTestDock::~CTestDock()
{
    if (m_nWindow != 0)
        xcb_destroy_window(m_pConnection, m_nWindow);
    if (m_pConnection) {
        xcb_flush(m_pConnection);
        xcb_disconnect(m_pConnection);
    }
}

// The window keeps its size; only the reserved room changes. The flush sends the buffered request,
// as no reply is awaited here.
void CTestDock::SetDepth(int nDepth)
{
    m_nDepth = nDepth;
    WriteStruts();
    xcb_flush(m_pConnection);
}

void CTestDock::WriteStruts()
{
    if (m_nWindow == 0)
        return;
    // Widths from the root window's edges, and the display's side as the range along the edge.
    const quint32 nLeft = m_rcDisplay.left(), nRight = m_rcDisplay.right();
    const quint32 nTop = m_rcDisplay.top(), nBottom = m_rcDisplay.bottom();
    // The first four values are the widths at left, right, top and bottom; then come start and end
    // pairs, both inclusive, in the same edge order. Unused edges stay 0.
    std::array<quint32, 12> partial{};
    switch (m_edge) {
    case EEdge::Left:
        partial[0] = nLeft + m_nDepth;
        partial[4] = nTop;
        partial[5] = nBottom;
        break;
    case EEdge::Right:
        // Adds the room between the display and the root window's edge. With a root 3840 wide, a
        // display ending at x 1919 and depth 40, this is 3840 - 1 - 1919 + 40 = 1960.
        partial[1] = m_rootSize.width() - 1 - nRight + m_nDepth;
        partial[6] = nTop;
        partial[7] = nBottom;
        break;
    case EEdge::Top:
        partial[2] = nTop + m_nDepth;
        partial[8] = nLeft;
        partial[9] = nRight;
        break;
    case EEdge::Bottom:
        partial[3] = m_rootSize.height() - 1 - nBottom + m_nDepth;
        partial[10] = nLeft;
        partial[11] = nRight;
        break;
    }
    // The older property takes just the first four values of the same array, so the ranges are
    // dropped.
    if (m_strut == EStrut::Partial)
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, m_nWindow,
                            Atom(m_pConnection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                            partial.data());
    else
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, m_nWindow,
                            Atom(m_pConnection, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, partial.data());
}

} // namespace Twinora::Test
