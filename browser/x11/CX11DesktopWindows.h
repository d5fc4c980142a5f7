#pragma once

#include "browser/IDesktopWindows.h"

#include <QHash>
#include <QSet>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace Twinora::Browser {

// The desktop's windows on X11, through a connection of its own to the X server: windows found
// by their title in _NET_CLIENT_LIST (WM_NAME or _NET_WM_NAME), sizes fixed with
// WM_NORMAL_HINTS (min = max, which the window manager honours for the user's resizing and
// Chromium for the protocol's), titles set as _NET_WM_NAME and WM_NAME. Property changes of the
// watched windows arrive through the connection's socket on the GUI thread.
class CX11DesktopWindows final : public IDesktopWindows
{
    Q_OBJECT

public:
    // Null where there is no X11: DISPLAY unset, Qt told to use another platform, or no server.
    static std::unique_ptr<CX11DesktopWindows> Open();
    ~CX11DesktopWindows() override;

    quint32 FindByTitle(const QString& strMarker) override;
    bool SetFixedSize(quint32 nWindow, const QSize& size) override;
    QSize FixedSize(quint32 nWindow) override;
    QMargins FrameMargins(quint32 nWindow) override;
    bool SetTitle(quint32 nWindow, const QString& strTitle) override;
    QString Title(quint32 nWindow) override;
    void Watch(quint32 nWindow) override;

private:
    explicit CX11DesktopWindows(xcb_connection_t* pConnection, quint32 nRoot);
    quint32 Atom(const char* szName);
    QByteArray Property(quint32 nWindow, quint32 nProperty, quint32 nType, quint32 nMaxLength = 1024);
    // bFromSocket: read what the server sent; else only what replies already brought along.
    void ReadEvents(bool bFromSocket);

    xcb_connection_t* m_pConnection = nullptr;
    quint32 m_nRoot = 0;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    QHash<QByteArray, quint32> m_atoms;
    QSet<quint32> m_watched;
};

} // namespace Twinora::Browser
