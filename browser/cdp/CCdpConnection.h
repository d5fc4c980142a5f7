#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace Twinora::Browser {

// The answer to one protocol command: its result, or the error the browser (or the loss of the
// connection) gave.
struct CCdpReply
{
    QJsonObject m_result;
    int m_nErrorCode = 0;
    QString m_strError;

    bool IsError() const { return !m_strError.isEmpty(); }
};

// Matches protocol messages: numbers each command, hands each reply to the callback of its
// command, and passes events on with their session. It has no socket: HandleMessage takes
// what a transport received and Outgoing carries what it must send, so the matching is tested
// without a browser. Sessions are flattened: a command for a window carries its session id.
class CCdpConnection final : public QObject
{
    Q_OBJECT

public:
    using CCallback = std::function<void(const CCdpReply&)>;

    CCdpConnection() = default;

    // Sends a command; the callback (may be empty) runs once, with the reply or with an error
    // when the connection is lost first. Returns the command's id.
    int Send(const QString& strMethod, const QJsonObject& params = {}, const QString& strSessionId = {},
             CCallback callback = {});

    // A message the transport received. Malformed messages are dropped with a warning.
    void HandleMessage(const QByteArray& message);

    // The connection is gone: every waiting command is answered with an error.
    void FailPending(const QString& strReason);

    int PendingCount() const { return int(m_pending.size()); }

    static constexpr int kConnectionLost = -32000;

Q_SIGNALS:
    void Outgoing(const QByteArray& message);
    // An event, with the session it came on (empty: the browser itself).
    void Event(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);

private:
    QHash<int, CCallback> m_pending;
    int m_nNextId = 1;
};

} // namespace Twinora::Browser
