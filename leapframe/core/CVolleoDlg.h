#pragma once

#include "browser/BrowserTypes.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>

namespace Twinora {
class CStringTable;
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Leapframe {

class CIEEvents;
class CVolleoDlgAutoProxy;
class ILeapframePrompts;

// Leapframe's controller, which the user never works with: it makes the two windows, places
// them, pairs their sinks, holds the flag that keeps a redirected page from bouncing back, and
// decides what closing either window does (CloseOption). It ends (Ended) when the pair has
// ended, unless a client holds Leapframe on the session bus: then it waits, hidden, until the
// last hold is given back.
class CVolleoDlg final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CVolleoDlg)

public:
    // workAreas gives the displays' work areas in the desktop's order when the pair is made.
    CVolleoDlg(Browser::IBrowserHost& host, ILeapframePrompts& prompts, const CStringTable& texts,
               std::function<QList<QRect>()> workAreas);
    ~CVolleoDlg() override;

    // Reads the settings and makes the pair; nLangOffset is the language's offset.
    void OnInitDialog(int nLangOffset);
    void CreateBrowserPair();

    void HandleBrowserQuit(CIEEvents* pSink);
    void AskLeaveOtherOpen();
    void ShowDisabledNotice();
    void ShowNewWindowNotice();

    // The controller's OK and Cancel (and a SIGTERM or SIGINT): the end, unless a client holds
    // Leapframe. Neither closes a window nor disconnects a sink.
    void OnOK();
    void OnCancel();
    bool CanExit();
    bool HasEnded() const { return m_bEnded; }
    bool IsHidden() const { return m_bHidden; }

    // A redirected navigation, from its start in pFrom to the first commit in either window.
    void BeginRedirect(CIEEvents* pFrom, const Browser::CCtrlActivation& activation);
    void EndRedirect();
    // The other window could not take it: the click goes on in its own window after all.
    void RedirectFailed(const QString& strWhy);
    void NavigationFailed(CIEEvents* pSink, const QString& strError);
    // A window closed: a redirect on its way to it (or from it) is over.
    void WindowGone(CIEEvents* pSink);
    // How long a redirected page may take to commit before the flag falls all the same (a
    // download, say, never commits).
    void SetRedirectTimeout(int nMilliseconds) { m_redirectTimer.setInterval(nMilliseconds); }

    CIEEvents* Sink(int i) const { return m_pSinks[size_t(i)]; }
    QString Text(int nId) const;

    int m_nLangOffset = 0;
    int m_nCloseOption = 2;
    int m_bRedirecting = 0;
    int m_bPlaceWindows = 1;
    int m_bLeaveOtherOpen = 0;
    CVolleoDlgAutoProxy* m_pAutoProxy = nullptr; // not owned

Q_SIGNALS:
    // The program's end: the pair has ended and no client holds it (or the pair could not be
    // made).
    void Ended();

private:
    void OnWindowOpened(const Browser::CWindowRef& window, Browser::CCreateRequestId nRequest);
    void OnCreateFailed(const QString& strError, Browser::CCreateRequestId nRequest);
    void OnHoldsGone();
    void End();

    Browser::IBrowserHost& m_host;
    ILeapframePrompts& m_prompts;
    const CStringTable& m_texts;
    std::function<QList<QRect>()> m_workAreas;
    // Owned; the sink of window 0 and of window 1.
    std::array<CIEEvents*, 2> m_pSinks{nullptr, nullptr};
    std::array<Browser::CCreateRequestId, 2> m_nRequests{0, 0};
    bool m_bPaired = false;
    bool m_bHidden = false;
    bool m_bEnded = false;
    // The redirect on its way: where it came from and what was clicked.
    CIEEvents* m_pRedirectFrom = nullptr;
    Browser::CCtrlActivation m_redirected;
    QTimer m_redirectTimer;

    friend class CVolleoDlgAutoProxy;
};

} // namespace Twinora::Leapframe
