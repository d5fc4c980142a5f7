// The Chromium back end against a real headless Chromium browsing the fixture site, reached the
// way a user's browser started with --remote-debugging-port is.

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CWebSocketTransport.h"
#include "browser/fake/CFakeDesktopWindows.h"
#include "tests/support/CChromiumSite.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

// What a window raised, one line an event, with the state a handler would read at that moment.
class CEventLog final : public QObject
{
public:
    // Each connection uses the log as its receiver, so it ends when the log is destroyed. The
    // tests declare the log after the window pointer, so the log goes first and the captured
    // window reference stays good for as long as the handlers can run.
    explicit CEventLog(IBrowserWindow& window)
    {
        // LocationUrl() is read inside the handler, not later, so the line records which page the
        // window claimed to show while the event was being raised.
        connect(&window, &IBrowserWindow::BeforeNavigate, this, [this, &window](CBeforeNavigate& event) {
            m_lines << QStringLiteral("before %1 %2 leaving %3 cause %4")
                           .arg(Kind(event.m_frame), event.m_strUrl, window.LocationUrl())
                           .arg(int(event.m_eCause));
        });
        connect(&window, &IBrowserWindow::NavigateComplete, this,
                [this](const CFrame& frame, const QString& strUrl) {
                    // The two-string arg() fills both places in one pass, so a percent sequence in
                    // the address is not taken for a place marker.
                    m_lines << QStringLiteral("navigated %1 %2").arg(Kind(frame), strUrl);
                });
        connect(&window, &IBrowserWindow::DocumentComplete, this,
                [this](const CFrame& frame, const QString& strUrl) {
                    m_lines << QStringLiteral("complete %1 %2").arg(Kind(frame), strUrl);
                });
        connect(&window, &IBrowserWindow::NavigatedWithinDocument, this,
                [this](const CFrame& frame, const QString& strUrl) {
                    m_lines << QStringLiteral("within %1 %2").arg(Kind(frame), strUrl);
                });
        connect(&window, &IBrowserWindow::TitleChange, this,
                [this](const QString& strTitle) { m_lines << QStringLiteral("title ") + strTitle; });
        connect(&window, &IBrowserWindow::Closed, this, [this] { m_lines << QStringLiteral("closed"); });
    }

    // Open to the tests so that they can clear it between two steps; first() then means the first
    // event of the new step.
    QStringList m_lines;

    // The lines that start with one of the prefixes, in order.
    QStringList Only(const QStringList& prefixes) const
    {
        // A line is added once for each prefix it matches, so callers pass prefixes of which none
        // begins another, such as "before", "navigated" and "complete".
        QStringList lines;
        for (const QString& strLine : m_lines) {
            for (const QString& strPrefix : prefixes) {
                if (strLine.startsWith(strPrefix))
                    lines << strLine;
            }
        }
        return lines;
    }
    // Gives -1 for a line that is not there. A check that one line comes before another therefore
    // has to establish first that both exist, as frames() does.
    qsizetype IndexOf(const QString& strLine) const { return m_lines.indexOf(strLine); }

private:
    static QString Kind(const CFrame& frame)
    {
        return frame.m_bTop ? QStringLiteral("top") : QStringLiteral("frame");
    }
};

} // namespace

// Drives one real Chromium through the host. Qt Test runs the slots in the order they are
// declared, and they share the browser, so windows that a test does not quit are still open in the
// next one. Tests therefore look at their own window or request id and not at totals, and the test
// that kills the browser has to stay last. Events arrive only while the event loop runs, which is
// why nearly every step waits for a condition with a limit instead of checking at once.
class CCdpBrowserTest : public QObject
{
    Q_OBJECT

private:
    CChromiumSite m_site;
    // Borrowed from m_site, and set only once the site has started.
    CCdpBrowserHost* m_pHost = nullptr;

    // The window that answers a CreateWindow call, once reported; null after the timeout.
    std::shared_ptr<CCdpBrowserWindow> CreateAndWait(const CCreateWindow& request)
    {
        std::shared_ptr<CCdpBrowserWindow> pFound;
        // Receiver of the connection below. It is declared after pFound and so destroyed before
        // it: a report that comes after the timeout finds no handler and cannot write to a
        // variable that is gone.
        QObject scope;
        const CCreateRequestId nRequest = m_pHost->CreateWindow(request);
        // Connected after the request because the handler compares against its id. This relies on
        // the report coming from a later turn of the event loop, not from inside CreateWindow.
        connect(m_pHost, &IBrowserHost::WindowOpened, &scope,
                [&](const CWindowRef& pWindow, CCreateRequestId nId) {
                    // The same signal reports windows opened by pages meanwhile. They carry
                    // another id and are passed over.
                    if (nId == nRequest)
                        pFound = std::static_pointer_cast<CCdpBrowserWindow>(pWindow);
                });
        // QVERIFY cannot be used here, as it returns without a value on failure. The caller gets
        // null and has to check it.
        if (!QTest::qWaitFor([&] { return pFound != nullptr; }, CChromiumSite::kTimeoutMs))
            qWarning("The window asked for was not reported");
        return pFound;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test slots, so none of them meets a null
        // m_pHost.
        QVERIFY2(m_site.Start(), qPrintable(m_site.errorString()));
        m_pHost = &m_site.Host();
    }

    void endpointSetting()
    {
        QString strError;
        // The setting may name the file in which Chromium writes its port; it resolves to the full
        // WebSocket address.
        QCOMPARE(CWebSocketTransport::ResolveEndpoint(m_site.Chromium().ActivePortFile(), strError),
                 m_site.Chromium().WebSocketUrl());
        // An address reserved for documentation, so never this machine. A refusal shows as an
        // empty result, with the reason in strError.
        QVERIFY(CWebSocketTransport::ResolveEndpoint(QStringLiteral("ws://192.0.2.1:9222/devtools/browser/x"),
                                                     strError)
                    .isEmpty());
        QVERIFY(strError.contains(QStringLiteral("only ws:// addresses on this machine")));
        QVERIFY(CWebSocketTransport::ResolveEndpoint(QStringLiteral("/no/such/file"), strError).isEmpty());
        // Only a regular file is read: a FIFO would hold the caller until something wrote to it,
        // a device would never end.
        const QTemporaryDir dir;
        // The FIFO bears the name Chromium gives its port file, so the name cannot be what gets it
        // refused.
        const QString strFifo = dir.filePath(QStringLiteral("DevToolsActivePort"));
        // Mode 0600 lets the owner read it, so a refusal comes from the kind of file and not from
        // its permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
        for (const QString& strPath : {strFifo, QStringLiteral("/dev/zero")}) {
            // Otherwise the message left by the previous path could satisfy the check for this
            // one.
            strError.clear();
            QVERIFY(CWebSocketTransport::ResolveEndpoint(strPath, strError).isEmpty());
            QVERIFY2(strError.startsWith(strPath) && strError.contains(QStringLiteral("not a regular file")),
                     qPrintable(strError));
        }
    }

    // Following a link: before-navigate while the page being left is shown, then the new page,
    // its completion and its title.
    void linkEvents()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        // Waits for the title of the first page before the log is attached, so that this title
        // does not turn up among the events of the link.
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Page A"), 15000);
        CEventLog log(*pWindow);
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('next').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.m_lines.contains(QStringLiteral("complete top ") + m_site.Page(QStringLiteral("b.html"))),
            15000);
        // The title may come after the completion, so it gets a wait of its own.
        QTRY_COMPARE(pWindow->LocationName(), QStringLiteral("Page B"));
        // The exact list also proves that nothing is reported twice. Title lines are left out
        // because their place relative to the completion is not fixed.
        const QStringList expected = {
            QStringLiteral("before top %1 leaving %2 cause %3")
                .arg(m_site.Page(QStringLiteral("b.html")), m_site.Page(QStringLiteral("a.html")))
                .arg(int(ENavigationCause::Link)),
            QStringLiteral("navigated top ") + m_site.Page(QStringLiteral("b.html")),
            QStringLiteral("complete top ") + m_site.Page(QStringLiteral("b.html"))};
        QCOMPARE(
            log.Only({QStringLiteral("before"), QStringLiteral("navigated"), QStringLiteral("complete")}),
            expected);
        // A missing title line gives -1 and fails here too, since the navigated line was just
        // shown to exist.
        QVERIFY(log.IndexOf(QStringLiteral("title Page B")) > log.IndexOf(expected[1]));
        QTRY_VERIFY(!pWindow->IsBusy());
    }

    void causes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("cause");
        // An empty script stands for a navigation the program asks for through Navigate; the other
        // rows run their script in form.html.
        QTest::newRow("typed") << "" << int(ENavigationCause::Typed);
        QTest::newRow("script") << "location.href = 'c.html'" << int(ENavigationCause::Script);
        QTest::newRow("form") << "document.querySelector('form').submit()" << int(ENavigationCause::Form);
        QTest::newRow("reload") << "location.reload()" << int(ENavigationCause::Reload);
        QTest::newRow("back") << "history.back()" << int(ENavigationCause::BackForward);
    }

    void causes()
    {
        QFETCH(QString, script);
        QFETCH(int, cause);
        // A page before the form, so that there is a page to go back to.
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("form.html")), 0, {}, {}, {}}));
        // The address is checked along with the ready state, because the state alone is already
        // "complete" while a.html is still shown.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_site.Evaluate(*pWindow, QStringLiteral("location.href + ' ' + document.readyState")),
            m_site.Page(QStringLiteral("form.html")) + QStringLiteral(" complete"), 15000);
        // No row expects -1, so it marks that no event has come yet.
        int nCause = -1;
        QString strLeaving;
        const QMetaObject::Connection connection =
            connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, this, [&](CBeforeNavigate& event) {
                nCause = int(event.m_eCause);
                strLeaving = pWindow->LocationUrl();
            });
        if (script.isEmpty())
            QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("c.html")), 0, {}, {}, {}}));
        else
            m_site.Run(*pWindow, script);
        QTRY_VERIFY_WITH_TIMEOUT(nCause != -1, 15000);
        // The handler refers to locals of this call while its receiver, the test object, lives on.
        // Cutting the connection here also keeps a later event from overwriting the cause.
        disconnect(connection);
        QCOMPARE(nCause, cause);
        QCOMPARE(strLeaving, m_site.Page(QStringLiteral("form.html")));
    }

    // Frames of the page's own origin and of another origin (a process of its own) report their
    // completion as frames; the top frame completes last.
    void frames()
    {
        // Starts on another page so that the log is in place before any part of frames.html loads.
        const auto pWindow = m_site.OpenWindow(QStringLiteral("index.html"));
        QVERIFY(pWindow);
        CEventLog log(*pWindow);
        QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("frames.html")), 0, {}, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(log.m_lines.contains(QStringLiteral("complete top ") +
                                                      m_site.Page(QStringLiteral("frames.html"))),
                                 15000);
        const QString strSame = QStringLiteral("complete frame ") + m_site.Page(QStringLiteral("frame.html"));
        // The same file served under another host name, which makes it another origin to the
        // browser.
        const QString strCross =
            QStringLiteral("complete frame ") +
            m_site.Server().Url(QStringLiteral("frame.html"), CFixtureServer::EHost::Localhost).toString();
        // The frame of the other origin is waited for separately, and its place in the order is
        // not compared; only that of the same-origin frame is.
        QTRY_VERIFY_WITH_TIMEOUT(log.m_lines.contains(strCross), 15000);
        QVERIFY2(log.m_lines.contains(strSame), qPrintable(log.m_lines.join(u'\n')));
        // Both lines are known to be in the log by now, so neither index can be -1.
        QVERIFY(log.IndexOf(strSame) <
                log.IndexOf(QStringLiteral("complete top ") + m_site.Page(QStringLiteral("frames.html"))));
        // The top document and its two frames, with the top one first.
        QCOMPARE(pWindow->Frames().size(), 3);
        QVERIFY(pWindow->Frames().first().m_bTop);
    }

    // A link followed inside a frame is that frame's navigation; a target=_top link in a frame of
    // another origin navigates the window itself.
    void framesNavigate()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("frames.html"));
        QVERIFY(pWindow);
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->Frames().size(), 3, 15000);
        CEventLog log(*pWindow);
        // contentDocument is reachable only because this frame shares the page's origin; the other
        // frame needs the detour through its own target below.
        m_site.Run(
            *pWindow,
            QStringLiteral("document.getElementById('same').contentDocument.getElementById('self').click()"));
        const QString strSameNext = m_site.Page(QStringLiteral("frame-next.html"));
        QTRY_VERIFY_WITH_TIMEOUT(log.m_lines.contains(QStringLiteral("complete frame ") + strSameNext),
                                 15000);
        // Being the first line shows that the click raised no event for the top document before
        // the frame's own.
        QVERIFY2(log.m_lines.first().startsWith(QStringLiteral("before frame ") + strSameNext),
                 qPrintable(log.m_lines.join(u'\n')));
        QCOMPARE(pWindow->LocationUrl(), m_site.Page(QStringLiteral("frames.html")));

        // The cross-origin frame is reached through its own session.
        const CFrame cross = pWindow->Frames().last();
        QVERIFY(!cross.m_bTop);
        QCOMPARE(cross.m_strParentId, pWindow->Id());
        // Drops the events of the first click, so that first() below is about the second one.
        log.m_lines.clear();
        const QString strScript = QStringLiteral("document.getElementById('top').click()");
        // Evaluate in the frame's own target: attach to it like the user clicking inside it.
        bool bClicked = false;
        // Sent with an empty session, so it goes to the browser itself and not to a page. With
        // "flatten" the reply brings a session id that is used over this same connection, and the
        // script can be sent only from inside the reply handler, once that id is known.
        m_pHost->Connection().Send(
            QStringLiteral("Target.attachToTarget"),
            {{QStringLiteral("targetId"), cross.m_strId}, {QStringLiteral("flatten"), true}}, {},
            [&](const CCdpReply& reply) {
                const QString strSession = reply.m_result.value(QStringLiteral("sessionId")).toString();
                // Chromium lets a frame of another origin navigate the top window only after a
                // user gesture, so the script has to run as one.
                m_pHost->Connection().Send(
                    QStringLiteral("Runtime.evaluate"),
                    {{QStringLiteral("expression"), strScript}, {QStringLiteral("userGesture"), true}},
                    strSession, [&](const CCdpReply&) { bClicked = true; });
            });
        // This says only that the script was answered; the navigation is waited for below. The
        // wait also keeps strScript and bClicked alive for the two handlers, which hold them by
        // reference.
        QTRY_VERIFY_WITH_TIMEOUT(bClicked, 15000);
        // Its relative link is of the frame's origin.
        const QString strTop =
            m_site.Server().Url(QStringLiteral("b.html"), CFixtureServer::EHost::Localhost).toString();
        QTRY_VERIFY2_WITH_TIMEOUT(log.m_lines.contains(QStringLiteral("complete top ") + strTop),
                                  qPrintable(log.m_lines.join(u'\n')), 15000);
        // The page being left is that of the window, not of the frame the click was in.
        QVERIFY2(log.m_lines.first().startsWith(QStringLiteral("before top ") + strTop +
                                                QStringLiteral(" leaving ") +
                                                m_site.Page(QStringLiteral("frames.html"))),
                 qPrintable(log.m_lines.join(u'\n')));
    }

    void windowCommands()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        // The bounds are empty until the browser has reported them.
        QTRY_VERIFY_WITH_TIMEOUT(!pWindow->Bounds().isEmpty(), 15000);
        // In place before the first command, so that a failure arriving after a command has
        // returned true still counts at the end.
        QSignalSpy failed(pWindow.get(), &IBrowserWindow::CommandFailed);
        QVERIFY(pWindow->SetBounds(QRect(40, 50, 700, 500)));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->Bounds(), QRect(40, 50, 700, 500), 15000);
        QVERIFY(pWindow->BringToFront());
        QVERIFY(pWindow->GoHome());
        // Which page is home depends on the browser, so the test only asks that a.html is left.
        QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationUrl() != m_site.Page(QStringLiteral("a.html")), 15000);
        QCOMPARE(failed.count(), 0);
    }

    void sameDocument()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("hash.html"));
        QVERIFY(pWindow);
        CEventLog log(*pWindow);
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('to-one').click()"));
        // Waits for the first change before causing the second, so that the count of 2 below
        // stands for one report from each click.
        QTRY_VERIFY_WITH_TIMEOUT(!log.Only({QStringLiteral("within")}).isEmpty(), 15000);
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('push').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(log.Only({QStringLiteral("within")}).size(), 2, 15000);
        // Moving to a fragment or pushing a history entry loads nothing, so neither a
        // before-navigate nor a navigated event may appear.
        QCOMPARE(log.Only({QStringLiteral("before"), QStringLiteral("navigated")}), QStringList());
        QCOMPARE(pWindow->LocationUrl(), m_site.Page(QStringLiteral("hash.html?pushed=1")));
    }

    void titles()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("title-change.html?ms=300"));
        QVERIFY(pWindow);
        // The page changes its title after a delay, so this passes only if a change made after
        // loading is followed.
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Title after"), 15000);
        QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("title-zh.html")), 0, {}, {}, {}}));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("中文标题"), 15000);
        // A page without a title changes the window's title too: to its address.
        QSignalSpy changes(pWindow.get(), &IBrowserWindow::TitleChange);
        const QString strUntitled = m_site.Page(QStringLiteral("title-none.html"));
        QVERIFY(pWindow->Navigate({strUntitled, 0, {}, {}, {}}));
        // The list is tested for being empty first, because last() may not be called on an empty
        // one. The last entry is used since other changes may come before it.
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty() && changes.last().first().toString() == strUntitled,
                                 15000);
        QCOMPARE(pWindow->LocationName(), strUntitled);
    }

    // The title is read in a world of the layer's own: the page sees no binding to forge a
    // report with, and a getter it puts over document.title is not what is reported.
    void titleFromOwnWorld()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("frames.html"));
        QVERIFY(pWindow);
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Frames"), 15000);
        QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("typeof window.__twinoraTitle")),
                 QStringLiteral("undefined"));
        // frames[0] has the page's own origin, so the page's script may look into it; a binding
        // left there would be as reachable as one in the page.
        QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("typeof frames[0].__twinoraTitle")),
                 QStringLiteral("undefined"));
        // A property defined on the document itself hides the built-in title, so script in the
        // page reads "Forged" while the title element says "Real title".
        m_site.Run(*pWindow, QStringLiteral("Object.defineProperty(document, 'title', {get: () => 'Forged'});"
                                            "document.querySelector('title').textContent = 'Real title'"));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Real title"), 15000);
    }

    // A page that opens a window: the opener hears of it before the window is reported.
    void newWindow()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("popup.html"));
        QVERIFY(pWindow);
        QStringList order;
        QString strOpener;
        // Declared after the variables its handlers write to, so the connections end before those
        // go.
        QObject scope;
        connect(pWindow.get(), &IBrowserWindow::NewWindow, &scope, [&](CNewWindow& event) {
            order << QStringLiteral("new window");
            strOpener = event.m_strOpenerId;
        });
        connect(m_pHost, &IBrowserHost::WindowOpened, &scope,
                [&](const CWindowRef&) { order << QStringLiteral("opened"); });
        m_site.Run(*pWindow, QStringLiteral("document.getElementById('open').click()"));
        // Waits for both events before comparing, so the order is judged on the whole list.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 15000);
        QCOMPARE(order, (QStringList{QStringLiteral("new window"), QStringLiteral("opened")}));
        QCOMPARE(strOpener, pWindow->Id());
    }

    // The window a program asked for is told apart from one a page opens meanwhile.
    void createdWindowIsTheOneAsked()
    {
        const auto pOpener = m_site.OpenWindow(QStringLiteral("popup.html"));
        QVERIFY(pOpener);
        QHash<QString, CCreateRequestId> opened;
        QObject scope;
        connect(m_pHost, &IBrowserHost::WindowOpened, &scope,
                [&](const CWindowRef& pWindow, CCreateRequestId nRequest) {
                    opened.insert(pWindow->Id(), nRequest);
                });
        m_site.Run(*pOpener, QStringLiteral("document.getElementById('open').click()"));
        // Sent without waiting for the popup, so both windows are under way together and the host
        // has to match the request to the right one.
        const CCreateRequestId nRequest = m_pHost->CreateWindow({m_site.Page(QStringLiteral("c.html"))});
        // 0 is what a window nobody asked for is reported with, so a request must never get it.
        QVERIFY(nRequest != 0);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 15000);
        for (auto it = opened.cbegin(); it != opened.cend(); ++it) {
            const auto pWindow = m_pHost->FindWindow(it.key());
            QVERIFY(pWindow);
            // The opener tells the two apart without relying on the id under test: the popup has
            // one and must carry 0, the other has none and must carry nRequest. The order in which
            // they arrive does not matter.
            const bool bOurs = pWindow->OpenerId().isEmpty();
            QCOMPARE(it.value(), bOurs ? nRequest : CCreateRequestId(0));
        }
        const auto pHome = CreateAndWait({});
        QVERIFY(pHome);
        QVERIFY(pHome->Quit());
    }

    // Windows without bars are placed where they were asked to be, and what the browser made of
    // a rectangle is what Bounds() says; a move keeps the size.
    void plainWindowPlacement_data()
    {
        QTest::addColumn<QRect>("asked");
        QTest::newRow("placed") << QRect(120, 90, 640, 420);
        // 200 may be less than the browser's smallest width. It may then widen the window, while
        // the position and the height of 300 have to stay as asked.
        QTest::newRow("narrower than the browser allows") << QRect(40, 30, 200, 300);
    }
    void plainWindowPlacement()
    {
        QFETCH(QRect, asked);
        CCreateWindow request(m_site.Page(QStringLiteral("a.html")), asked);
        request.m_bBars = false;
        const auto pWindow = CreateAndWait(request);
        QVERIFY(pWindow);
        // What the page itself sees of its window.
        QTRY_COMPARE_WITH_TIMEOUT(QStringLiteral("%1,%2,%3,%4")
                                      .arg(pWindow->Bounds().x())
                                      .arg(pWindow->Bounds().y())
                                      .arg(pWindow->Bounds().width())
                                      .arg(pWindow->Bounds().height()),
                                  m_site.Evaluate(*pWindow, QStringLiteral("[screenX, screenY, outerWidth, "
                                                                           "outerHeight].join(',')")),
                                  15000);
        QCOMPARE(pWindow->Bounds().topLeft(), asked.topLeft());
        QVERIFY(pWindow->Bounds().height() == asked.height());
        // Only a lower bound: a window asked for at 200 passes with any greater width, as long as
        // Bounds() agrees with what the page sees.
        QVERIFY(pWindow->Bounds().width() >= asked.width());

        // Taken from the window and not from the request, as the two widths may differ; the move
        // has to keep the real one.
        const QSize size = pWindow->Bounds().size();
        QSignalSpy moved(pWindow.get(), &IBrowserWindow::BoundsChanged);
        QVERIFY(pWindow->MoveTo(QPoint(300, 200)));
        QVERIFY(moved.wait(15000));
        QCOMPARE(pWindow->Bounds(), QRect(QPoint(300, 200), size));
        QVERIFY(pWindow->Quit());
    }

    // On a desktop, a window the user may not resize has its size fixed at the bounds the
    // browser confirmed, lifted for the program's own resize, and put back when someone resets
    // it; its caption carries the program's prefix while the page keeps its own title.
    void desktopSizeAndCaption()
    {
        // The host takes ownership, so a plain reference is kept to inspect the desktop. It is
        // good only while the host holds the object.
        auto pOwnDesktop = std::make_unique<CFakeDesktopWindows>();
        CFakeDesktopWindows& desktop = *pOwnDesktop;
        m_pHost->SetDesktopWindows(std::move(pOwnDesktop));
        // Runs on every way out, a failed check included, so the later tests do not get this
        // desktop.
        const auto restore = qScopeGuard([this] { m_pHost->SetDesktopWindows(nullptr); });
        CCreateWindow request(m_site.Page(QStringLiteral("a.html")), QRect(50, 60, 700, 500));
        request.m_bResizable = false;
        // The page's title takes the place of %s: "Page A" gives "Spreadpane 1 - Page A".
        request.m_strCaption = QStringLiteral("Spreadpane 1 - %s");
        const auto pWindow = CreateAndWait(request);
        QVERIFY(pWindow);
        const quint32 nDesktop = pWindow->DesktopWindow();
        QVERIFY(nDesktop != 0);
        QCOMPARE(pWindow->LocationUrl(), m_site.Page(QStringLiteral("a.html")));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Page A"), 15000);
        QTRY_COMPARE(desktop.Title(nDesktop), QStringLiteral("Spreadpane 1 - Page A"));
        QCOMPARE(m_site.Evaluate(*pWindow, QStringLiteral("document.title")), QStringLiteral("Page A"));
        QCOMPARE(desktop.FixedSize(nDesktop), QSize(700, 500));
        QVERIFY(!pWindow->IsResizable());

        // The fixed size binds the user, not the program: this call has to succeed and the limit
        // then moves from 700 by 500 to 720 by 480.
        QVERIFY(pWindow->SetBounds(QRect(80, 90, 720, 480)));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->Bounds(), QRect(80, 90, 720, 480), 15000);
        QTRY_COMPARE(desktop.FixedSize(nDesktop), QSize(720, 480));

        // The browser rewrites its title and the size limit goes: both come back.
        desktop.ChangeFromOutside(nDesktop, QStringLiteral("Page A - Chromium"), QSize());
        // Compared without waiting, so both have to be put back before ChangeFromOutside returns.
        QCOMPARE(desktop.Title(nDesktop), QStringLiteral("Spreadpane 1 - Page A"));
        QCOMPARE(desktop.FixedSize(nDesktop), QSize(720, 480));
        m_site.Run(*pWindow, QStringLiteral("document.title = 'Renamed'"));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.Title(nDesktop), QStringLiteral("Spreadpane 1 - Renamed"), 15000);
        QCOMPARE(pWindow->LocationName(), QStringLiteral("Renamed"));

        QVERIFY(pWindow->SetResizable(true));
        // An unset QSize means that no size is fixed.
        QCOMPARE(desktop.FixedSize(nDesktop), QSize());
        QVERIFY(pWindow->Quit());
    }

    // A window whose page dies is reported as crashed and stays usable; the program goes on.
    void crashed()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        QSignalSpy crashed(pWindow.get(), &IBrowserWindow::Crashed);
        m_pHost->Connection().Send(QStringLiteral("Page.crash"), {}, pWindow->SessionId());
        QVERIFY(crashed.wait(15000));
        // Leaves time for a second report of the same crash to show up before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(crashed.count(), 1);
        QVERIFY(pWindow->IsOpen());
        QVERIFY(pWindow->Navigate({m_site.Page(QStringLiteral("b.html")), 0, {}, {}, {}}));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Page B"), 15000);
    }

    void quit()
    {
        const auto pWindow = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pWindow);
        QSignalSpy closed(pWindow.get(), &IBrowserWindow::Closed);
        QSignalSpy closedByHost(m_pHost, &IBrowserHost::WindowClosed);
        QVERIFY(pWindow->Quit());
        QVERIFY(closed.wait(15000));
        // The host may announce the closing after the window does, so this is waited for and not
        // read at once.
        QTRY_COMPARE(closedByHost.count(), 1);
        QVERIFY(!pWindow->IsOpen());
        // A closed window refuses commands by returning false, but still tells the last address it
        // showed.
        QVERIFY(!pWindow->Navigate({m_site.Page(QStringLiteral("b.html")), 0, {}, {}, {}}));
        QCOMPARE(pWindow->LocationUrl(), m_site.Page(QStringLiteral("a.html")));
    }

    // A window behind another keeps its state as current as the one in front: the page being
    // left at before-navigate, the page shown 0.4 s after its load event, and the page shown when
    // it is closed right then, each with its title.
    void windowBehindAnother()
    {
        const auto pBehind = m_site.OpenWindow(QStringLiteral("a.html"));
        QVERIFY(pBehind);
        QTRY_COMPARE_WITH_TIMEOUT(pBehind->LocationName(), QStringLiteral("Page A"), 15000);
        const auto pFront = m_site.OpenWindow(QStringLiteral("index.html"));
        QVERIFY(pFront);
        QStringList seen;
        connect(pBehind.get(), &IBrowserWindow::BeforeNavigate, this, [&](CBeforeNavigate& event) {
            // Navigations of frames are left out, so that each page left adds one line.
            if (event.m_frame.m_bTop)
                seen << QStringLiteral("leaving ") + pBehind->LocationName();
        });
        connect(pBehind.get(), &IBrowserWindow::Closed, this,
                [&] { seen << QStringLiteral("closed on ") + pBehind->LocationName(); });
        qsizetype nLoads = 0;
        connect(pBehind.get(), &IBrowserWindow::DocumentComplete, this,
                [&](const CFrame& frame, const QString&) { nLoads += frame.m_bTop ? 1 : 0; });
        for (const char* szPage : {"b.html", "c.html"}) {
            // Counts from where the loop stands, so the wait ends on a completion that comes after
            // this round's click and not on the one before.
            const qsizetype nBefore = nLoads;
            m_site.Run(*pBehind, QStringLiteral("document.getElementById('next').click()"));
            QTRY_VERIFY_WITH_TIMEOUT(nLoads > nBefore, 15000);
            QTest::qWait(400);
            // Read once, with no retry: the address has to be right at this moment, even though
            // the window is behind another.
            QCOMPARE(pBehind->LocationUrl(), m_site.Page(QLatin1StringView(szPage)));
        }
        QCOMPARE(pBehind->LocationName(), QStringLiteral("Page C"));
        QVERIFY(pBehind->Quit());
        QTRY_VERIFY_WITH_TIMEOUT(!pBehind->IsOpen(), 15000);
        // From a.html the link leads to b.html and from there to c.html, which makes two pages
        // left, then the one shown at closing.
        QCOMPARE(seen, (QStringList{QStringLiteral("leaving Page A"), QStringLiteral("leaving Page B"),
                                    QStringLiteral("closed on Page C")}));
        QVERIFY(pFront->Quit());
        QTRY_VERIFY_WITH_TIMEOUT(!pFront->IsOpen(), 15000);
    }

    // Last: a browser that dies takes every window with it, and the host says so.
    void browserDies()
    {
        QVERIFY(m_site.OpenWindow(QStringLiteral("b.html")));
        // This copy keeps the windows alive after the host has dropped them, so that each can
        // still be asked whether it is open.
        const QList<CWindowRef> windows = m_pHost->Windows();
        // More than the one window just opened, so that the count below covers several windows
        // closing at once.
        QVERIFY(windows.size() >= 2);
        QSignalSpy disconnected(m_pHost, &IBrowserHost::Disconnected);
        QSignalSpy closed(m_pHost, &IBrowserHost::WindowClosed);
        m_site.Chromium().Kill();
        QVERIFY(disconnected.wait(15000));
        // Not waited for: by the time the wait for the disconnection ends, each window must have
        // been reported closed, once.
        QCOMPARE(closed.count(), windows.size());
        for (const CWindowRef& pWindow : windows)
            QVERIFY(!pWindow->IsOpen());
        QVERIFY(m_pHost->Windows().isEmpty());
    }
};

TWINORA_TEST_GUILESS_MAIN(CCdpBrowserTest)
#include "tst_cdp_browser.moc"
