#pragma once

#include "browser/IDesktopWindows.h"

#include <QHash>

namespace Twinora::Browser {

// A scripted desktop for the layer's own rules where there is no X11 (headless Chromium): every
// window looked for is there, as an entry with a title and a size limit, and the test plays the
// browser or the window manager that changes them.
class CFakeDesktopWindows final : public IDesktopWindows
{
    Q_OBJECT

public:
    CFakeDesktopWindows() = default;

    quint32 FindByTitle(const QString& strMarker) override;
    bool SetFixedSize(quint32 nWindow, const QSize& size) override;
    QSize FixedSize(quint32 nWindow) override { return m_windows.value(nWindow).m_fixedSize; }
    QMargins FrameMargins(quint32 nWindow) override { return m_windows.value(nWindow).m_frame; }
    bool SetTitle(quint32 nWindow, const QString& strTitle) override;
    QString Title(quint32 nWindow) override { return m_windows.value(nWindow).m_strTitle; }
    void Watch(quint32 nWindow) override { m_windows[nWindow].m_bWatched = true; }

    quint32 AddWindow(const QString& strTitle);
    // Someone else (the browser, the window manager) changes a window.
    void ChangeFromOutside(quint32 nWindow, const QString& strTitle, const QSize& fixedSize);
    // The window manager frames the windows found from now on.
    void SetFrameMargins(const QMargins& frame) { m_frame = frame; }
    // How often the layer set a window's size limit.
    int FixedSizeWrites(quint32 nWindow) const { return m_windows.value(nWindow).m_nSizeWrites; }

private:
    struct CWindow
    {
        QString m_strTitle;
        QSize m_fixedSize;
        bool m_bWatched = false;
        int m_nSizeWrites = 0;
        QMargins m_frame;
    };
    QHash<quint32, CWindow> m_windows;
    quint32 m_nNext = 0x100;
    QMargins m_frame;
};

} // namespace Twinora::Browser
