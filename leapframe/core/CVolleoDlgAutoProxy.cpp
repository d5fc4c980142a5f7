/*
 * Counts the holds that keep the dialog from ending. Hold records a cookie under the caller's bus
 * name, and Release or the caller's departure from the bus removes it; each of these paths reports
 * through Changed, which wakes the dialog when the last hold is gone. Dialog and proxy point at
 * each other, and whichever is destroyed first clears the other's pointer.
 */
#include "leapframe/core/CVolleoDlgAutoProxy.h"

#include "common/Logging.h"
#include "leapframe/core/CVolleoDlg.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QRandomGenerator>

#include <algorithm>

namespace Twinora::Leapframe {

CVolleoDlgAutoProxy::CVolleoDlgAutoProxy(CVolleoDlg* pDialog, const QDBusConnection& bus)
    : m_pDialog(pDialog),
      m_pWatcher(new QDBusServiceWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration, this))
{
    // Not guessable, so that a cookie seen elsewhere says nothing of the next one.
    m_nLastCookie = QRandomGenerator::system()->generate();
    if (m_pDialog)
        m_pDialog->m_pAutoProxy = this;
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &CVolleoDlgAutoProxy::OnHolderGone);
}

CVolleoDlgAutoProxy::~CVolleoDlgAutoProxy()
{
    if (m_pDialog)
        m_pDialog->m_pAutoProxy = nullptr;
}

uint CVolleoDlgAutoProxy::Hold()
{
    const QString strHolder = calledFromDBus() ? message().service() : QString();
    uint nCookie = ++m_nLastCookie;
    // The counter wraps: after 4294967295 comes 0, which is skipped, so 1 is tried next. A cookie
    // still held is skipped too.
    while (nCookie == 0 || m_holders.contains(nCookie))
        nCookie = ++m_nLastCookie;
    m_holders.insert(nCookie, strHolder);
    if (!strHolder.isEmpty() && !m_pWatcher->watchedServices().contains(strHolder))
        m_pWatcher->addWatchedService(strHolder);
    qCDebug(lcLeapframe, "Held by %s",
            qUtf8Printable(strHolder.isEmpty() ? QStringLiteral("this process") : strHolder));
    // A holder that left before its hold was recorded would never be seen going.
    if (!strHolder.isEmpty() && !m_pWatcher->connection().interface()->isServiceRegistered(strHolder)) {
        // OnHolderGone removes the new hold and calls Changed itself, hence the early return; the
        // cookie handed back is already void.
        OnHolderGone(strHolder);
        return nCookie;
    }
    Changed();
    return nCookie;
}

void CVolleoDlgAutoProxy::Release(uint nCookie)
{
    const QString strCaller = calledFromDBus() ? message().service() : QString();
    const auto it = m_holders.constFind(nCookie);
    // A call from within this process has an empty name, so it can release only holds taken within
    // the process.
    if (it == m_holders.cend() || it.value() != strCaller) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("No such hold of this connection"));
        return;
    }
    m_holders.erase(it);
    // One client may have several holds under a single watch, which must last until its last hold
    // is released.
    if (!strCaller.isEmpty() &&
        std::find(m_holders.cbegin(), m_holders.cend(), strCaller) == m_holders.cend())
        m_pWatcher->removeWatchedService(strCaller);
    Changed();
}

void CVolleoDlgAutoProxy::OnHolderGone(const QString& strService)
{
    const qsizetype nRemoved =
        m_holders.removeIf([&](const auto& holder) { return holder.value() == strService; });
    m_pWatcher->removeWatchedService(strService);
    if (nRemoved > 0) {
        qCDebug(lcLeapframe, "%s left the bus with its holds", qUtf8Printable(strService));
        Changed();
    }
}

void CVolleoDlgAutoProxy::Changed()
{
    // Listeners hear the new count before the dialog, which may end in the call below.
    Q_EMIT HoldsChanged(HoldCount());
    if (m_holders.isEmpty() && m_pDialog)
        m_pDialog->OnHoldsGone();
}

} // namespace Twinora::Leapframe
