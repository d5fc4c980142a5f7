#include "leapframe/core/CRedirectRule.h"

#include <QUrl>

namespace Twinora::Leapframe {

using namespace Browser;

bool CRedirectRule::IsWebAddress(const QString& strUrl)
{
    const QUrl url(strUrl);
    if (!url.isValid())
        return false;
    const QString strScheme = url.scheme().toLower();
    return strScheme == QLatin1StringView("http") || strScheme == QLatin1StringView("https");
}

bool CRedirectRule::NamesOwnFrame(const QString& strTarget)
{
    return strTarget.isEmpty() || strTarget.compare(QLatin1StringView("_self"), Qt::CaseInsensitive) == 0;
}

CNavigateRequest CRedirectRule::OtherCommand(const CCtrlActivation& activation)
{
    CNavigateRequest request;
    request.m_strUrl = activation.m_strUrl;
    // The body and the headers byte for byte, zero bytes and the last byte included.
    if (activation.m_method == "POST") {
        request.m_postData = activation.m_postData;
        request.m_headers = activation.m_headers;
    }
    request.m_bPostDataComplete = !activation.m_bIncomplete;
    return request;
}

CNavigateRequest CRedirectRule::OwnCommand(const CCtrlActivation& activation)
{
    CNavigateRequest request = OtherCommand(activation);
    const QString strTarget = activation.m_strTargetFrame.toLower();
    const CFrame& frame = activation.m_frame;
    if (strTarget == QLatin1StringView("_top") || strTarget == QLatin1StringView("_blank"))
        return request; // the window itself (a new window is not Leapframe's to open)
    if (NamesOwnFrame(strTarget)) {
        // The frame itself: by its place in the top document when it has one, else by its id.
        if (!frame.m_bTop)
            request.m_strTargetFrame = frame.m_nIndex >= 0 ? QString::number(frame.m_nIndex) : frame.m_strId;
        return request;
    }
    if (strTarget == QLatin1StringView("_parent")) {
        // The top document's frames have the window as their parent.
        if (!frame.m_bTop && frame.m_nIndex < 0)
            request.m_strTargetFrame = frame.m_strParentId;
        return request;
    }
    request.m_strTargetFrame = activation.m_strTargetFrame;
    return request;
}

CRedirectDecision CRedirectRule::Decide(const CCtrlActivation& activation, bool bRedirecting)
{
    CRedirectDecision decision;
    if (!IsWebAddress(activation.m_strUrl))
        return decision;
    if (activation.m_bIncomplete) {
        decision.m_eAction = ERedirect::InPlace;
        return decision;
    }
    const bool bOwnFrame = !activation.m_frame.m_bTop && NamesOwnFrame(activation.m_strTargetFrame);
    if (bOwnFrame || bRedirecting) {
        decision.m_eAction = ERedirect::Proceed;
        decision.m_command = OwnCommand(activation);
        return decision;
    }
    decision.m_eAction = ERedirect::Redirect;
    decision.m_command = OtherCommand(activation);
    return decision;
}

} // namespace Twinora::Leapframe
