#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace Twinora::Leapframe {

class CVolleoDlg;

// "Volleo.Application" on the session bus: a client that takes a hold keeps Leapframe running
// after its pair has ended, until it gives the hold back, leaves the bus or dies. Only the
// connection that took a hold can give it back.
class CVolleoDlgAutoProxy final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Volleo.Application")
    Q_DISABLE_COPY_MOVE(CVolleoDlgAutoProxy)

public:
    static constexpr const char* kService = "Volleo.Application";
    static constexpr const char* kPath = "/Application";

    // Becomes the dialog's proxy; watches the holders on bus.
    CVolleoDlgAutoProxy(CVolleoDlg* pDialog, const QDBusConnection& bus);
    ~CVolleoDlgAutoProxy() override;

    int HoldCount() const { return int(m_holders.size()); }

public Q_SLOTS:
    // A cookie, never 0, for the caller's hold.
    uint Hold();
    // Gives a hold back; refused (an error to the caller) for a cookie the caller does not hold.
    void Release(uint nCookie);

Q_SIGNALS:
    void HoldsChanged(int nHolds);

private:
    void OnHolderGone(const QString& strService);
    void Changed();

    CVolleoDlg* m_pDialog; // not owned; cleared when the dialog goes first
    QDBusServiceWatcher* m_pWatcher;
    // cookie → the holder's unique name on the bus (empty: a caller in this process)
    QHash<uint, QString> m_holders;
    uint m_nLastCookie = 0;

    friend class CVolleoDlg;
};

} // namespace Twinora::Leapframe
