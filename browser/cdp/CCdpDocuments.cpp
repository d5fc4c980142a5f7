/*
 * Keeps what the injected script reports about each document of a window and turns it into
 * signals. SetupSession installs the binding and the script; context events then fill m_contexts,
 * which ties a session and context id to a frame. A binding call is accepted only from a context
 * listed there, and OnReport stores its metrics and index in m_documents or passes a Ctrl
 * activation on. ScrollTo goes the other way: from index to frame to context, where it calls the
 * script, with the outcome arriving later as a signal.
 */
#include "browser/cdp/CCdpDocuments.h"

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "common/Logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <utility>

namespace Twinora::Browser {

namespace {

const QString& DocumentsScript()
{
    // Read once per process and then shared. A failed read is kept as well: the warning appears
    // once and later calls return the same empty string.
    static const QString s_strScript = [] {
        QFile file(QStringLiteral(":/twinora/browser/cdp/documents.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcBrowser, "The documents script is missing from the build");
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return s_strScript;
}

// A length or position the page gave: a finite number of sane size, in whole pixels.
bool Pixels(const QJsonValue& value, int& nPixels, bool bSigned = false)
{
    if (!value.isDouble())
        return false;
    const double fValue = value.toDouble();
    constexpr double kLimit = 1e8;
    // The range is checked before rounding because lround on a value too large for its result is
    // undefined; 1e8 also fits an int. Unsigned values refuse anything below zero, so -0.4 fails,
    // while with bSigned it rounds to 0. 12.5 becomes 13.
    if (!std::isfinite(fValue) || fValue > kLimit || fValue < (bSigned ? -kLimit : 0.0))
        return false;
    nPixels = int(std::lround(fValue));
    return true;
}

bool ReadMetrics(const QJsonObject& object, CScrollMetrics& metrics)
{
    // scrollLeft is negative in a right-to-left document.
    // The width is optional; when given it must be sane like the rest.
    const QJsonValue width = object.value(QStringLiteral("w"));
    // The chain stops at the first bad field, so metrics may be partly filled when this returns
    // false; callers must then discard it. An absent width keeps its default, but a null one
    // counts as given and fails.
    return Pixels(object.value(QStringLiteral("h")), metrics.m_nClientHeight) &&
           Pixels(object.value(QStringLiteral("t")), metrics.m_nScrollTop) &&
           Pixels(object.value(QStringLiteral("l")), metrics.m_nScrollLeft, true) &&
           Pixels(object.value(QStringLiteral("H")), metrics.m_nScrollHeight) &&
           (width.isUndefined() || Pixels(width, metrics.m_nClientWidth));
}

bool IsWebUrl(const QString& strUrl)
{
    // The length is tested first, so an oversized address is never parsed.
    if (strUrl.size() > CCdpDocuments::kMaxUrl)
        return false;
    const QUrl url(strUrl, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

// The Content-Types a form's body may have, exactly as the script writes them.
bool IsFormContentType(const QString& strType)
{
    static const QRegularExpression s_multipart(
        QStringLiteral("^multipart/form-data; boundary=[0-9A-Za-z-]{1,70}$"));
    return strType == QStringLiteral("application/x-www-form-urlencoded") ||
           strType == QStringLiteral("text/plain") || s_multipart.match(strType).hasMatch();
}

} // namespace

CCdpDocuments::CCdpDocuments(CCdpBrowserHost& host, QString strTargetId,
                             std::function<CFrame(const QString&)> frameOf)
    : m_pHost(&host), m_strTargetId(std::move(strTargetId)), m_frameOf(std::move(frameOf))
{}

void CCdpDocuments::SetupSession(const QString& strSessionId)
{
    if (!m_pHost || !m_pHost->CanSend())
        return;
    // Makes a reply handler that reports only failures, under the command's name. It holds a
    // QPointer because the reply may come after this object is gone.
    const auto failed = [pThis = QPointer<CCdpDocuments>(this)](const QString& strMethod) {
        return [pThis, strMethod](const CCdpReply& reply) {
            if (reply.IsError() && pThis)
                Q_EMIT pThis->CommandFailed(strMethod, reply.m_strError);
        };
    };
    // The binding exists only in the layer's world: the page's own scripts never see it.
    m_pHost->Connection().Send(QStringLiteral("Runtime.addBinding"),
                               {{QStringLiteral("name"), QLatin1StringView(kBinding)},
                                {QStringLiteral("executionContextName"), QLatin1StringView(kWorld)}},
                               strSessionId, failed(QStringLiteral("Runtime.addBinding")));
    // Sent after the binding so that the script finds it when it starts. With runImmediately it
    // also runs in documents the session already has, not just in later ones. Nothing here enables
    // the Runtime and Page events that HandleEvent lives on; the session needs them enabled too.
    m_pHost->Connection().Send(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                               {{QStringLiteral("source"), DocumentsScript()},
                                {QStringLiteral("worldName"), QLatin1StringView(kWorld)},
                                {QStringLiteral("runImmediately"), true}},
                               strSessionId, failed(QStringLiteral("Page.addScriptToEvaluateOnNewDocument")));
}

void CCdpDocuments::HandleEvent(const QString& strSessionId, const QString& strMethod,
                                const QJsonObject& params)
{
    if (strMethod == QStringLiteral("Runtime.bindingCalled")) {
        // Other bindings, such as the window's title binding, arrive through this same event.
        if (params.value(QStringLiteral("name")).toString() != QLatin1StringView(kBinding))
            return;
        // A missing context id becomes -1, which finds no frame in m_contexts, so the call is
        // dropped below.
        const CContextKey context{strSessionId, params.value(QStringLiteral("executionContextId")).toInt(-1)};
        const QString strFrameId = m_contexts.value(context);
        const QJsonValue payload = params.value(QStringLiteral("payload"));
        // The frame comes from the context and not from the payload, so a report cannot speak for
        // another frame. The size limit counts UTF-16 units, before the conversion to UTF-8.
        if (strFrameId.isEmpty() || !payload.isString() || payload.toString().size() > kMaxReport)
            return;
        const QJsonDocument report = QJsonDocument::fromJson(payload.toString().toUtf8());
        if (report.isObject())
            OnReport(strFrameId, context, report.object());
    } else if (strMethod == QStringLiteral("Runtime.executionContextCreated")) {
        const QJsonObject context = params.value(QStringLiteral("context")).toObject();
        const QString strFrameId =
            context.value(QStringLiteral("auxData")).toObject().value(QStringLiteral("frameId")).toString();
        if (context.value(QStringLiteral("name")).toString() != QLatin1StringView(kWorld) ||
            strFrameId.isEmpty())
            return;
        // Context ids are only meaningful within their session: two sessions may both have a
        // context 3, hence the pair as key.
        m_contexts.insert({strSessionId, context.value(QStringLiteral("id")).toInt()}, strFrameId);
    } else if (strMethod == QStringLiteral("Runtime.executionContextDestroyed")) {
        m_contexts.remove({strSessionId, params.value(QStringLiteral("executionContextId")).toInt()});
    } else if (strMethod == QStringLiteral("Runtime.executionContextsCleared")) {
        ForgetSession(strSessionId);
    } else if (strMethod == QStringLiteral("Target.detachedFromTarget")) {
        // The session to forget is the child named in the parameters; strSessionId is the one the
        // event came on.
        ForgetSession(params.value(QStringLiteral("sessionId")).toString());
    } else if (strMethod == QStringLiteral("Page.frameNavigated")) {
        // Only m_documents changes here; m_contexts follows the context events. A navigated child
        // frame keeps its index and last context until its next report, and loses just its
        // metrics.
        const QString strFrameId =
            params.value(QStringLiteral("frame")).toObject().value(QStringLiteral("id")).toString();
        // A new document: its metrics come with its first report. A new page has frames of its own.
        if (strFrameId == m_strTargetId)
            m_documents.clear();
        else if (const auto it = m_documents.find(strFrameId); it != m_documents.end())
            it->m_metrics = {};
    } else if (strMethod == QStringLiteral("Page.frameDetached")) {
        // A "swap" means the frame moves to another process but stays in the page, so its index
        // and metrics are kept.
        if (params.value(QStringLiteral("reason")).toString() != QStringLiteral("swap"))
            m_documents.remove(params.value(QStringLiteral("frameId")).toString());
    }
}

void CCdpDocuments::ForgetSession(const QString& strSessionId)
{
    for (auto it = m_contexts.begin(); it != m_contexts.end();) {
        if (it.key().first == strSessionId)
            it = m_contexts.erase(it);
        else
            ++it;
    }
}

void CCdpDocuments::Clear()
{
    m_contexts.clear();
    m_documents.clear();
}

void CCdpDocuments::OnReport(const QString& strFrameId, const CContextKey& context, const QJsonObject& report)
{
    const QString strKind = report.value(QStringLiteral("k")).toString();
    // The top document is the window's own, whatever index it claims.
    int nIndex = CFrame::kTopDocument;
    if (strFrameId != m_strTargetId) {
        const QJsonValue index = report.value(QStringLiteral("i"));
        // Accepts whole numbers from -1 to kMaxFrameIndex - 1: 1.5 and 4096 are dropped, and -1
        // means the frame is not in window.frames.
        if (!index.isDouble() || index.toDouble() != std::floor(index.toDouble()) || index.toDouble() < -1 ||
            index.toDouble() >= kMaxFrameIndex)
            return;
        nIndex = index.toInt();
    }
    // Handled before anything is stored: an activation neither creates a document entry nor
    // changes an index, and its fields reuse letters with other meanings ("t" is the target frame
    // here, the scroll top in metrics).
    if (strKind == QStringLiteral("a")) {
        OnActivation(strFrameId, report);
        return;
    }
    CScrollMetrics metrics;
    if ((strKind != QStringLiteral("m") && strKind != QStringLiteral("s")) || !ReadMetrics(report, metrics))
        return;
    CDocument& document = m_documents[strFrameId];
    document.m_context = context;
    // Keeps each index from 0 up with one document at most, which FrameIdOf relies on. If A holds
    // 0 and B now reports 0, A drops to -1 until it reports again, and index 0 finds B.
    if (nIndex != document.m_nIndex && nIndex >= 0) {
        // A frame inserted or removed before it moves the others: the newest report is right.
        for (CDocument& other : m_documents) {
            if (other.m_nIndex == nIndex)
                other.m_nIndex = -1;
        }
    }
    document.m_nIndex = nIndex;
    // Compared before the old metrics are overwritten. An "m" report that repeats them stays
    // silent, while an "s" report is signalled even when nothing differs. The signals carry the
    // local copy, so a handler may clear m_documents.
    const bool bChanged = document.m_metrics != metrics;
    document.m_metrics = metrics;
    // Only the documents a program can name: the top one and those of window.frames.
    if (nIndex < 0 && strFrameId != m_strTargetId)
        return;
    if (strKind == QStringLiteral("s"))
        Q_EMIT Scrolled(nIndex, metrics, report.value(QStringLiteral("o")).toBool());
    else if (bChanged)
        Q_EMIT MetricsChanged(nIndex, metrics);
}

// Builds the activation field by field and emits it only if every check passes; a failed one drops
// it without a signal. For links and GET forms the method and body keep their defaults.
void CCdpDocuments::OnActivation(const QString& strFrameId, const QJsonObject& report)
{
    CCtrlActivation activation;
    activation.m_frame = m_frameOf(strFrameId);
    activation.m_strUrl = report.value(QStringLiteral("u")).toString();
    activation.m_strTargetFrame = report.value(QStringLiteral("t")).toString();
    activation.m_bForm = report.value(QStringLiteral("f")).toBool();
    activation.m_bMiddleButton = report.value(QStringLiteral("n")).toBool();
    activation.m_bIncomplete = report.value(QStringLiteral("x")).toBool();
    // toString gives an empty string for a value of another type, so "t" is tested separately: an
    // empty target is accepted, a missing one is not.
    if (!IsWebUrl(activation.m_strUrl) || !report.value(QStringLiteral("t")).isString() ||
        activation.m_strTargetFrame.size() > kMaxTarget)
        return;
    if (activation.m_bForm) {
        const QString strMethod = report.value(QStringLiteral("m")).toString();
        if (strMethod == QStringLiteral("POST")) {
            activation.m_method = "POST";
            const QJsonValue body = report.value(QStringLiteral("b"));
            const QString strType = report.value(QStringLiteral("c")).toString();
            if (body.isString()) {
                // The type is checked only when there is a body to send with it; an unexpected one
                // drops the whole activation rather than sending the body unlabelled.
                if (!IsFormContentType(strType))
                    return;
                activation.m_postData = body.toString().toUtf8();
                activation.m_headers.append({QByteArrayLiteral("Content-Type"), strType.toLatin1()});
            } else {
                // Too large to pass on: the program is told it is not whole.
                activation.m_bIncomplete = true;
            }
        } else if (strMethod != QStringLiteral("GET")) {
            return;
        }
    }
    Q_EMIT CtrlActivated(activation);
}

// The top document is answered before negative indexes are refused, and needs no report to be
// found. Other frames are searched by their last reported index, so one that has not reported yet
// has no id here.
QString CCdpDocuments::FrameIdOf(int nFrame) const
{
    if (nFrame == CFrame::kTopDocument)
        return m_strTargetId;
    if (nFrame < 0)
        return {};
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it) {
        if (it->m_nIndex == nFrame && it.key() != m_strTargetId)
            return it.key();
    }
    return {};
}

int CCdpDocuments::IndexOf(const QString& strFrameId) const
{
    if (strFrameId == m_strTargetId)
        return CFrame::kTopDocument;
    // An unknown frame gives a default CDocument, whose index is -1. value() is used so that
    // asking does not add an entry.
    return m_documents.value(strFrameId).m_nIndex;
}

CScrollMetrics CCdpDocuments::Metrics(int nFrame) const
{
    // An index that names no frame gives an empty id, and thus default metrics rather than an
    // error.
    return m_documents.value(FrameIdOf(nFrame)).m_metrics;
}

// True means only that the command was sent. The outcome comes later, as ScrollToDone with the
// metrics reached or as CommandFailed; on false neither follows.
bool CCdpDocuments::ScrollTo(int nFrame, int nLeft, int nTop)
{
    const QString strFrameId = FrameIdOf(nFrame);
    if (strFrameId.isEmpty() || !m_pHost || !m_pHost->CanSend())
        return false;
    // The context the document last reported from; a frame may still have the one of the empty
    // document its first page replaced, in its parent's process (not always destroyed, and its
    // creation may be told after the new one's), or in the same world and window.
    auto it = m_contexts.constFind(m_documents.value(strFrameId).m_context);
    // Without a usable last context, because the frame has not reported or that context was
    // destroyed, any listed context of the frame will do.
    if (it == m_contexts.cend()) {
        for (it = m_contexts.cbegin(); it != m_contexts.cend() && it.value() != strFrameId; ++it) {
        }
    }
    if (it != m_contexts.cend()) {
        QPointer<CCdpDocuments> pThis(this);
        // Sent on the session the context belongs to, since its id means nothing on another.
        // ScrollTo(0, -20, 300) evaluates __twinoraScroll(-20, 300), left before top, and
        // returnByValue brings the result back as plain JSON.
        m_pHost->Connection().Send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), QStringLiteral("__twinoraScroll(%1, %2)").arg(nLeft).arg(nTop)},
             {QStringLiteral("contextId"), it.key().second},
             {QStringLiteral("returnByValue"), true}},
            it.key().first, [pThis, nFrame, strFrameId](const CCdpReply& reply) {
                if (!pThis)
                    return;
                // Handlers may drop every reference to the window, which owns this.
                const auto pKeep =
                    pThis->m_pHost ? pThis->m_pHost->FindWindow(pThis->m_strTargetId) : nullptr;
                const QJsonObject value = reply.m_result.value(QStringLiteral("result"))
                                              .toObject()
                                              .value(QStringLiteral("value"))
                                              .toObject();
                CScrollMetrics metrics;
                // A script that threw or returned no object leaves value empty, so ReadMetrics
                // fails and the request ends as CommandFailed.
                if (reply.IsError() || !ReadMetrics(value, metrics)) {
                    Q_EMIT pThis->CommandFailed(
                        QStringLiteral("ScrollTo"),
                        reply.IsError() ? reply.m_strError : QStringLiteral("the document cannot scroll"));
                    return;
                }
                // Looked up again because the document may have gone while the command ran; find
                // does not bring it back. Storing the metrics now keeps a later identical "m"
                // report from raising MetricsChanged.
                if (const auto document = pThis->m_documents.find(strFrameId);
                    document != pThis->m_documents.end())
                    document->m_metrics = metrics;
                // nFrame is the index the caller asked for, even if the frame has since moved to
                // another one.
                Q_EMIT pThis->ScrollToDone(nFrame, metrics, value.value(QStringLiteral("moved")).toBool());
            });
        return true;
    }
    return false;
}

} // namespace Twinora::Browser
