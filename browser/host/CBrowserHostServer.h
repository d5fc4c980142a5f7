#pragma once

#include "browser/host/CBrowserRelay.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace Twinora::BrowserHost {

class CBrowserProcess;
class CNulFramer;

// The host proper: starts the browser on its pipe, serves the suite's programs on a local
// socket reachable by this user only, and relays between them (CBrowserRelay). It lives exactly
// as long as the browser: when the browser ends or its pipe closes, the socket goes and Ended()
// is emitted.
class CBrowserHostServer final : public QObject, private IRelayOutput
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBrowserHostServer)

public:
    // Client messages larger than this end the client's connection. It is also the largest
    // message the programs take from the host (CLocalSocketTransport), a screenshot or a
    // response body included.
    static constexpr qsizetype kMaxClientMessage = qsizetype(64) * 1024 * 1024;
    // A client that leaves more than this unread is cut off rather than let the host swell: a
    // largest message and a few megabytes behind it, so that a big reply still reaches a client
    // that reads, while one stuck program holds no more than that of the desktop's memory.
    static constexpr qint64 kMaxClientBacklog = kMaxClientMessage + qint64(8) * 1024 * 1024;

    explicit CBrowserHostServer(QObject* pParent = nullptr);
    ~CBrowserHostServer() override;

    // Starts the browser, then listens on strSocketPath (a stale socket file there is replaced).
    bool Start(const QString& strProgram, const QStringList& arguments, const QString& strSocketPath,
               QString* pError);
    // Asks the browser to quit (by closing its pipe); Ended() follows.
    void Shutdown();

    qint64 BrowserProcessId() const;

Q_SIGNALS:
    // The browser has ended; nExitCode is what the host's process should return.
    void Ended(int nExitCode);

private:
    struct SClientLink
    {
        QLocalSocket* pSocket = nullptr;
        std::unique_ptr<CNulFramer> pFramer;
    };

    void SendToBrowser(const QByteArray& message) override;
    void SendToClient(quint64 nClient, const QByteArray& message) override;
    void DropClient(quint64 nClient, const QString& strReason) override;

    void AcceptClients();
    void ReadClient(quint64 nClient);
    void ForgetClient(quint64 nClient);
    void StopServing();
    void BrowserPipeClosed(const QString& strReason);
    void BrowserFinished(int nExitCode, bool bCrashed);

    std::unique_ptr<CBrowserProcess> m_pBrowser;
    std::unique_ptr<QLocalServer> m_pServer;
    CBrowserRelay m_relay{*this};
    std::map<quint64, SClientLink> m_clients;
    quint64 m_nNextClient = 1;
    QString m_strSocketPath;
    bool m_bShutdownAsked = false;
};

} // namespace Twinora::BrowserHost
