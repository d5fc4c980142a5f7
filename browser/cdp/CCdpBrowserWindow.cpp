/*
 * Drives one Chromium page target over the DevTools protocol and turns its events into window
 * signals such as BeforeNavigate, NavigateComplete and TitleChange. Setup subscribes the page's
 * session and then reads the state it missed; cross-origin frames join later with child sessions
 * of their own. HandleEvent passes an event to m_pDocuments first, then to m_pInterception, which
 * may consume it, and then updates the frame table the signals are built from. Commands return
 * once sent, while results and errors arrive later in replies that must check the window still
 * exists. The browser's bounds are combined with the desktop window's frame, size limit and
 * caption. After MarkClosed clears m_bOpen, events and protocol commands are dropped.
 */
#include "browser/cdp/CCdpBrowserWindow.h"

#include "browser/IDesktopWindows.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpInterception.h"
#include "browser/cdp/CCdpResponseRecord.h"
#include "common/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace Twinora::Browser {

namespace {

// Reports document.title of the top frame whenever it changes. It runs in a world of the layer's
// own, where the binding exists and the page's scripts can neither call it nor replace what the
// script uses; the title is still the page's word, so only a string of sane size is taken.
const QString kTitleScript = QStringLiteral(R"js((() => {
  if (window !== window.top) return;
  const report = window.__twinoraTitle;
  if (typeof report !== 'function') return;
  let last = null;
  const check = () => {
    const title = document.title;
    if (title !== last) { last = title; try { report(title); } catch (e) {} }
  };
  new MutationObserver(check).observe(document, {subtree: true, childList: true, characterData: true});
  document.addEventListener('DOMContentLoaded', check);
  check();
})();)js");

// Counted in UTF-16 units, so 65536 of them. A longer title is dropped whole, not cut, and the
// title known before stays.
constexpr qsizetype kMaxTitle = 64 * 1024;
// Addresses of windows the page asked to open whose targets have not come yet.
constexpr qsizetype kMaxOpenedUrls = 64;

// The navigation type is tested before the reason because it says what the browser really does: a
// type of "reload" gives Reload even if the reason is "anchorClick", while "differentDocument"
// with "anchorClick" falls through to Link.
ENavigationCause CauseOf(const QString& strReason, const QString& strNavigationType)
{
    // The prefix also takes in "reloadBypassingCache".
    if (strNavigationType.startsWith(QStringLiteral("reload")))
        return ENavigationCause::Reload;
    // Covers "historyDifferentDocument" and "restoreWithPost" too. The same-document kinds are
    // filtered out by HandleEvent before it asks for a cause.
    if (strNavigationType.startsWith(QStringLiteral("history")) ||
        strNavigationType.startsWith(QStringLiteral("restore")))
        return ENavigationCause::BackForward;
    if (strReason == QStringLiteral("anchorClick"))
        return ENavigationCause::Link;
    // One prefix for both "formSubmissionGet" and "formSubmissionPost".
    if (strReason.startsWith(QStringLiteral("formSubmission")))
        return ENavigationCause::Form;
    // Reached when the type did not already say reload, so the frame's own request decides.
    if (strReason == QStringLiteral("reload"))
        return ENavigationCause::Reload;
    // Empty means no Page.frameRequestedNavigation came for the frame since its last navigation
    // started.
    if (strReason.isEmpty())
        return ENavigationCause::Typed; // the browser started it: the address bar or a command
    // What remains, such as script-initiated navigations and meta refreshes, counts as the page's
    // own doing.
    return ENavigationCause::Script;
}

} // namespace

// The target id doubles as the id of the top frame; the comparisons with m_strTargetId throughout
// this class rest on that.
CCdpBrowserWindow::CCdpBrowserWindow(CCdpBrowserHost& host, const QJsonObject& targetInfo,
                                     const QString& strSessionId)
    : m_pHost(&host), m_strTargetId(targetInfo.value(QStringLiteral("targetId")).toString()),
      m_strSessionId(strSessionId), m_strOpenerId(targetInfo.value(QStringLiteral("openerId")).toString()),
      m_strUrl(targetInfo.value(QStringLiteral("url")).toString()),
      m_strTitle(targetInfo.value(QStringLiteral("title")).toString())
{
    // A page without a title is reported with its address as title.
    if (m_strTitle == m_strUrl)
        m_strTitle.clear();
    // Enters the top frame before any event can, so it comes first in m_frameOrder. Its loader id
    // stays empty, which lets AdoptFrameTree fill in the rest later.
    FrameState(m_strTargetId).m_strUrl = m_strUrl;
    m_pInterception = std::make_unique<CCdpInterception>(*this);

    // FrameOf knows a frame's identity but not its place in window.frames; m_pDocuments keeps
    // that, so the index is added here.
    m_pDocuments = std::make_unique<CCdpDocuments>(host, m_strTargetId, [this](const QString& strFrameId) {
        CFrame frame = FrameOf(strFrameId);
        frame.m_nIndex = m_pDocuments->IndexOf(strFrameId);
        return frame;
    });
    connect(m_pDocuments.get(), &CCdpDocuments::Scrolled, this, &IBrowserWindow::Scrolled);
    connect(m_pDocuments.get(), &CCdpDocuments::ScrollToDone, this, &IBrowserWindow::ScrollToDone);
    connect(m_pDocuments.get(), &CCdpDocuments::MetricsChanged, this, &IBrowserWindow::MetricsChanged);
    connect(m_pDocuments.get(), &CCdpDocuments::CtrlActivated, this, &IBrowserWindow::CtrlActivated);
    connect(m_pDocuments.get(), &CCdpDocuments::CommandFailed, this,
            [this](const QString& strCommand, const QString& strError) {
                // A command may still fail after the window has closed; nobody is told then.
                if (m_bOpen)
                    Q_EMIT CommandFailed(strCommand, strError);
            });
}

// Defined where CCdpInterception is a complete type, which destroying it through its smart pointer
// requires.
CCdpBrowserWindow::~CCdpBrowserWindow() = default;

// Calls ready once, at whichever comes first: the answer about the page's state, the two-second
// timer, or at once when nothing can be sent.
void CCdpBrowserWindow::Setup(std::function<void()> ready)
{
    // Subscribes before asking for the current state, so a change between the two arrives as an
    // event instead of being lost.
    SetupSession(m_strSessionId, true);
    // Reported once its state is known: a program that records the page shown the moment a
    // window appears must see whether it is still loading, and its title once it has one. A
    // browser that does not answer in time gets the window reported all the same.
    auto pReady = std::make_shared<std::function<void()>>(std::move(ready));
    // The function is moved out of the shared holder before it runs. The timer and the reply both
    // hold this lambda, and the second to come finds the holder empty, even if it comes while the
    // first call is still running.
    const auto reportReady = [pReady] {
        if (*pReady)
            std::exchange(*pReady, {})();
    };
    // With the window as context, the timer lapses if the window is destroyed first.
    QTimer::singleShot(2000, this, reportReady);
    if (!m_pHost || !m_pHost->CanSend()) {
        reportReady();
        return;
    }
    // What happened before the session was listening: the frames, their documents and
    // addresses; then whether the page still loads, and its title.
    QPointer<CCdpBrowserWindow> pThis(this);
    // Sent directly and not through SendToPage, so an error here is passed over without a
    // CommandFailed.
    m_pHost->Connection().Send(
        QStringLiteral("Page.getFrameTree"), {}, m_strSessionId, [pThis](const CCdpReply& reply) {
            if (pThis && pThis->m_bOpen && !reply.IsError())
                pThis->AdoptFrameTree(reply.m_result.value(QStringLiteral("frameTree")).toObject());
        });
    m_pHost->Connection().Send(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), QStringLiteral("[document.readyState, document.title]")},
         {QStringLiteral("returnByValue"), true}},
        m_strSessionId, [pThis, reportReady](const CCdpReply& reply) {
            // Only the state needs an open window and a good answer. The call of reportReady after
            // this block runs in any case.
            if (pThis && pThis->m_bOpen && !reply.IsError()) {
                const QJsonArray state = reply.m_result.value(QStringLiteral("result"))
                                             .toObject()
                                             .value(QStringLiteral("value"))
                                             .toArray();
                // For example ["complete", "Cart"] leaves the window idle with the title Cart,
                // while ["loading", ""] marks it busy and keeps the title taken from the target's
                // description.
                if (state.size() == 2 && state[0].isString() && state[1].isString()) {
                    pThis->m_bBusy = state[0].toString() != QStringLiteral("complete");
                    const QString strTitle = state[1].toString();
                    // m_bTitleReported stays unset, so the title script's first report still emits
                    // TitleChange even if it brings the same text.
                    if (!strTitle.isEmpty() && strTitle.size() <= kMaxTitle)
                        pThis->m_strTitle = strTitle;
                }
            }
            reportReady();
        });
    // The plain this in the callback is sound because SendToBrowser checks that the window exists
    // and is open before it calls onSuccess.
    SendToBrowser(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), m_strTargetId}},
                  [this](const CCdpReply& reply) {
                      // Until this answer m_nWindowId is 0, and SetVisible, SetBounds and MoveTo
                      // return false.
                      m_nWindowId = reply.m_result.value(QStringLiteral("windowId")).toInt();
                      SetWindowBounds(reply.m_result.value(QStringLiteral("bounds")).toObject());
                  });
}

// Runs for the page's own session and again for each cross-origin frame's. The commands go out one
// after the other without waiting for replies, so their order here is the order in which the
// browser receives them.
void CCdpBrowserWindow::SetupSession(const QString& strSessionId, bool bTopSession)
{
    SendToPage(QStringLiteral("Page.enable"), {}, strSessionId);
    SendToPage(QStringLiteral("Page.setLifecycleEventsEnabled"), {{QStringLiteral("enabled"), true}},
               strSessionId);
    SendToPage(QStringLiteral("Runtime.enable"), {}, strSessionId);
    // Only the top frame has the window's title, so child sessions get neither the binding nor the
    // script.
    if (bTopSession) {
        // For Inspector.targetCrashed.
        SendToPage(QStringLiteral("Inspector.enable"), {}, strSessionId);
        // Must come before the script: the script looks the binding up once when it starts and
        // gives up if it is missing.
        SendToPage(QStringLiteral("Runtime.addBinding"),
                   {{QStringLiteral("name"), QLatin1StringView(kTitleBinding)},
                    {QStringLiteral("executionContextName"), QLatin1StringView(kTitleWorld)}},
                   strSessionId);
        // runImmediately also starts the script in the document already shown; without it, that
        // page's title changes would go unseen until the next navigation.
        SendToPage(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                   {{QStringLiteral("source"), kTitleScript},
                    {QStringLiteral("worldName"), QLatin1StringView(kTitleWorld)},
                    {QStringLiteral("runImmediately"), true}},
                   strSessionId);
    }
    // Like the steps after it, this has to be sent before a paused frame is let go at the end.
    m_pDocuments->SetupSession(strSessionId);
    // Cross-origin frames live in processes of their own: each comes as a target of its own,
    // paused until its session is set up, so that none of its events is missed.
    SendToPage(QStringLiteral("Target.setAutoAttach"),
               {{QStringLiteral("autoAttach"), true},
                {QStringLiteral("waitForDebuggerOnStart"), true},
                {QStringLiteral("flatten"), true}},
               strSessionId);
    // Held navigations and served requests must be in place before the frame's first request.
    m_pInterception->SetupSession(strSessionId);
    // Last on purpose: once resumed, the frame loads and runs scripts, and whatever was not yet
    // subscribed would be missed. The page's own session is not resumed here.
    if (!bTopSession)
        SendToPage(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, strSessionId);
}

// An empty session id means the page's own session. True says only that the command was sent; a
// refusal by the browser comes later as CommandFailed with the method's name.
bool CCdpBrowserWindow::SendToPage(const QString& strMethod, const QJsonObject& params,
                                   const QString& strSessionId)
{
    if (!m_bOpen || !m_pHost || !m_pHost->CanSend())
        return false;
    QPointer<CCdpBrowserWindow> pThis(this);
    m_pHost->Connection().Send(strMethod, params, strSessionId.isEmpty() ? m_strSessionId : strSessionId,
                               [pThis, strMethod](const CCdpReply& reply) {
                                   // Replies that arrive after the window has closed or gone are
                                   // dropped without a signal.
                                   if (reply.IsError() && pThis && pThis->m_bOpen)
                                       Q_EMIT pThis->CommandFailed(strMethod, reply.m_strError);
                               });
    return true;
}

// Goes out without a session id, so it addresses the browser itself. onSuccess runs only for a
// good answer while the window is open; a step that must follow whatever happens has to use the
// connection directly, as ReadBounds and PlaceAt do.
bool CCdpBrowserWindow::SendToBrowser(const QString& strMethod, const QJsonObject& params,
                                      std::function<void(const CCdpReply&)> onSuccess)
{
    if (!m_bOpen || !m_pHost || !m_pHost->CanSend())
        return false;
    QPointer<CCdpBrowserWindow> pThis(this);
    m_pHost->Connection().Send(strMethod, params, {},
                               [pThis, strMethod, onSuccess = std::move(onSuccess)](const CCdpReply& reply) {
                                   // This check is what allows callers to capture a plain this in
                                   // onSuccess.
                                   if (!pThis || !pThis->m_bOpen)
                                       return;
                                   if (reply.IsError())
                                       Q_EMIT pThis->CommandFailed(strMethod, reply.m_strError);
                                   else if (onSuccess)
                                       onSuccess(reply);
                               });
    return true;
}

// Takes the browser's bounds, which describe the window without the window manager's frame, and
// stores them with the frame added. With margins of 1 left, 28 top, 1 right and 1 bottom, an
// inside of 800 by 600 at (100, 80) is kept as 802 by 629 at (99, 52). Fields missing from the
// object leave the stored values alone.
void CCdpBrowserWindow::SetWindowBounds(const QJsonObject& bounds)
{
    const QRect before = m_bounds;
    // Read again each time and before the rectangle is built, because the margins go into it.
    // Before the desktop window is found, the margins stay as they were.
    if (m_nDesktopWindow != 0 && m_pHost && m_pHost->DesktopWindows())
        m_frame = m_pHost->DesktopWindows()->FrameMargins(m_nDesktopWindow);
    if (bounds.contains(QStringLiteral("width")))
        m_bounds =
            QRect(bounds.value(QStringLiteral("left")).toInt(), bounds.value(QStringLiteral("top")).toInt(),
                  bounds.value(QStringLiteral("width")).toInt(),
                  bounds.value(QStringLiteral("height")).toInt())
                .marginsAdded(m_frame);
    // Any state other than minimised, maximised for instance, counts as visible.
    if (bounds.contains(QStringLiteral("windowState")))
        m_bVisible = bounds.value(QStringLiteral("windowState")).toString() != QStringLiteral("minimized");
    // Needs the new m_bounds, since a fixed size is derived from them.
    ApplyDesktop();
    // An answer that changes nothing emits nothing, so reading the bounds again is harmless to
    // listeners.
    if (m_bounds != before)
        Q_EMIT BoundsChanged(m_bounds);
}

// Asks the browser for the bounds and passes them to SetWindowBounds before then runs, so then can
// rely on m_bounds being as fresh as the answer allowed. If the browser refuses, they stay as they
// were.
void CCdpBrowserWindow::ReadBounds(std::function<void()> then)
{
    // What follows runs whatever the answer: a window being prepared is reported after it.
    if (m_nWindowId == 0 || !m_bOpen || !m_pHost || !m_pHost->CanSend()) {
        // Without a window id or a connection there is nothing to ask, and then runs before this
        // method returns. Callers must be ready for that.
        if (then)
            then();
        return;
    }
    QPointer<CCdpBrowserWindow> pThis(this);
    m_pHost->Connection().Send(
        QStringLiteral("Browser.getWindowBounds"), {{QStringLiteral("windowId"), m_nWindowId}}, {},
        [pThis, then = std::move(then)](const CCdpReply& reply) {
            if (pThis && pThis->m_bOpen) {
                if (reply.IsError())
                    Q_EMIT pThis->CommandFailed(QStringLiteral("Browser.getWindowBounds"), reply.m_strError);
                else
                    pThis->SetWindowBounds(reply.m_result.value(QStringLiteral("bounds")).toObject());
            }
            // Outside the check of pThis: it runs even when the window is gone, so a callback must
            // guard its own use of the window.
            if (then)
                then();
        });
}

// Brings the desktop window's size limit and title in line with m_bResizable, m_bounds and
// m_strCaption. It compares before it writes, so it can be called after every change without
// causing needless desktop traffic.
void CCdpBrowserWindow::ApplyDesktop()
{
    // Before the desktop window is found the wishes are merely stored; the next call after it is
    // found applies them.
    if (!m_bOpen || m_nDesktopWindow == 0 || !m_pHost || !m_pHost->DesktopWindows())
        return;
    IDesktopWindows& desktop = *m_pHost->DesktopWindows();
    // The size is fixed only at bounds the browser confirmed, and not while the layer resizes:
    // the limit holds back the protocol's resizing as much as the user's.
    // The window manager counts the size without its frame.
    const QSize wanted = m_bResizable || m_nOwnResizes > 0 || m_bounds.isEmpty()
                             ? QSize()
                             : m_bounds.marginsRemoved(m_frame).size();
    // The default QSize stands for no limit. A window that may not be resized, with bounds of 802
    // by 629 and margins of 1, 28, 1 and 1, is fixed at 800 by 600.
    if (desktop.FixedSize(m_nDesktopWindow) != wanted)
        desktop.SetFixedSize(m_nDesktopWindow, wanted);
    // The browser writes its own title at every change of the page's; this one goes back over it.
    if (!m_strCaption.isEmpty()) {
        // Worked on a copy, so that %s survives in m_strCaption for the next title. The caption
        // "Shop: %s" becomes "Shop: Cart" when LocationName() gives Cart.
        QString strTitle = m_strCaption;
        strTitle.replace(QStringLiteral("%s"), LocationName());
        if (desktop.Title(m_nDesktopWindow) != strTitle)
            desktop.SetTitle(m_nDesktopWindow, strTitle);
    }
}

// Looks for the title repeatedly, because the desktop window may appear or take its title later
// than the browser's answer. found is told nothing about the outcome; m_nDesktopWindow is still 0
// if the search failed.
void CCdpBrowserWindow::FindDesktopWindow(const QString& strMarker, int nTriesLeft,
                                          std::function<void()> found)
{
    IDesktopWindows* pDesktop = m_pHost ? m_pHost->DesktopWindows() : nullptr;
    // With no desktop layer, or after closing, waiting would bring nothing, so the next step
    // follows at once.
    if (!m_bOpen || !pDesktop) {
        found();
        return;
    }
    m_nDesktopWindow = pDesktop->FindByTitle(strMarker);
    // The count is tested after the look-up, so a start value of 150 allows 151 look-ups, 20 ms
    // apart: about three seconds.
    if (m_nDesktopWindow != 0 || nTriesLeft <= 0) {
        // Watching begins once, when the handle is first known. A failed search is not fatal, and
        // the window is used without its limit and caption.
        if (m_nDesktopWindow != 0)
            pDesktop->Watch(m_nDesktopWindow);
        else
            qCWarning(lcBrowser,
                      "The desktop's window of browser window %s was not found: it stays resizable "
                      "and keeps the browser's title",
                      qUtf8Printable(m_strTargetId));
        found();
        return;
    }
    // The lambda is mutable so that found can be moved on to the next attempt.
    QTimer::singleShot(20, this, [this, strMarker, nTriesLeft, found = std::move(found)]() mutable {
        FindDesktopWindow(strMarker, nTriesLeft - 1, std::move(found));
    });
}

// Readies a newly created window before it is reported, as a chain of replies: window id,
// minimising if hidden, search on the desktop, bounds, placement, page and finally done. Each step
// starts from the answer of the one before, because it uses what that one stored.
void CCdpBrowserWindow::Prepare(const CCreateWindow& request, const QString& strMarker,
                                std::function<void()> done)
{
    // Stored first, so that the first ApplyDesktop after the window is found already knows the
    // limit and the caption.
    m_bResizable = request.m_bResizable;
    m_strCaption = request.m_strCaption;
    QPointer<CCdpBrowserWindow> pThis(this);
    // Without a marker there is no title to search for, and showPage then goes straight to done
    // without navigating.
    const bool bDesktop = m_pHost && m_pHost->DesktopWindows() && !strMarker.isEmpty();
    const auto showPage = [pThis, request, bDesktop, done] {
        if (!pThis || !pThis->m_bOpen || !bDesktop) {
            done();
            return;
        }
        // The window opened blank at its marker's address, to be found: now its page, reported
        // once that navigation has committed (its answer can come before the page's event).
        pThis->m_pHost->Connection().Send(
            QStringLiteral("Page.navigate"), {{QStringLiteral("url"), request.m_strUrl}},
            pThis->m_strSessionId, [pThis, done](const CCdpReply& reply) {
                // Names the document this navigation creates. It is empty when the navigation
                // makes no new document, and then there is no commit to wait for.
                const QString strLoader = reply.m_result.value(QStringLiteral("loaderId")).toString();
                const auto committed = [pThis, strLoader] {
                    const auto it = pThis->m_frames.constFind(pThis->m_strTargetId);
                    return it != pThis->m_frames.cend() && it->m_strLoaderId == strLoader;
                };
                // The order of the tests matters: committed() dereferences pThis and so must come
                // after the check for null. It is true already when the page's event overtook this
                // answer.
                if (!pThis || reply.IsError() || strLoader.isEmpty() || committed()) {
                    done();
                    return;
                }
                // Shared by the signal's slot and the timer, either of which may end the wait. The
                // handle is cleared before done runs, so the second one to arrive returns without
                // doing anything.
                const auto pOnce = std::make_shared<QMetaObject::Connection>();
                const auto finish = [pOnce, done] {
                    if (!*pOnce)
                        return;
                    QObject::disconnect(*pOnce);
                    *pOnce = {};
                    done();
                };
                *pOnce = connect(pThis.data(), &IBrowserWindow::NavigateComplete, pThis.data(),
                                 [finish, committed](const CFrame& frame, const QString&) {
                                     // HandleEvent stores the new loader id before it emits
                                     // NavigateComplete, so committed() can be trusted here. A
                                     // commit of a subframe or of another document does not end
                                     // the wait.
                                     if (frame.m_bTop && committed())
                                         finish();
                                 });
                // A navigation may never commit, for instance when it turns into a download, so
                // the wait is limited to two seconds.
                QTimer::singleShot(2000, pThis.data(), finish);
            });
    };
    // Placed where asked once the frame around it is known: the browser places its inside. A
    // window made where it was asked (one with bars) is left as it is.
    const auto place = [pThis, request, showPage] {
        // A hidden window must not go through PlaceAt, which first sets the window state to normal
        // and would undo the minimising.
        if (!pThis || !pThis->m_bOpen || request.m_bounds.isEmpty() || !request.m_bVisible ||
            pThis->m_bounds == request.m_bounds) {
            showPage();
            return;
        }
        pThis->PlaceAt(request.m_bounds, showPage);
    };
    // False means the command was not sent, so no reply will come and done has to be called here.
    if (!SendToBrowser(
            QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), m_strTargetId}},
            [this, request, strMarker, bDesktop, place](const CCdpReply& reply) {
                m_nWindowId = reply.m_result.value(QStringLiteral("windowId")).toInt();
                // Minimised before the search and the navigation, so that the window is on screen
                // as briefly as possible.
                if (!request.m_bVisible)
                    SendToBrowser(QStringLiteral("Browser.setWindowBounds"),
                                  {{QStringLiteral("windowId"), m_nWindowId},
                                   {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"),
                                                                           QStringLiteral("minimized")}}}});
                // The bounds are read here as well, because place compares them with those asked
                // for.
                if (!bDesktop) {
                    ReadBounds(place);
                    return;
                }
                QPointer<CCdpBrowserWindow> pFound(this);
                FindDesktopWindow(strMarker, 150, [pFound, place] {
                    // Its frame now counts in its bounds.
                    if (pFound)
                        pFound->ReadBounds(place);
                    else
                        place();
                });
            }))
        done();
}

// Tells whether a request can be met only with the desktop window known: for a size limit, for a
// caption, or for exact placement of a window without bars, which needs the frame's margins. A
// resizable window with bars, bounds and no caption gives false.
bool CCdpBrowserWindow::NeedsDesktop(const CCreateWindow& request)
{
    return !request.m_bResizable || !request.m_strCaption.isEmpty() ||
           (!request.m_bBars && !request.m_bounds.isEmpty());
}

// The navigation is handed to m_pInterception and not sent as Page.navigate from here; true is its
// answer, not a sign that the page has loaded.
bool CCdpBrowserWindow::Navigate(const CNavigateRequest& request)
{
    if (!m_bOpen || !m_pHost || !m_pHost->CanSend())
        return false;
    return m_pInterception->Navigate(request);
}

// The home page is asked for at each call, so a later SetHomePage takes effect the next time.
bool CCdpBrowserWindow::GoHome()
{
    return m_pHost && Navigate({m_pHost->HomePage(), 0, {}, {}, {}});
}

// Only asks the browser. The window counts as open until MarkClosed is called.
bool CCdpBrowserWindow::Quit()
{
    return SendToBrowser(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), m_strTargetId}});
}

// m_bVisible is not changed here: it follows from the state ReadBounds brings back, so it shows
// what the browser did and not what was asked.
bool CCdpBrowserWindow::SetVisible(bool bVisible)
{
    if (m_nWindowId == 0)
        return false;
    const QString strState = bVisible ? QStringLiteral("normal") : QStringLiteral("minimized");
    return SendToBrowser(QStringLiteral("Browser.setWindowBounds"),
                         {{QStringLiteral("windowId"), m_nWindowId},
                          {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"), strState}}}},
                         [this](const CCdpReply&) { ReadBounds(); });
}

// Takes outer bounds, frame included. True means the request is under way; the bounds reached come
// with BoundsChanged, and a refusal with CommandFailed.
bool CCdpBrowserWindow::SetBounds(const QRect& bounds)
{
    if (m_nWindowId == 0 || !m_bOpen || !m_pHost || !m_pHost->CanSend())
        return false;
    PlaceAt(bounds, {});
    return true;
}

// Places the window by its outer bounds, with the size limit lifted until the browser has
// confirmed the result. m_nOwnResizes is a count and not a flag because calls can overlap: with
// two under way it goes 2, 1, 0, and the limit returns after the last.
void CCdpBrowserWindow::PlaceAt(const QRect& bounds, std::function<void()> then)
{
    if (m_nWindowId == 0 || !m_bOpen || !m_pHost || !m_pHost->CanSend()) {
        if (then)
            then();
        return;
    }
    // The size limit of a window the user may not resize holds the browser back too.
    ++m_nOwnResizes;
    // Must follow the increment, which is what makes ApplyDesktop drop the limit. Otherwise the
    // old size would hold the window.
    ApplyDesktop();
    // A window state and a rectangle cannot go in one call: restore first, then place.
    SendToBrowser(
        QStringLiteral("Browser.setWindowBounds"),
        {{QStringLiteral("windowId"), m_nWindowId},
         {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"), QStringLiteral("normal")}}}});
    // The reverse of SetWindowBounds: 802 by 629 at (99, 52), less margins of 1, 28, 1 and 1, asks
    // the browser for 800 by 600 at (100, 80).
    const QRect inner = bounds.marginsRemoved(m_frame);
    const QJsonObject rectangle{{QStringLiteral("left"), inner.x()},
                                {QStringLiteral("top"), inner.y()},
                                {QStringLiteral("width"), inner.width()},
                                {QStringLiteral("height"), inner.height()}};
    QPointer<CCdpBrowserWindow> pThis(this);
    // Sent directly because then has to run after an error too, which SendToBrowser's onSuccess
    // does not.
    m_pHost->Connection().Send(
        QStringLiteral("Browser.setWindowBounds"),
        {{QStringLiteral("windowId"), m_nWindowId}, {QStringLiteral("bounds"), rectangle}}, {},
        [pThis, then = std::move(then)](const CCdpReply& reply) {
            if (!pThis) {
                if (then)
                    then();
                return;
            }
            if (reply.IsError() && pThis->m_bOpen)
                Q_EMIT pThis->CommandFailed(QStringLiteral("Browser.setWindowBounds"), reply.m_strError);
            // The confirmed bounds are read while the count is still raised. Only then does it
            // fall, and ApplyDesktop fixes the window at its new size instead of the old one.
            pThis->ReadBounds([pThis, then] {
                if (pThis && --pThis->m_nOwnResizes == 0)
                    pThis->ApplyDesktop();
                if (then)
                    then();
            });
        });
}

// position is the corner of the frame, not of the browser's inside. Moving to (10, 10) with
// margins of 1, 28, 1 and 1 asks the browser for left 11 and top 38.
bool CCdpBrowserWindow::MoveTo(const QPoint& position)
{
    if (m_nWindowId == 0 || !m_bOpen || !m_pHost || !m_pHost->CanSend())
        return false;
    // The size stays as it is, and its limit is lifted for the move as for a resize: a window
    // the window manager frames, moved while fixed at its size, came back 4 px lower than it
    // was (its left, top, width and height all asked for).
    PlaceAt(QRect(position, m_bounds.size()), {});
    return true;
}

bool CCdpBrowserWindow::BringToFront()
{
    return SendToBrowser(QStringLiteral("Target.activateTarget"),
                         {{QStringLiteral("targetId"), m_strTargetId}});
}

// Also true when there is no desktop layer at all: the setters then succeed and just keep the
// wish. It warns only where a layer exists but this window was not looked up or not found.
bool CCdpBrowserWindow::DesktopWindowKnown(const char* szWhat) const
{
    if (m_nDesktopWindow != 0 || !m_pHost || !m_pHost->DesktopWindows())
        return true;
    qCWarning(lcBrowser,
              "%s: browser window %s was created without a caption and resizable, so its desktop "
              "window is not known",
              szWhat, qUtf8Printable(m_strTargetId));
    return false;
}

// Allowing resizing is accepted without a known desktop window, since no limit can have been set
// on one. Only fixing the size needs the handle.
bool CCdpBrowserWindow::SetResizable(bool bResizable)
{
    if (!m_bOpen || (!bResizable && !DesktopWindowKnown("SetResizable")))
        return false;
    m_bResizable = bResizable;
    ApplyDesktop();
    return true;
}

// Removing the caption is accepted without a known desktop window; setting one needs the handle.
bool CCdpBrowserWindow::SetCaption(const QString& strCaption)
{
    if (!m_bOpen || (!strCaption.isEmpty() && !DesktopWindowKnown("SetCaption")))
        return false;
    // Noted before the overwrite. ApplyDesktop writes no title for an empty caption, so the step
    // from a caption to none is handled separately below.
    const bool bHad = !m_strCaption.isEmpty();
    m_strCaption = strCaption;
    ApplyDesktop();
    // Without a caption of its own the window shows the browser's again, as the browser would.
    if (bHad && m_strCaption.isEmpty() && m_nDesktopWindow != 0 && m_pHost && m_pHost->DesktopWindows())
        m_pHost->DesktopWindows()->SetTitle(m_nDesktopWindow, LocationName() + QStringLiteral(" - Chromium"));
    return true;
}

bool CCdpBrowserWindow::SetInterceptNavigations(bool bIntercept)
{
    // A refused change leaves the host's holding of new pages as it was.
    if (!m_pInterception->SetIntercept(bIntercept))
        return false;
    // The host's setting depends on all its windows, so it has to be worked out again after one of
    // them changes.
    if (m_pHost)
        m_pHost->UpdateHoldNewPages();
    return true;
}

bool CCdpBrowserWindow::IsInterceptingNavigations() const
{
    return m_pInterception->IsIntercepting();
}

bool CCdpBrowserWindow::GoHistory(int nDelta)
{
    return m_bOpen && m_pInterception->GoHistory(nDelta);
}

bool CCdpBrowserWindow::RecordResponses(qint64 nMaxBytes)
{
    return m_pInterception->SetRecording(nMaxBytes);
}

// A null source passes a null record on to m_pInterception. Otherwise the source must be one of
// this host's current windows and have a record.
bool CCdpBrowserWindow::ServeFrom(const CWindowRef& pSource)
{
    std::shared_ptr<CCdpResponseRecord> pRecord;
    if (pSource) {
        // Looked up by id because the record belongs to the concrete window class, not to the
        // interface pSource offers. A window the host no longer lists is not found.
        const auto pWindow = m_pHost ? m_pHost->FindWindow(pSource->Id()) : nullptr;
        pRecord = pWindow ? pWindow->ResponseRecord() : nullptr;
        // Refused before m_pInterception is touched, so whatever it served from before stays in
        // place.
        if (!pRecord) {
            Q_EMIT CommandFailed(QStringLiteral("ServeFrom"),
                                 QStringLiteral("the window to serve from records no responses"));
            return false;
        }
    }
    return m_pInterception->ServeFrom(pRecord);
}

std::shared_ptr<CCdpResponseRecord> CCdpBrowserWindow::ResponseRecord() const
{
    return m_pInterception->Record();
}

bool CCdpBrowserWindow::HoldsPopup(const QString& strTargetId) const
{
    return m_pInterception->HeldPopup(strTargetId);
}

bool CCdpBrowserWindow::HoldNewWindow(const QString& strSessionId, const QJsonObject& targetInfo)
{
    return m_bOpen && m_pInterception->HoldPopup(strSessionId, targetInfo);
}

// False from a closed window means decided was discarded without being called, so the caller has
// to carry on by itself.
bool CCdpBrowserWindow::WhenPopupDecided(const QString& strTargetId, std::function<void()> decided)
{
    return m_bOpen && m_pInterception->WhenPopupDecided(strTargetId, std::move(decided));
}

// First in, first out: addresses are matched to new windows by order alone, so one must be taken
// for each window announced. An empty result may mean none was waiting or that the page gave no
// address.
QString CCdpBrowserWindow::TakeOpenedUrl()
{
    return m_openedUrls.isEmpty() ? QString() : m_openedUrls.takeFirst();
}

bool CCdpBrowserWindow::CancelledPopup(const QString& strTargetId) const
{
    return m_pInterception->CancelledPopup(strTargetId);
}

// The indexes are fetched anew at each call, because a frame's place in window.frames is kept by
// m_pDocuments and not in the stored frame.
QList<CFrame> CCdpBrowserWindow::Frames() const
{
    QList<CFrame> frames;
    for (const QString& strFrameId : m_frameOrder) {
        CFrame frame = m_frames.value(strFrameId).m_frame;
        frame.m_nIndex = m_pDocuments->IndexOf(strFrameId);
        frames.append(frame);
    }
    // The top frame, then window.frames in its order, then the rest as they came.
    std::stable_sort(frames.begin(), frames.end(), [](const CFrame& a, const CFrame& b) {
        const auto rank = [](const CFrame& frame) {
            // Arrivals top, A with index 1, C without an index and B with index 0 get the ranks
            // -1, 1, kMaxFrameIndex and 0, and come out as top, B, A, C. The stable sort keeps
            // frames without an index in order of arrival.
            return frame.m_bTop ? -1 : frame.m_nIndex >= 0 ? frame.m_nIndex : CCdpDocuments::kMaxFrameIndex;
        };
        return rank(a) < rank(b);
    });
    return frames;
}

CScrollMetrics CCdpBrowserWindow::Metrics(int nFrame) const
{
    return m_pDocuments->Metrics(nFrame);
}

bool CCdpBrowserWindow::ScrollTo(int nFrame, int nLeft, int nTop)
{
    return m_bOpen && m_pDocuments->ScrollTo(nFrame, nLeft, nTop);
}

// Finds a frame's entry or creates it, so that events may name a frame in any order. An insertion
// or removal in m_frames can invalidate the returned reference; copy what is needed before other
// code runs.
CCdpBrowserWindow::CFrameState& CCdpBrowserWindow::FrameState(const QString& strFrameId,
                                                              const QString& strParentId)
{
    auto it = m_frames.find(strFrameId);
    if (it == m_frames.end()) {
        CFrameState state;
        state.m_frame = {strFrameId, strFrameId == m_strTargetId ? QString() : strParentId,
                         strFrameId == m_strTargetId};
        it = m_frames.insert(strFrameId, state);
        // m_frames and m_frameOrder must hold the same ids, so a frame is entered in both here and
        // removed from both on detaching.
        m_frameOrder.append(strFrameId);
    } else if (!strParentId.isEmpty() && !it->m_frame.m_bTop) {
        // An entry first made by an event without a parent id gets it once an event or the frame
        // tree supplies it. The top frame never takes one.
        it->m_frame.m_strParentId = strParentId;
    }
    return it.value();
}

// Walks the tree from the top, entering a parent before its children, so frames not yet known join
// m_frameOrder in that order.
void CCdpBrowserWindow::AdoptFrameTree(const QJsonObject& tree)
{
    const QJsonObject frame = tree.value(QStringLiteral("frame")).toObject();
    const QString strId = frame.value(QStringLiteral("id")).toString();
    if (!strId.isEmpty()) {
        // The entry may exist already; an empty loader id is the sign that no commit has been
        // recorded for it.
        CFrameState& state = FrameState(strId, frame.value(QStringLiteral("parentId")).toString());
        // Events that came since the request are newer than the tree.
        if (state.m_strLoaderId.isEmpty()) {
            state.m_strLoaderId = frame.value(QStringLiteral("loaderId")).toString();
            // The protocol gives the fragment separately: "/a" and "#b" are kept as "/a#b".
            state.m_strUrl = frame.value(QStringLiteral("url")).toString() +
                             frame.value(QStringLiteral("urlFragment")).toString();
            state.m_strName = frame.value(QStringLiteral("name")).toString();
            if (state.m_frame.m_bTop)
                m_strUrl = state.m_strUrl;
        }
    }
    const QJsonArray children = tree.value(QStringLiteral("childFrames")).toArray();
    for (const QJsonValue& child : children)
        AdoptFrameTree(child.toObject());
}

// Unlike FrameState it adds nothing for an unknown id, but answers with a frame that has no
// parent. m_nIndex is not filled in here.
CFrame CCdpBrowserWindow::FrameOf(const QString& strFrameId) const
{
    const auto it = m_frames.constFind(strFrameId);
    if (it != m_frames.cend())
        return it->m_frame;
    return {strFrameId, {}, strFrameId == m_strTargetId};
}

void CCdpBrowserWindow::OnTitleReported(const QJsonObject& params)
{
    const QJsonValue payload = params.value(QStringLiteral("payload"));
    if (params.value(QStringLiteral("name")).toString() != QLatin1StringView(kTitleBinding) ||
        !payload.isString())
        return;
    const int nContext = params.value(QStringLiteral("executionContextId")).toInt();
    // The call must come from the title's world in the top frame. An unknown context id yields an
    // empty string, which does not match, so late calls from destroyed contexts are ignored.
    if (m_titleWorlds.value(nContext) != m_strTargetId)
        return;
    TakeTitle(payload.toString());
}

// The first title of a document is announced even if it equals the stored one; after that, only
// changes are. A page without a title reports an empty string, which counts as its first.
void CCdpBrowserWindow::TakeTitle(const QString& strTitle)
{
    if (strTitle.size() > kMaxTitle || (m_bTitleReported && strTitle == m_strTitle))
        return;
    m_bTitleReported = true;
    m_strTitle = strTitle;
    // Done before the signal, so that the caption is already up to date on the desktop when
    // listeners run.
    ApplyDesktop();
    Q_EMIT TitleChange(LocationName());
}

// Fallback for a document that has loaded without a report from the title script. The loader id
// ties the answer to that document.
void CCdpBrowserWindow::ReadTitleOfLoadedPage(const QString& strLoaderId)
{
    if (!m_pHost || !m_pHost->CanSend())
        return;
    QJsonObject params{{QStringLiteral("expression"), QStringLiteral("document.title")},
                       {QStringLiteral("returnByValue"), true}};
    // Read in the title's world where it exists, so that no getter of the page's answers.
    int nNewest = 0;
    // A replaced document's world may still be listed beside the current one; ids rise, so the
    // highest is the newest. With 3 and 7 for the top frame and 9 for a child frame, 7 is used.
    for (auto it = m_titleWorlds.cbegin(); it != m_titleWorlds.cend(); ++it) {
        if (it.value() == m_strTargetId)
            nNewest = std::max(nNewest, it.key());
    }
    // If no such world is known, the expression is evaluated in the page's default context.
    if (nNewest > 0)
        params.insert(QStringLiteral("contextId"), nNewest);
    QPointer<CCdpBrowserWindow> pThis(this);
    m_pHost->Connection().Send(
        QStringLiteral("Runtime.evaluate"), params, m_strSessionId,
        [pThis, strLoaderId](const CCdpReply& reply) {
            // A report from the script that came while the question was under way takes
            // precedence.
            if (!pThis || !pThis->m_bOpen || reply.IsError() || pThis->m_bTitleReported)
                return;
            // Only for the document it was asked about: another may have come meanwhile.
            const auto it = pThis->m_frames.constFind(pThis->m_strTargetId);
            if (it == pThis->m_frames.cend() || it->m_strLoaderId != strLoaderId)
                return;
            const QJsonValue value =
                reply.m_result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
            if (value.isString())
                pThis->TakeTitle(value.toString());
        });
}

// Receives events of the page's session and of its child sessions alike; strSessionId tells them
// apart. Context ids, crashes and title reports count only from the page's own session, while
// frame events are taken from either.
void CCdpBrowserWindow::HandleEvent(const QString& strSessionId, const QString& strMethod,
                                    const QJsonObject& params)
{
    if (!m_bOpen)
        return;
    // Handlers may close the window and drop every reference to it.
    const std::shared_ptr<CCdpBrowserWindow> pKeep = m_pHost ? m_pHost->FindWindow(m_strTargetId) : nullptr;
    const QString strFrameId = params.value(QStringLiteral("frameId")).toString();
    // m_pDocuments sees the event even if m_pInterception then consumes it. A consumed event goes
    // no further, so it changes neither the frame table nor any state below.
    m_pDocuments->HandleEvent(strSessionId, strMethod, params);
    if (m_pInterception->HandleEvent(strSessionId, strMethod, params))
        return;

    if (strMethod == QStringLiteral("Page.windowOpen")) {
        // The new window's target is announced without its address; this comes just before it.
        if (strSessionId == m_strSessionId && m_openedUrls.size() < kMaxOpenedUrls)
            m_openedUrls.append(params.value(QStringLiteral("url")).toString());
    } else if (strMethod == QStringLiteral("Page.frameRequestedNavigation")) {
        // A navigation that opens a new tab or window is the new window's, not this frame's.
        const QString strDisposition = params.value(QStringLiteral("disposition")).toString();
        if (strDisposition == QStringLiteral("currentTab")) {
            // Kept with the frame until its Page.frameStartedNavigating arrives, which does not
            // carry the reason itself.
            FrameState(strFrameId).m_strRequestReason = params.value(QStringLiteral("reason")).toString();
        } else if (strDisposition == QStringLiteral("newTab") ||
                   strDisposition == QStringLiteral("newBackgroundTab")) {
            // What Chromium makes of a Ctrl- or middle-click: a tab without an opener, which
            // would otherwise never be told apart from one the user opened.
            CNewWindow event;
            event.m_strUrl = params.value(QStringLiteral("url")).toString();
            event.m_strOpenerId = m_strTargetId;
            event.m_bCancellable = false;
            event.m_bFromClick = true;
            Q_EMIT NewWindow(event);
        }
    } else if (strMethod == QStringLiteral("Page.frameStartedNavigating")) {
        const QString strType = params.value(QStringLiteral("navigationType")).toString();
        // These load no new document; Page.navigatedWithinDocument reports them instead.
        if (strType == QStringLiteral("sameDocument") || strType == QStringLiteral("historySameDocument"))
            return;
        CFrameState& state = FrameState(strFrameId);
        CBeforeNavigate event;
        event.m_frame = state.m_frame;
        event.m_strUrl = params.value(QStringLiteral("url")).toString();
        // Taking the reason also clears it. Otherwise an address typed after a link click would
        // still be reported as Link.
        event.m_eCause = CauseOf(std::exchange(state.m_strRequestReason, {}), strType);
        // True means m_pInterception has dealt with the start, and BeforeNavigate is not emitted
        // here as well.
        if (!m_pInterception->OnStartedNavigating(event, strSessionId))
            Q_EMIT BeforeNavigate(event);
    } else if (strMethod == QStringLiteral("Page.frameNavigated")) {
        // This is the commit: from here on the frame shows the new document, and its address, name
        // and loader id are replaced together.
        const QJsonObject frame = params.value(QStringLiteral("frame")).toObject();
        const QString strId = frame.value(QStringLiteral("id")).toString();
        CFrameState& state = FrameState(strId, frame.value(QStringLiteral("parentId")).toString());
        state.m_strUrl = frame.value(QStringLiteral("url")).toString() +
                         frame.value(QStringLiteral("urlFragment")).toString();
        state.m_strName = frame.value(QStringLiteral("name")).toString();
        // Identifies the current document. Load events, the title fallback and Prepare compare
        // against it to tell this document from an earlier one.
        state.m_strLoaderId = frame.value(QStringLiteral("loaderId")).toString();
        // Copied out of the entry, because the calls and slots that follow may change m_frames.
        const CFrame navigated = state.m_frame;
        const QString strUrl = state.m_strUrl;
        // A frame can change its process and with it its session, so the session is noted anew at
        // each commit.
        m_pInterception->NoteFrameSession(strId, strSessionId);
        m_pInterception->OnNavigated(strId, state.m_strLoaderId, navigated.m_bTop);
        // The new document has to report its own title. It also shows that the page is running
        // again, so a later crash is worth a new report.
        if (navigated.m_bTop) {
            m_strUrl = strUrl;
            m_strTitle.clear();
            m_bTitleReported = false;
            m_bCrashed = false;
        }
        Q_EMIT NavigateComplete(navigated, strUrl);
    } else if (strMethod == QStringLiteral("Page.navigatedWithinDocument")) {
        const QString strUrl = params.value(QStringLiteral("url")).toString();
        // The loader id stays, since the document is the same; a load event still on its way
        // remains valid.
        FrameState(strFrameId).m_strUrl = strUrl;
        if (strFrameId == m_strTargetId)
            m_strUrl = strUrl;
        Q_EMIT NavigatedWithinDocument(FrameOf(strFrameId), strUrl);
    } else if (strMethod == QStringLiteral("Page.lifecycleEvent")) {
        if (params.value(QStringLiteral("name")).toString() != QStringLiteral("load"))
            return;
        // Looked up without creating an entry: a load event for a frame already detached must not
        // bring it back.
        const auto it = m_frames.constFind(strFrameId);
        // The lifecycle of the document before the current one is replayed now and then.
        if (it == m_frames.cend() || it->m_strLoaderId != params.value(QStringLiteral("loaderId")).toString())
            return;
        if (it->m_frame.m_bTop) {
            m_pInterception->OnTopLoaded();
            if (!m_bTitleReported)
                ReadTitleOfLoadedPage(it->m_strLoaderId);
        }
        Q_EMIT DocumentComplete(it->m_frame, it->m_strUrl);
    } else if (strMethod == QStringLiteral("Page.frameStartedLoading")) {
        // m_bBusy pairs the signals: repeated starts give one DownloadBegin, and a stop without a
        // start gives no DownloadComplete. Subframes do not count.
        if (strFrameId == m_strTargetId && !m_bBusy) {
            m_bBusy = true;
            Q_EMIT DownloadBegin();
        }
    } else if (strMethod == QStringLiteral("Page.frameStoppedLoading")) {
        if (strFrameId == m_strTargetId && m_bBusy) {
            m_bBusy = false;
            Q_EMIT DownloadComplete();
        }
    } else if (strMethod == QStringLiteral("Page.frameDetached")) {
        // A frame that moves into a process of its own is "swapped": it stays, on its own session.
        if (params.value(QStringLiteral("reason")).toString() == QStringLiteral("swap"))
            return;
        // The top frame's entry lasts as long as the window, and other code relies on finding it.
        if (strFrameId != m_strTargetId && m_frames.remove(strFrameId))
            m_frameOrder.removeOne(strFrameId);
    } else if (strMethod == QStringLiteral("Runtime.executionContextCreated")) {
        // Remembers which frame each title world belongs to, as OnTitleReported and
        // ReadTitleOfLoadedPage need it.
        const QJsonObject context = params.value(QStringLiteral("context")).toObject();
        const QJsonObject auxData = context.value(QStringLiteral("auxData")).toObject();
        // Context ids are per process: only the page's own session has the title's world.
        if (strSessionId == m_strSessionId &&
            context.value(QStringLiteral("name")).toString() == QLatin1StringView(kTitleWorld))
            m_titleWorlds.insert(context.value(QStringLiteral("id")).toInt(),
                                 auxData.value(QStringLiteral("frameId")).toString());
    } else if (strMethod == QStringLiteral("Runtime.executionContextDestroyed")) {
        if (strSessionId == m_strSessionId)
            m_titleWorlds.remove(params.value(QStringLiteral("executionContextId")).toInt());
    } else if (strMethod == QStringLiteral("Inspector.targetCrashed")) {
        // A crash reported on a child session concerns a frame's process and does not mark the
        // window as crashed.
        if (strSessionId == m_strSessionId)
            MarkCrashed();
    } else if (strMethod == QStringLiteral("Runtime.bindingCalled")) {
        if (strSessionId == m_strSessionId)
            OnTitleReported(params);
    } else if (strMethod == QStringLiteral("Target.attachedToTarget")) {
        const QString strChild = params.value(QStringLiteral("sessionId")).toString();
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        if (strChild.isEmpty() || !m_pHost)
            return;
        // Registered here and with the host before the session is set up, so that the replies and
        // events the set-up causes find their way to this window.
        m_childSessions.insert(strChild);
        m_pHost->AddChildSession(strChild, m_strTargetId);
        const QString strType = info.value(QStringLiteral("type")).toString();
        // A frame's target id is also its frame id, which is why it can be noted as one.
        // SetupSession resumes the paused frame itself.
        if (strType == QStringLiteral("iframe")) {
            m_pInterception->NoteFrameSession(info.value(QStringLiteral("targetId")).toString(), strChild);
            SetupSession(strChild, false);
        } else {
            // Workers and the like. The windows a page opens never come this way: the host
            // holds those through the browser-level auto-attach.
            SendToPage(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, strChild);
        }
    } else if (strMethod == QStringLiteral("Target.detachedFromTarget")) {
        const QString strChild = params.value(QStringLiteral("sessionId")).toString();
        // Called for any detached session; the host is told only of those registered here, and
        // only once.
        m_pInterception->ForgetSession(strChild);
        if (m_childSessions.remove(strChild) && m_pHost)
            m_pHost->RemoveSession(strChild);
    }
}

// The window stays open after a crash and can navigate again. The next commit of the top frame
// clears m_bCrashed.
void CCdpBrowserWindow::MarkCrashed()
{
    // Both the page's session and the browser's discovery say so: one report.
    if (!m_bOpen || m_bCrashed)
        return;
    m_bCrashed = true;
    // Reset without a DownloadComplete: a load cut off by the crash is ended by Crashed.
    m_bBusy = false;
    // These contexts ended with the process. A stale, higher id left here would be chosen over the
    // new one when a title is read.
    m_titleWorlds.clear();
    m_pDocuments->Clear();
    qCWarning(lcBrowser, "The page of browser window %s crashed", qUtf8Printable(m_strTargetId));
    Q_EMIT Crashed();
}

// Takes note that the target has gone; it sends nothing to the browser. Closed is emitted once,
// however often this is called.
void CCdpBrowserWindow::MarkClosed()
{
    if (!m_bOpen)
        return;
    // Cleared before the signal, so that a slot calling back into the window already finds it
    // closed.
    m_bOpen = false;
    m_bBusy = false;
    Q_EMIT Closed();
}

} // namespace Twinora::Browser
