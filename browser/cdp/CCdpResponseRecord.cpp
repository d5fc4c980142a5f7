/*
 * Turns a window's network events into stored responses that can be looked up by request key.
 * OnRequest opens an entry under the request id, OnResponse adds the status and headers, and
 * OnBody or OnFailed takes the entry out again. Finished responses move from m_inFlight, held by
 * request id, to m_responses, held by key, through Keep, which applies the byte cap and emits
 * Settled. When the top frame changes document, both tables are pruned by loader id.
 */
#include "browser/cdp/CCdpResponseRecord.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace Twinora::Browser {

namespace {

// Only what a page can plausibly hold: a response with more headers than this is not kept.
constexpr qsizetype kMaxHeaders = 256;

// The entries are base64 pieces joined in their order. Without them the plain text is used, and a
// request with neither gives an empty body.
QByteArray PostDataOf(const QJsonObject& request)
{
    const QJsonArray entries = request.value(QStringLiteral("postDataEntries")).toArray();
    if (!entries.isEmpty()) {
        QByteArray body;
        for (const QJsonValue& entry : entries)
            body +=
                QByteArray::fromBase64(entry.toObject().value(QStringLiteral("bytes")).toString().toLatin1());
        return body;
    }
    return request.value(QStringLiteral("postData")).toString().toUtf8();
}

} // namespace

// The method is upper-cased, so "get" and "GET" share a key, and an address ending in "/a#top" is
// keyed as if it ended in "/a". The digest goes in as raw bytes, so the key is not printable text.
QByteArray CCdpResponseRecord::Key(const QByteArray& method, const QString& strUrl, const QByteArray& body)
{
    // The fragment never reaches the server.
    QString strAddress = strUrl;
    if (const qsizetype nHash = strAddress.indexOf(u'#'); nHash >= 0)
        strAddress.truncate(nHash);
    // A digest, not the body: a posted page would otherwise be kept twice, once as its key.
    return method.toUpper() + ' ' + strAddress.toUtf8() + '\n' +
           QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

CCdpResponseRecord::CResponse CCdpResponseRecord::ResponseOf(const QJsonObject& response)
{
    CResponse kept;
    kept.m_nStatus = response.value(QStringLiteral("status")).toInt();
    const QJsonObject headers = response.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end() && kept.m_headers.size() < kMaxHeaders; ++it) {
        // The protocol joins repeated headers (Set-Cookie, say) with new lines.
        const QList<QByteArray> values = it.value().toString().toUtf8().split('\n');
        // A value of "a=1" and "b=2" joined by a new line becomes two pairs under the same name.
        for (const QByteArray& value : values)
            kept.m_headers.append({it.key().toUtf8(), value});
    }
    return kept;
}

void CCdpResponseRecord::OnRequest(const QJsonObject& params)
{
    const QString strRequestId = params.value(QStringLiteral("requestId")).toString();
    const QJsonObject request = params.value(QStringLiteral("request")).toObject();
    if (strRequestId.isEmpty())
        return;
    // A redirect reuses the request id: the hop before it is complete now, without a body.
    if (params.contains(QStringLiteral("redirectResponse"))) {
        const auto it = m_inFlight.find(strRequestId);
        if (it != m_inFlight.end()) {
            // Taken out of the table before Keep, because Keep emits Settled and a listener may
            // call back into this object.
            CInFlight hop = std::move(it.value());
            m_inFlight.erase(it);
            hop.m_response = ResponseOf(params.value(QStringLiteral("redirectResponse")).toObject());
            hop.m_bHasResponse = true;
            Keep(std::move(hop));
        }
    }
    const QString strUrl = request.value(QStringLiteral("url")).toString();
    if (!strUrl.startsWith(QStringLiteral("http:")) && !strUrl.startsWith(QStringLiteral("https:")))
        return;
    CInFlight inFlight;
    inFlight.m_key =
        Key(request.value(QStringLiteral("method")).toString().toUtf8(), strUrl, PostDataOf(request));
    inFlight.m_strLoaderId = params.value(QStringLiteral("loaderId")).toString();
    m_inFlight.insert(strRequestId, std::move(inFlight));
}

// Only the key changes: the loader id and a response already noted stay with the entry. An id that
// is not in flight is ignored.
void CCdpResponseRecord::Rekey(const QString& strRequestId, const QByteArray& key)
{
    const auto it = m_inFlight.find(strRequestId);
    if (it != m_inFlight.end())
        it->m_key = key;
}

void CCdpResponseRecord::OnResponse(const QJsonObject& params)
{
    const auto it = m_inFlight.find(params.value(QStringLiteral("requestId")).toString());
    if (it == m_inFlight.end())
        return;
    it->m_response = ResponseOf(params.value(QStringLiteral("response")).toObject());
    it->m_bHasResponse = true;
}

void CCdpResponseRecord::OnBody(const QString& strRequestId, const QJsonObject& result)
{
    const auto it = m_inFlight.find(strRequestId);
    if (it == m_inFlight.end())
        return;
    CInFlight inFlight = std::move(it.value());
    m_inFlight.erase(it);
    // There is nothing to store, but whoever waits for this key must still hear that the wait is
    // over.
    if (!inFlight.m_bHasResponse) {
        Q_EMIT Settled(inFlight.m_key);
        return;
    }
    const QString strBody = result.value(QStringLiteral("body")).toString();
    inFlight.m_response.m_body = result.value(QStringLiteral("base64Encoded")).toBool()
                                     ? QByteArray::fromBase64(strBody.toLatin1())
                                     : strBody.toUtf8();
    Keep(std::move(inFlight));
}

void CCdpResponseRecord::OnFailed(const QString& strRequestId)
{
    const auto it = m_inFlight.find(strRequestId);
    if (it == m_inFlight.end())
        return;
    // Copied first, since erasing the entry destroys the key it holds.
    const QByteArray key = it->m_key;
    m_inFlight.erase(it);
    Q_EMIT Settled(key);
}

// Stores a finished response if the cap allows, counting body and key, and less what an older
// response under the same key takes up. With a cap of 100, 90 in use and an old entry of 30, a new
// one of 35 fits (95), while one of 45 does not (105): the old entry then stays and the record is
// marked truncated. Settled is emitted either way.
void CCdpResponseRecord::Keep(CInFlight inFlight)
{
    const qint64 nSize = inFlight.m_response.m_body.size() + inFlight.m_key.size();
    const auto old = m_responses.constFind(inFlight.m_key);
    const qint64 nOld = old == m_responses.cend() ? 0 : old->m_response.m_body.size() + old.key().size();
    if (m_nBytes - nOld + nSize > m_nMaxBytes) {
        m_bTruncated = true;
    } else {
        m_nBytes += nSize - nOld;
        m_responses.insert(inFlight.m_key, {std::move(inFlight.m_response), inFlight.m_strLoaderId});
    }
    Q_EMIT Settled(inFlight.m_key);
}

void CCdpResponseRecord::OnTopCommitted(const QString& strLoaderId)
{
    // The new document's own response (and its redirect hops) came before it was shown; the
    // frames and resources of the page come after.
    for (auto it = m_responses.begin(); it != m_responses.end();) {
        if (it->m_strLoaderId != strLoaderId) {
            // Subtracted before the erase, while the body and key can still be read; m_nBytes must
            // match what the table holds.
            m_nBytes -= it->m_response.m_body.size() + it.key().size();
            it = m_responses.erase(it);
        } else {
            ++it;
        }
    }
    // A body that arrives later for one of these finds no entry, so it cannot put the old page
    // back into the record.
    m_inFlight.removeIf([&](const auto& entry) { return entry.value().m_strLoaderId != strLoaderId; });
    m_bTruncated = false;
}

// The pointer leads into the table itself: use it before the record changes again, and do not
// store it.
const CCdpResponseRecord::CResponse* CCdpResponseRecord::Find(const QByteArray& key) const
{
    const auto it = m_responses.constFind(key);
    return it == m_responses.cend() ? nullptr : &it->m_response;
}

// Searches every entry, as the table is ordered by request id. Several requests can share a key,
// so it may still be pending after one of them has settled.
bool CCdpResponseRecord::IsPending(const QByteArray& key) const
{
    for (const CInFlight& inFlight : m_inFlight) {
        if (inFlight.m_key == key)
            return true;
    }
    return false;
}

void CCdpResponseRecord::Clear()
{
    m_inFlight.clear();
    m_responses.clear();
    m_nBytes = 0;
    m_bTruncated = false;
}

} // namespace Twinora::Browser
