#pragma once

#include "browser/BrowserTypes.h"

namespace Twinora::Spreadpane {

class CBInfo;
class CInfo;
class CSpreadpaneDlg;

// Where the windows' sinks report: the controller, through CDlgCallback. Every report names the
// window by its info object, never by its number, which changes when a window before it closes.
class CSinkCallback
{
public:
    virtual ~CSinkCallback() = default;

    // A navigation the sink intercepted: cancelled when it could be held (event.m_bCancel), or
    // a history step the browser took from its cache, which no one can hold.
    virtual void OnBeforeNavigate(CBInfo& info, const Browser::CBeforeNavigate& event) = 0;
    // The window's page, with its frames, has completed.
    virtual void OnDocumentComplete(CBInfo& info, const Browser::CFrame& frame) = 0;
    // The user (or the page) scrolled a document: a page, or a frame of one.
    virtual void OnDocumentScroll(CInfo& info, const Browser::CScrollMetrics& metrics) = 0;
    // One frame of the page is still missing: complete the page after a delay unless it comes.
    virtual void StartCompletionTimer(CBInfo& info, const Browser::CFrame& frame) = 0;
    // The window closed. Handled later, outside the browser's event.
    virtual void OnQuit(CBInfo& info) = 0;
    // A document's size changed or it loaded (its visible height may now be known).
    virtual void OnMetricsChanged(CBInfo& info, int nFrame) = 0;
    // A command sent to the window failed.
    virtual void OnCommandFailed(CBInfo& info, const QString& strCommand, const QString& strError) = 0;

protected:
    CSinkCallback() = default;
    CSinkCallback(const CSinkCallback&) = default;
    CSinkCallback& operator=(const CSinkCallback&) = default;
};

// Forwards every report to the controller it was made for.
class CDlgCallback final : public CSinkCallback
{
public:
    explicit CDlgCallback(CSpreadpaneDlg* pDlg) : m_pDlg(pDlg) {}

    void OnBeforeNavigate(CBInfo& info, const Browser::CBeforeNavigate& event) override;
    void OnDocumentComplete(CBInfo& info, const Browser::CFrame& frame) override;
    void OnDocumentScroll(CInfo& info, const Browser::CScrollMetrics& metrics) override;
    void StartCompletionTimer(CBInfo& info, const Browser::CFrame& frame) override;
    void OnQuit(CBInfo& info) override;
    void OnMetricsChanged(CBInfo& info, int nFrame) override;
    void OnCommandFailed(CBInfo& info, const QString& strCommand, const QString& strError) override;

private:
    CSpreadpaneDlg* m_pDlg = nullptr;
};

} // namespace Twinora::Spreadpane
