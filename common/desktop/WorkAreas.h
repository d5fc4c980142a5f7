#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <span>

namespace Twinora {

// The space a dock reserves along the edges of the X root window, as _NET_WM_STRUT_PARTIAL
// gives it: a width from each edge of the root window (not of a display: a dock at the bottom of
// a display shorter than the root reserves the rows below that display too), and for each edge
// the first and last pixel (both included) along it that the reservation covers.
struct CStrut
{
    int m_nLeft = 0;
    int m_nRight = 0;
    int m_nTop = 0;
    int m_nBottom = 0;
    int m_nLeftStartY = 0;
    int m_nLeftEndY = 0;
    int m_nRightStartY = 0;
    int m_nRightEndY = 0;
    int m_nTopStartX = 0;
    int m_nTopEndX = 0;
    int m_nBottomStartX = 0;
    int m_nBottomEndX = 0;

    bool operator==(const CStrut&) const = default;

    // The twelve cardinals of _NET_WM_STRUT_PARTIAL in their order; fewer is no strut at all.
    static CStrut FromPartial(std::span<const quint32> values);
    // The four cardinals of the older _NET_WM_STRUT (left, right, top, bottom), which reserve
    // along the whole edge of a root window of the given size; fewer is no strut at all.
    static CStrut FromWidths(std::span<const quint32> values, QSize rootSize);
};

// The work area of each display (same order as the rectangles), in the root window's pixels.
// Each band a strut reserves cuts the displays it overlaps, each from the side the band's edge
// belongs to, and no other display: a strut whose range along its edge misses a display leaves
// it whole, and a band that covers a display from one edge to the opposite one leaves it no work
// area at all (a null rectangle). This is also how the window manager reads struts, so a window
// maximised on a display fills exactly its work area.
QList<QRect> ComputeWorkAreas(const QList<QRect>& monitors, QSize rootSize, const QList<CStrut>& struts);

} // namespace Twinora
