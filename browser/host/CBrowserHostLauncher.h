#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QLocalSocket;

namespace Twinora::BrowserHost {

// For the suite's programs: a connection to the browser host, starting the host when none runs.
// Never blocks: Connect() returns at once and Connected() or Failed() follows.
//
// The host is started detached (`twinora-browser --serve`), so that the browser and its windows
// outlive the program; a second host that races with another exits at once, and the launcher
// simply keeps knocking until the socket answers.
class CBrowserHostLauncher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBrowserHostLauncher)

public:
    explicit CBrowserHostLauncher(QObject* pParent = nullptr);
    ~CBrowserHostLauncher() override;

    // Where the host listens: $XDG_RUNTIME_DIR/Quenrow-Twinora/browser.socket.
    static QString SocketPath();
    // twinora-browser next to the running executable, else on PATH; empty when neither.
    static QString HostExecutable();

    // Whether Connect() may start a host (default true); without, it only waits for one.
    void SetStartHost(bool bStart) { m_bStartHost = bStart; }
    // The host to start instead of HostExecutable(), and arguments after --serve (e.g. --headless).
    void SetHost(const QString& strExecutable, const QStringList& extraArguments = {});
    void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    void Connect();
    // The connected socket, after Connected(); the caller owns it from then on.
    std::unique_ptr<QLocalSocket> TakeSocket();
    // The started host's process id, or 0 when none was started.
    qint64 StartedHostId() const { return m_nStartedHost; }

Q_SIGNALS:
    void Connected();
    void Failed(const QString& strError);

private:
    void Attempt();
    void AttemptFailed();
    bool StartHost(QString* pError);

    std::unique_ptr<QLocalSocket> m_pSocket;
    QTimer m_retry;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_timeout{10000};
    QString m_strHost;
    QStringList m_hostArguments;
    bool m_bStartHost = true;
    bool m_bHostStarted = false;
    qint64 m_nStartedHost = 0;
    // Tells a late signal of an earlier attempt's socket from the current one's.
    quint64 m_nAttempt = 0;
};

} // namespace Twinora::BrowserHost
