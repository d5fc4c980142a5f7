#pragma once

#include <QList>
#include <QRect>

#include <array>

namespace Twinora::Leapframe {

// Where the two windows go, given the work areas of the displays in the desktop's order: window 0
// fills the first display's, window 1 the second's; further displays are not used. A single
// display is split into a left and a right half (the right one beginning half the width in).
// An empty rectangle leaves that window where the browser puts it (no displays, or a display
// that docks cover whole).
std::array<QRect, 2> PlaceBrowserPair(const QList<QRect>& workAreas);

} // namespace Twinora::Leapframe
