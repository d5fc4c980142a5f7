/*
 * Turns commands into numbered JSON messages and brings each answer back to the callback waiting
 * under that number. Send files the callback in m_pending and emits Outgoing; HandleMessage takes
 * it out again for a message with an id, and emits Event for one with a method instead. When the
 * transport is lost, FailPending answers what is still waiting, so a callback runs once either
 * way.
 */
#include "browser/cdp/CCdpConnection.h"

#include "common/Logging.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Twinora::Browser {

int CCdpConnection::Send(const QString& strMethod, const QJsonObject& params, const QString& strSessionId,
                         CCallback callback)
{
    const int nId = m_nNextId++;
    QJsonObject message{{QStringLiteral("id"), nId}, {QStringLiteral("method"), strMethod}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    if (!strSessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), strSessionId);
    // Filed before Outgoing is emitted: a directly connected transport could deliver the reply
    // within that emit.
    if (callback)
        m_pending.insert(nId, std::move(callback));
    Q_EMIT Outgoing(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return nId;
}

void CCdpConnection::HandleMessage(const QByteArray& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcBrowser, "Dropped a protocol message that is not a JSON object: %s",
                  qUtf8Printable(error.errorString()));
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isDouble()) {
        const auto it = m_pending.find(id.toInt());
        if (it == m_pending.end())
            return; // a command sent without a callback, or answered already
        // Taken out of the table before it runs, since a callback may call Send, whose insert can
        // invalidate the iterator.
        CCallback callback = std::move(it.value());
        m_pending.erase(it);
        CCdpReply reply;
        const QJsonObject errorObject = object.value(QStringLiteral("error")).toObject();
        if (object.contains(QStringLiteral("error"))) {
            reply.m_nErrorCode = errorObject.value(QStringLiteral("code")).toInt();
            // An error without a message gets the text "error", because IsError looks at the text
            // and not at the code.
            reply.m_strError = errorObject.value(QStringLiteral("message")).toString(QStringLiteral("error"));
        } else {
            reply.m_result = object.value(QStringLiteral("result")).toObject();
        }
        callback(reply);
        return;
    }
    const QString strMethod = object.value(QStringLiteral("method")).toString();
    if (strMethod.isEmpty()) {
        qCWarning(lcBrowser, "Dropped a protocol message with neither id nor method");
        return;
    }
    Q_EMIT Event(object.value(QStringLiteral("sessionId")).toString(), strMethod,
                 object.value(QStringLiteral("params")).toObject());
}

void CCdpConnection::FailPending(const QString& strReason)
{
    // Callbacks may send new commands; those fail at once too, on the next loss.
    QHash<int, CCallback> pending;
    // The loop walks a table of its own, so a Send from a callback inserts into the emptied
    // m_pending and cannot disturb the iteration. Callbacks run in hash order, not in the order
    // sent.
    pending.swap(m_pending);
    CCdpReply reply;
    reply.m_nErrorCode = kConnectionLost;
    reply.m_strError =
        strReason.isEmpty() ? QStringLiteral("the connection to the browser was lost") : strReason;
    for (auto it = pending.begin(); it != pending.end(); ++it)
        it.value()(reply);
}

} // namespace Twinora::Browser
