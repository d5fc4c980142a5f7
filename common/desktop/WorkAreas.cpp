/*
 * Works out what docks leave free on each monitor, purely from numbers and without asking the X
 * server. The two CStrut factories turn raw property values into one form, bounded and with
 * inclusive ranges. ComputeWorkAreas then builds each strut's four bands in root coordinates and
 * moves in the matching edge of every monitor a band touches.
 */
#include "common/desktop/WorkAreas.h"

#include <algorithm>

namespace Twinora {

namespace {

// Cardinals are unsigned 32-bit; anything beyond the largest X coordinate only means "all of it".
constexpr quint32 kLargestCoordinate = 1u << 16;

int Cardinal(quint32 nValue)
{
    // The limit applies before the cast: 0xFFFFFFFF becomes 65536, where a plain cast would give
    // -1.
    return static_cast<int>(std::min(nValue, kLargestCoordinate));
}

// The rectangle a strut's band covers; none when the band has no width or its range along the
// edge ends before it starts.
QRect Band(int nX, int nY, int nWidth, int nHeight)
{
    // A null rectangle intersects nothing, so an edge with no reservation cuts no monitor.
    return nWidth > 0 && nHeight > 0 ? QRect(nX, nY, nWidth, nHeight) : QRect();
}

} // namespace

CStrut CStrut::FromPartial(std::span<const quint32> values)
{
    if (values.size() < 12)
        return {};
    CStrut strut;
    // The order here is the order of the cardinals: four widths, then a start and end for each
    // edge. It must not follow a reordering of the struct.
    int* const fields[] = {&strut.m_nLeft,        &strut.m_nRight,        &strut.m_nTop,
                           &strut.m_nBottom,      &strut.m_nLeftStartY,   &strut.m_nLeftEndY,
                           &strut.m_nRightStartY, &strut.m_nRightEndY,    &strut.m_nTopStartX,
                           &strut.m_nTopEndX,     &strut.m_nBottomStartX, &strut.m_nBottomEndX};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = Cardinal(values[i]);
    return strut;
}

CStrut CStrut::FromWidths(std::span<const quint32> values, QSize rootSize)
{
    if (values.size() < 4)
        return {};
    CStrut strut;
    strut.m_nLeft = Cardinal(values[0]);
    strut.m_nRight = Cardinal(values[1]);
    strut.m_nTop = Cardinal(values[2]);
    strut.m_nBottom = Cardinal(values[3]);
    // The ends are inclusive, hence the -1: a root 1080 high gives 0 to 1079. The starts stay 0.
    strut.m_nLeftEndY = strut.m_nRightEndY = rootSize.height() - 1;
    strut.m_nTopEndX = strut.m_nBottomEndX = rootSize.width() - 1;
    return strut;
}

QList<QRect> ComputeWorkAreas(const QList<QRect>& monitors, QSize rootSize, const QList<CStrut>& struts)
{
    QList<QRect> workAreas;
    workAreas.reserve(monitors.size());
    for (const QRect& rcMonitor : monitors) {
        // Half-open edges, so that a cut is just the band's inner edge.
        int nLeft = rcMonitor.left();
        int nTop = rcMonitor.top();
        // QRect::right() is left + width - 1, so the exclusive edge is built from the width.
        int nRight = rcMonitor.left() + rcMonitor.width();
        int nBottom = rcMonitor.top() + rcMonitor.height();
        for (const CStrut& strut : struts) {
            const int nRootRight = rootSize.width() - strut.m_nRight;
            // On a 1920x1080 root a bottom strut of 40 gives a band from row 1040. A full-height
            // monitor is cut to 1040 rows, while one covering only rows 0 to 767 is not touched.
            const int nRootBottom = rootSize.height() - strut.m_nBottom;
            // Bands are tested against the whole monitor, not the area already cut, and max and
            // min keep the deepest cut. The order of the struts therefore doesn't matter, and two
            // docks on one edge don't add up.
            if (Band(0, strut.m_nLeftStartY, strut.m_nLeft, strut.m_nLeftEndY - strut.m_nLeftStartY + 1)
                    .intersects(rcMonitor))
                nLeft = std::max(nLeft, strut.m_nLeft);
            if (Band(nRootRight, strut.m_nRightStartY, strut.m_nRight,
                     strut.m_nRightEndY - strut.m_nRightStartY + 1)
                    .intersects(rcMonitor))
                nRight = std::min(nRight, nRootRight);
            if (Band(strut.m_nTopStartX, 0, strut.m_nTopEndX - strut.m_nTopStartX + 1, strut.m_nTop)
                    .intersects(rcMonitor))
                nTop = std::max(nTop, strut.m_nTop);
            if (Band(strut.m_nBottomStartX, nRootBottom, strut.m_nBottomEndX - strut.m_nBottomStartX + 1,
                     strut.m_nBottom)
                    .intersects(rcMonitor))
                nBottom = std::min(nBottom, nRootBottom);
        }
        // Cuts from opposite sides can meet or cross, which also leaves no area.
        workAreas.append(nLeft < nRight && nTop < nBottom ? QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop)
                                                          : QRect());
    }
    return workAreas;
}

} // namespace Twinora
