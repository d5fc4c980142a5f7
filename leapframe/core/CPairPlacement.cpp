/*
 * Gives exactly two rectangles for whatever list comes in, each one empty until a valid work area
 * fills it.
 */
#include "leapframe/core/CPairPlacement.h"

namespace Twinora::Leapframe {

std::array<QRect, 2> PlaceBrowserPair(const QList<QRect>& workAreas)
{
    std::array<QRect, 2> placed;
    for (qsizetype i = 0; i < 2 && i < workAreas.size(); ++i)
        placed[size_t(i)] = workAreas[i].isValid() ? workAreas[i] : QRect();
    if (workAreas.size() == 1 && placed[0].isValid()) {
        const QRect whole = placed[0];
        // Integer division: a width of 1367 gives two halves of 683, and the rightmost column
        // stays unused.
        const int nHalf = whole.width() / 2;
        placed[0] = QRect(whole.left(), whole.top(), nHalf, whole.height());
        placed[1] = QRect(whole.left() + nHalf, whole.top(), nHalf, whole.height());
    }
    return placed;
}

} // namespace Twinora::Leapframe
