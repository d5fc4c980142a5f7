// The scripted browser that the rules' tests stand on: it must raise events in a real browser's
// order and survive what handlers do to it.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

using namespace Twinora::Browser;

// Each slot builds its own host, so no window or event carries over between cases. Where order
// matters, handlers append strings to one list that is compared whole, so a missing, extra or
// misplaced event fails just as a wrong value does.
class CFakeBrowserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before-navigate sees the page being left; then the new page, its title, its completion.
    void browseOrder()
    {
        CFakeBrowserHost host;
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a/"), QStringLiteral("A"));
        QStringList events;
        // The location is read inside the handler: the window must still show the old page while
        // event.m_strUrl already names the new one.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this, [&](CBeforeNavigate& event) {
            events << QStringLiteral("before %1 leaving %2 (%3)")
                          .arg(event.m_strUrl, pWindow->LocationUrl(), pWindow->LocationName());
        });
        connect(pWindow.get(), &IBrowserWindow::NavigateComplete, this,
                [&](const CFrame& frame, const QString& strUrl) {
                    // The bools go through arg() as numbers, so true reads as 1 in the expected
                    // strings.
                    events << QStringLiteral("navigated %1 top=%2 busy=%3")
                                  .arg(strUrl)
                                  .arg(frame.m_bTop)
                                  .arg(pWindow->IsBusy());
                });
        connect(pWindow.get(), &IBrowserWindow::TitleChange, this,
                [&](const QString& strTitle) { events << QStringLiteral("title ") + strTitle; });
        connect(
            pWindow.get(), &IBrowserWindow::DocumentComplete, this,
            [&](const CFrame&, const QString& strUrl) { events << QStringLiteral("complete ") + strUrl; });

        QVERIFY(pWindow->Browse(QStringLiteral("http://b/"), QStringLiteral("B")));
        QCOMPARE(events, (QStringList{QStringLiteral("before http://b/ leaving http://a/ (A)"),
                                      QStringLiteral("navigated http://b/ top=1 busy=1"),
                                      QStringLiteral("title B"), QStringLiteral("complete http://b/")}));
        QCOMPARE(pWindow->LocationUrl(), QStringLiteral("http://b/"));
        // Busy was still true inside NavigateComplete, so it has to drop between that event and
        // the return of Browse().
        QVERIFY(!pWindow->IsBusy());
    }

    void cancelledNavigation()
    {
        CFakeBrowserHost host;
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a/"), QStringLiteral("A"));
        // The handler runs directly, in the same thread, and writes into the sender's event
        // object, so Browse() can read the veto as soon as the signal returns.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [](CBeforeNavigate& event) { event.m_bCancel = true; });
        QSignalSpy completed(pWindow.get(), &IBrowserWindow::NavigateComplete);
        QVERIFY(!pWindow->Browse(QStringLiteral("http://b/"), QStringLiteral("B")));
        // A veto must stop the navigation before any page change: no NavigateComplete, and the old
        // address stays.
        QCOMPARE(completed.count(), 0);
        QCOMPARE(pWindow->LocationUrl(), QStringLiteral("http://a/"));
    }

    // A handler that closes the window and drops every reference to it, inside an event.
    void closedInsideAnEvent()
    {
        CFakeBrowserHost host;
        CWindowRef pHeld = host.OpenWindow(QStringLiteral("http://a/"));
        // This pointer owns nothing. The handler needs it because it empties pHeld before it
        // closes the window; after Browse() returns the window may be gone, so nothing below may
        // use it.
        auto* pFake = static_cast<CFakeBrowserWindow*>(pHeld.get());
        QSignalSpy closedByHost(&host, &IBrowserHost::WindowClosed);
        int nTitles = 0;
        // The reference goes first, so during RaiseClosed() the test no longer keeps the window
        // alive. Browse() is still on the stack and has to unwind without touching a destroyed
        // object.
        connect(pFake, &IBrowserWindow::NavigateComplete, this, [&] {
            pHeld.reset();
            pFake->RaiseClosed();
        });
        connect(pFake, &IBrowserWindow::TitleChange, this, [&] { ++nTitles; });
        QVERIFY(pFake->Browse(QStringLiteral("http://b/"), QStringLiteral("B")));
        // browseOrder shows the title following NavigateComplete; once the window has closed in
        // between, that event must not come. Browse() still returns true, as nothing cancelled the
        // navigation.
        QCOMPARE(nTitles, 0);
        QCOMPARE(closedByHost.count(), 1);
        QVERIFY(host.Windows().isEmpty());
    }

    void commands()
    {
        CFakeBrowserHost host;
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a/"));
        QVERIFY(pWindow->Navigate({QStringLiteral("http://c/"), 0, {}, QByteArrayLiteral("x=1"), {}}));
        QVERIFY(pWindow->BringToFront());
        // The log holds the calls in order, with the request's body after "post="; the zero and
        // empty members of the request leave no trace in it.
        QCOMPARE(pWindow->Commands(), (QStringList{QStringLiteral("Navigate http://c/ post=x=1"),
                                                   QStringLiteral("BringToFront")}));
        // Commands do not act by themselves: the test plays the browser.
        QCOMPARE(pWindow->LocationUrl(), QStringLiteral("http://a/"));
        pWindow->RaiseClosed();
        // On a closed window a command reports failure through its return value.
        QVERIFY(!pWindow->Quit());
        QVERIFY(!pWindow->IsOpen());
    }

    void hostLifecycle()
    {
        CFakeBrowserHost host;
        // The spy exists before the call, so a signal raised too early would be counted and fail
        // the zero check below.
        QSignalSpy opened(&host, &IBrowserHost::WindowOpened);
        QVERIFY(host.CreateWindow({QStringLiteral("http://new/"), {}, true}));
        QCOMPARE(opened.count(), 0); // reported later, never inside the call
        // wait() runs the event loop and succeeds only for a signal that arrives while it waits,
        // so the window has to be reported from there.
        QVERIFY(opened.wait());
        QCOMPARE(host.Windows().size(), 1);
        QCOMPARE(host.Windows().first()->LocationUrl(), QStringLiteral("http://new/"));

        // With a second window open, killing the browser must report a close for each of the two,
        // but the lost connection once.
        host.OpenWindow(QStringLiteral("http://other/"));
        QSignalSpy closed(&host, &IBrowserHost::WindowClosed);
        QSignalSpy disconnected(&host, &IBrowserHost::Disconnected);
        host.KillBrowser();
        QCOMPARE(closed.count(), 2);
        QCOMPARE(disconnected.count(), 1);
        QVERIFY(!host.IsConnected());

        // The text given here is what a refused CreateWindow() must leave in errorString().
        host.SetCanCreate(false, QStringLiteral("no browser"));
        QVERIFY(!host.CreateWindow({}));
        QCOMPARE(host.errorString(), QStringLiteral("no browser"));
    }

    void scrollTo_data()
    {
        // nTop is the position asked for, nLanded where the frame must end up, and bMoved whether
        // that differs from the start at 100.
        QTest::addColumn<int>("nTop");
        QTest::addColumn<int>("nLanded");
        QTest::addColumn<bool>("bMoved");
        // A 600-pixel window over a 3,000-pixel document, at 100.
        QTest::newRow("moves") << 400 << 400 << true;
        QTest::newRow("already there") << 100 << 100 << false;
        // The furthest top is 3000 - 600 = 2400, so 5000 is cut to that.
        QTest::newRow("past the end") << 5000 << 2400 << true;
        // Cut to 0, which still counts as a move because the start is 100.
        QTest::newRow("above the top") << -50 << 0 << true;
    }

    // As in a browser: clamped, the own scroll reported as such, nothing when it does not move.
    void scrollTo()
    {
        QFETCH(int, nTop);
        QFETCH(int, nLanded);
        QFETCH(bool, bMoved);
        CFakeBrowserHost host;
        const auto pWindow = host.OpenWindow(QStringLiteral("http://a/"), QStringLiteral("A"));
        const CFrame frame = pWindow->AddChildFrame(QStringLiteral("f"));
        // The calls below address the frame by the literal index 0, so it is checked first.
        QCOMPARE(frame.m_nIndex, 0);
        pWindow->SetMetrics(0, {600, 100, 0, 3000});
        QStringList events;
        connect(pWindow.get(), &IBrowserWindow::Scrolled, this,
                [&](int nFrame, const CScrollMetrics& metrics, bool bOwn) {
                    events << QStringLiteral("scrolled %1 %2 own=%3")
                                  .arg(nFrame)
                                  .arg(metrics.m_nScrollTop)
                                  .arg(bOwn);
                });
        connect(
            pWindow.get(), &IBrowserWindow::ScrollToDone, this,
            [&](int nFrame, const CScrollMetrics& metrics, bool bDone) {
                events
                    << QStringLiteral("done %1 %2 moved=%3").arg(nFrame).arg(metrics.m_nScrollTop).arg(bDone);
            });
        // True even when nothing will move: the call was accepted, and ScrollToDone tells the
        // outcome.
        QVERIFY(pWindow->ScrollTo(0, 0, nTop));
        // The answer comes before the scroll event. Asking for 5000 gives "done 0 2400 moved=1",
        // then "scrolled 0 2400 own=1"; asking for 100 gives only "done 0 100 moved=0".
        QStringList expected{QStringLiteral("done 0 %1 moved=%2").arg(nLanded).arg(bMoved)};
        if (bMoved)
            expected << QStringLiteral("scrolled 0 %1 own=1").arg(nLanded);
        // The user's scroll after it is the user's.
        pWindow->RaiseScroll(0, 0, 700);
        // This matters most in the "already there" row: a request that moved nothing must not
        // leave a mark that claims the user's next scroll as the program's own.
        expected << QStringLiteral("scrolled 0 700 own=0");
        QCOMPARE(events, expected);
        QCOMPARE(pWindow->Metrics(0).m_nScrollTop, 700);
        // The log keeps the position as asked, 5000 and not 2400, and the user's scroll adds no
        // command.
        QCOMPARE(pWindow->Commands(), QStringList{QStringLiteral("ScrollTo 0 0,%1").arg(nTop)});
    }
};

TWINORA_TEST_GUILESS_MAIN(CFakeBrowserTest)
#include "tst_fake_browser.moc"
