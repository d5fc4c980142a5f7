/*
 * Keeps the state of each shown document and ties a browser window to the sink that listens to it.
 * AttachDocument stores a loaded page's or frame's height and hooks its scroll sink; scrolls not
 * made by the program then reach the target, if one is set. Replacing a window or a sink goes
 * through Unadvise first, and m_bAdvised keeps connects and disconnects paired.
 */
#include "spreadpane/core/CInfo.h"

#include "common/Logging.h"
#include "spreadpane/core/CIEEventSink.h"
#include "spreadpane/core/CSinkCallback.h"

#include "browser/IBrowserWindow.h"

namespace Twinora::Spreadpane {

void CScrollSink::OnScrolled(const Browser::CScrollMetrics& metrics, bool bOwn)
{
    if (!bOwn && m_bHooked && m_pTarget != nullptr && m_pInfo != nullptr)
        m_pTarget->OnDocumentScroll(*m_pInfo, metrics);
}

CInfo::CInfo(int nIndex, int nType)
    : m_nIndex(nIndex), m_nType(nType), m_pScrollSink(std::make_unique<CScrollSink>(*this))
{}

CInfo::~CInfo()
{
    UnhookScroll();
}

int CInfo::GetPosition(int nPosType) const
{
    if (nPosType < kPosHeight || nPosType > kPosRemaining) {
        qCDebug(lcSpreadpane, "CInfo::GetPosition - Illegal ePosType");
        return -1;
    }
    return m_positions[size_t(nPosType)];
}

void CInfo::SetPosition(int nValue, int nPosType)
{
    if (nPosType < kPosHeight || nPosType > kPosRemaining) {
        qCDebug(lcSpreadpane, "CInfo::SetPosition - Illegal ePosType");
        return;
    }
    m_positions[size_t(nPosType)] = nValue;
}

bool CInfo::HookScroll()
{
    if (!m_bDocument)
        return false;
    m_pScrollSink->SetHooked(true);
    return true;
}

bool CInfo::UnhookScroll()
{
    if (!m_bDocument)
        return false;
    m_pScrollSink->SetHooked(false);
    return true;
}

void CInfo::AttachDocument(const Browser::CScrollMetrics& metrics)
{
    UnhookScroll();
    m_bDocument = true;
    SetPosition(metrics.m_nScrollHeight, kPosHeight);
    HookScroll();
}

void CInfo::DetachDocument()
{
    // Must come before the flag is cleared: without a document UnhookScroll returns early and
    // would leave the sink hooked.
    UnhookScroll();
    m_bDocument = false;
}

CBInfo::CBInfo(int nIndex) : CInfo(nIndex, 0), m_pSink(std::make_unique<CIEEventSink>(*this))
{
    m_completionTimer.setSingleShot(true);
}

CBInfo::~CBInfo()
{
    m_frames.clear();
    UnhookScroll();
    SetIESink(nullptr);
    SetBrowser(nullptr);
}

void CBInfo::SetBrowser(Browser::CWindowRef pBrowser)
{
    // Unadvise clears the flag, so it is read first; a sink that listened to the old window then
    // listens to the new one, and a null window leaves it disconnected.
    const bool bAdvised = m_bAdvised;
    Unadvise();
    m_pBrowser = std::move(pBrowser);
    if (bAdvised && m_pBrowser)
        Advise();
}

QString CBInfo::WindowId() const
{
    return m_pBrowser ? m_pBrowser->Id() : QString();
}

void CBInfo::SetIESink(std::unique_ptr<CIEEventSink> pSink)
{
    if (m_pSink) {
        Unadvise();
        qCDebug(lcSpreadpane, "CBInfo::SetIESink - Deleting IESink.");
    }
    // Unlike SetBrowser this does not reconnect: a new sink hears nothing until Advise is called.
    m_pSink = std::move(pSink);
}

void CBInfo::Advise()
{
    if (m_bAdvised || !m_pBrowser || !m_pSink)
        return;
    m_pSink->Advise(*m_pBrowser);
    m_bAdvised = true;
}

void CBInfo::Unadvise()
{
    if (!m_bAdvised)
        return;
    if (m_pSink)
        m_pSink->Unadvise();
    m_bAdvised = false;
}

void CBInfo::ResetDocument()
{
    DetachDocument();
    m_frames.clear();
    ++m_nNavigation;
    m_completionTimer.stop();
    m_strPendingDisp.clear();
}

void CBInfo::RebuildFrames(int n)
{
    // New frames start without a document, height or scroll target, and pointers obtained from
    // GetFrame before this call are no longer valid.
    m_frames.clear();
    for (int i = 0; i < n; ++i)
        m_frames.push_back(std::make_unique<CFInfo>(*this, i));
}

CFInfo* CBInfo::GetFrame(int nFrame) const
{
    if (nFrame < 0 || nFrame >= int(m_frames.size()))
        return nullptr;
    return m_frames[size_t(nFrame)].get();
}

void CBInfo::UnhookFrames()
{
    for (const auto& pFrame : m_frames)
        pFrame->UnhookScroll();
}

} // namespace Twinora::Spreadpane
