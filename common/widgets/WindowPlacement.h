#pragma once

#include "common/CWindowPlacement.h"

#include <QRect>

#include <span>

class QWidget;

namespace Twinora {

class CSettingsStore;
struct CStringKey;

// The stored placement of a top-level window, mapped onto Qt: the normal rectangle is the
// window's normal geometry (its client area), and the show state is Qt's window state.

CWindowPlacement GetWindowPlacement(const QWidget& window);

// Where a saved normal rectangle goes on the displays there are now (their available
// geometries, the primary one first): into the display that holds most of it, made no larger
// than that display and moved inside it; onto the primary display when it is on none of them.
// A rectangle saved on another set of displays, or at another scale, stays reachable.
QRect FitToScreens(const QRect& rect, std::span<const QRect> screens);

// Sets the normal geometry (fitted to the displays) and the state; a window that is not shown yet takes the
// state when it is shown, and a maximised one returns to the normal rectangle when the user restores it.
void SetWindowPlacement(QWidget& window, const CWindowPlacement& placement);

// Save and load through the settings store. LoadWindowPlacement returns false, and leaves the
// window where it is, when the text is missing (for keys without a default), empty or malformed.
void SaveWindowPlacement(const QWidget& window, CSettingsStore& store, const CStringKey& key);
bool LoadWindowPlacement(QWidget& window, const CSettingsStore& store, const CStringKey& key);

} // namespace Twinora
