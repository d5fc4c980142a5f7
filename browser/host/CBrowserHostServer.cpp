/*
 * Ties a local socket to the life of one browser process and passes messages between the two
 * through the relay. Start() launches the browser before it listens; ReadClient() splits what
 * clients send into messages for the relay, which answers through SendToBrowser() and
 * SendToClient(). Clients are known by number and looked up afresh on each event, so a late event
 * for one already gone does nothing. The pipe's closing or the process's end stops the serving,
 * but Ended() waits for the process to finish.
 */
#include "browser/host/CBrowserHostServer.h"

#include "browser/host/CBrowserProcess.h"
#include "browser/host/CNulFramer.h"
#include "browser/host/HostLogging.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace Twinora::BrowserHost {

namespace {
// After the pipe has closed, how long the browser may take to quit before it is killed.
constexpr int kQuitGraceMs = 5000;
} // namespace

CBrowserHostServer::CBrowserHostServer(QObject* pParent)
    : QObject(pParent), m_pBrowser(std::make_unique<CBrowserProcess>())
{
    connect(m_pBrowser.get(), &CBrowserProcess::MessageReceived, this,
            [this](const QByteArray& message) { m_relay.FromBrowser(message); });
    connect(m_pBrowser.get(), &CBrowserProcess::PipeClosed, this, &CBrowserHostServer::BrowserPipeClosed);
    connect(m_pBrowser.get(), &CBrowserProcess::Finished, this, &CBrowserHostServer::BrowserFinished);
}

CBrowserHostServer::~CBrowserHostServer()
{
    StopServing();
}

bool CBrowserHostServer::Start(const QString& strProgram, const QStringList& arguments,
                               const QString& strSocketPath, QString* pError)
{
    m_strSocketPath = strSocketPath;
    if (!m_pBrowser->Start(strProgram, arguments, pError))
        return false;

    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The caller holds the host's lock, so a socket file left here is a dead host's.
    QLocalServer::removeServer(strSocketPath);
    if (!m_pServer->listen(strSocketPath)) {
        *pError = QStringLiteral("cannot listen on %1: %2").arg(strSocketPath, m_pServer->errorString());
        m_pServer.reset();
        // The browser is already running here. Closing its pipe asks it to quit, and
        // BrowserPipeClosed() kills it after 5 seconds if it has not, so Ended() can follow
        // although Start() returned false.
        m_pBrowser->CloseInput();
        return false;
    }
    connect(m_pServer.get(), &QLocalServer::newConnection, this, &CBrowserHostServer::AcceptClients);
    qCDebug(lcBrowserHost, "Serving on %s", qUtf8Printable(strSocketPath));
    return true;
}

void CBrowserHostServer::Shutdown()
{
    // Set before CloseInput(), which runs BrowserPipeClosed() before it returns; set later, the
    // closing would be logged as one nobody asked for.
    m_bShutdownAsked = true;
    StopServing();
    m_pBrowser->CloseInput();
}

qint64 CBrowserHostServer::BrowserProcessId() const
{
    return m_pBrowser->ProcessId();
}

void CBrowserHostServer::AcceptClients()
{
    // One signal may stand for several waiting connections. m_pServer is tested again each round
    // because a relayed message that meets a broken pipe ends in StopServing(), which resets it.
    while (m_pServer && m_pServer->hasPendingConnections()) {
        QLocalSocket* pSocket = m_pServer->nextPendingConnection();
        const quint64 nClient = m_nNextClient++;
        m_clients.emplace(nClient, SClientLink{pSocket, std::make_unique<CNulFramer>(kMaxClientMessage)});
        connect(pSocket, &QLocalSocket::readyRead, this, [this, nClient] { ReadClient(nClient); });
        connect(pSocket, &QLocalSocket::disconnected, this, [this, nClient] { ForgetClient(nClient); });
        qCDebug(lcBrowserHost, "Client %llu connected", nClient);
        m_relay.AddClient(nClient);
        // The socket may have closed or received data before the two signals were connected, and
        // they are not repeated for what has already happened.
        if (pSocket->state() != QLocalSocket::ConnectedState)
            ForgetClient(nClient);
        else if (pSocket->bytesAvailable() > 0)
            ReadClient(nClient);
    }
}

void CBrowserHostServer::ReadClient(quint64 nClient)
{
    const auto it = m_clients.find(nClient);
    if (it == m_clients.end())
        return;
    const QByteArray data = it->second.pSocket->readAll();
    const QList<QByteArray> messages = it->second.pFramer->Append(data.constData(), data.size());
    // An oversized message costs the client the whole batch: complete messages read along with it
    // are not relayed either.
    if (it->second.pFramer->TakeOversized() > 0) {
        DropClient(nClient, QStringLiteral("a message larger than %1 bytes").arg(kMaxClientMessage));
        return;
    }
    for (const QByteArray& message : messages)
        m_relay.FromClient(nClient, message);
}

void CBrowserHostServer::ForgetClient(quint64 nClient)
{
    const auto it = m_clients.find(nClient);
    if (it == m_clients.end())
        return;
    QLocalSocket* pSocket = it->second.pSocket;
    // Erased before the relay is told, so that a SendToClient() for this number from inside
    // RemoveClient() finds nothing.
    m_clients.erase(it);
    pSocket->disconnect(this);
    pSocket->deleteLater();
    m_relay.RemoveClient(nClient);
    qCDebug(lcBrowserHost, "Client %llu gone", nClient);
}

void CBrowserHostServer::SendToBrowser(const QByteArray& message)
{
    m_pBrowser->Send(message);
}

// With 8388607 bytes still unsent, a message of 67108864 bytes and its terminator make exactly
// 75497472, the bound, and are sent; with one more byte waiting, the client is dropped.
void CBrowserHostServer::SendToClient(quint64 nClient, const QByteArray& message)
{
    const auto it = m_clients.find(nClient);
    if (it == m_clients.end())
        return;
    QLocalSocket* pSocket = it->second.pSocket;
    if (pSocket->state() != QLocalSocket::ConnectedState)
        return;
    // Counted with the message, so that the backlog never passes the bound; a message alone
    // of the largest size still fits.
    if (pSocket->bytesToWrite() + message.size() + 1 > kMaxClientBacklog) {
        DropClient(nClient, QStringLiteral("it reads too slowly"));
        return;
    }
    pSocket->write(message);
    pSocket->write("", 1);
}

void CBrowserHostServer::DropClient(quint64 nClient, const QString& strReason)
{
    qCWarning(lcBrowserHost, "Closing the connection of client %llu: %s", nClient, qUtf8Printable(strReason));
    // Later, not from inside the relay's own call.
    QTimer::singleShot(0, this, [this, nClient] {
        const auto it = m_clients.find(nClient);
        if (it == m_clients.end())
            return;
        // abort() can emit disconnected and so run ForgetClient() at once, which erases the entry.
        // The iterator must not be used after this line, and the call below then finds nothing to
        // do.
        it->second.pSocket->abort();
        ForgetClient(nClient);
    });
}

void CBrowserHostServer::StopServing()
{
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
        // close() removes the socket file; make sure, so that no program waits on a dead socket.
        if (QFile::exists(m_strSocketPath))
            QLocalServer::removeServer(m_strSocketPath);
    }
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto& [nClient, link] : clients) {
        link.pSocket->disconnect(this);
        link.pSocket->abort();
        link.pSocket->deleteLater();
    }
}

void CBrowserHostServer::BrowserPipeClosed(const QString& strReason)
{
    if (!m_bShutdownAsked)
        qCInfo(lcBrowserHost, "The browser's pipe closed (%s); ending", qUtf8Printable(strReason));
    StopServing();
    if (m_pBrowser->IsRunning()) {
        QTimer::singleShot(kQuitGraceMs, this, [this] {
            if (m_pBrowser->IsRunning()) {
                qCWarning(lcBrowserHost, "The browser did not quit when its pipe closed; killing it");
                m_pBrowser->Kill();
            }
        });
    }
}

void CBrowserHostServer::BrowserFinished(int nExitCode, bool bCrashed)
{
    StopServing();
    const bool bClean = !bCrashed && nExitCode == 0;
    if (!bClean && !m_bShutdownAsked) {
        const QByteArray tail = m_pBrowser->ConsoleTail().trimmed();
        qCWarning(lcBrowserHost, "The browser %s%s%s", bCrashed ? "crashed" : "ended with an error",
                  tail.isEmpty() ? "" : "; it said:\n", tail.constData());
    }
    // The browser's own exit code is not passed on. Code 3 without Shutdown() gives 1, and so does
    // a browser that closed its pipe unasked and had to be killed; after Shutdown() even a killed
    // browser gives 0.
    Q_EMIT Ended(bClean || m_bShutdownAsked ? 0 : 1);
}

} // namespace Twinora::BrowserHost
