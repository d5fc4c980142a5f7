#include "browser/cdp/CCdpInterception.h"

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CCdpResponseRecord.h"
#include "common/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <limits>
#include <optional>

namespace Twinora::Browser {

namespace {

// What a program may put on a request of its own: a body the fixture of a form could hold,
// headers a page could send.
constexpr qsizetype kMaxPostBytes = 64 * 1024 * 1024;
constexpr qsizetype kMaxHeaders = 256;
// A window a page opens with nothing to fetch (about:blank) never pauses: it is reported then.
constexpr int kPopupWaitMs = 1000;

bool IsNetworkUrl(const QString& strUrl)
{
    return strUrl.startsWith(QStringLiteral("http:"), Qt::CaseInsensitive) ||
           strUrl.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive);
}

bool IsToken(const QByteArray& name)
{
    static const QByteArray kSeparators = "()<>@,;:\\\"/[]?={} \t";
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= 32 || c >= 127 || kSeparators.contains(c))
            return false;
    }
    return true;
}

bool IsSafeValue(const QByteArray& value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Set by the browser itself from the body it sends.
bool IsBrowserHeader(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower == "content-length" || lower == "host";
}

QJsonArray HeaderArray(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QJsonArray array;
    for (const auto& [name, value] : headers)
        array.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                                 {QStringLiteral("value"), QString::fromUtf8(value)}});
    return array;
}

QList<QPair<QByteArray, QByteArray>> HeadersOf(const QJsonObject& request)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    const QJsonObject object = request.value(QStringLiteral("headers")).toObject();
    for (auto it = object.begin(); it != object.end() && headers.size() < kMaxHeaders; ++it) {
        if (it.value().isString())
            headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    }
    return headers;
}

// The body of a paused request, and whether it is whole: a file of a multipart body comes as
// an entry without bytes.
QByteArray PostDataOf(const QJsonObject& request, bool& bComplete)
{
    bComplete = true;
    if (!request.value(QStringLiteral("hasPostData")).toBool())
        return {};
    const QJsonArray entries = request.value(QStringLiteral("postDataEntries")).toArray();
    QByteArray body;
    if (entries.isEmpty()) {
        if (!request.contains(QStringLiteral("postData")))
            bComplete = false;
        return request.value(QStringLiteral("postData")).toString().toUtf8();
    }
    for (const QJsonValue& entry : entries) {
        const QJsonValue bytes = entry.toObject().value(QStringLiteral("bytes"));
        if (!bytes.isString()) {
            bComplete = false;
            continue;
        }
        body += QByteArray::fromBase64(bytes.toString().toLatin1());
        if (body.size() > kMaxPostBytes) {
            bComplete = false;
            return {};
        }
    }
    return body;
}

QByteArray PatternsFor(bool bAll, bool bDocuments)
{
    if (bAll)
        return R"([{"urlPattern":"*","requestStage":"Request"}])";
    if (bDocuments)
        return R"([{"resourceType":"Document","requestStage":"Request"}])";
    return {};
}

} // namespace

CCdpInterception::CCdpInterception(CCdpBrowserWindow& window) : m_window(window) {}

CCdpInterception::~CCdpInterception() = default;

QString CCdpInterception::TopSession() const
{
    return m_window.SessionId();
}

void CCdpInterception::Send(const QString& strSessionId, const QString& strMethod, const QJsonObject& params,
                            std::function<void(const CCdpReply&)> callback)
{
    if (!m_window.m_bOpen || !m_window.m_pHost || !m_window.m_pHost->CanSend())
        return;
    QPointer<CCdpInterception> pThis(this);
    m_window.m_pHost->Connection().Send(
        strMethod, params, strSessionId,
        callback ? [pThis, callback = std::move(callback)](const CCdpReply& reply) {
            if (pThis)
                callback(reply);
        }
                 : CCdpConnection::CCallback{});
}

bool CCdpInterception::SetIntercept(bool bIntercept)
{
    if (!m_window.m_bOpen)
        return false;
    m_bIntercept = bIntercept;
    if (!bIntercept) {
        // What was held is told now, as it would have been without interception.
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            for (CBeforeNavigate& event : it.value()) {
                event.m_bCancellable = false;
                Q_EMIT m_window.BeforeNavigate(event);
            }
        }
        m_held.clear();
    }
    UpdateFetchEverywhere();
    return true;
}

void CCdpInterception::UpdateFetch(const QString& strSessionId)
{
    if (!m_sessions.contains(strSessionId))
        return;
    const QByteArray patterns = PatternsFor(m_bServing, m_bIntercept || m_nOwnRequests > 0);
    QByteArray& current = m_fetchPatterns[strSessionId];
    if (patterns == current)
        return;
    current = patterns;
    if (patterns.isEmpty())
        Send(strSessionId, QStringLiteral("Fetch.disable"), {});
    else
        Send(strSessionId, QStringLiteral("Fetch.enable"),
             {{QStringLiteral("patterns"), QJsonDocument::fromJson(patterns).array()}});
}

void CCdpInterception::UpdateFetchEverywhere()
{
    for (const QString& strSession : std::as_const(m_sessions))
        UpdateFetch(strSession);
}

void CCdpInterception::SetupSession(const QString& strSessionId)
{
    m_sessions.insert(strSessionId);
    if (m_pRecord)
        Send(strSessionId, QStringLiteral("Network.enable"),
             {{QStringLiteral("maxTotalBufferSize"),
               int(std::min<qint64>(m_nRecordBytes, std::numeric_limits<int>::max()))},
              {QStringLiteral("maxResourceBufferSize"),
               int(std::min<qint64>(m_nRecordBytes, std::numeric_limits<int>::max()))}});
    UpdateFetch(strSessionId);
}

void CCdpInterception::ForgetSession(const QString& strSessionId)
{
    m_sessions.remove(strSessionId);
    m_fetchPatterns.remove(strSessionId);
    m_popups.remove(strSessionId);
    m_parked.removeIf([&](const CParked& parked) { return parked.m_strSessionId == strSessionId; });
    m_frameSessions.removeIf([&](const auto& entry) { return entry.value() == strSessionId; });
}

void CCdpInterception::NoteFrameSession(const QString& strFrameId, const QString& strSessionId)
{
    if (!strFrameId.isEmpty() && !strSessionId.isEmpty())
        m_frameSessions.insert(strFrameId, strSessionId);
}

QString CCdpInterception::FrameForTarget(const QString& strTarget) const
{
    if (strTarget.isEmpty())
        return m_window.Id();
    // A frame's own id names it too, at any depth.
    if (m_window.m_frames.contains(strTarget))
        return strTarget;
    // A number names a frame of the top document, in the document's order, as window.frames does.
    bool bNumber = false;
    const int nIndex = strTarget.toInt(&bNumber);
    int nChild = 0;
    for (const QString& strFrameId : m_window.m_frameOrder) {
        const auto& state = m_window.m_frames[strFrameId];
        if (bNumber && state.m_frame.m_strParentId == m_window.Id() && nChild++ == nIndex)
            return strFrameId;
        if (!bNumber && !state.m_frame.m_bTop && state.m_strName == strTarget)
            return strFrameId;
    }
    return {};
}

bool CCdpInterception::Navigate(const CNavigateRequest& request)
{
    const auto fail = [this](const QString& strWhy) {
        Q_EMIT m_window.CommandFailed(QStringLiteral("Navigate"), strWhy);
        return false;
    };
    if (!request.m_bPostDataComplete)
        return fail(QStringLiteral("the body to post is not whole (a file of a form is not kept); "
                                   "nothing was sent"));
    if (request.m_postData.size() > kMaxPostBytes || request.m_headers.size() > kMaxHeaders)
        return fail(QStringLiteral("the body or the headers to post are too large"));
    for (const auto& [name, value] : request.m_headers) {
        if (!IsToken(name) || !IsSafeValue(value))
            return fail(
                QStringLiteral("a header to send is not a valid header: %1").arg(QString::fromUtf8(name)));
    }
    const QString strFrameId = FrameForTarget(request.m_strTargetFrame);
    if (strFrameId.isEmpty())
        return fail(QStringLiteral("the window has no frame %1").arg(request.m_strTargetFrame));
    const QString strSession = m_window.m_frames.value(strFrameId).m_frame.m_bTop
                                   ? TopSession()
                                   : m_frameSessions.value(strFrameId, TopSession());

    COwn own;
    own.m_nToken = ++m_nLastToken;
    own.m_bRequest = !request.m_postData.isEmpty() || !request.m_headers.isEmpty();
    own.m_postData = request.m_postData;
    own.m_headers = request.m_headers;
    if (own.m_bRequest && !own.m_postData.isEmpty()) {
        bool bType = false;
        for (const auto& header : std::as_const(own.m_headers))
            bType = bType || header.first.toLower() == "content-type";
        if (!bType)
            own.m_headers.append(
                {QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")});
    }
    if (own.m_bRequest) {
        ++m_nOwnRequests;
        UpdateFetch(strSession);
    }
    m_ownSent[strFrameId].append(own);

    QJsonObject params{{QStringLiteral("url"), request.m_strUrl}};
    if (strFrameId != m_window.Id())
        params.insert(QStringLiteral("frameId"), strFrameId);
    const quint64 nToken = own.m_nToken;
    Send(strSession, QStringLiteral("Page.navigate"), params, [this, nToken](const CCdpReply& reply) {
        // By now its request has gone (the answer waits for it); one that never started is over.
        DropOwn(nToken);
        if (!m_window.m_bOpen)
            return;
        const QString strError =
            reply.IsError() ? reply.m_strError : reply.m_result.value(QStringLiteral("errorText")).toString();
        if (!strError.isEmpty() && strError != QStringLiteral("net::ERR_ABORTED"))
            Q_EMIT m_window.CommandFailed(QStringLiteral("Page.navigate"), strError);
    });
    return true;
}

void CCdpInterception::DropOwn(quint64 nToken)
{
    for (auto* pQueues : {&m_ownSent, &m_ownStarted}) {
        for (auto it = pQueues->begin(); it != pQueues->end(); ++it) {
            it.value().removeIf([&](const COwn& own) {
                if (own.m_nToken != nToken)
                    return false;
                if (own.m_bRequest)
                    --m_nOwnRequests;
                return true;
            });
        }
    }
    UpdateFetchEverywhere();
}

bool CCdpInterception::GoHistory(int nDelta)
{
    if (!m_window.m_bOpen || !m_window.m_pHost || !m_window.m_pHost->CanSend())
        return false;
    Send(TopSession(), QStringLiteral("Page.getNavigationHistory"), {},
         [this, nDelta](const CCdpReply& reply) {
             if (!m_window.m_bOpen)
                 return;
             const QJsonArray entries = reply.m_result.value(QStringLiteral("entries")).toArray();
             const qsizetype nIndex =
                 reply.m_result.value(QStringLiteral("currentIndex")).toInt() + qsizetype(nDelta);
             if (reply.IsError() || nIndex < 0 || nIndex >= entries.size()) {
                 Q_EMIT m_window.CommandFailed(QStringLiteral("GoHistory"),
                                               reply.IsError()
                                                   ? reply.m_strError
                                                   : QStringLiteral("no history entry %1 away").arg(nDelta));
                 return;
             }
             COwn own;
             own.m_nToken = ++m_nLastToken;
             own.m_bHistory = true;
             m_ownSent[m_window.Id()].append(own);
             const quint64 nToken = own.m_nToken;
             Send(TopSession(), QStringLiteral("Page.navigateToHistoryEntry"),
                  {{QStringLiteral("entryId"),
                    entries[nIndex].toObject().value(QStringLiteral("id")).toInt()}},
                  [this, nToken](const CCdpReply& answer) {
                      if (answer.IsError()) {
                          DropOwn(nToken);
                          if (m_window.m_bOpen)
                              Q_EMIT m_window.CommandFailed(QStringLiteral("Page.navigateToHistoryEntry"),
                                                            answer.m_strError);
                      }
                  });
         });
    return true;
}

bool CCdpInterception::OnStartedNavigating(CBeforeNavigate& event, const QString& strSessionId)
{
    const QString strFrameId = event.m_frame.m_strId;
    NoteFrameSession(strFrameId, strSessionId);
    if (event.m_frame.m_bTop)
        m_bPageLoaded = false;
    if (!event.m_frame.m_bTop)
        event.m_strTargetFrame = m_window.m_frames.value(strFrameId).m_strName;
    // A navigation the browser started is the program's when the program asked for one there.
    auto& sent = m_ownSent[strFrameId];
    if (!sent.isEmpty() && (event.m_eCause == ENavigationCause::Typed ||
                            (sent.first().m_bHistory && event.m_eCause == ENavigationCause::BackForward))) {
        COwn own = sent.takeFirst();
        event.m_bOwnNavigation = true;
        if (own.m_bRequest) {
            event.m_method = own.m_postData.isEmpty() ? QByteArray("GET") : QByteArray("POST");
            event.m_postData = own.m_postData;
            event.m_headers = own.m_headers;
            m_ownStarted[strFrameId].append(std::move(own));
        }
    }
    if (!m_bIntercept || !IsNetworkUrl(event.m_strUrl))
        return false;
    // Another navigation of the frame replaced one that never asked the network.
    auto& held = m_held[strFrameId];
    while (!held.isEmpty()) {
        CBeforeNavigate earlier = held.takeFirst();
        Q_EMIT m_window.BeforeNavigate(earlier);
    }
    held.append(event);
    return true;
}

void CCdpInterception::OnNavigated(const QString& strFrameId, const QString& strLoaderId, bool bTop)
{
    // Served without the network (the back/forward cache): it could not be held.
    QList<CBeforeNavigate> held = m_held.take(strFrameId);
    for (CBeforeNavigate& event : held)
        Q_EMIT m_window.BeforeNavigate(event);
    m_ownStarted.remove(strFrameId);
    if (bTop && m_pRecord)
        m_pRecord->OnTopCommitted(strLoaderId);
}

bool CCdpInterception::HandleEvent(const QString& strSessionId, const QString& strMethod,
                                   const QJsonObject& params)
{
    if (strMethod == QStringLiteral("Fetch.requestPaused")) {
        OnPaused(strSessionId, params);
        return true;
    }
    if (strMethod.startsWith(QStringLiteral("Network."))) {
        OnNetworkEvent(strSessionId, strMethod, params);
        return true;
    }
    return false;
}

void CCdpInterception::OnPaused(const QString& strSessionId, const QJsonObject& params)
{
    const QString strRequestId = params.value(QStringLiteral("requestId")).toString();
    const QJsonObject request = params.value(QStringLiteral("request")).toObject();
    if (strRequestId.isEmpty())
        return;
    if (m_popups.contains(strSessionId)) {
        OnPopupPaused(strSessionId, strRequestId, request.value(QStringLiteral("url")).toString());
        return;
    }
    const QString strFrameId = params.value(QStringLiteral("frameId")).toString();
    // A window this page opened may ask through the opener's session.
    for (auto it = m_popups.cbegin(); it != m_popups.cend(); ++it) {
        if (it.value() == strFrameId) {
            const QString strPopupSession = it.key();
            m_popups.erase(it);
            m_popups.insert(strPopupSession, strFrameId);
            OnPopupPausedOn(strPopupSession, strSessionId, strRequestId,
                            request.value(QStringLiteral("url")).toString());
            return;
        }
    }
    const bool bDocument =
        params.value(QStringLiteral("resourceType")).toString() == QStringLiteral("Document");
    const bool bRedirect = params.contains(QStringLiteral("redirectedRequestId"));
    std::optional<COwn> own;
    if (bDocument && !bRedirect) {
        auto heldIt = m_held.find(strFrameId);
        auto ownIt = m_ownStarted.find(strFrameId);
        // The navigation of the frame that started first asks first.
        if (ownIt != m_ownStarted.end() && !ownIt->isEmpty()) {
            own = ownIt->takeFirst();
        } else if (auto sentIt = m_ownSent.find(strFrameId);
                   sentIt != m_ownSent.end() && !sentIt->isEmpty() && sentIt->first().m_bRequest) {
            // The browser may ask the network before it says the navigation started; the start
            // that follows is still the program's.
            own = sentIt->first();
            sentIt->first().m_bRequest = false;
            sentIt->first().m_postData.clear();
        }
        if (heldIt != m_held.end() && !heldIt->isEmpty()) {
            CBeforeNavigate event = heldIt->takeFirst();
            if (!event.m_bOwnNavigation || !own) {
                event.m_method = request.value(QStringLiteral("method")).toString().toUtf8();
                event.m_headers = HeadersOf(request);
                event.m_postData = PostDataOf(request, event.m_bPostDataComplete);
            }
            event.m_bCancellable = true;
            Q_EMIT m_window.BeforeNavigate(event);
            if (!m_window.m_bOpen)
                return;
            if (event.m_bCancel) {
                // Aborted, not blocked: the page stays as it is, with no error page and no entry.
                Fail(strSessionId, strRequestId, QStringLiteral("Aborted"));
                if (own && own->m_bRequest)
                    ReleaseOwnRequest();
                return;
            }
        }
    }
    if (own && own->m_bRequest) {
        if (m_bServing) {
            Serve({strSessionId, strRequestId,
                   CCdpResponseRecord::Key(own->m_postData.isEmpty() ? "GET" : "POST",
                                           request.value(QStringLiteral("url")).toString(), own->m_postData),
                   true, own->m_postData.isEmpty()});
        } else {
            if (m_pRecord && !own->m_postData.isEmpty())
                m_pRecord->Rekey(params.value(QStringLiteral("networkId")).toString(),
                                 CCdpResponseRecord::Key("POST",
                                                         request.value(QStringLiteral("url")).toString(),
                                                         own->m_postData));
            Continue(strSessionId, strRequestId, &*own, request);
        }
        ReleaseOwnRequest();
        return;
    }
    if (m_bServing) {
        bool bComplete = true;
        const QByteArray method = request.value(QStringLiteral("method")).toString().toUtf8();
        Serve({strSessionId, strRequestId,
               CCdpResponseRecord::Key(method, request.value(QStringLiteral("url")).toString(),
                                       PostDataOf(request, bComplete)),
               bDocument, method == "GET"});
        return;
    }
    Continue(strSessionId, strRequestId, nullptr, request);
}

void CCdpInterception::ReleaseOwnRequest()
{
    // Only once the paused request has been answered: Fetch.disable lets every request it holds
    // go on unchanged, and the answer that follows it is refused ("Fetch domain is not enabled").
    --m_nOwnRequests;
    UpdateFetchEverywhere();
}

void CCdpInterception::Continue(const QString& strSessionId, const QString& strRequestId, const COwn* pOwn,
                                const QJsonObject& request)
{
    QJsonObject params{{QStringLiteral("requestId"), strRequestId}};
    if (pOwn) {
        // The program's headers over the browser's own; the length and host follow the body.
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const auto& header : HeadersOf(request)) {
            bool bReplaced = IsBrowserHeader(header.first);
            for (const auto& mine : pOwn->m_headers)
                bReplaced = bReplaced || mine.first.compare(header.first, Qt::CaseInsensitive) == 0;
            if (!bReplaced)
                headers.append(header);
        }
        for (const auto& mine : pOwn->m_headers) {
            if (!IsBrowserHeader(mine.first))
                headers.append(mine);
        }
        params.insert(QStringLiteral("headers"), HeaderArray(headers));
        if (!pOwn->m_postData.isEmpty()) {
            params.insert(QStringLiteral("method"), QStringLiteral("POST"));
            params.insert(QStringLiteral("postData"), QString::fromLatin1(pOwn->m_postData.toBase64()));
        }
    }
    Send(strSessionId, QStringLiteral("Fetch.continueRequest"), params);
}

void CCdpInterception::Fail(const QString& strSessionId, const QString& strRequestId,
                            const QString& strReason)
{
    Send(strSessionId, QStringLiteral("Fetch.failRequest"),
         {{QStringLiteral("requestId"), strRequestId}, {QStringLiteral("errorReason"), strReason}});
}

bool CCdpInterception::ServeFrom(const std::shared_ptr<CCdpResponseRecord>& pRecord)
{
    if (!m_window.m_bOpen)
        return false;
    if (const auto pOld = m_pSource.lock())
        disconnect(pOld.get(), nullptr, this, nullptr);
    m_pSource = pRecord;
    m_bServing = pRecord != nullptr;
    if (pRecord)
        connect(pRecord.get(), &CCdpResponseRecord::Settled, this, &CCdpInterception::ServeParked);
    // Requests waiting for a record that is no longer the source.
    const QList<CParked> parked = std::exchange(m_parked, {});
    for (const CParked& request : parked)
        Serve(request);
    UpdateFetchEverywhere();
    return true;
}

void CCdpInterception::Serve(const CParked& request)
{
    const std::shared_ptr<CCdpResponseRecord> pRecord = m_pSource.lock();
    const CCdpResponseRecord::CResponse* pResponse = pRecord ? pRecord->Find(request.m_key) : nullptr;
    if (pResponse && pResponse->m_nStatus >= 100 && pResponse->m_nStatus <= 599) {
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const auto& header : pResponse->m_headers) {
            // The body is given decoded, and whole.
            const QByteArray lower = header.first.toLower();
            if (lower != "content-length" && lower != "content-encoding" && lower != "transfer-encoding")
                headers.append(header);
        }
        Send(request.m_strSessionId, QStringLiteral("Fetch.fulfillRequest"),
             {{QStringLiteral("requestId"), request.m_strRequestId},
              {QStringLiteral("responseCode"), pResponse->m_nStatus},
              {QStringLiteral("responseHeaders"), HeaderArray(headers)},
              {QStringLiteral("body"), QString::fromLatin1(pResponse->m_body.toBase64())}});
        return;
    }
    if (pRecord && pRecord->IsPending(request.m_key)) {
        m_parked.append(request);
        return;
    }
    // Resources a loaded page asks for later (lazy images, say) are not in any record.
    if (!request.m_bDocument && request.m_bGet && m_bPageLoaded) {
        Send(request.m_strSessionId, QStringLiteral("Fetch.continueRequest"),
             {{QStringLiteral("requestId"), request.m_strRequestId}});
        return;
    }
    Fail(request.m_strSessionId, request.m_strRequestId, QStringLiteral("InternetDisconnected"));
}

void CCdpInterception::ServeParked(const QByteArray& key)
{
    QList<CParked> ready;
    m_parked.removeIf([&](const CParked& parked) {
        if (parked.m_key != key)
            return false;
        ready.append(parked);
        return true;
    });
    for (const CParked& request : ready)
        Serve(request);
}

bool CCdpInterception::SetRecording(qint64 nMaxBytes)
{
    if (!m_window.m_bOpen || nMaxBytes < 0)
        return false;
    if (nMaxBytes == 0) {
        if (m_pRecord) {
            m_pRecord->Clear();
            m_pRecord.reset();
            for (const QString& strSession : std::as_const(m_sessions))
                Send(strSession, QStringLiteral("Network.disable"), {});
        }
        m_nRecordBytes = 0;
        return true;
    }
    const bool bStart = !m_pRecord;
    m_nRecordBytes = nMaxBytes;
    if (bStart) {
        m_pRecord = std::make_shared<CCdpResponseRecord>(nMaxBytes);
        for (const QString& strSession : std::as_const(m_sessions))
            SetupSession(strSession);
    } else {
        m_pRecord->SetMaxBytes(nMaxBytes);
    }
    return true;
}

void CCdpInterception::OnNetworkEvent(const QString& strSessionId, const QString& strMethod,
                                      const QJsonObject& params)
{
    if (!m_pRecord)
        return;
    const QString strRequestId = params.value(QStringLiteral("requestId")).toString();
    if (strMethod == QStringLiteral("Network.requestWillBeSent")) {
        m_pRecord->OnRequest(params);
    } else if (strMethod == QStringLiteral("Network.responseReceived")) {
        m_pRecord->OnResponse(params);
    } else if (strMethod == QStringLiteral("Network.loadingFailed")) {
        m_pRecord->OnFailed(strRequestId);
    } else if (strMethod == QStringLiteral("Network.loadingFinished") &&
               m_pRecord->IsRecording(strRequestId)) {
        const std::weak_ptr<CCdpResponseRecord> pWeak = m_pRecord;
        Send(strSessionId, QStringLiteral("Network.getResponseBody"),
             {{QStringLiteral("requestId"), strRequestId}}, [pWeak, strRequestId](const CCdpReply& reply) {
                 const auto pRecord = pWeak.lock();
                 if (!pRecord)
                     return;
                 if (reply.IsError())
                     pRecord->OnFailed(strRequestId);
                 else
                     pRecord->OnBody(strRequestId, reply.m_result);
             });
    }
}

bool CCdpInterception::HoldPopup(const QString& strSessionId, const QJsonObject& targetInfo)
{
    const QString strTargetId = targetInfo.value(QStringLiteral("targetId")).toString();
    if (!m_bIntercept || strTargetId.isEmpty() ||
        targetInfo.value(QStringLiteral("openerId")).toString() != m_window.Id())
        return false;
    m_popups.insert(strSessionId, strTargetId);
    m_heldPopups.insert(strTargetId);
    m_undecided.insert(strTargetId, {});
    Send(strSessionId, QStringLiteral("Fetch.enable"),
         {{QStringLiteral("patterns"), QJsonDocument::fromJson(PatternsFor(false, true)).array()}});
    Send(strSessionId, QStringLiteral("Runtime.runIfWaitingForDebugger"), {});
    const QString strUrl = targetInfo.value(QStringLiteral("url")).toString();
    QTimer::singleShot(kPopupWaitMs, this, [this, strSessionId, strUrl] {
        if (m_popups.contains(strSessionId))
            OnPopupPaused(strSessionId, {}, strUrl);
    });
    return true;
}

void CCdpInterception::OnPopupPaused(const QString& strSessionId, const QString& strRequestId,
                                     const QString& strUrl)
{
    OnPopupPausedOn(strSessionId, strSessionId, strRequestId, strUrl);
}

void CCdpInterception::OnPopupPausedOn(const QString& strSessionId, const QString& strPausedOn,
                                       const QString& strRequestId, const QString& strUrl)
{
    const QString strTargetId = m_popups.take(strSessionId);
    CNewWindow event;
    event.m_strUrl = strUrl;
    event.m_strOpenerId = m_window.Id();
    const QPointer<CCdpInterception> pThis(this);
    Q_EMIT m_window.NewWindow(event);
    if (!pThis)
        return;
    if (event.m_bCancel) {
        m_cancelledPopups.insert(strTargetId);
        // Its request fails first: closed while paused, the opener's window.open would not return.
        if (!strRequestId.isEmpty())
            Fail(strPausedOn, strRequestId, QStringLiteral("Aborted"));
        Send({}, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strTargetId}});
    } else {
        if (!strRequestId.isEmpty())
            Send(strPausedOn, QStringLiteral("Fetch.continueRequest"),
                 {{QStringLiteral("requestId"), strRequestId}});
        ReleasePopup(strSessionId, strUrl, {});
    }
    const QList<std::function<void()>> waiting = m_undecided.take(strTargetId);
    for (const auto& decided : waiting)
        decided();
}

bool CCdpInterception::WhenPopupDecided(const QString& strTargetId, std::function<void()> decided)
{
    const auto it = m_undecided.find(strTargetId);
    if (it == m_undecided.end())
        return false;
    it->append(std::move(decided));
    return true;
}

void CCdpInterception::ReleasePopup(const QString& strSessionId, const QString&, const QString& strRequestId)
{
    if (!strRequestId.isEmpty())
        Send(strSessionId, QStringLiteral("Fetch.continueRequest"),
             {{QStringLiteral("requestId"), strRequestId}});
    // The host watches it through a session of its own; this one was only for the decision.
    Send({}, QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), strSessionId}});
}

} // namespace Twinora::Browser
