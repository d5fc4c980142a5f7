#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace Twinora::BrowserHost {

// Where the relay's messages go; the host's sockets in the program, a recorder in the tests.
class IRelayOutput
{
public:
    virtual ~IRelayOutput() = default;
    // One message for the browser, without the NUL that ends it on the pipe.
    virtual void SendToBrowser(const QByteArray& message) = 0;
    virtual void SendToClient(quint64 nClient, const QByteArray& message) = 0;
    // The client cannot be served any more; the output closes its connection later and then
    // calls RemoveClient().
    virtual void DropClient(quint64 nClient, const QString& strReason) = 0;
};

// Shares one DevTools connection (the browser's pipe) among the suite's programs, each of which
// speaks to it as if the connection were its own.
//
// Every client gets a browser session of its own (Target.attachToBrowserTarget), and its
// browser-level commands go to that session. So what a client switches on at browser level
// (target discovery, auto-attach) is its own and reaches it alone, and one client cannot switch
// it off for another. Sessions a client opens from there, or that attach to one of its sessions,
// are its own; messages carrying their sessionId go to it alone. Command ids are made unique on
// the pipe and given back to each client as it sent them.
//
// The browser's messages are routed from their first and last bytes where they have the shape
// Chromium writes ({"id":N,… or {"method":"…",… and …,"sessionId":"…"}), so that a 20 MB reply is
// copied once and never parsed; any other shape is parsed. Client input is untrusted and always
// parsed and checked.
class CBrowserRelay final
{
public:
    explicit CBrowserRelay(IRelayOutput& output) : m_output(output) {}
    CBrowserRelay(const CBrowserRelay&) = delete;
    CBrowserRelay& operator=(const CBrowserRelay&) = delete;

    // Asks the browser for the client's browser session; the client's commands wait until it exists.
    void AddClient(quint64 nClient);
    // Detaches the client's sessions; replies still due to it are swallowed.
    void RemoveClient(quint64 nClient);

    void FromClient(quint64 nClient, const QByteArray& message);
    void FromBrowser(const QByteArray& message);

    // For tests and diagnostics.
    bool IsReady(quint64 nClient) const;
    qsizetype PendingCount() const { return m_pending.size(); }
    QList<QString> SessionsOf(quint64 nClient) const;

    static constexpr int kSessionNotFound = -32001;
    static constexpr int kInvalidRequest = -32600;

private:
    enum class EPending
    {
        Client,
        BrowserSession,
        Internal
    };
    struct SPending
    {
        EPending eKind = EPending::Internal;
        quint64 nClient = 0;
        qint64 nClientId = 0;
        QString strMethod;
        // The session the command went to when it is one of the client's own; empty for browser level.
        QString strCarrier;
        // Target.detachFromTarget: the session it detaches.
        QString strDetached;
    };
    struct SSession
    {
        quint64 nClient = 0;
        // The client session it attached through; empty when through the client's browser session.
        QString strParent;
    };
    struct SClient
    {
        QString strBrowserSession;
        bool bReady = false;
        QList<QByteArray> queued;
        qsizetype nQueuedBytes = 0;
    };
    struct SIncoming;

    void Process(quint64 nClient, const QByteArray& message);
    void HandleReply(const QByteArray& raw, SIncoming& in);
    void HandleEvent(const QByteArray& raw, SIncoming& in);
    void HandleBrowserSession(const SPending& pending, const QByteArray& raw, SIncoming& in);
    void ReplyError(quint64 nClient, qint64 nId, int nCode, const QString& strMessage);
    qint64 SendInternal(const QString& strMethod, const QString& strDetach, const QString& strCarrier,
                        EPending eKind = EPending::Internal, quint64 nClient = 0);
    void AdoptSession(const QString& strSession, quint64 nClient, const QString& strParent);
    void ForgetSessionTree(const QString& strSession);
    // The client a sessionId of the browser's belongs to, and whether it is its browser session.
    std::optional<std::pair<quint64, bool>> OwnerOf(const QString& strSession) const;

    IRelayOutput& m_output;
    QHash<quint64, SClient> m_clients;
    QHash<QString, quint64> m_browserSessions;
    QHash<QString, SSession> m_sessions;
    QHash<qint64, SPending> m_pending;
    qint64 m_nNextId = 1;
};

} // namespace Twinora::BrowserHost
