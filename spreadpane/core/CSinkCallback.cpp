/*
 * Relays each report from a window's sink or a document's scroll sink straight to the controller,
 * on the caller's stack and in the order it arrives. Nothing is queued here, so a controller
 * method that must not work inside a browser event has to defer that work itself, as OnQuit does.
 * With a null controller the report is dropped.
 */
#include "spreadpane/core/CSinkCallback.h"

#include "spreadpane/core/CSpreadpaneDlg.h"

namespace Twinora::Spreadpane {

void CDlgCallback::OnBeforeNavigate(CBInfo& info, const Browser::CBeforeNavigate& event)
{
    if (m_pDlg)
        m_pDlg->OnBeforeNavigate(info, event);
}

void CDlgCallback::OnDocumentComplete(CBInfo& info, const Browser::CFrame& frame)
{
    if (m_pDlg)
        m_pDlg->OnDocumentComplete(info, frame);
}

void CDlgCallback::OnDocumentScroll(CInfo& info, const Browser::CScrollMetrics& metrics)
{
    if (m_pDlg)
        m_pDlg->OnDocumentScroll(info, metrics);
}

void CDlgCallback::StartCompletionTimer(CBInfo& info, const Browser::CFrame& frame)
{
    if (m_pDlg)
        m_pDlg->StartCompletionTimer(info, frame);
}

void CDlgCallback::OnQuit(CBInfo& info)
{
    if (m_pDlg)
        m_pDlg->OnQuit(info);
}

void CDlgCallback::OnMetricsChanged(CBInfo& info, int nFrame)
{
    if (m_pDlg)
        m_pDlg->OnMetricsChanged(info, nFrame);
}

void CDlgCallback::OnCommandFailed(CBInfo& info, const QString& strCommand, const QString& strError)
{
    if (m_pDlg)
        m_pDlg->OnCommandFailed(info, strCommand, strError);
}

} // namespace Twinora::Spreadpane
