/*
 * Lets many clients share one browser message stream by renumbering their commands and routing
 * what comes back by session. AddClient() requests a browser session, and FromClient() queues
 * messages until HandleBrowserSession() has stored it; after that Process() checks each command,
 * gives it a host id and records it in m_pending. FromBrowser() passes a message with an id to
 * HandleReply(), which takes out the matching entry and restores the client's id, and one with
 * just a method to HandleEvent(), which finds the receiver through OwnerOf(). AdoptSession() and
 * ForgetSessionTree() keep m_sessions in step with the attaches and detaches in that traffic.
 */
#include "browser/host/CBrowserRelay.h"

#include "browser/host/HostLogging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <utility>

namespace Twinora::BrowserHost {

namespace {

// Client ids are JSON numbers; beyond 2^53 they would not survive the round trip as doubles.
constexpr double kMaxExactInteger = 9007199254740992.0;
// Commands a client sends before its browser session exists (a few milliseconds) wait, up to
// this much behind the first, which may be of any size the host takes.
constexpr qsizetype kMaxQueuedBytes = qsizetype(8) * 1024 * 1024;

// Attaches and detaches change who owns a session, so messages with these methods are parsed in
// full where others can be routed by Scan().
const QString kAttachedToTarget = QStringLiteral("Target.attachedToTarget");
const QString kDetachedFromTarget = QStringLiteral("Target.detachedFromTarget");
const QString kAttachToTarget = QStringLiteral("Target.attachToTarget");
const QString kAttachToBrowserTarget = QStringLiteral("Target.attachToBrowserTarget");
const QString kDetachFromTarget = QStringLiteral("Target.detachFromTarget");

// Matched byte for byte, so a message with other spacing, such as a blank after the colon, is left
// to Parse(). The method prefix and the session suffix end with the opening quote of their value.
constexpr QByteArrayView kIdPrefix = "{\"id\":";
constexpr QByteArrayView kMethodPrefix = "{\"method\":\"";
constexpr QByteArrayView kSessionSuffix = ",\"sessionId\":\"";

// Gives a value for whole numbers within the exact range of a double: 7 and 7.0 both give 7, while
// 7.5, the string "7" and a missing member give nothing.
std::optional<qint64> ExactInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The range is tested before the cast, because converting a double that does not fit into
    // qint64 is undefined behaviour.
    const double dValue = value.toDouble();
    if (!std::isfinite(dValue) || std::trunc(dValue) != dValue || std::fabs(dValue) > kMaxExactInteger)
        return std::nullopt;
    return static_cast<qint64>(dValue);
}

// Neither the quote nor the backslash is in this set, so walking backwards over it from the end of
// a session id stops at the opening quote. An id with any other character fails the suffix match
// in Scan() and is parsed instead.
bool IsSessionIdChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

// What the relay needs to know of one message of the browser's, and where those parts sit in its
// text when it has Chromium's shape.
struct CBrowserRelay::SIncoming
{
    // Set for a reply and empty for an event; FromBrowser() chooses the handler by it.
    std::optional<qint64> id;
    // Stays empty when Scan() has found a leading id, since the scan then does not look for a
    // method.
    QString strMethod;
    // The session the message came through, from the top level. The session an attach or detach
    // event is about sits in its params and is read separately.
    QString strSession;
    // Where the leading id's digits end, and where the trailing ,"sessionId":"…" starts; -1 when
    // the text does not have that shape.
    qsizetype nIdEnd = -1;
    qsizetype nSessionStart = -1;
    // Makes Parse() cheap to call again: later steps call it whenever they need obj, and the text
    // is parsed once at most.
    bool bParsed = false;
    // Empty until Parse() has succeeded; Scan() does not fill it, so code that reads it must call
    // Parse() first.
    QJsonObject obj;

    // Reads the parts from the text's ends. False when the message needs parsing instead.
    bool Scan(const QByteArray& raw)
    {
        if (raw.startsWith(kIdPrefix)) {
            qsizetype i = kIdPrefix.size();
            const qsizetype nStart = i;
            if (i < raw.size() && raw[i] == '-')
                ++i;
            // The limit of 17 characters, a minus sign included, holds an integer up to 2^53 and
            // cannot overflow qint64. A longer number leaves the loop on a digit, fails the check
            // below and goes to Parse().
            while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && i - nStart < 17)
                ++i;
            // A comma or brace must follow, so that 1.5 or 1e3 is not taken for the id 1.
            if (i == nStart || i >= raw.size() || (raw[i] != ',' && raw[i] != '}'))
                return false;
            bool bOk = false;
            const qint64 nId = QByteArrayView(raw).sliced(nStart, i - nStart).toLongLong(&bOk);
            if (!bOk)
                return false;
            id = nId;
            nIdEnd = i;
        } else if (raw.startsWith(kMethodPrefix)) {
            const qsizetype nStart = kMethodPrefix.size();
            const qsizetype nEnd = raw.indexOf('"', nStart);
            // A backslash means an escaped character: the quote found may not be the closing one,
            // and the text would need decoding.
            if (nEnd < 0 || QByteArrayView(raw).sliced(nStart, nEnd - nStart).contains('\\'))
                return false;
            strMethod = QString::fromUtf8(raw.constData() + nStart, nEnd - nStart);
        } else {
            return false;
        }
        // …,"sessionId":"ABC"} : the last member of the top-level object (the quote before ABC
        // cannot be inside a string, or "sessionId" would be bare text).
        if (raw.endsWith("\"}")) {
            // Steps back from the closing quote to the start of the id. In
            // {"id":7,"result":{},"sessionId":"AB"} the text has 37 bytes, i goes from 35 to 33,
            // and the 14-byte suffix puts nSessionStart at 19.
            qsizetype i = raw.size() - 2;
            while (i > 0 && IsSessionIdChar(raw[i - 1]))
                --i;
            const qsizetype nSuffix = i - kSessionSuffix.size();
            // Demands a non-empty id and some text before the suffix. Otherwise the search below
            // decides whether parsing is needed.
            if (i < raw.size() - 2 && nSuffix > 0 &&
                QByteArrayView(raw).sliced(nSuffix).startsWith(kSessionSuffix)) {
                strSession = QString::fromLatin1(raw.constData() + i, raw.size() - 2 - i);
                nSessionStart = nSuffix;
                return true;
            }
        }
        // No trailing sessionId: then there is none at all, unless the writer put it elsewhere.
        return !raw.contains("\"sessionId\"");
    }

    bool Parse(const QByteArray& raw)
    {
        // Overwrites id, strMethod and strSession, so whatever a failed Scan() left in them does
        // not matter. nIdEnd stays valid, as it describes the raw text.
        if (bParsed)
            return true;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qCWarning(lcBrowserHost, "The browser sent a message that is not a JSON object: %s",
                      qUtf8Printable(error.errorString()));
            return false;
        }
        bParsed = true;
        obj = document.object();
        id = obj.contains(QLatin1StringView("id")) ? ExactInteger(obj.value(QLatin1StringView("id")))
                                                   : std::nullopt;
        strMethod = obj.value(QLatin1StringView("method")).toString();
        strSession = obj.value(QLatin1StringView("sessionId")).toString();
        return true;
    }

    // The message as the client is to see it: with its own id, and without the sessionId of its
    // browser session, which it never learns.
    QByteArray Rewrite(const QByteArray& raw, std::optional<qint64> newId, bool bStripSession)
    {
        // Nothing to change, so the implicitly shared bytes are returned without a copy.
        if (!newId && !bStripSession)
            return raw;
        // The quick way needs a known position for each part that is to change. With newId 3, the
        // 37-byte example in Scan() keeps bytes 7 to 18 and becomes {"id":3,"result":{}}.
        if ((!newId || nIdEnd > 0) && (!bStripSession || nSessionStart > 0)) {
            const qsizetype nFrom = newId ? nIdEnd : 0;
            const qsizetype nTo = bStripSession ? nSessionStart : raw.size();
            QByteArray out;
            // Room for the 6-byte prefix, an id of up to 17 characters and the closing brace.
            out.reserve(nTo - nFrom + 24);
            if (newId) {
                out.append(kIdPrefix);
                out.append(QByteArray::number(*newId));
            }
            out.append(raw.constData() + nFrom, nTo - nFrom);
            // The cut at nSessionStart also took the object's last brace.
            if (bStripSession)
                out.append('}');
            return out;
        }
        // An empty result tells the caller that there is nothing to send.
        if (!Parse(raw))
            return {};
        // Changes a copy, so obj still shows the message as the browser sent it.
        QJsonObject copy = obj;
        if (newId)
            copy.insert(QLatin1StringView("id"), *newId);
        if (bStripSession)
            copy.remove(QLatin1StringView("sessionId"));
        return QJsonDocument(copy).toJson(QJsonDocument::Compact);
    }
};

// Must come before the client's first FromClient(), which ignores clients it does not know. The
// entry is stored before the request goes out, so that the reply finds it.
void CBrowserRelay::AddClient(quint64 nClient)
{
    m_clients.insert(nClient, SClient{});
    SendInternal(kAttachToBrowserTarget, {}, {}, EPending::BrowserSession, nClient);
}

// Removes the client from the tables before sending the detaches. An unknown client, or a second
// call for the same one, does nothing.
void CBrowserRelay::RemoveClient(quint64 nClient)
{
    const auto it = m_clients.constFind(nClient);
    if (it == m_clients.cend())
        return;
    const QString strBrowserSession = it->strBrowserSession;
    m_clients.erase(it);

    // Replies due to it are swallowed; a browser session still being made is detached when it comes.
    m_pending.removeIf([nClient](const auto& entry) {
        return entry.value().nClient == nClient && entry.value().eKind == EPending::Client;
    });

    // Its sessions first (each through the session it was attached from), then its browser
    // session, which would take them along anyway.
    QList<std::pair<QString, QString>> sessions;
    // Collected first, because the loop below removes entries from m_sessions, which must not
    // happen while iterating over it.
    for (auto s = m_sessions.cbegin(); s != m_sessions.cend(); ++s) {
        if (s->nClient == nClient)
            sessions.append({s.key(), s->strParent});
    }
    for (const auto& [strSession, strParent] : sessions) {
        m_sessions.remove(strSession);
        SendInternal(kDetachFromTarget, strSession, strParent.isEmpty() ? strBrowserSession : strParent);
    }
    if (!strBrowserSession.isEmpty()) {
        // Forgotten before the detach is sent, so the browser's event about it finds no owner in
        // HandleEvent() and does not lead to DropClient().
        m_browserSessions.remove(strBrowserSession);
        SendInternal(kDetachFromTarget, strBrowserSession, {});
    }
}

bool CBrowserRelay::IsReady(quint64 nClient) const
{
    const auto it = m_clients.constFind(nClient);
    return it != m_clients.cend() && it->bReady;
}

// Lists sessions adopted for the client; its browser session is kept elsewhere and is not among
// them.
QList<QString> CBrowserRelay::SessionsOf(quint64 nClient) const
{
    QList<QString> sessions;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it->nClient == nClient)
            sessions.append(it.key());
    }
    return sessions;
}

void CBrowserRelay::FromClient(quint64 nClient, const QByteArray& message)
{
    const auto it = m_clients.find(nClient);
    if (it == m_clients.end())
        return;
    if (!it->bReady) {
        // Counts the first message on both sides, so after a first one of 20 MiB another 8 MiB may
        // still wait. An empty queue takes a message of any size.
        if (!it->queued.isEmpty() &&
            it->nQueuedBytes + message.size() > kMaxQueuedBytes + it->queued.first().size()) {
            m_output.DropClient(nClient, QStringLiteral("too much sent before the browser was ready"));
            return;
        }
        it->nQueuedBytes += message.size();
        it->queued.append(message);
        return;
    }
    Process(nClient, message);
}

// Expects a ready client, since it reads strBrowserSession. A command that passes the checks goes
// to the browser under a host id; one that fails is answered here or, without a usable id, just
// logged.
void CBrowserRelay::Process(quint64 nClient, const QByteArray& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcBrowserHost, "Client %llu sent a message that is not a JSON object (%s); ignored",
                  nClient,
                  qUtf8Printable(error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("not an object")));
        return;
    }
    QJsonObject command = document.object();
    const std::optional<qint64> id = ExactInteger(command.value(QLatin1StringView("id")));
    // Without an id no error reply could be matched by the client, so the message is logged and
    // dropped.
    if (!id) {
        qCWarning(lcBrowserHost, "Client %llu sent a command without an integer id; ignored", nClient);
        return;
    }
    const QJsonValue method = command.value(QLatin1StringView("method"));
    if (!method.isString() || method.toString().isEmpty()) {
        ReplyError(nClient, *id, kInvalidRequest,
                   QStringLiteral("Message must have string 'method' property"));
        return;
    }

    SPending pending{EPending::Client, nClient, *id, method.toString(), {}, {}};
    if (command.contains(QLatin1StringView("sessionId"))) {
        const QJsonValue session = command.value(QLatin1StringView("sessionId"));
        const auto owned = m_sessions.constFind(session.toString());
        // A client may name just the sessions recorded as its own. Another client's session gets
        // the same answer as one that does not exist, and so does a browser session, which is not
        // in m_sessions.
        if (!session.isString() || owned == m_sessions.cend() || owned->nClient != nClient) {
            ReplyError(nClient, *id, kSessionNotFound, QStringLiteral("Session with given id not found"));
            return;
        }
        pending.strCarrier = session.toString();
    } else {
        // strCarrier stays empty here, which marks the command as browser level and later becomes
        // an empty strParent for a session it attaches.
        command.insert(QLatin1StringView("sessionId"), m_clients.value(nClient).strBrowserSession);
    }
    // Kept with the pending entry because HandleReply() matches a reply by its id alone and needs
    // to know which session to forget.
    if (pending.strMethod == kDetachFromTarget)
        pending.strDetached = command.value(QLatin1StringView("params"))
                                  .toObject()
                                  .value(QLatin1StringView("sessionId"))
                                  .toString();

    // Two clients may both use id 1; on the pipe they become, say, 5 and 6. The entry is stored
    // before sending, so a reply finds it however soon it comes.
    const qint64 nHostId = m_nNextId++;
    m_pending.insert(nHostId, pending);
    command.insert(QLatin1StringView("id"), nHostId);
    m_output.SendToBrowser(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

// Answers in the browser's place, under the client's own id; the browser does not see the command.
void CBrowserRelay::ReplyError(quint64 nClient, qint64 nId, int nCode, const QString& strMessage)
{
    const QJsonObject reply{{QStringLiteral("id"), nId},
                            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), nCode},
                                                                  {QStringLiteral("message"), strMessage}}}};
    m_output.SendToClient(nClient, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Sends a command of the host's own. strDetach is the session to act on and goes into params,
// while strCarrier is the session the command travels through and goes to the top level; either is
// left out when empty.
qint64 CBrowserRelay::SendInternal(const QString& strMethod, const QString& strDetach,
                                   const QString& strCarrier, EPending eKind, quint64 nClient)
{
    const qint64 nHostId = m_nNextId++;
    QJsonObject command{{QStringLiteral("id"), nHostId}, {QStringLiteral("method"), strMethod}};
    if (!strDetach.isEmpty())
        command.insert(QStringLiteral("params"), QJsonObject{{QStringLiteral("sessionId"), strDetach}});
    if (!strCarrier.isEmpty())
        command.insert(QStringLiteral("sessionId"), strCarrier);
    m_pending.insert(nHostId, SPending{eKind, nClient, 0, strMethod, {}, {}});
    m_output.SendToBrowser(QJsonDocument(command).toJson(QJsonDocument::Compact));
    return nHostId;
}

// Tries the cheap scan first and parses when that fails; a message neither can read is dropped.
// The id is tested first, so a message with both id and method counts as a reply.
void CBrowserRelay::FromBrowser(const QByteArray& message)
{
    SIncoming in;
    if (!in.Scan(message) && !in.Parse(message))
        return;
    if (in.id)
        HandleReply(message, in);
    else if (!in.strMethod.isEmpty())
        HandleEvent(message, in);
    else
        qCDebug(lcBrowserHost, "The browser sent a message with neither id nor method; dropped");
}

void CBrowserRelay::HandleReply(const QByteArray& raw, SIncoming& in)
{
    const auto it = m_pending.constFind(*in.id);
    // Reached, for example, by replies to commands of a client that has left, whose entries
    // RemoveClient() took out.
    if (it == m_pending.cend()) {
        qCDebug(lcBrowserHost, "A reply to %lld, which nobody waits for; dropped", *in.id);
        return;
    }
    // Copied because erase() invalidates the iterator, and erased before handling so that each
    // command is answered once.
    const SPending pending = *it;
    m_pending.erase(it);

    switch (pending.eKind) {
    case EPending::Internal:
        return;
    case EPending::BrowserSession:
        HandleBrowserSession(pending, raw, in);
        return;
    case EPending::Client:
        break;
    }

    const bool bAttach = pending.strMethod == kAttachToTarget || pending.strMethod == kAttachToBrowserTarget;
    // Large replies to other commands skip the parsing, since nothing in their result concerns the
    // relay.
    if ((bAttach || pending.strMethod == kDetachFromTarget) && in.Parse(raw)) {
        const QJsonValue result = in.obj.value(QLatin1StringView("result"));
        // An error reply has no result object and leaves the session tables as they are.
        if (bAttach && result.isObject()) {
            const QString strSession = result.toObject().value(QLatin1StringView("sessionId")).toString();
            if (!strSession.isEmpty())
                AdoptSession(strSession, pending.nClient, pending.strCarrier);
        } else if (result.isObject()) {
            const auto owned = m_sessions.constFind(pending.strDetached);
            // The client chose the id in its params freely, so a session is forgotten only if it
            // belongs to that client.
            if (owned != m_sessions.cend() && owned->nClient == pending.nClient)
                ForgetSessionTree(pending.strDetached);
        }
    }
    // Replies from the client's own sessions keep their sessionId, which the client needs to tell
    // them apart.
    const bool bStrip =
        !in.strSession.isEmpty() && in.strSession == m_clients.value(pending.nClient).strBrowserSession;
    const QByteArray out = in.Rewrite(raw, pending.nClientId, bStrip);
    if (!out.isEmpty())
        m_output.SendToClient(pending.nClient, out);
}

// Finishes what AddClient() began: stores the session, marks the client ready and sends on what it
// had queued.
void CBrowserRelay::HandleBrowserSession(const SPending& pending, const QByteArray& raw, SIncoming& in)
{
    if (!in.Parse(raw))
        return;
    const QString strSession =
        in.obj.value(QLatin1StringView("result")).toObject().value(QLatin1StringView("sessionId")).toString();
    const auto client = m_clients.find(pending.nClient);
    if (client == m_clients.end()) {
        // The client left while its session was being made.
        if (!strSession.isEmpty())
            SendInternal(kDetachFromTarget, strSession, {});
        return;
    }
    // An error reply has no result, so it too ends up here with an empty id.
    if (strSession.isEmpty()) {
        qCWarning(lcBrowserHost, "The browser refused a session for client %llu: %s", pending.nClient,
                  raw.left(300).constData());
        m_output.DropClient(pending.nClient, QStringLiteral("the browser refused it a session"));
        return;
    }
    // Session and ready flag are set before the queue is processed, because Process() puts this
    // session into browser-level commands.
    client->strBrowserSession = strSession;
    client->bReady = true;
    m_browserSessions.insert(strSession, pending.nClient);
    // Moved out of the client first, so the loop does not depend on an entry that may vanish while
    // messages are being sent; the check in the loop ends it in that case.
    const QList<QByteArray> queued = std::exchange(client->queued, {});
    client->nQueuedBytes = 0;
    for (const QByteArray& message : queued) {
        if (!m_clients.contains(pending.nClient))
            break;
        Process(pending.nClient, message);
    }
}

// Tells two sessions apart: in.strSession is the one the event came through, strSubject the one an
// attach or detach is about.
void CBrowserRelay::HandleEvent(const QByteArray& raw, SIncoming& in)
{
    const bool bAttached = in.strMethod == kAttachedToTarget;
    const bool bDetached = in.strMethod == kDetachedFromTarget;
    QString strSubject;
    if (bAttached || bDetached) {
        if (!in.Parse(raw))
            return;
        strSubject = in.obj.value(QLatin1StringView("params"))
                         .toObject()
                         .value(QLatin1StringView("sessionId"))
                         .toString();
    }

    if (in.strSession.isEmpty()) {
        // Browser level of the pipe itself, where only the host speaks: the attach and detach
        // events are about the clients' browser sessions.
        if (bAttached)
            return;
        if (bDetached) {
            const auto owner = m_browserSessions.constFind(strSubject);
            if (owner != m_browserSessions.cend()) {
                const quint64 nClient = *owner;
                m_browserSessions.erase(owner);
                m_output.DropClient(nClient, QStringLiteral("the browser ended its session"));
            }
            return;
        }
        // Other events at this level carry no session to route by, so each ready client gets them
        // unchanged.
        for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
            if (it->bReady)
                m_output.SendToClient(it.key(), raw);
        }
        return;
    }

    const auto owner = OwnerOf(in.strSession);
    if (!owner) {
        qCDebug(lcBrowserHost, "An event of session %s, which nobody owns; dropped",
                qUtf8Printable(in.strSession));
        return;
    }
    const auto [nClient, bBrowserSession] = *owner;
    // Adopted before the event is forwarded, so the client can use the new session as soon as it
    // hears of it.
    if (bAttached && !strSubject.isEmpty())
        AdoptSession(strSubject, nClient, bBrowserSession ? QString() : in.strSession);
    const QByteArray out = in.Rewrite(raw, std::nullopt, bBrowserSession);
    if (!out.isEmpty())
        m_output.SendToClient(nClient, out);
    // Handled after forwarding; the owner check keeps an event of one client from removing a
    // session of another.
    if (bDetached && !strSubject.isEmpty()) {
        const auto subject = m_sessions.constFind(strSubject);
        if (subject != m_sessions.cend() && subject->nClient == nClient)
            ForgetSessionTree(strSubject);
    }
}

// May run twice for one attach, once for the event and once for the reply; the second call changes
// nothing.
void CBrowserRelay::AdoptSession(const QString& strSession, quint64 nClient, const QString& strParent)
{
    // A session id is the browser's and unique; an id already known keeps its owner.
    if (!m_sessions.contains(strSession) && !m_browserSessions.contains(strSession))
        m_sessions.insert(strSession, SSession{nClient, strParent});
}

// Forgets a session and those attached through it, level by level: if S2 hangs on S1 and S3 on S2,
// forgetting S1 removes all three.
void CBrowserRelay::ForgetSessionTree(const QString& strSession)
{
    QList<QString> doomed{strSession};
    // The list grows during the loop, hence the index and the copied id. Each id is removed before
    // its children are sought, so the loop ends even if parents formed a ring.
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        const QString strParent = doomed.at(i);
        m_sessions.remove(strParent);
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
            if (it->strParent == strParent)
                doomed.append(it.key());
        }
    }
}

// The flag is true for a browser session, whose id must be stripped before the client sees the
// message; nothing is returned for an unknown session.
std::optional<std::pair<quint64, bool>> CBrowserRelay::OwnerOf(const QString& strSession) const
{
    if (const auto it = m_browserSessions.constFind(strSession); it != m_browserSessions.cend())
        return std::pair{*it, true};
    if (const auto it = m_sessions.constFind(strSession); it != m_sessions.cend())
        return std::pair{it->nClient, false};
    return std::nullopt;
}

} // namespace Twinora::BrowserHost
