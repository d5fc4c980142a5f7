#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace Twinora::Test {

// What the X server says of a window, read with the X utilities as a person at the desktop
// would, rather than what Qt believes.

// Runs a tool and returns what it printed, or an empty text when it failed.
QString RunTool(const QString& strProgram, const QStringList& arguments);

// The client area relative to the root window (so the frame a reparenting window manager puts
// around it does not count), or a null rectangle while the window is not viewable.
QRect XClientArea(quintptr nWindow);

// The frame the window manager drew around a window (left, right, top, bottom), empty while it
// has not framed it.
QList<int> XFrameExtents(quintptr nWindow);

// The window's _NET_WM_STATE atoms, e.g. "_NET_WM_STATE_MAXIMIZED_VERT".
QStringList XWindowStates(quintptr nWindow);

// The rectangle of the window with the window manager's frame, as the browser's bounds count it.
QRect XOuterRect(quintptr nWindow);

// A picture of the whole desktop, kept as strName in the folder TWINORA_DESKTOP_ARTIFACTS names
// (tests/desktop/twinora-desktop sets it); nothing without that folder.
void SaveDesktopScreenshot(const QString& strName);

// Whether a window fills its slot: exactly (bExact), or at the slot's corner and height and up to
// 32 px narrower, as a window whose frame is wider than another's, sized by its page's width.
inline bool InSlot(const QRect& window, const QRect& slot, bool bExact)
{
    if (bExact)
        return window == slot;
    return window.topLeft() == slot.topLeft() && window.height() == slot.height() &&
           window.width() <= slot.width() && window.width() > slot.width() - 32;
}

} // namespace Twinora::Test
