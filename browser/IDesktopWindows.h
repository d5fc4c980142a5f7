#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>

namespace Twinora::Browser {

// What the browser layer does to a browser's windows beside the protocol, on the desktop itself:
// find the desktop's window of a browser window, keep the user from resizing it, and give it a
// title of the program's. Chromium's protocol has none of this. Windows are the desktop's ids
// (X11 window ids); 0 is none.
class IDesktopWindows : public QObject
{
    Q_OBJECT

public:
    ~IDesktopWindows() override = default;

    // The top-level window whose title contains strMarker, or 0.
    virtual quint32 FindByTitle(const QString& strMarker) = 0;
    // Fixes the window's size (the window manager's minimum and maximum size both size); an
    // empty size lets the user resize it again.
    virtual bool SetFixedSize(quint32 nWindow, const QSize& size) = 0;
    // The size the window is fixed at, or an empty size when it may be resized.
    virtual QSize FixedSize(quint32 nWindow) = 0;
    // The frame the window manager drew around the window (none around a browser window that
    // draws its own title bar); the browser counts its bounds without it.
    virtual QMargins FrameMargins(quint32 nWindow) = 0;
    virtual bool SetTitle(quint32 nWindow, const QString& strTitle) = 0;
    virtual QString Title(quint32 nWindow) = 0;
    // From now on, Changed reports when someone else changes the window's size limits or title.
    virtual void Watch(quint32 nWindow) = 0;

Q_SIGNALS:
    void Changed(quint32 nWindow);

protected:
    IDesktopWindows() = default;

private:
    Q_DISABLE_COPY_MOVE(IDesktopWindows)
};

} // namespace Twinora::Browser
