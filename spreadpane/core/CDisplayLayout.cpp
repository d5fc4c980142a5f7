/*
 * Works out where a number of equally sized browser windows go on the given displays. Enumerate
 * takes the displays, Arrange shares out the windows and fixes their size, and GetWindowPos turns
 * a window's number into its corner. Each works on what the one before has stored, so they must be
 * called in that order.
 */
#include "spreadpane/core/CDisplayLayout.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace Twinora::Spreadpane {

void CDisplayLayout::Enumerate(const QList<CDisplayInfo>& displays)
{
    m_displays.clear();
    for (CDisplayInfo display : displays) {
        if (display.m_rcWork.isEmpty())
            continue;
        display.m_nWindows = 0;
        m_displays.append(display);
    }
    // Forgets the last Arrange, so CanPlace is false until the next one.
    m_nWindows = 0;
    m_nWidth = 0;
    m_nHeight = 0;
}

void CDisplayLayout::Arrange(int n)
{
    m_nWindows = std::max(0, n);
    m_nWidth = 0;
    m_nHeight = 0;
    for (CDisplayInfo& display : m_displays)
        display.m_nWindows = 0;
    const int nDisplays = int(m_displays.size());
    if (nDisplays == 0 || m_nWindows == 0)
        return;

    // Narrowest first; equally wide displays keep the desktop's order.
    QList<int> widthOrder(nDisplays);
    std::iota(widthOrder.begin(), widthOrder.end(), 0);
    std::stable_sort(widthOrder.begin(), widthOrder.end(), [this](int a, int b) {
        return m_displays[a].m_rcWork.width() < m_displays[b].m_rcWork.width();
    });
    // The r widest displays carry one window more than the others.
    const int q = m_nWindows / nDisplays;
    // With 5 windows on work areas 1920 and 1280 wide, q is 2 and r is 1: the wide one gets 3 and
    // the narrow one 2. Both shares are then 640, which becomes the common width unless the
    // minimum is larger.
    const int r = m_nWindows % nDisplays;
    for (int p = 0; p < nDisplays; ++p)
        m_displays[widthOrder[p]].m_nWindows = q + (nDisplays - p - 1 < r ? 1 : 0);

    // The height of the lowest display that receives a window: a display without one does not
    // limit the others.
    int nWidth = std::numeric_limits<int>::max();
    int nHeight = std::numeric_limits<int>::max();
    for (const CDisplayInfo& display : std::as_const(m_displays)) {
        if (display.m_nWindows == 0)
            continue;
        nWidth = std::min(nWidth, display.m_rcWork.width() / display.m_nWindows);
        nHeight = std::min(nHeight, display.m_rcWork.height());
    }
    m_nWidth = std::max(nWidth, m_nMinWidth);
    m_nHeight = nHeight;
}

QList<int> CDisplayLayout::LeftOrder() const
{
    QList<int> order(m_displays.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const int nLeftA = m_displays[a].m_rcWork.left();
        const int nLeftB = m_displays[b].m_rcWork.left();
        return nLeftA != nLeftB ? nLeftA < nLeftB : a > b;
    });
    return order;
}

QPoint CDisplayLayout::GetWindowPos(int i) const
{
    if (!CanPlace() || i < 0 || i >= m_nWindows)
        return {};
    int nBefore = 0;
    for (const int d : LeftOrder()) {
        const CDisplayInfo& display = m_displays[d];
        // Window i lies further on if the windows up to and including this display number i or
        // fewer; a display that received none is passed over in the same way.
        if (nBefore + display.m_nWindows <= i) {
            nBefore += display.m_nWindows;
            continue;
        }
        const QRect& rcWork = display.m_rcWork;
        const int nOnDisplay = i - nBefore;
        // With a minimum of 500 and three windows on 1200 pixels, 1500 does not fit, so the step
        // is (1200 - 500) / 2 = 350 and the corners lie 0, 350 and 700 from the left edge. If a
        // single window is already wider than the work area, the step is 0 and all of them share
        // that edge.
        int nStep = m_nWidth;
        // Windows wider than their share overlap evenly, the last ending at the right edge.
        if (m_nWidth * display.m_nWindows > rcWork.width())
            nStep = display.m_nWindows > 1 ? std::max(0, rcWork.width() - m_nWidth) / (display.m_nWindows - 1)
                                           : 0;
        return {rcWork.left() + nOnDisplay * nStep, rcWork.top()};
    }
    return {};
}

QPoint CDisplayLayout::GetPromptCentre() const
{
    if (m_displays.isEmpty())
        return {300, 200};
    // The first display with the leftmost work area, counting only left edges below 32000.
    const CDisplayInfo* pChosen = nullptr;
    for (const CDisplayInfo& display : m_displays) {
        if (display.m_rcWork.left() >= 32000)
            continue;
        if (pChosen == nullptr || display.m_rcWork.left() < pChosen->m_rcWork.left())
            pChosen = &display;
    }
    // Every left edge was 32000 or more, so the first display serves.
    if (pChosen == nullptr)
        pChosen = &m_displays.first();
    const QRect& rc = pChosen->m_rcWork;
    return {rc.left() + rc.width() / 2, rc.top() + rc.height() / 2};
}

} // namespace Twinora::Spreadpane
