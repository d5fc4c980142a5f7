#pragma once

#include "common/desktop/WorkAreas.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>

#include <memory>

struct xcb_connection_t;

namespace Twinora {

// The docks of an X desktop and the space they reserve, read from the window manager's client
// list on Qt's own connection to the X server. Changed() reports what may move a work area: the
// client list (a dock mapped or gone), the desktop's _NET_WORKAREA, and a dock's struts or type.
// Those arrive as PropertyNotify events that Qt reads anyway, so a native event filter sees them
// as they happen, in order with Qt's own screen changes, at no cost between changes: no second
// connection, no polling.
class CX11Docks final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CX11Docks)

public:
    // Null unless the application runs on Qt's xcb platform.
    static std::unique_ptr<CX11Docks> Create();
    ~CX11Docks() override;

    // The root window's size now (RandR may have resized it since the connection was made).
    QSize RootSize() const;
    // Every dock's struts, read afresh; the docks found are watched from then on.
    QList<CStrut> Struts(QSize rootSize);

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

Q_SIGNALS:
    void Changed();

private:
    CX11Docks(xcb_connection_t* pConnection, quint32 nRoot);

    xcb_connection_t* m_pConnection; // Qt's, not owned
    quint32 m_nRoot;
    quint32 m_nClientListAtom = 0;
    quint32 m_nWorkAreaAtom = 0;
    quint32 m_nWindowTypeAtom = 0;
    quint32 m_nDockTypeAtom = 0;
    quint32 m_nStrutPartialAtom = 0;
    quint32 m_nStrutAtom = 0;
    // The docks whose property changes this client receives.
    QSet<quint32> m_watchedDocks;
};

} // namespace Twinora
