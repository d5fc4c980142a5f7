#pragma once

#include "browser/cdp/ICdpTransport.h"

#include <QLocalSocket>
#include <QStringList>

#include <memory>

namespace Twinora::BrowserHost {
class CBrowserHostLauncher;
}

namespace Twinora::Browser {

// The protocol over the suite's browser host's local socket: each message a JSON text followed
// by a NUL byte, as on the browser's own debugging pipe.
class CLocalSocketTransport final : public ICdpTransport
{
    Q_OBJECT

public:
    // Connects to a socket at this path.
    explicit CLocalSocketTransport(const QString& strSocketPath);
    // Connects to the suite's browser host, starting it first when none runs and bStartHost is
    // set (the host then outlives this program), with extra arguments for it (e.g. --headless).
    static std::unique_ptr<CLocalSocketTransport> ForSuiteHost(bool bStartHost,
                                                               const QStringList& hostArguments = {});
    ~CLocalSocketTransport() override;

    void Open() override;
    bool IsOpen() const override;
    void Send(const QByteArray& message) override;
    void Close() override;
    QString Description() const override { return m_strSocketPath; }
    // The host this transport started, or 0.
    qint64 StartedHostId() const;

private:
    CLocalSocketTransport(const QString& strSocketPath, bool bStartHost, const QStringList& hostArguments);
    void Adopt(std::unique_ptr<QLocalSocket> pSocket);
    void ReadMessages();

    QString m_strSocketPath;
    std::unique_ptr<BrowserHost::CBrowserHostLauncher> m_pLauncher;
    std::unique_ptr<QLocalSocket> m_pSocket;
    QByteArray m_buffer;
    bool m_bClosedReported = false;
};

} // namespace Twinora::Browser
