// The rules of one window's sink against the fake browser: which navigations are intercepted,
// and when a page with its frames has completed.
#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "spreadpane/core/CIEEventSink.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSinkCallback.h"

#include "tests/support/TestMain.h"

#include <QtTest>

using namespace Twinora::Spreadpane;
using namespace Twinora::Browser;

namespace {

// Records what the sink reports.
class CRecordingCallback final : public CSinkCallback
{
public:
    // Keeps a copy, so a case can look at the event after the raising call has returned.
    void OnBeforeNavigate(CBInfo&, const CBeforeNavigate& event) override { m_navigations.append(event); }
    // Only the frame's id is kept. For the page itself that is the window's id, which is what the
    // cases compare with.
    void OnDocumentComplete(CBInfo&, const CFrame& frame) override { m_completed.append(frame.m_strId); }
    void OnDocumentScroll(CInfo& info, const CScrollMetrics& metrics) override
    {
        // Written as frame index and scroll top: the page itself scrolled to 200 gives "-1:200".
        m_scrolls.append(QStringLiteral("%1:%2").arg(info.FrameIndex()).arg(metrics.m_nScrollTop));
    }
    // Only notes the request; no timer runs, so a case that needs the expiry calls the sink
    // itself.
    void StartCompletionTimer(CBInfo&, const CFrame& frame) override { m_timers.append(frame.m_strId); }
    void OnQuit(CBInfo&) override { ++m_nQuits; }
    // Metrics changes and failed commands are accepted and dropped, as no case here checks them.
    void OnMetricsChanged(CBInfo&, int) override {}
    void OnCommandFailed(CBInfo&, const QString&, const QString&) override {}

    QList<CBeforeNavigate> m_navigations;
    QStringList m_completed;
    QStringList m_timers;
    QStringList m_scrolls;
    int m_nQuits = 0;
};

} // namespace

// Each case drives the fake window through its Raise calls, the sink attached to that window
// judges the events, and the outcome is read from three places: the recording callback, the flags
// and counters of the window's info, and the return value of the Raise call. Events have to be
// raised in the order a browser would send them, starting with StartOwnNavigation() where a page
// load is played through.
class TestSpreadpaneSink final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void interception_data();
    void interception();
    void pageWithoutFrames();
    void framesBeforeThePage();
    void pageBeforeItsFrames();
    void missingFrameAsksForTheTimer();
    void followersOpenNoWindow();
    void ownScrollsAreNotReported();

private:
    void Attach(int nIndex);
    // A navigation the program itself started in the window, up to its commit.
    void StartOwnNavigation(const QString& strUrl);

    std::unique_ptr<CFakeBrowserHost> m_pHost;
    std::shared_ptr<CFakeBrowserWindow> m_pWindow;
    std::unique_ptr<CBInfo> m_pInfo;
    // The sink holds this object's address, so it is emptied by assignment between cases and never
    // replaced.
    CRecordingCallback m_callback;
};

// Runs before each case and each data row, so flags, counters and records start fresh. The window
// is attached with index 0, the master's place.
void TestSpreadpaneSink::init()
{
    m_pHost = std::make_unique<CFakeBrowserHost>();
    m_pWindow = m_pHost->OpenWindow(QStringLiteral("http://site/a"), QStringLiteral("A"));
    m_callback = CRecordingCallback();
    Attach(0);
}

// Takes things down in the reverse order of init(): the info that was given the window, then the
// window, then the host.
void TestSpreadpaneSink::cleanup()
{
    m_pInfo.reset();
    m_pWindow.reset();
    m_pHost.reset();
}

// A second call within a case replaces the info, and the old one with its sink is destroyed before
// the new one is advised; the window then has one listener again. The index counts from zero while
// the caption counts from one, so Attach(2) leads to "Spreadpane 3".
void TestSpreadpaneSink::Attach(int nIndex)
{
    m_pInfo = std::make_unique<CBInfo>(nIndex);
    m_pInfo->SetBrowser(m_pWindow);
    m_pInfo->Sink()->SetCallback(&m_callback);
    m_pInfo->Advise();
}

void TestSpreadpaneSink::StartOwnNavigation(const QString& strUrl)
{
    // Both flags are cleared before the navigation starts, as the sink would otherwise cancel it
    // and report it like a user's click. The sink sets m_bIntercept again once this one has
    // passed.
    m_pInfo->m_bDocComplete = false;
    m_pInfo->m_bIntercept = false;
    CNavigateRequest request;
    request.m_strUrl = strUrl;
    m_pWindow->Navigate(request);
    // True means the navigation was not cancelled. A failure here returns only from this helper;
    // the calling case goes on with the failure recorded.
    QVERIFY(m_pWindow->RaiseBeforeNavigate(m_pWindow->TopFrame(), strUrl, ENavigationCause::Typed));
}

void TestSpreadpaneSink::interception_data()
{
    QTest::addColumn<bool>("bInterceptFlag");
    QTest::addColumn<bool>("bComplete");
    QTest::addColumn<int>("nFrame"); // -2 the top frame, -1 a frame deeper down, else its index
    QTest::addColumn<QString>("strUrl");
    QTest::addColumn<int>("nCause");
    // False makes the event one that cannot be held, through the extra slot in interception().
    QTest::addColumn<bool>("bCancellable");
    // Goes into m_bPostDataComplete; false stands for a form body that is not fully at hand.
    QTest::addColumn<bool>("bBodyWhole");
    // Cancelled and reported are separate columns because the last row is reported without being
    // cancelled.
    QTest::addColumn<bool>("bCancelled");
    QTest::addColumn<bool>("bReported");

    const int link = int(ENavigationCause::Link);
    const QString strB = QStringLiteral("http://site/b");
    // The base case: the later rows change one or a few values of it, and the difference decides
    // the outcome.
    QTest::newRow("link in a completed page")
        << true << true << -2 << strB << link << true << true << true << true;
    // The state StartOwnNavigation() sets up. Compared with the next row, it is the cleared
    // intercept flag that lets this one through, not the unfinished page.
    QTest::newRow("first navigation after the flags were cleared")
        << false << false << -2 << strB << link << true << true << false << false;
    QTest::newRow("the page itself while it loads")
        << true << false << -2 << strB << link << true << true << true << true;
    // While the page loads, its frames' navigations belong to that load and pass. The same frame
    // in a completed page, in the next row, is intercepted.
    QTest::newRow("frame of a loading page")
        << true << false << 0 << strB << link << true << true << false << false;
    QTest::newRow("frame of a completed page")
        << true << true << 0 << strB << link << true << true << true << true;
    QTest::newRow("frame the others cannot name")
        << true << true << -1 << strB << link << true << true << false << false;
    // Differs from the base case in the cause and the incomplete body; it passes in this window
    // and the callback hears nothing.
    QTest::newRow("body with a file")
        << true << true << -2 << strB << int(ENavigationCause::Form) << true << false << false << false;
    // This row and the two after it move the page to schemes other than http and https, which are
    // neither cancelled nor reported.
    QTest::newRow("page to data:") << true << true << -2 << QStringLiteral("data:text/html,x") << link << true
                                   << true << false << false;
    QTest::newRow("page to javascript:") << true << true << -2 << QStringLiteral("javascript:alert(1)")
                                         << int(ENavigationCause::Script) << true << true << false << false;
    QTest::newRow("page to file:") << true << true << -2 << QStringLiteral("file:///etc/passwd") << link
                                   << true << true << false << false;
    // Neither another host nor a typed address exempts a navigation from interception.
    QTest::newRow("typed https") << true << true << -2 << QStringLiteral("https://example.org/")
                                 << int(ENavigationCause::Typed) << true << true << true << true;
    // A link that cannot be held is not reported either. The row below has the same flags and is
    // reported, so the history cause makes the difference.
    QTest::newRow("not held") << true << true << -2 << strB << link << false << true << false << false;
    // A history step from the browser's cache cannot be held; the others are told to follow.
    QTest::newRow("history step from the cache")
        << true << true << -2 << strB << int(ENavigationCause::BackForward) << false << true << false << true;
}

void TestSpreadpaneSink::interception()
{
    QFETCH(bool, bInterceptFlag);
    QFETCH(bool, bComplete);
    QFETCH(int, nFrame);
    QFETCH(QString, strUrl);
    QFETCH(int, nCause);
    QFETCH(bool, bCancellable);
    QFETCH(bool, bBodyWhole);
    QFETCH(bool, bCancelled);
    QFETCH(bool, bReported);

    // Gives the window a real frame with index 0, matching the "f0" that the event below names
    // when nFrame is 0.
    m_pWindow->AddChildFrame(QStringLiteral("f0"));
    m_pInfo->m_bIntercept = bInterceptFlag;
    m_pInfo->m_bDocComplete = bComplete;
    CBeforeNavigate event;
    if (nFrame == -2)
        event.m_frame = m_pWindow->TopFrame();
    else
        event.m_frame = CFrame{QStringLiteral("f%1").arg(nFrame), m_pWindow->Id(), false, nFrame};
    event.m_strUrl = strUrl;
    event.m_eCause = ENavigationCause(nCause);
    event.m_bPostDataComplete = bBodyWhole;
    // The fake holds everything; a slot connected before the sink's takes the hold away, as
    // from a navigation the browser cannot hold.
    m_pInfo->Unadvise();
    // Slots run in the order they were connected. The sink is therefore unadvised first and
    // advised again after this connect; otherwise it would judge the event before bCancellable was
    // applied.
    const auto unheld =
        connect(m_pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [bCancellable](CBeforeNavigate& seen) { seen.m_bCancellable = bCancellable; });
    m_pInfo->Advise();
    // The call returns false for a cancelled navigation, hence the negation.
    const bool bSeenCancel = !m_pWindow->RaiseBeforeNavigate(event);
    disconnect(unheld);
    QCOMPARE(bSeenCancel, bCancelled);
    QCOMPARE(m_callback.m_navigations.size(), bReported ? 1 : 0);
    if (bReported) {
        QCOMPARE(m_callback.m_navigations.first().m_strUrl, strUrl);
        QCOMPARE(m_callback.m_navigations.first().m_frame.m_nIndex, event.m_frame.m_nIndex);
    }
    // Whatever passed, the window's next navigation is intercepted.
    QVERIFY(m_pInfo->m_bIntercept);
}

void TestSpreadpaneSink::pageWithoutFrames()
{
    StartOwnNavigation(QStringLiteral("http://site/b"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/b"));
    m_pWindow->RaiseTitleChange(QStringLiteral("Page B"));
    m_pWindow->SetMetrics(CFrame::kTopDocument, {600, 0, 0, 2400});
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/b"));
    // Exactly one report, carrying the window's id: with no frames, the page's own completion is
    // enough.
    QCOMPARE(m_callback.m_completed, QStringList{m_pWindow->Id()});
    QVERIFY(m_pInfo->m_bDocComplete);
    QVERIFY(m_pInfo->HasDocument());
    // The last of the four metrics set above.
    QCOMPARE(m_pInfo->GetPosition(kPosHeight), 2400);
    QCOMPARE(m_pInfo->FrameCount(), 0);
    // The %s keeps the place of the page's title; index 0 is shown as 1.
    QCOMPARE(m_pWindow->Caption(), QStringLiteral("Spreadpane 1 - %s"));

    // A page whose own title names the program keeps it; the window's number is shown again
    // with the next page that does not.
    Attach(2);
    StartOwnNavigation(QStringLiteral("http://site/c"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/c"));
    m_pWindow->RaiseTitleChange(QStringLiteral("About Spreadpane 2"));
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/c"));
    // Only the title's place is left, with no number in front.
    QCOMPARE(m_pWindow->Caption(), QStringLiteral("%s"));
    StartOwnNavigation(QStringLiteral("http://site/d"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/d"));
    m_pWindow->RaiseTitleChange(QStringLiteral("D"));
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/d"));
    QCOMPARE(m_pWindow->Caption(), QStringLiteral("Spreadpane 3 - %s"));
    // Pages b, c and d. The callback is shared by both attached infos, so the first page still
    // counts.
    QCOMPARE(m_callback.m_completed.size(), 3);
}

void TestSpreadpaneSink::framesBeforeThePage()
{
    const CFrame f0 = m_pWindow->AddChildFrame(QStringLiteral("f0"));
    const CFrame f1 = m_pWindow->AddChildFrame(QStringLiteral("f1"));
    StartOwnNavigation(QStringLiteral("http://site/frames"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/frames"));
    m_pWindow->RaiseNavigateComplete(f0, QStringLiteral("http://site/f0"));
    m_pWindow->RaiseNavigateComplete(f1, QStringLiteral("http://site/f1"));
    m_pWindow->RaiseDocumentComplete(f0, QStringLiteral("http://site/f0"));
    // Three navigations have committed and one document is complete, so two are missing and
    // nothing is reported yet.
    QVERIFY(m_callback.m_completed.isEmpty());
    m_pWindow->RaiseDocumentComplete(f1, QStringLiteral("http://site/f1"));
    // One frame still missing: the timer is asked for, with the first frame reported.
    QCOMPARE(m_callback.m_timers, QStringList{m_pWindow->Id()});
    QVERIFY(m_callback.m_completed.isEmpty());
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/frames"));
    QCOMPARE(m_callback.m_completed, QStringList{m_pWindow->Id()});
    // Completion of the page attached both frames with their documents; an index past the last one
    // gives nullptr.
    QCOMPARE(m_pInfo->FrameCount(), 2);
    QVERIFY(m_pInfo->GetFrame(0)->HasDocument());
    QVERIFY(m_pInfo->GetFrame(1)->HasDocument());
    QCOMPARE(m_pInfo->GetFrame(2), nullptr);
}

void TestSpreadpaneSink::pageBeforeItsFrames()
{
    const CFrame f0 = m_pWindow->AddChildFrame(QStringLiteral("f0"));
    StartOwnNavigation(QStringLiteral("http://site/frames"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/frames"));
    m_pWindow->RaiseNavigateComplete(f0, QStringLiteral("http://site/f0"));
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/frames"));
    // Two navigations have committed and only one document is complete, yet the page is reported,
    // because the completed document is the top one.
    QCOMPARE(m_callback.m_completed.size(), 1);
    // The frame's late events only count and stop at the counter check.
    m_pWindow->RaiseDocumentComplete(f0, QStringLiteral("http://site/f0"));
    QCOMPARE(m_callback.m_completed.size(), 1);
    // Both counters are back at zero, so nothing of this load is carried into the next one.
    QCOMPARE(m_pInfo->Sink()->NavigateCount(), 0);
    QCOMPARE(m_pInfo->Sink()->CompleteCount(), 0);
}

void TestSpreadpaneSink::missingFrameAsksForTheTimer()
{
    const CFrame f0 = m_pWindow->AddChildFrame(QStringLiteral("f0"));
    // This frame stays silent for the whole case: no navigation and no completion is raised for
    // it.
    m_pWindow->AddChildFrame(QStringLiteral("f1"));
    // Events of the page being left, counted before the program's own navigation began, do not
    // count for the new one.
    m_pWindow->RaiseNavigateComplete(f0, QStringLiteral("http://site/old"));
    StartOwnNavigation(QStringLiteral("http://site/frames"));
    // Had the old commit stayed counted, the events below would make three navigations against one
    // completion, two missing instead of one.
    QCOMPARE(m_pInfo->Sink()->NavigateCount(), 0);
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/frames"));
    m_pWindow->RaiseNavigateComplete(f0, QStringLiteral("http://site/f0"));
    m_pWindow->RaiseDocumentComplete(f0, QStringLiteral("http://site/f0"));
    // Two navigations against one completion: only the page itself is missing, so the timer is
    // asked for under its id.
    QCOMPARE(m_callback.m_timers, QStringList{m_pWindow->Id()});
    QVERIFY(!m_pInfo->m_bDocComplete);
    // Completing by the timer attaches what is there.
    m_pInfo->Sink()->OnDocumentComplete(m_pWindow->TopFrame());
    QVERIFY(m_pInfo->m_bDocComplete);
    // The silent f1 is included: the frames come from the window, not from the events counted.
    QCOMPARE(m_pInfo->FrameCount(), 2);
}

void TestSpreadpaneSink::followersOpenNoWindow()
{
    // True means the window may open. Index 0, the master, is allowed to; after Attach(1) the same
    // request is refused.
    QVERIFY(m_pWindow->RaiseNewWindow(QStringLiteral("http://site/popup")));
    Attach(1);
    QVERIFY(!m_pWindow->RaiseNewWindow(QStringLiteral("http://site/popup")));
}

void TestSpreadpaneSink::ownScrollsAreNotReported()
{
    StartOwnNavigation(QStringLiteral("http://site/long"));
    m_pWindow->RaiseNavigateComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/long"));
    m_pWindow->SetMetrics(CFrame::kTopDocument, {600, 0, 0, 3000});
    m_pWindow->RaiseDocumentComplete(m_pWindow->TopFrame(), QStringLiteral("http://site/long"));
    m_pWindow->RaiseScroll(CFrame::kTopDocument, 0, 100);
    // No target before the measurement.
    QVERIFY(m_callback.m_scrolls.isEmpty());
    // From here on scrolls are reported, to the same recording callback.
    m_pInfo->SetScrollTarget(&m_callback);
    m_pWindow->RaiseScroll(CFrame::kTopDocument, 0, 200);
    // A scroll made by the program. It must not come back as a user's scroll, or windows following
    // each other would keep setting each other off.
    m_pWindow->ScrollTo(CFrame::kTopDocument, 0, 900);
    // The one to the same place reports nothing, and the user's next scroll is still reported.
    m_pWindow->ScrollTo(CFrame::kTopDocument, 0, 900);
    m_pWindow->RaiseScroll(CFrame::kTopDocument, 0, 300);
    // The 100 from before the target was set and both moves to 900 are absent. The extra
    // parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(m_callback.m_scrolls, (QStringList{QStringLiteral("-1:200"), QStringLiteral("-1:300")}));
    m_pWindow->RaiseClosed();
    // Closing the window is reported once.
    QCOMPARE(m_callback.m_nQuits, 1);
}

TWINORA_TEST_GUILESS_MAIN(TestSpreadpaneSink)
#include "tst_spreadpane_sink.moc"
