// The controller against the fake browser: start-up, navigation cycles, measuring and the
// scroll chain, the completion timer, closing and the faults it is built to avoid.
#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSpreadpaneDlg.h"
#include "tests/spreadpane/ScriptedPrompts.h"

#include "tests/support/TestMain.h"

#include <QtTest>

using namespace Twinora;
using namespace Twinora::Spreadpane;
using namespace Twinora::Browser;
using FakeWindow = std::shared_ptr<CFakeBrowserWindow>;

// The close table keeps this enum in a test data column, which stores values through Qt's
// meta-type system. The macro specialises a template of Qt's, so it has to stand at global scope,
// outside the namespaces.
Q_DECLARE_METATYPE(Twinora::Spreadpane::ECloseChoice)

namespace {

// The work area equals the whole monitor, as on a display without docks. A test that wants a dock
// overwrites m_rcWork afterwards and leaves m_rcMonitor alone.
CDisplayInfo Display(int x, int y, int w, int h)
{
    CDisplayInfo display;
    display.m_rcMonitor = QRect(x, y, w, h);
    display.m_rcWork = display.m_rcMonitor;
    return display;
}

// Side by side, so x from 1000 on means the second display. The first one's centre, (500, 400), is
// the point the prompt tests expect.
const QList<CDisplayInfo> kTwoDisplays{Display(0, 0, 1000, 800), Display(1000, 0, 1000, 800)};
// The 600 is the visible height that each window adds to the offsets of those after it.
// Neighbouring windows are chained 570 apart, 30 less than that, so the page positions expected
// below are multiples of 570.
const CScrollMetrics kLongPage{600, 0, 0, 3000};
const QString kHome = QStringLiteral("http://home/");

// The exit notice is off, so tests that close windows need no answer for it unless they turn it
// on. m_bCacheSlaves is left at its default, under which the followers wait for the master; tests
// that want all windows to navigate at once switch it off.
CSpreadpaneSettings TestSettings()
{
    CSpreadpaneSettings settings;
    settings.m_nInitialBrowsers = 3;
    settings.m_bBringForthOnDocComplete = false;
    settings.m_bShowCloseWarning = false;
    // Short, so that the timer tests run quickly. staleCompletionTimer waits 150 ms, three times
    // this, and has to be changed along with it.
    settings.m_nFDCDelay = 50;
    return settings;
}

// Compares by prefix and keeps the order of the log. A bare command name finds it with whatever
// arguments it had; a test that cares about the arguments compares the whole strings returned.
QStringList Matching(const FakeWindow& pWindow, const QString& strPrefix)
{
    QStringList found;
    const QStringList commands = pWindow->Commands();
    for (const QString& strCommand : commands) {
        if (strCommand.startsWith(strPrefix))
            found.append(strCommand);
    }
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it, once per
// data row for closeTable. No controller or window passes from one test to the next; what is
// written to the settings store is not reset here.
class TestSpreadpaneDlg final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startUp();
    void secondStartShowsTheWindows();
    void followerPagesAsWideAsTheMaster();
    void settingsClamped();
    void servedCycle();
    void unservedCycle();
    void postReachesTheServerOnce();
    void historyStepStaysOne();
    void frameLinkGoesIntoTheFrame();
    void scrollChain();
    void scrollToTheSamePlaceLosesNothing();
    void noScrollBeforeTheMeasurement();
    void missingFrame();
    void completionTimer();
    void staleCompletionTimer();
    void failedMasterNavigationEndsTheCycle();
    void quitsByIdentity();
    void closeTable_data();
    void closeTable();
    void exitNotice();
    void browserGoneEndsWithoutPrompts();
    void noWindowAtAll();
    void endedWhileStarting();
    void windowsThatOpenedGoOn();
    void noDisplay();
    void displaysChanged();

private:
    // Starts the controller and fills m_windows. With bHome each window also loads the home page,
    // so a test begins with one measurement already counted.
    void Start(const CSpreadpaneSettings& settings, const QList<CDisplayInfo>& displays = kTwoDisplays,
               bool bHome = true);
    // The browser loads a page in the window as it would after the program navigated it there.
    void Load(const FakeWindow& pWindow, const QString& strUrl, const CScrollMetrics& metrics = kLongPage,
              const QList<CFrame>& frames = {}, bool bStart = true);
    // Forgets the start-up traffic, so that later checks see just the commands the test itself
    // caused.
    void ClearCommands();
    // Ends the program and waits until it has.
    void End();
    // Opens the store afresh for each read, so the value comes from the settings and not from
    // anything the controller holds.
    int Stored(const CIntKey& key) const { return CSettingsStore().GetProfileInt(key); }

    // The controller is given the host and the prompts by reference, so both must outlive it. The
    // members are declared in that order, and cleanup resets them in reverse.
    std::unique_ptr<CFakeBrowserHost> m_pHost;
    std::unique_ptr<Spreadpane::Test::CScriptedPrompts> m_pPrompts;
    std::unique_ptr<CSpreadpaneDlg> m_pDlg;
    std::unique_ptr<QSignalSpy> m_pFinished;
    std::unique_ptr<QSignalSpy> m_pMeasured;
    // The windows as numbered at start-up. The list is not changed when windows close, so
    // m_windows[2] stays the same window even after the controller has renumbered it.
    QList<FakeWindow> m_windows;
};

void TestSpreadpaneDlg::init()
{
    m_pHost = std::make_unique<CFakeBrowserHost>();
    m_pPrompts = std::make_unique<Spreadpane::Test::CScriptedPrompts>();
    m_pDlg = std::make_unique<CSpreadpaneDlg>(*m_pHost, *m_pPrompts);
    m_pDlg->SetQuitWait(20);
    // Both spies are attached before OnInitDialog runs, so their counts cover the controller's
    // whole life.
    m_pFinished = std::make_unique<QSignalSpy>(m_pDlg.get(), &CSpreadpaneDlg::Finished);
    m_pMeasured = std::make_unique<QSignalSpy>(m_pDlg.get(), &CSpreadpaneDlg::Measured);
    m_windows.clear();
}

// Takes things down in the reverse order of init: the spies watch the controller, and the
// controller refers to the prompts and the host.
void TestSpreadpaneDlg::cleanup()
{
    m_windows.clear();
    m_pMeasured.reset();
    m_pFinished.reset();
    m_pDlg.reset();
    m_pPrompts.reset();
    m_pHost.reset();
}

void TestSpreadpaneDlg::Start(const CSpreadpaneSettings& settings, const QList<CDisplayInfo>& displays,
                              bool bHome)
{
    // Attached before OnInitDialog, so the signal is counted whenever it comes.
    QSignalSpy created(m_pDlg.get(), &CSpreadpaneDlg::BrowsersCreated);
    m_pDlg->OnInitDialog(displays, settings);
    // The fake reports its windows through the event loop, which this check keeps running while it
    // waits.
    QTRY_COMPARE(created.count(), 1);
    // Asks the controller for its count instead of trusting the number requested, and stores the
    // windows in the controller's order: index 0 is the master.
    for (int i = 0; i < m_pDlg->BrowserCount(); ++i)
        m_windows.append(m_pHost->FakeWindow(m_pDlg->BrowserInfo(i)->WindowId()));
    if (!bHome)
        return;
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        Load(pWindow, kHome);
    // The home pages together give one measurement, after the last window completes. That is why
    // later tests expect a count of 2 after one more cycle.
    QCOMPARE(m_pMeasured->count(), 1);
}

// Raises the events in the order the controller relies on: start of navigation, the page
// committed, then its frames, the metrics, the frames complete, and the top document last.
void TestSpreadpaneDlg::Load(const FakeWindow& pWindow, const QString& strUrl, const CScrollMetrics& metrics,
                             const QList<CFrame>& frames, bool bStart)
{
    // Skipped when the test has raised the start itself with another cause, as historyStepStaysOne
    // does. A second start marked Typed would hide the history step.
    if (bStart)
        pWindow->RaiseBeforeNavigate(pWindow->TopFrame(), strUrl, ENavigationCause::Typed);
    pWindow->RaiseNavigateComplete(pWindow->TopFrame(), strUrl);
    // A frame's address is the page's address with the frame's id appended, so the two never look
    // like the same document.
    for (const CFrame& frame : frames)
        pWindow->RaiseNavigateComplete(frame, strUrl + frame.m_strId);
    // Has to come before the documents complete: the last completion of a cycle triggers the
    // measurement, which would otherwise read the previous page's heights.
    pWindow->SetMetrics(CFrame::kTopDocument, metrics);
    for (const CFrame& frame : frames)
        pWindow->RaiseDocumentComplete(frame, strUrl + frame.m_strId);
    // The top document completes last, and this is what makes the window count as loaded. In the
    // last window of a cycle it also brings the measurement.
    pWindow->RaiseDocumentComplete(pWindow->TopFrame(), strUrl);
}

void TestSpreadpaneDlg::ClearCommands()
{
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        pWindow->ClearCommands();
}

// Safe to call after a test has already brought the program to its end: EndUnattended is then
// skipped. The check also fails if Finished was emitted twice.
void TestSpreadpaneDlg::End()
{
    if (m_pFinished->isEmpty())
        m_pDlg->EndUnattended();
    QTRY_COMPARE(m_pFinished->count(), 1);
}

void TestSpreadpaneDlg::startUp()
{
    Start(TestSettings());
    const QList<CCreateWindow> requests = m_pHost->CreateRequests();
    QCOMPARE(requests.size(), 3);
    // Three windows on two displays: the second display takes two, each 1000 / 2 = 500 wide, and
    // the window alone on the first display gets the same width, not the full 1000.
    const QList<QRect> bounds{{0, 0, 500, 800}, {1000, 0, 500, 800}, {1500, 0, 500, 800}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(requests[i].m_bounds, bounds[i]);
        // The master alone has the browser's bars.
        QCOMPARE(requests[i].m_bBars, i == 0);
        QVERIFY(!requests[i].m_bResizable);
        // Only %1 is filled in here. The %s stays in the caption as it is, a place for the page's
        // title.
        QCOMPARE(requests[i].m_strCaption, QStringLiteral("Spreadpane %1 - %s").arg(i + 1));
        QVERIFY(Matching(m_windows[i], QStringLiteral("SetInterceptNavigations 1")).size() == 1);
        QCOMPARE(Matching(m_windows[i], QStringLiteral("GoHome")).size(), 1);
        // Every window loaded its own home page: nothing was sent again.
        QVERIFY(Matching(m_windows[i], QStringLiteral("Navigate")).isEmpty());
        QVERIFY(Matching(m_windows[i], QStringLiteral("ServeFrom")).isEmpty());
    }
    // The master's answers are recorded from the start, so that they can be served to the
    // followers in later cycles.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("RecordResponses")).size(), 1);
    // Measured and chained from the master at the top of the page.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("ScrollTo")), QStringList());
    // One step down the chain from a master at 0: 600 visible less 30 of overlap is 570. Window 2
    // is two steps down, 2 × 570 = 1140.
    QCOMPARE(Matching(m_windows[1], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,570")});
    QCOMPARE(Matching(m_windows[2], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,1140")});
    // Offsets are stored without the overlap: the two windows before it give 2 × 600 = 1200, while
    // the scroll sent was 1140.
    QCOMPARE(m_pDlg->BrowserInfo(2)->GetPosition(kPosOffset), 1200);
    // What remains counts the window itself and those after it: 600 for window 1 and 600 for
    // window 2.
    QCOMPARE(m_pDlg->BrowserInfo(1)->GetPosition(kPosRemaining), 1200);
    End();
}

// A follower framed more widely than the master shows a wider page at the same outer width: it
// is made narrower by the difference, once, and stays so whatever its page reports later.
void TestSpreadpaneDlg::followerPagesAsWideAsTheMaster()
{
    Start(TestSettings());
    // Where the browser put them, as it says.
    for (int i = 0; i < 3; ++i)
        m_windows[i]->SetBounds(m_pHost->CreateRequests().at(i).m_bounds);
    // The slot is 1000,0 500x800, so the master's page below is 480 wide and the follower's 486.
    // The difference of 6 gives the expected width of 494.
    const QRect slot = m_windows[1]->Bounds();
    QVERIFY(!slot.isEmpty());
    ClearCommands();
    CScrollMetrics master = m_windows[0]->Metrics(CFrame::kTopDocument);
    master.m_nClientWidth = slot.width() - 20;
    m_windows[0]->SetMetrics(CFrame::kTopDocument, master);
    CScrollMetrics follower = m_windows[1]->Metrics(CFrame::kTopDocument);
    follower.m_nClientWidth = slot.width() - 14;
    m_windows[1]->SetMetrics(CFrame::kTopDocument, follower);
    const QString strNarrower = QStringLiteral("SetBounds %1,%2 %3x%4")
                                    .arg(slot.x())
                                    .arg(slot.y())
                                    .arg(slot.width() - 6)
                                    .arg(slot.height());
    // No waiting is needed: the fake reports new metrics at once and the controller answers within
    // the same call.
    QCOMPARE(Matching(m_windows[1], QStringLiteral("SetBounds")), QStringList{strNarrower});
    // Its page now as wide as the master's; a report late for the resize changes nothing.
    follower.m_nClientWidth = slot.width() - 20;
    m_windows[1]->SetMetrics(CFrame::kTopDocument, follower);
    follower.m_nClientWidth = slot.width() - 14;
    // The old width of 486 again, as from a report sent before the resize took effect. Acting on
    // it would shrink the window by another 6 pixels.
    m_windows[1]->SetMetrics(CFrame::kTopDocument, follower);
    QCOMPARE(Matching(m_windows[1], QStringLiteral("SetBounds")).size(), 1);
    QVERIFY(Matching(m_windows[2], QStringLiteral("SetBounds")).isEmpty());
    End();
}

// A second start shows the windows: every one comes to the front.
void TestSpreadpaneDlg::secondStartShowsTheWindows()
{
    Start(TestSettings());
    ClearCommands();
    m_pDlg->BringAllToFront();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Matching(m_windows[i], QStringLiteral("BringToFront")).size(), 1);
    End();
}

// The number of windows is held between 1 and 32 when it is read: 0 and -5 become 1, 99 becomes 32
// and 5 stays. Other tests pass their settings to the controller directly, so the 5 left in the
// store does not reach them.
void TestSpreadpaneDlg::settingsClamped()
{
    CSettingsStore store;
    store.WriteProfileInt(Keys::Spreadpane::InitialNumBrowsers, 0);
    QCOMPARE(CSpreadpaneSettings::Read().m_nInitialBrowsers, 1);
    store.WriteProfileInt(Keys::Spreadpane::InitialNumBrowsers, -5);
    QCOMPARE(CSpreadpaneSettings::Read().m_nInitialBrowsers, 1);
    store.WriteProfileInt(Keys::Spreadpane::InitialNumBrowsers, 99);
    QCOMPARE(CSpreadpaneSettings::Read().m_nInitialBrowsers, 32);
    store.WriteProfileInt(Keys::Spreadpane::InitialNumBrowsers, 5);
    QCOMPARE(CSpreadpaneSettings::Read().m_nInitialBrowsers, 5);
}

void TestSpreadpaneDlg::servedCycle()
{
    // The default caching applies, so the followers get the master's recorded answers instead of
    // loading the page themselves.
    Start(TestSettings());
    ClearCommands();
    const QString strB = QStringLiteral("http://site/b");
    // A link in follower 2: cancelled there, the master goes first.
    QVERIFY(!m_windows[2]->RaiseBeforeNavigate(m_windows[2]->TopFrame(), strB));
    // The controller sends the address on to the master within the same call that cancelled the
    // link.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("Navigate")),
             QStringList{QStringLiteral("Navigate ") + strB});
    // Followers sent now would go to the network before there is an answer to serve them, so they
    // wait until the master is complete.
    QVERIFY(Matching(m_windows[1], QStringLiteral("Navigate")).isEmpty());
    QVERIFY(Matching(m_windows[2], QStringLiteral("Navigate")).isEmpty());
    // While the master loads, a follower's link is its own.
    QVERIFY(m_windows[1]->RaiseBeforeNavigate(m_windows[1]->TopFrame(), QStringLiteral("http://site/c")));
    // Still the one navigation from before: the follower's link to page c did not start a second
    // cycle.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("Navigate")).size(), 1);
    Load(m_windows[0], strB);
    for (int i : {1, 2}) {
        // Each follower is told to take its answers from the master, named by window id, and then
        // sent to the page.
        QCOMPARE(Matching(m_windows[i], QStringLiteral("ServeFrom")),
                 QStringList{QStringLiteral("ServeFrom ") + m_windows[0]->Id()});
        QCOMPARE(Matching(m_windows[i], QStringLiteral("Navigate")),
                 QStringList{QStringLiteral("Navigate ") + strB});
    }
    // Only the master is complete so far; the count of 1 is the home page's.
    QCOMPARE(m_pMeasured->count(), 1);
    Load(m_windows[1], strB);
    Load(m_windows[2], strB);
    QCOMPARE(m_pMeasured->count(), 2);
    End();
}

// With caching off there is nothing to wait for: one cancelled link sends every window to the page
// at once, including the follower it came from.
void TestSpreadpaneDlg::unservedCycle()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    ClearCommands();
    const QString strB = QStringLiteral("http://site/b");
    QVERIFY(!m_windows[1]->RaiseBeforeNavigate(m_windows[1]->TopFrame(), strB));
    for (const FakeWindow& pWindow : std::as_const(m_windows)) {
        QCOMPARE(Matching(pWindow, QStringLiteral("Navigate")),
                 QStringList{QStringLiteral("Navigate ") + strB});
        QVERIFY(Matching(pWindow, QStringLiteral("ServeFrom")).isEmpty());
    }
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        Load(pWindow, strB);
    QCOMPARE(m_pMeasured->count(), 2);
    End();
}

// A posted form is the exception to uncached loading. Sending it from three windows would place
// the order three times, so this one cycle is served from the master although caching is off.
void TestSpreadpaneDlg::postReachesTheServerOnce()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    ClearCommands();
    // Built in full because the shorter overload carries no method, body or headers, and the body
    // has to survive the passage from the follower to the master.
    CBeforeNavigate form;
    form.m_frame = m_windows[1]->TopFrame();
    form.m_strUrl = QStringLiteral("http://site/order");
    form.m_eCause = ENavigationCause::Form;
    form.m_method = "POST";
    form.m_postData = "item=1";
    form.m_headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    QVERIFY(!m_windows[1]->RaiseBeforeNavigate(form));
    const QString strPosted = QStringLiteral("Navigate http://site/order post=item=1");
    QCOMPARE(Matching(m_windows[0], QStringLiteral("Navigate")), QStringList{strPosted});
    // Even the follower in which the form was sent waits for the master's answer.
    QVERIFY(Matching(m_windows[1], QStringLiteral("Navigate")).isEmpty());
    Load(m_windows[0], form.m_strUrl);
    // The followers are served the master's answer.
    for (int i : {1, 2}) {
        QCOMPARE(Matching(m_windows[i], QStringLiteral("ServeFrom")).size(), 1);
        // The followers repeat the navigation with the same body, but after ServeFrom, so the
        // recorded answer meets it and the server sees no second request.
        QCOMPARE(Matching(m_windows[i], QStringLiteral("Navigate")), QStringList{strPosted});
    }
    for (int i : {1, 2})
        Load(m_windows[i], form.m_strUrl);
    // The next page loads everywhere at once again, from the network.
    ClearCommands();
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), QStringLiteral("http://site/c")));
    for (int i : {1, 2}) {
        // Serving stays in force until it is taken back, and the dash takes it back. Without it
        // the followers would go on getting answers from the master's record in an uncached cycle.
        QCOMPARE(Matching(m_windows[i], QStringLiteral("ServeFrom")),
                 QStringList{QStringLiteral("ServeFrom -")});
        QCOMPARE(Matching(m_windows[i], QStringLiteral("Navigate")).size(), 1);
    }
    End();
}

// The history is the home page, then page b. The controller has to work out the direction from the
// address: the home page lies one step back, and page b one step forward afterwards.
void TestSpreadpaneDlg::historyStepStaysOne()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    const QString strB = QStringLiteral("http://site/b");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strB));
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        Load(pWindow, strB);
    ClearCommands();
    // Back in follower 1: a history step in every window, no new entry anywhere.
    QVERIFY(
        !m_windows[1]->RaiseBeforeNavigate(m_windows[1]->TopFrame(), kHome, ENavigationCause::BackForward));
    for (const FakeWindow& pWindow : std::as_const(m_windows)) {
        // A plain navigation to the same address would add a new entry and cut off the way
        // forward, which the second half of the test needs.
        QCOMPARE(Matching(pWindow, QStringLiteral("GoHistory")), QStringList{QStringLiteral("GoHistory -1")});
        QVERIFY(Matching(pWindow, QStringLiteral("Navigate")).isEmpty());
    }
    for (const FakeWindow& pWindow : std::as_const(m_windows)) {
        // The start of the controller's own step, now let through. It is raised here with its true
        // cause, so Load is told not to raise it again.
        pWindow->RaiseBeforeNavigate(pWindow->TopFrame(), kHome, ENavigationCause::BackForward);
        Load(pWindow, kHome, kLongPage, {}, false);
    }
    // And forward again.
    ClearCommands();
    QVERIFY(
        !m_windows[2]->RaiseBeforeNavigate(m_windows[2]->TopFrame(), strB, ENavigationCause::BackForward));
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        QCOMPARE(Matching(pWindow, QStringLiteral("GoHistory")), QStringList{QStringLiteral("GoHistory 1")});
    End();
}

// Frame ids differ from window to window, so a link in one window's frame has to be translated
// into a frame number that holds in the others.
void TestSpreadpaneDlg::frameLinkGoesIntoTheFrame()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    const QString strFrames = QStringLiteral("http://site/frames");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames));
    QList<CFrame> frames;
    for (const FakeWindow& pWindow : std::as_const(m_windows)) {
        // The window's id makes the frame's id unique, as the controller must not rely on the same
        // id turning up in two windows.
        const CFrame frame = pWindow->AddChildFrame(pWindow->Id() + QStringLiteral("-f0"));
        Load(pWindow, strFrames, kLongPage, {frame});
        frames.append(frame);
    }
    ClearCommands();
    CBeforeNavigate link;
    // This is window 1's own frame, the first and only child there, and therefore number 0.
    link.m_frame = frames[1];
    link.m_strUrl = QStringLiteral("http://site/next");
    link.m_eCause = ENavigationCause::Link;
    QVERIFY(!m_windows[1]->RaiseBeforeNavigate(link));
    // Into frame 0 of every window, so that no window loses its frameset.
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        QCOMPARE(Matching(pWindow, QStringLiteral("Navigate")),
                 QStringList{QStringLiteral("Navigate http://site/next target=0")});
    End();
}

void TestSpreadpaneDlg::scrollChain()
{
    Start(TestSettings());
    ClearCommands();
    // Window 1 at 1000 puts the master one step up, 1000 - 570 = 430, and window 2 one step down,
    // 1000 + 570 = 1570.
    m_windows[1]->RaiseScroll(CFrame::kTopDocument, 0, 1000);
    QCOMPARE(Matching(m_windows[0], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,430")});
    QCOMPARE(Matching(m_windows[2], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,1570")});
    // The program's own scrolls came back marked and went no further.
    QVERIFY(Matching(m_windows[1], QStringLiteral("ScrollTo")).isEmpty());
    // The horizontal position goes with it.
    ClearCommands();
    // Two steps up from 1570 is 1570 - 1140 = 430, so the master keeps its height on the page and
    // only the horizontal 40 is new.
    m_windows[2]->RaiseScroll(CFrame::kTopDocument, 40, 1570);
    QVERIFY(Matching(m_windows[0], QStringLiteral("ScrollTo -1 40,430")).size() == 1);
    End();
}

void TestSpreadpaneDlg::scrollToTheSamePlaceLosesNothing()
{
    Start(TestSettings());
    ClearCommands();
    // The master is already at the top, where the chain wants it: it does not move.
    m_windows[1]->RaiseScroll(CFrame::kTopDocument, 0, 100);
    // One step up from 100 would be -470, which is held at 0.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,0")});
    // Window 2 is reckoned from the window that was scrolled, 100 + 570, and not from the master's
    // limited position, which would give 1140.
    QCOMPARE(Matching(m_windows[2], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,670")});
    ClearCommands();
    // The user's next scroll in the master still re-aligns the others.
    m_windows[0]->RaiseScroll(CFrame::kTopDocument, 0, 200);
    QCOMPARE(Matching(m_windows[1], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,770")});
    QCOMPARE(Matching(m_windows[2], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo -1 0,1340")});
    End();
}

void TestSpreadpaneDlg::noScrollBeforeTheMeasurement()
{
    Start(TestSettings());
    const QString strB = QStringLiteral("http://site/b");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strB));
    // A much longer page than before. Its completion sends the followers on their way, but none of
    // them has loaded it yet, so the cycle stays unmeasured.
    Load(m_windows[0], strB, {600, 0, 0, 9000});
    ClearCommands();
    // The master has its new page, the followers not yet: nothing is chained on old heights.
    m_windows[0]->RaiseScroll(CFrame::kTopDocument, 0, 500);
    m_windows[1]->RaiseScroll(CFrame::kTopDocument, 0, 700);
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        QVERIFY(Matching(pWindow, QStringLiteral("ScrollTo")).isEmpty());
    // Scrolling is chained again only once the whole cycle has been measured.
    QVERIFY(!m_pDlg->IsMeasured());
    End();
}

void TestSpreadpaneDlg::missingFrame()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    const QString strFrames = QStringLiteral("http://site/frames");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames));
    // Half the height of the page itself, so a frame offset cannot be mistaken for a page offset.
    const CScrollMetrics frameMetrics{300, 0, 0, 2000};
    // Window 1 lost its frame; windows 0 and 2 have it.
    for (int i : {0, 2}) {
        const CFrame frame = m_windows[i]->AddChildFrame(m_windows[i]->Id() + QStringLiteral("-f0"));
        // Load sets the metrics of the top document only, so the frame's have to be in place
        // beforehand.
        m_windows[i]->SetMetrics(0, frameMetrics);
        Load(m_windows[i], strFrames, kLongPage, {frame});
    }
    // Completes without any frame. The measurement must not wait for one that will not come.
    Load(m_windows[1], strFrames);
    QCOMPARE(m_pMeasured->count(), 2);
    // Window 0's frame gives 300; window 1 has none and adds nothing, where counting it would give
    // 600.
    QCOMPARE(m_pDlg->BrowserInfo(2)->GetFrame(0)->GetPosition(kPosOffset), 300);
    ClearCommands();
    // The same 30 of overlap holds in frames: 300 - 30 = 270 between neighbours, so window 0 goes
    // to 500 - 270 = 230.
    m_windows[2]->RaiseScroll(0, 0, 500);
    // Frame 0 is chained over the two windows that have it; the pages stay where they are.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("ScrollTo")),
             QStringList{QStringLiteral("ScrollTo 0 0,230")});
    QVERIFY(Matching(m_windows[1], QStringLiteral("ScrollTo")).isEmpty());
    QVERIFY(Matching(m_windows[2], QStringLiteral("ScrollTo")).isEmpty());
    End();
}

void TestSpreadpaneDlg::completionTimer()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    const QString strFrames = QStringLiteral("http://site/frames");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames));
    // The other two windows are complete first, so the measurement depends on window 0 alone.
    for (int i : {1, 2})
        Load(m_windows[i], strFrames);
    // Window 0's frame completes, its page never does.
    const CFrame f0 = m_windows[0]->AddChildFrame(QStringLiteral("f0"));
    // Raised step by step instead of through Load, which would complete the top document too.
    m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames, ENavigationCause::Typed);
    m_windows[0]->RaiseNavigateComplete(m_windows[0]->TopFrame(), strFrames);
    m_windows[0]->RaiseNavigateComplete(f0, strFrames);
    m_windows[0]->RaiseDocumentComplete(f0, strFrames);
    // The frame's completion only starts the timer; the page is not yet complete when the call
    // returns.
    QVERIFY(!m_pDlg->BrowserInfo(0)->m_bDocComplete);
    // After FDCDelay the page counts as complete, and the cycle is measured.
    QTRY_VERIFY(m_pDlg->BrowserInfo(0)->m_bDocComplete);
    // The timer's completion has to go the same way as a real one, and so end the cycle with a
    // measurement.
    QTRY_COMPARE(m_pMeasured->count(), 2);
    End();
}

void TestSpreadpaneDlg::staleCompletionTimer()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bCacheSlaves = false;
    Start(settings);
    const QString strFrames = QStringLiteral("http://site/frames");
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames));
    const CFrame f0 = m_windows[0]->AddChildFrame(QStringLiteral("f0"));
    m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strFrames, ENavigationCause::Typed);
    m_windows[0]->RaiseNavigateComplete(m_windows[0]->TopFrame(), strFrames);
    m_windows[0]->RaiseNavigateComplete(f0, strFrames);
    m_windows[0]->RaiseDocumentComplete(f0, strFrames);
    // Makes sure that there is a timer to go stale; otherwise the check at the end would prove
    // nothing.
    QVERIFY(m_pDlg->BrowserInfo(0)->m_completionTimer.isActive());
    // A new navigation before the timer fires: the new page is not completed by it.
    const QString strNext = QStringLiteral("http://site/next");
    // The user's navigation is cancelled and sent out again by the controller. The Typed start on
    // the next line stands for that second one, which is let through.
    QVERIFY(!m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strNext));
    m_windows[0]->RaiseBeforeNavigate(m_windows[0]->TopFrame(), strNext, ENavigationCause::Typed);
    m_windows[0]->RaiseNavigateComplete(m_windows[0]->TopFrame(), strNext);
    // Three times the 50 ms delay. No frame completes in the new page, so only the old timer could
    // mark it complete.
    QTest::qWait(150);
    QVERIFY(!m_pDlg->BrowserInfo(0)->m_bDocComplete);
    End();
}

// With the default caching the followers have not been sent anywhere when the master fails, so no
// completion of theirs could end the cycle.
void TestSpreadpaneDlg::failedMasterNavigationEndsTheCycle()
{
    Start(TestSettings());
    QVERIFY(!m_windows[1]->RaiseBeforeNavigate(m_windows[1]->TopFrame(), QStringLiteral("http://site/b")));
    QVERIFY(!m_pDlg->AllDocumentsComplete());
    Q_EMIT m_windows[0]->CommandFailed(QStringLiteral("Navigate"),
                                       QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
    // The followers waited for the master: the cycle ends with it.
    QVERIFY(m_pDlg->AllDocumentsComplete());
    // A second failure after the cycle has ended brings no second message: the list below holds
    // the master's error alone.
    Q_EMIT m_windows[1]->CommandFailed(QStringLiteral("Navigate"), QStringLiteral("another"));
    // The message comes through the event loop and not within the signal, hence the waiting check.
    QTRY_COMPARE(m_pPrompts->m_errors, QStringList{QStringLiteral("net::ERR_NAME_NOT_RESOLVED")});
    // A failed scroll is only logged.
    Q_EMIT m_windows[2]->CommandFailed(QStringLiteral("ScrollTo"), QStringLiteral("gone"));
    // Lets the event loop run, so that a message wrongly queued for the scroll would be counted.
    QTest::qWait(10);
    QCOMPARE(m_pPrompts->m_errors.size(), 1);
    End();
}

// Windows are found by id when they close, since the numbers shift with each one that goes.
void TestSpreadpaneDlg::quitsByIdentity()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_nInitialBrowsers = 4;
    // Closes the one window without asking, so two quits in a row meet no prompt.
    settings.m_nCloseOption = 0;
    Start(settings);
    // Taken before anything closes, to recognise the window after its number has changed from 2 to
    // 1.
    const QString strKept = m_windows[2]->Id();
    // Two quits before either is handled: numbers would take the wrong window the second time.
    m_windows[1]->RaiseClosed();
    m_windows[3]->RaiseClosed();
    QTRY_COMPARE(m_pDlg->BrowserCount(), 2);
    QCOMPARE(m_pDlg->BrowserInfo(0)->WindowId(), m_windows[0]->Id());
    QCOMPARE(m_pDlg->BrowserInfo(1)->WindowId(), strKept);
    QCOMPARE(m_pDlg->BrowserInfo(1)->m_nIndex, 1);
    // The offsets follow the windows left.
    QCOMPARE(m_pDlg->BrowserInfo(1)->GetPosition(kPosOffset), 600);
    QCOMPARE(m_pDlg->BrowserInfo(1)->GetPosition(kPosRemaining), 600);
    QVERIFY(m_pDlg->IsRunning());
    End();
}

// Each row's name gives the close option, the window that closes and the number of windows open.
// Option 0 closes one window, 1 closes them all and 2 asks.
void TestSpreadpaneDlg::closeTable_data()
{
    QTest::addColumn<int>("nCloseOption");
    QTest::addColumn<int>("nWindows");
    QTest::addColumn<int>("nClosing");
    QTest::addColumn<ECloseChoice>("eAnswer");
    QTest::addColumn<bool>("bChecked");
    QTest::addColumn<int>("nPrompts");
    QTest::addColumn<int>("nLeft"); // 0: the program ends
    QTest::addColumn<int>("nStored");

    const auto one = ECloseChoice::CloseOne;
    const auto all = ECloseChoice::CloseAll;
    const auto cancel = ECloseChoice::Cancel;
    QTest::newRow("0, follower, 3") << 0 << 3 << 1 << one << false << 0 << 2 << 0;
    // With two windows a closing follower leaves the master alone, and that ends the program
    // whatever the option says.
    QTest::newRow("0, follower, 2") << 0 << 2 << 1 << one << false << 0 << 0 << 0;
    QTest::newRow("0, master, 3") << 0 << 3 << 0 << one << false << 0 << 0 << 0;
    // A follower closing under option 1 ends the program like the master does.
    QTest::newRow("1, follower, 3") << 1 << 3 << 2 << one << false << 0 << 0 << 1;
    QTest::newRow("2, follower, 3, one") << 2 << 3 << 1 << one << false << 1 << 2 << 2;
    // The tick turns the answer into the stored option: Close One becomes 0 and, two rows down,
    // Close All becomes 1.
    QTest::newRow("2, follower, 3, one, ticked") << 2 << 3 << 1 << one << true << 1 << 2 << 0;
    QTest::newRow("2, follower, 3, all") << 2 << 3 << 2 << all << false << 1 << 0 << 2;
    QTest::newRow("2, follower, 3, all, ticked") << 2 << 3 << 1 << all << true << 1 << 0 << 1;
    // Dismissing the prompt counts as closing one window, since that window is already gone, but
    // the tick is ignored and 2 stays stored.
    QTest::newRow("2, follower, 3, closed, ticked") << 2 << 3 << 1 << cancel << true << 1 << 2 << 2;
    // No prompt when the answer could make no difference: the program ends with the last pair, and
    // just the same when the master closes.
    QTest::newRow("2, follower, 2") << 2 << 2 << 1 << all << false << 0 << 0 << 2;
    QTest::newRow("2, master, 3") << 2 << 3 << 0 << all << true << 0 << 0 << 2;
    // An unknown option acts like 0 and is written back unchanged.
    QTest::newRow("7, follower, 3") << 7 << 3 << 1 << all << false << 0 << 2 << 7;
}

void TestSpreadpaneDlg::closeTable()
{
    QFETCH(int, nCloseOption);
    QFETCH(int, nWindows);
    QFETCH(int, nClosing);
    QFETCH(ECloseChoice, eAnswer);
    QFETCH(bool, bChecked);
    QFETCH(int, nPrompts);
    QFETCH(int, nLeft);
    QFETCH(int, nStored);

    CSpreadpaneSettings settings = TestSettings();
    settings.m_nInitialBrowsers = nWindows;
    settings.m_nCloseOption = nCloseOption;
    Start(settings);
    // The answers have to be in place before the window closes, as the prompt takes them when it
    // is shown.
    m_pPrompts->m_eChoice = eAnswer;
    m_pPrompts->m_bCloseChecked = bChecked;
    m_windows[nClosing]->RaiseClosed();
    if (nLeft == 0) {
        QTRY_COMPARE(m_pFinished->count(), 1);
        // Every window left was asked to quit.
        for (int i = 0; i < nWindows; ++i) {
            // The window that closed is left out: it is gone already and gets no command to quit.
            if (i != nClosing)
                QCOMPARE(Matching(m_windows[i], QStringLiteral("Quit")).size(), 1);
        }
    } else {
        QTRY_COMPARE(m_pDlg->BrowserCount(), nLeft);
        // Gives a wrongly started ending time to show itself before the program is checked to be
        // running.
        QTest::qWait(10);
        QVERIFY(m_pDlg->IsRunning());
    }
    QCOMPARE(m_pPrompts->m_nCloseChoices, nPrompts);
    // The centre of the first display, even though the followers that close here are on the
    // second.
    if (nPrompts > 0)
        QCOMPARE(m_pPrompts->m_centres.first(), QPoint(500, 400));
    End();
    // Read after End, because the closing settings are written by the time the program has
    // finished.
    QCOMPARE(Stored(Keys::Spreadpane::CloseOption), nStored);
    QCOMPARE(Stored(Keys::Spreadpane::ShowCloseWarning), 0);
}

void TestSpreadpaneDlg::exitNotice()
{
    CSpreadpaneSettings settings = TestSettings();
    // On at the start, so the 0 found in the store at the end can only come from the ticked box.
    settings.m_bShowCloseWarning = true;
    Start(settings);
    m_pPrompts->m_bNoticeChecked = true;
    m_windows[0]->RaiseClosed();
    QTRY_COMPARE(m_pFinished->count(), 1);
    QCOMPARE(m_pPrompts->m_nExitNotices, 1);
    QCOMPARE(m_pPrompts->m_centres, QList<QPoint>{QPoint(500, 400)});
    QCOMPARE(Stored(Keys::Spreadpane::ShowCloseWarning), 0);
}

void TestSpreadpaneDlg::browserGoneEndsWithoutPrompts()
{
    CSpreadpaneSettings settings = TestSettings();
    // Turned on so that a notice would be counted if one were shown; with it off the test could
    // not fail.
    settings.m_bShowCloseWarning = true;
    Start(settings);
    m_pHost->KillBrowser();
    QTRY_COMPARE(m_pFinished->count(), 1);
    QCOMPARE(m_pPrompts->m_nExitNotices, 0);
    QCOMPARE(m_pPrompts->m_nCloseChoices, 0);
    // Losing the browser is an ordinary end, with exit code 0, unlike a start without any window,
    // which gives 1.
    QCOMPARE(m_pFinished->first().first().toInt(), 0);
}

void TestSpreadpaneDlg::noWindowAtAll()
{
    m_pHost->SetCanCreate(false, QStringLiteral("No browser is installed."));
    // Called directly and not through Start, which would wait for windows that never open.
    m_pDlg->OnInitDialog(kTwoDisplays, TestSettings());
    QTRY_COMPARE(m_pFinished->count(), 1);
    QCOMPARE(m_pFinished->first().first().toInt(), 1);
    QCOMPARE(m_pPrompts->m_errors, QStringList{QStringLiteral("No browser is installed.")});
}

void TestSpreadpaneDlg::endedWhileStarting()
{
    // Not through Start, which would let the windows open before the ending could be asked for.
    m_pDlg->OnInitDialog(kTwoDisplays, TestSettings());
    // A SIGTERM before the browser has reported any window: those that open are quit.
    m_pDlg->EndUnattended();
    QTRY_COMPARE(m_pFinished->count(), 1);
    // The requests were already out, so all three windows still turn up and each has to be told to
    // quit, or it would be left behind without a program.
    QTRY_COMPARE(m_pHost->Windows().size(), 3);
    const QList<CWindowRef> windows = m_pHost->Windows();
    for (const CWindowRef& pWindow : windows)
        QCOMPARE(Matching(m_pHost->FakeWindow(pWindow->Id()), QStringLiteral("Quit")).size(), 1);
}

void TestSpreadpaneDlg::windowsThatOpenedGoOn()
{
    // The refusal has to fall between the requests and the event loop's first turn, so the steps
    // of Start are written out here.
    QSignalSpy created(m_pDlg.get(), &CSpreadpaneDlg::BrowsersCreated);
    m_pDlg->OnInitDialog(kTwoDisplays, TestSettings());
    // The second of three is turned down before any has opened.
    m_pHost->FailRequested(m_pHost->LastRequest() - 1, QStringLiteral("refused"));
    QTRY_COMPARE(created.count(), 1);
    QCOMPARE(m_pDlg->BrowserCount(), 2);
    const FakeWindow pSecond = m_pHost->FakeWindow(m_pDlg->BrowserInfo(1)->WindowId());
    // Opened as window 3 and renamed, so that the numbers on screen have no gap.
    QCOMPARE(pSecond->Caption(), QStringLiteral("Spreadpane 2 - %s"));
    // Laid out again for two: one window on each display.
    QVERIFY(Matching(pSecond, QStringLiteral("SetBounds 1000,0 1000x800")).size() == 1);
    // One refused window is not reported to the user as long as others have opened.
    QVERIFY(m_pPrompts->m_errors.isEmpty());
    End();
}

void TestSpreadpaneDlg::noDisplay()
{
    CSpreadpaneSettings settings = TestSettings();
    settings.m_bShowCloseWarning = true;
    Start(settings, {});
    // Without a display there is no layout, and the empty bounds leave the place and size to the
    // browser.
    const QList<CCreateWindow> requests = m_pHost->CreateRequests();
    for (const CCreateWindow& request : requests)
        QVERIFY(request.m_bounds.isEmpty());
    m_windows[0]->RaiseClosed();
    QTRY_COMPARE(m_pFinished->count(), 1);
    // With no display to centre on, the notice falls back to a fixed point.
    QCOMPARE(m_pPrompts->m_centres, QList<QPoint>{QPoint(300, 200)});
}

void TestSpreadpaneDlg::displaysChanged()
{
    Start(TestSettings());
    ClearCommands();
    // A dock of 100 pixels on the left of the left display.
    CDisplayInfo docked = Display(0, 0, 1000, 800);
    // Only the work area shrinks, as a dock does it; the monitor keeps its size.
    docked.m_rcWork = QRect(100, 0, 900, 800);
    m_pDlg->OnDisplaysChanged({docked, Display(1000, 0, 1000, 800)});
    // The window goes to the new left edge. Its 500 pixels still fit into the remaining 900, so a
    // move is enough and its size is left alone.
    QCOMPARE(Matching(m_windows[0], QStringLiteral("MoveTo")), QStringList{QStringLiteral("MoveTo 100,0")});
    QCOMPARE(Matching(m_windows[1], QStringLiteral("MoveTo")), QStringList{QStringLiteral("MoveTo 1000,0")});
    QCOMPARE(Matching(m_windows[2], QStringLiteral("MoveTo")), QStringList{QStringLiteral("MoveTo 1500,0")});
    for (const FakeWindow& pWindow : std::as_const(m_windows))
        QVERIFY(Matching(pWindow, QStringLiteral("SetBounds")).isEmpty());
    End();
}

TWINORA_TEST_GUILESS_MAIN(TestSpreadpaneDlg)
#include "tst_spreadpane_dlg.moc"
