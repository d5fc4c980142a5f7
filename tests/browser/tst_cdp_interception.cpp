// Held navigations, posting into windows and windows served from another's record, against a
// real headless Chromium browsing the fixture site.

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CCdpResponseRecord.h"
#include "browser/cdp/CWebSocketTransport.h"
#include "tests/support/CChromiumSite.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

// The tests steer real browser windows over one shared fixture site and check two sides: what a
// window reports through its signals and what the site's server logged. QtTest runs initTestCase
// first to start the site, and a slot ending in _data supplies the rows for the test it is named
// after. A handler answers a held navigation or new window by writing into the event it gets by
// reference. Something expected is polled for up to this timeout; something that must not happen
// gets a short fixed wait before the check. The request log is shared, so tests clear it or note
// its size before they act.
constexpr int kWait = CChromiumSite::kTimeoutMs;

} // namespace

// The windows belong to the individual tests, while the site and its server stay up across them. A
// test that counts requests must therefore not rely on an empty log left by the one before.
class CCdpInterceptionTest : public QObject
{
    Q_OBJECT

    CChromiumSite m_site;

    // A window that has been on a.html and then on strPath, loaded, with a mark in its script state.
    std::shared_ptr<CCdpBrowserWindow> WindowWithHistory(const QString& strPath)
    {
        // Opening on a.html first gives the later page an entry behind it in the history, which
        // the "back" row and historyStep need in order to have somewhere to go.
        auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        if (!pWindow)
            return nullptr;
        pWindow->Navigate({m_site.Page(strPath), 0, {}, {}, {}});
        QDeadlineTimer deadline(kWait);
        // Address and ready state are read in one evaluation, so both describe the same document;
        // "complete" alone could still belong to the page being left. The deadline only ends the
        // polling: the window is returned even then, and null means solely that no window opened.
        while (m_site.Evaluate(*pWindow, QStringLiteral("location.href + ' ' + document.readyState")) !=
                   m_site.Page(strPath) + QStringLiteral(" complete") &&
               !deadline.hasExpired())
            QTest::qWait(20);
        // A script variable lives only as long as its document. Setting it after the load makes it
        // a witness: if the document is later replaced, even by the same address, the mark is
        // gone.
        m_site.Evaluate(*pWindow, QStringLiteral("window.mark = 42"));
        return pWindow;
    }

private Q_SLOTS:
    // If this check fails, QtTest runs none of the test functions and prints the site's own error
    // text.
    void initTestCase() { QVERIFY2(m_site.Start(), qPrintable(m_site.errorString())); }

    // Every way a page leaves its document is held, and a cancelled one leaves the page exactly
    // as it was: its script state, its history, its address (of a frame too).
    void cancel_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("script"); // empty: the program's own navigation
        // The cause travels through the table as a plain int and is turned back into the enum
        // where it is compared, so the rows cast it.
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("top");
        QTest::newRow("link") << "a.html"
                              << "document.getElementById('next').click()" << int(ENavigationCause::Link)
                              << true;
        QTest::newRow("script") << "a.html"
                                << "location.href = 'c.html'" << int(ENavigationCause::Script) << true;
        QTest::newRow("form post") << "form.html"
                                   << "document.getElementById('post-submit').click()"
                                   << int(ENavigationCause::Form) << true;
        QTest::newRow("reload") << "a.html"
                                << "location.reload()" << int(ENavigationCause::Reload) << true;
        QTest::newRow("back") << "b.html"
                              << "history.back()" << int(ENavigationCause::BackForward) << true;
        QTest::newRow("typed") << "a.html"
                               << "" << int(ENavigationCause::Typed) << true;
        // The click happens inside the frame's document, so the event must name a frame that is
        // not the top one, and the frame's address is what must stay put. Reaching in through
        // contentDocument works only because the frame has the page's origin.
        QTest::newRow("same-origin frame")
            << "frames.html"
            << "document.getElementById('same').contentDocument.getElementById('self').click()"
            << int(ENavigationCause::Link) << false;
    }

    void cancel()
    {
        QFETCH(QString, page);
        QFETCH(QString, script);
        QFETCH(int, cause);
        QFETCH(bool, top);
        const auto pWindow = WindowWithHistory(page);
        QVERIFY(pWindow);
        // Joins mark, history length, page address and frame address into one string, so a single
        // comparison covers them all. A reload would keep the address and lose the mark; a frame
        // navigation would keep both and change the last part. Pages without the frame give an
        // empty last part.
        const QString strState =
            QStringLiteral("[window.mark, history.length, location.href,"
                           " document.getElementById('same') ? "
                           "document.getElementById('same').contentWindow.location.href : '']"
                           ".join(' ')");
        // Read after the mark is set and before interception starts, so it describes the page
        // untouched.
        const QString strBefore = m_site.Evaluate(*pWindow, strState);
        QVERIFY(pWindow->SetInterceptNavigations(true));
        QList<CBeforeNavigate> events;
        // The list stores a copy taken before the answer; the cancel itself has to be written to
        // the reference, since that is the object the window handed out.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this, [&](CBeforeNavigate& event) {
            events.append(event);
            event.m_bCancel = true;
        });
        // The log is not cleared here, so the count is the baseline: a cancelled navigation must
        // leave it unchanged, which shows the hold comes before the request and not after it.
        const int nRequests = int(m_site.Server().Requests().size());
        // An empty script selects the program's own navigation, which must still succeed as a
        // command although the handler then cancels it. The same emptiness is the expected value
        // of m_bOwnNavigation further down.
        if (script.isEmpty())
            QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("c.html")), 0, {}, {}, {}}));
        else
            m_site.Run(*pWindow, script);
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kWait);
        QCOMPARE(events.first().m_eCause, ENavigationCause(cause));
        QVERIFY(events.first().m_bCancellable);
        QCOMPARE(events.first().m_frame.m_bTop, top);
        QCOMPARE(events.first().m_bOwnNavigation, script.isEmpty());
        // Given time to go wrong, the page is the one it was.
        QTest::qWait(300);
        QCOMPARE(m_site.Evaluate(*pWindow, strState), strBefore);
        QCOMPARE(m_site.Server().Requests().size(), nRequests);
        QVERIFY(pWindow->SetInterceptNavigations(false));
        pWindow->Quit();
    }

    // A posted form is reported with its whole body and headers; a file in it makes the body
    // not whole, and such a body is refused, never sent broken.
    void postedForm()
    {
        const auto pWindow = WindowWithHistory(QStringLiteral("form.html"));
        QVERIFY(pWindow);
        QVERIFY(pWindow->SetInterceptNavigations(true));
        QList<CBeforeNavigate> events;
        // This handler only records and leaves the answer alone, so the post is held, reported and
        // then goes on to the server, where both versions of the body can be compared.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [&](CBeforeNavigate& event) { events.append(event); });
        m_site.Server().ClearRequests();
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('post-submit').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1, kWait);
        const CFixtureRequest received = m_site.Server().RequestsTo(QStringLiteral("/echo")).first();
        QCOMPARE(events.size(), 1);
        const CBeforeNavigate& posted = events.first();
        QCOMPARE(posted.m_method, QByteArray("POST"));
        QCOMPARE(posted.m_postData, received.m_body);
        // The prefix pins the encoding of "Zoë & Ünal": ë becomes the UTF-8 bytes %C3%AB, each
        // space a plus, the ampersand %26 and Ü %C3%9C. The closing & shows that another field
        // follows, so the body was not cut after the first.
        QVERIFY(posted.m_postData.startsWith("name=Zo%C3%AB+%26+%C3%9Cnal&"));
        QVERIFY(posted.m_bPostDataComplete);
        QVERIFY(!posted.m_bOwnNavigation);
        bool bType = false;
        // Header names are compared without regard to case, as HTTP treats them; the value has to
        // match exactly.
        for (const auto& [name, value] : posted.m_headers)
            bType = bType || (name.compare("content-type", Qt::CaseInsensitive) == 0 &&
                              value == "application/x-www-form-urlencoded");
        QVERIFY(bType);

        // A file chosen in a multipart form.
        QTRY_VERIFY_WITH_TIMEOUT(!pWindow->IsBusy(), kWait);
        pWindow->Navigate({m_site.Page(QStringLiteral("form.html")), 0, {}, {}, {}});
        // The echo page left behind can be complete too, so the path is checked together with the
        // ready state before the form is touched again.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_site.Evaluate(*pWindow, QStringLiteral("document.readyState + location.pathname")),
            QStringLiteral("complete/form.html"), kWait);
        // The program's own return to the form was reported to the recording handler as well;
        // without this, first() would be that navigation and not the multipart post.
        events.clear();
        // Added beside the first handler, not in place of it. Qt calls slots in the order they
        // were connected, so each event is recorded and then cancelled.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [](CBeforeNavigate& event) { event.m_bCancel = true; });
        // Script cannot build a file list directly, but it can take one from a DataTransfer and
        // assign it to the input. That puts a file in the form without a file dialog or a file on
        // disk.
        m_site.Run(*pWindow, QStringLiteral("const t = new DataTransfer();"
                                            "t.items.add(new File(['file bytes'], 'a.txt'));"
                                            "document.querySelector('input[type=file]').files = t.files;"
                                            "document.getElementById('multipart-submit').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kWait);
        QCOMPARE(events.first().m_method, QByteArray("POST"));
        QSignalSpy failed(pWindow.get(), &IBrowserWindow::CommandFailed);
        // The captured address, body and headers are replayed as a new request. The completeness
        // flag is set by hand, so the refusal tested below depends on that flag alone.
        CNavigateRequest again{
            events.first().m_strUrl, 0, {}, events.first().m_postData, events.first().m_headers};
        again.m_bPostDataComplete = false;
        m_site.Server().ClearRequests();
        QVERIFY(!pWindow->Navigate(again));
        // Checked without waiting: the failure signal must have been raised by the time Navigate
        // returns false. Its second argument carries the message.
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().at(1).toString().contains(QStringLiteral("not whole")));
        QTest::qWait(200);
        QVERIFY(m_site.Server().RequestsTo(QStringLiteral("/echo")).isEmpty());
        pWindow->Quit();
    }

    // The program's own POST, into the window and into a named, numbered or identified frame: the server
    // receives the body, its type and the headers as given.
    void navigatePost_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("window") << "";
        QTest::newRow("named frame") << "same";
        QTest::newRow("numbered cross-origin frame") << "1";
        // Frame ids exist only once the page is loaded, so this text is a placeholder that the
        // test swaps for the real id.
        QTest::newRow("a frame by its id") << "id of the first frame";
    }

    void navigatePost()
    {
        QFETCH(QString, target);
        const auto pWindow = m_site.OpenWindow(QStringLiteral("frames.html"));
        QVERIFY(pWindow);
        // The page and its two frames must all be known before a target is resolved, or the number
        // or id could point at nothing.
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->Frames().size(), 3, kWait);
        if (target.startsWith(QStringLiteral("id ")))
            target = pWindow->Frames()[1].m_strId;
        QSignalSpy failed(pWindow.get(), &IBrowserWindow::CommandFailed);
        bool bOwn = false;
        // Interception is not switched on in this test, yet the event is expected all the same:
        // reporting a navigation does not depend on holding it.
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [&](CBeforeNavigate& event) { bOwn = event.m_bOwnNavigation; });
        static const char kBody[] = "a=1&b=two%20words&raw=\x01\xff\0z";
        // The body has a zero byte inside, so its length is given explicitly. The array is 27
        // bytes with its terminator, so 26 are sent and Content-Length must read 26; built from
        // the bare pointer, the body would stop at the zero after 24.
        const QByteArray body(kBody, sizeof kBody - 1);
        m_site.Server().ClearRequests();
        const QString strUrl = m_site.Page(QStringLiteral("echo?q=1"));
        QVERIFY(pWindow->Navigate({strUrl,
                                   0,
                                   target,
                                   body,
                                   {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                                    {"X-Twinora", "steered"}}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Server().RequestsTo(QStringLiteral("/echo")).size(), 1, kWait);
        const CFixtureRequest received = m_site.Server().RequestsTo(QStringLiteral("/echo")).first();
        QCOMPARE(received.m_strMethod, QStringLiteral("POST"));
        QCOMPARE(received.m_body, body);
        QCOMPARE(received.Header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(received.Header("X-Twinora"), QByteArray("steered"));
        QCOMPARE(received.Header("Content-Length"), QByteArray::number(body.size()));
        QVERIFY(bOwn);
        // Only a post into the window itself changes the window's address, and it does so some
        // time after the server got the request, hence the polling. A post into a frame leaves the
        // address at frames.html.
        if (target.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationUrl(), strUrl, kWait);
        else
            QCOMPARE(pWindow->LocationUrl(), m_site.Page(QStringLiteral("frames.html")));
        QCOMPARE(failed.count(), 0);
        pWindow->Quit();
    }

    void navigateRefused()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        QSignalSpy failed(pWindow.get(), &IBrowserWindow::CommandFailed);
        // A line break ends a header line in HTTP, so a value such as "v\r\nInjected: 1" would
        // turn into a second header. Names and values containing one are refused, as is a frame
        // name that matches nothing. Each refusal returns false and raises one failure, three in
        // all.
        QVERIFY(!pWindow->Navigate(
            {m_site.Page(QStringLiteral("echo")), 0, {}, "x=1", {{"Bad\r\nHeader", "v"}}}));
        QVERIFY(!pWindow->Navigate(
            {m_site.Page(QStringLiteral("echo")), 0, {}, "x=1", {{"X-A", "v\r\nInjected: 1"}}}));
        QVERIFY(!pWindow->Navigate(
            {m_site.Page(QStringLiteral("echo")), 0, QStringLiteral("nosuchframe"), {}, {}}));
        QCOMPARE(failed.count(), 3);
        pWindow->Quit();
    }

    // A history step issued as one, and known as the program's own.
    void historyStep()
    {
        const auto pWindow = WindowWithHistory(QStringLiteral("b.html"));
        QVERIFY(pWindow);
        // Connected after the window has already visited a.html and b.html, so the single event
        // counted below is the history step itself.
        QList<CBeforeNavigate> events;
        connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this,
                [&](CBeforeNavigate& event) { events.append(event); });
        QVERIFY(pWindow->GoHistory(-1));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationUrl(), m_site.Page(QStringLiteral("a.html")), kWait);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().m_eCause, ENavigationCause::BackForward);
        QVERIFY(events.first().m_bOwnNavigation);
        pWindow->Quit();
    }

    // A window the page opens is cancelled before its first request; the opener's window.open
    // returns. A Ctrl-click is reported on the window clicked in.
    void newWindows()
    {
        QObject guard; // what the handlers capture lives as long as this

        const auto pWindow = m_site.OpenWindow(QStringLiteral("popup.html"));
        QVERIFY(pWindow);
        QVERIFY(pWindow->SetInterceptNavigations(true));
        QList<CNewWindow> events;
        // The guard is the context object of this connection, which lets the handler be removed
        // later by naming the guard.
        connect(pWindow.get(), &IBrowserWindow::NewWindow, &guard, [&](CNewWindow& event) {
            events.append(event);
            event.m_bCancel = true;
        });
        QSignalSpy opened(&m_site.Host(), &IBrowserHost::WindowOpened);
        m_site.Server().ClearRequests();
        // The second statement runs only if window.open comes back, so "yes" proves the cancelled
        // window did not leave the opener's script stuck.
        m_site.Run(*pWindow, QStringLiteral("window.w = window.open('b.html'); window.returned = 'yes'"));
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kWait);
        QCOMPARE(events.first().m_strUrl, m_site.Page(QStringLiteral("b.html")));
        QCOMPARE(events.first().m_strOpenerId, pWindow->Id());
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pWindow, QStringLiteral("window.returned")),
                                  QStringLiteral("yes"), kWait);
        QTest::qWait(300);
        QVERIFY(m_site.Server().RequestsTo(QStringLiteral("/b.html")).isEmpty());
        QCOMPARE(opened.count(), 0);

        events.clear();
        // Sent straight to the page's session because it needs userGesture, which makes the
        // browser treat the script as started by the user. The event says it came from a click and
        // cannot be cancelled, so the handler's cancel is not expected to count here.
        m_site.Host().Connection().Send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"),
              QStringLiteral("document.getElementById('blank').dispatchEvent("
                             "new MouseEvent('click', {ctrlKey: true, bubbles: true}))")},
             {QStringLiteral("userGesture"), true}},
            pWindow->SessionId());
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kWait);
        QVERIFY(events.first().m_bFromClick);
        QVERIFY(!events.first().m_bCancellable);
        QCOMPARE(events.first().m_strUrl, m_site.Page(QStringLiteral("a.html")));

        // Let through: told once, by its opener, and then shown.
        events.clear();
        opened.clear();
        // Removes the cancelling handler before the recording one takes over; with both connected,
        // the next window would still be refused.
        disconnect(pWindow.get(), &IBrowserWindow::NewWindow, &guard, nullptr);
        connect(pWindow.get(), &IBrowserWindow::NewWindow, &guard,
                [&](CNewWindow& event) { events.append(event); });
        m_site.Run(*pWindow, QStringLiteral("window.open('b.html')"));
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, kWait);
        QCOMPARE(events.first().m_strUrl, m_site.Page(QStringLiteral("b.html")));
        std::shared_ptr<CCdpBrowserWindow> pOpened;
        // Looks the window up by its opener instead of taking the first signal, since the spy may
        // hold other windows too. The search stops at the first match, which leaves that window in
        // pOpened; with no match yet, the polling tries again.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(opened.cbegin(), opened.cend(),
                                             [&](const QList<QVariant>& args) {
                                                 pOpened = m_site.Host().FindWindow(
                                                     args.first().value<CWindowRef>()->Id());
                                                 return pOpened && pOpened->OpenerId() == pWindow->Id();
                                             }),
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_site.Evaluate(*pOpened, QStringLiteral("document.title")),
                                  QStringLiteral("Page B"), kWait);
        // The log was last cleared before the cancelled attempt, so one request in total means
        // that attempt made none and this window made exactly one.
        QCOMPARE(m_site.Server().RequestsTo(QStringLiteral("/b.html")).size(), 1);
        QTest::qWait(200);
        QCOMPARE(events.size(), 1);
        pOpened->Quit();
        QTRY_VERIFY_WITH_TIMEOUT(!pOpened->IsOpen(), kWait);

        // Not held: a plain target=_blank is told once, with its address, as it opens.
        events.clear();
        opened.clear();
        QVERIFY(pWindow->SetInterceptNavigations(false));
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('blank').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWait);
        QTest::qWait(200);
        QCOMPARE(events.size(), 1);
        QVERIFY(!events.first().m_bFromClick);
        QCOMPARE(events.first().m_strUrl, m_site.Page(QStringLiteral("a.html")));
        pWindow->Quit();
    }

    // A follower served from the first window's record: the server sees each request once,
    // whatever the number of windows, a posted page included; what is not recorded is offline.
    void follower()
    {
        const auto pMaster = m_site.OpenWindow(QStringLiteral("a.html"));
        const auto pFollower = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pMaster && pFollower);
        // Recording starts before the follower is attached and before the pages below are loaded,
        // so their responses are in the record when the follower asks.
        QVERIFY(pMaster->RecordResponses(8 * 1024 * 1024));
        QVERIFY(pFollower->ServeFrom(m_site.Host().FindWindow(pMaster->Id())));
        const QList<CNavigateRequest> pages = {{m_site.Page(QStringLiteral("frames.html")), 0, {}, {}, {}},
                                               {m_site.Page(QStringLiteral("echo?posted")),
                                                0,
                                                {},
                                                "field=one&other=two",
                                                {{"X-Twinora", "steered"}}}};
        for (const CNavigateRequest& page : pages) {
            // Both spies are created before their navigation so that no signal is missed. Frames
            // report completion too, so the wait ends only when the latest signal is the top
            // document's.
            QSignalSpy masterDone(pMaster.get(), &IBrowserWindow::DocumentComplete);
            m_site.Server().ClearRequests();
            QVERIFY(pMaster->Navigate(page));
            QTRY_VERIFY_WITH_TIMEOUT(
                !masterDone.isEmpty() && masterDone.last().first().value<CFrame>().m_bTop, kWait);
            const qsizetype nMaster = m_site.Server().Requests().size();
            // Guards the comparison at the end of the loop: with no requests from the first
            // window, equal counts would prove nothing.
            QVERIFY(nMaster > 0);
            QSignalSpy followerDone(pFollower.get(), &IBrowserWindow::DocumentComplete);
            // The follower repeats the identical request, body and headers included, after the
            // first window is done. If the first load made three requests, the total must still be
            // three afterwards, while both windows show the same text.
            QVERIFY(pFollower->Navigate(page));
            QTRY_VERIFY_WITH_TIMEOUT(
                !followerDone.isEmpty() && followerDone.last().first().value<CFrame>().m_bTop, kWait);
            QCOMPARE(m_site.Evaluate(*pFollower, QStringLiteral("document.body.innerText")),
                     m_site.Evaluate(*pMaster, QStringLiteral("document.body.innerText")));
            QCOMPARE(m_site.Server().Requests().size(), nMaster);
        }

        // Not in the record: offline, and the server never hears of it.
        m_site.Server().ClearRequests();
        pFollower->Navigate({m_site.Page(QStringLiteral("c.html")), 0, {}, {}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(!pFollower->IsBusy() &&
                                     pFollower->LocationUrl() != m_site.Page(QStringLiteral("frames.html")),
                                 kWait);
        QTest::qWait(200);
        QVERIFY(m_site.Server().Requests().isEmpty());
        QVERIFY(m_site.Evaluate(*pFollower, QStringLiteral("document.title")) != QStringLiteral("Page C"));
        pMaster->Quit();
        pFollower->Quit();
    }

    // A program that goes away while it holds a navigation does not freeze the window.
    void holderGoesAway()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        // A second host with its own connection to the same browser plays the program that dies,
        // while the first host stays to watch the window. Each has its own object for that one
        // window.
        auto pOther = std::make_unique<CCdpBrowserHost>([url = m_site.Chromium().WebSocketUrl()](bool) {
            return std::make_unique<CWebSocketTransport>(url);
        });
        pOther->Start();
        QTRY_VERIFY_WITH_TIMEOUT(
            pOther->FindWindow(pWindow->Id()) && pOther->FindWindow(pWindow->Id())->IsReported(), kWait);
        const auto pHeld = pOther->FindWindow(pWindow->Id());
        QVERIFY(pHeld->SetInterceptNavigations(true));
        bool bHeld = false;
        connect(pHeld.get(), &IBrowserWindow::BeforeNavigate, this, [&](CBeforeNavigate& event) {
            bHeld = event.m_bCancellable;
            // The program stops before its answer leaves it, and dies.
            pOther->Connection().blockSignals(true);
            // The handler runs inside a signal from the host's own window, so destroying the host
            // right here would pull it away beneath its caller. The queued call puts that off
            // until control is back in the event loop.
            QMetaObject::invokeMethod(
                this, [&] { pOther.reset(); }, Qt::QueuedConnection);
        });
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('next').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(bHeld, kWait);
        // Reaching b.html, seen through the surviving host, shows that the held click went ahead
        // once its holder was gone.
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationUrl(), m_site.Page(QStringLiteral("b.html")), kWait);
        pWindow->Quit();
    }
};

TWINORA_TEST_GUILESS_MAIN(CCdpInterceptionTest)
#include "tst_cdp_interception.moc"
