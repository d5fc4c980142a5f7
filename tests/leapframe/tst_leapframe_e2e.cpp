// Leapframe as a user meets it, on the private desktop of two displays with a dock, with the
// suite's headed browser and real Ctrl-clicks from the X tools: the pair on the work areas, a top
// link and a posted form opening in the other window, a same-origin frame's link staying in its
// frame, a cross-origin frame's link to the top opening in the other window, the captions; and
// closing a window under each CloseOption. Screenshots are kept in the desktop's artifacts.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/CTestDock.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <optional>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

// Upper limit of a wait in milliseconds, not a delay: the waits return as soon as their condition
// holds. Waits that include the start of a program have longer limits of their own.
constexpr int kTimeoutMs = 20000;

// Trimmed so that a single window id or title can be compared directly. A search gives one id per
// line, which callers split or cut, and an empty string when nothing matches.
QString Tool(const QStringList& arguments)
{
    return RunTool(QStringLiteral("xdotool"), arguments).trimmed();
}

} // namespace

// Two clients share one headed browser: Leapframe with its connection and this test with another.
// What the user sees is read from the X desktop, what the browser knows from m_pBrowser. The
// window titled "Page A" stays open through all tests, and cleanup() closes the others so that
// each test starts from the same state.
class CLeapframeEndToEndTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    // Null while Leapframe starts and after startedOnDemand(); Connect() makes it anew.
    std::unique_ptr<CCdpBrowserHost> m_pBrowser;
    std::unique_ptr<CTestDock> m_pDock;
    // Borrowed, so it is valid only as long as that host. It is read once, in initTestCase(), for
    // the id of the started browser process.
    CLocalSocketTransport* m_pTransport = nullptr; // of m_pBrowser
    // A member so that cleanup() can end it after a test that failed halfway. In startedOnDemand()
    // the bus starts Leapframe instead, and this stays idle.
    QProcess m_leapframe;
    // Process id of the browser, 0 until known. It must be positive before it goes to kill(),
    // where 0 would mean this test's own process group.
    qint64 m_nHost = 0;

    // Must run before Leapframe starts. The file is truncated, so nothing a previous test or
    // Leapframe wrote survives. ShowCloseWarning is left out, and the rows of closing_data() that
    // expect the notice rely on its default.
    void WriteSettings(int nCloseOption)
    {
        QDir().mkpath(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow"));
        QFile settings(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The title of this home page, "Documents", is how the tests recognise the pair, both in
        // the captions and in LocationName().
        settings.write("[Browser]\nHomePage=" + m_server.Url(QStringLiteral("documents.html")).toEncoded() +
                       "\n[Leapframe]\nCloseOption=" + QByteArray::number(nCloseOption) + "\n");
    }

    // Runs a script in the window's page and waits for its value as text. The result is empty on a
    // timeout too, so a caller can't tell that from a script that gave an empty string.
    QString Evaluate(const CWindowRef& pWindow, const QString& strScript)
    {
        const auto pCdp = std::dynamic_pointer_cast<CCdpBrowserWindow>(pWindow);
        // Shared with the callback, because a reply that comes after the timeout would otherwise
        // write to a variable that is gone.
        const auto pResult = std::make_shared<std::optional<QString>>();
        // Text and numbers come through the conversion to a string, an array of several values
        // doesn't: a script has to join it first, as the one in CtrlClick() does.
        m_pBrowser->Connection().Send(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), strScript}, {QStringLiteral("returnByValue"), true}},
            pCdp->SessionId(), [pResult](const CCdpReply& reply) {
                *pResult = reply.m_result.value(QStringLiteral("result"))
                               .toObject()
                               .value(QStringLiteral("value"))
                               .toVariant()
                               .toString();
            });
        // The wait runs the event loop, without which the reply could not arrive.
        if (!QTest::qWaitFor([&] { return pResult->has_value(); }, kTimeoutMs))
            return {};
        return pResult->value_or(QString());
    }

    // The pair the started Leapframe made, on the home page, loaded and captioned: left window
    // first. This test's own connection to the browser is made only then: a second client that
    // sets up a window while its page loads has been seen to leave a cross-origin frame paused.
    QList<CWindowRef> StartLeapframe(int nCloseOption)
    {
        m_pBrowser.reset();
        // The transport went with the host, so the pointer must not outlive it.
        m_pTransport = nullptr;
        WriteSettings(nCloseOption);
        m_leapframe.setProcessChannelMode(QProcess::ForwardedChannels);
        m_leapframe.start(QStringLiteral(LEAPFRAME_EXECUTABLE), {});
        if (!m_leapframe.waitForStarted())
            return {};
        // With no connection of its own yet, the test can only watch the desktop. The anchored
        // pattern asks for the full caption, so two matches mean that both windows have loaded the
        // home page and Leapframe has captioned them.
        const bool bCaptioned = QTest::qWaitFor(
            [&] {
                return Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), QStringLiteral("^Leapframe - Documents$")})
                           .split(u'\n', Qt::SkipEmptyParts)
                           .size() == 2;
            },
            30000);
        // The search without the prefix tells the two failures apart: ids listed here are windows
        // that loaded the page but may lack the caption, none means that they never came.
        if (!bCaptioned) {
            SaveDesktopScreenshot(QStringLiteral("leapframe-pair-missing.png"));
            qWarning("The pair is not on the desktop: %s",
                     qPrintable(Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("Documents")})));
            return {};
        }
        Connect();
        QList<CWindowRef> pair;
        const bool bOpened = QTest::qWaitFor(
            [&] {
                // The lambda runs again on each poll, so the list is emptied first or windows
                // would be added twice. The page title leaves out the "Page A" window, and valid
                // bounds are required because the order below depends on them.
                pair.clear();
                for (const CWindowRef& pWindow : m_pBrowser->Windows()) {
                    if (pWindow->IsOpen() && pWindow->LocationName() == QStringLiteral("Documents"))
                        pair.append(pWindow);
                }
                return pair.size() == 2 && pair[0]->Bounds().isValid() && pair[1]->Bounds().isValid();
            },
            kTimeoutMs);
        if (!bOpened) {
            for (const CWindowRef& pWindow : m_pBrowser->Windows())
                qWarning("A window: %s \"%s\" busy %d open %d", qPrintable(pWindow->LocationUrl()),
                         qPrintable(pWindow->LocationName()), pWindow->IsBusy(), pWindow->IsOpen());
            return {};
        }
        // The browser's order says nothing about the displays, so the window with the smaller x
        // goes first. Callers rely on pair[0] being the left one.
        if (pair[0]->Bounds().x() > pair[1]->Bounds().x())
            pair.swapItemsAt(0, 1);
        return pair;
    }

    // This test's connection to the suite's browser; starts the browser when it does not run
    // and bWait is false.
    void Connect(bool bWait = true)
    {
        // The pointer is noted before ownership passes to the host. bStart comes from the host and
        // decides whether ForSuiteHost() may start the browser.
        m_pBrowser = std::make_unique<CCdpBrowserHost>([this](bool bStart) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(bStart);
            m_pTransport = pNew.get();
            return pNew;
        });
        // Start() is not called here; initTestCase() goes on with CreateWindow() as its first
        // request.
        if (!bWait)
            return;
        // The spy exists before Start() so that an early signal is not missed. IsConnected() is
        // asked first because wait() only reacts to a signal still to come.
        QSignalSpy connected(m_pBrowser.get(), &IBrowserHost::Connected);
        m_pBrowser->Start();
        if (!m_pBrowser->IsConnected() && !connected.wait(kTimeoutMs))
            qWarning("Not connected to the suite's browser");
    }

    // The X window that shows a browser window: the visible one whose client area lies where
    // the browser says the window is.
    QString XWindowOf(const CWindowRef& pWindow)
    {
        const QStringList ids = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("chromium")})
                                    .split(u'\n', Qt::SkipEmptyParts);
        QString strBest;
        qint64 nBest = 0;
        for (const QString& strId : ids) {
            // The largest overlap wins, as the two sides need not agree to the pixel. A window on
            // the other display gives an empty intersection, area 0, and is never chosen because
            // the comparison with the initial 0 is strict. With no overlap at all the result is
            // empty.
            const QRect area = XClientArea(strId.toULongLong()).intersected(pWindow->Bounds());
            if (qint64(area.width()) * area.height() > nBest) {
                nBest = qint64(area.width()) * area.height();
                strBest = strId;
            }
        }
        return strBest;
    }

    // The caption as the desktop has it, with Leapframe's prefix: "Leapframe - Documents" where
    // LocationName() gives "Documents". The X window is looked up on each call, so polling follows
    // a window that is still being moved.
    QString Title(const CWindowRef& pWindow)
    {
        return Tool({QStringLiteral("getwindowname"), XWindowOf(pWindow)});
    }

    // A real Ctrl-click on the page's point (CSS pixels of the top document's viewport).
    void CtrlClick(const CWindowRef& pWindow, QPoint point)
    {
        const QString strWindow = XWindowOf(pWindow);
        // Offset of the page inside the X window: half the extra width is the left border, and all
        // the extra height is taken to lie above the page. If the script gives "0,87", the page
        // point (110, 235) is clicked at (110, 322).
        const QStringList chrome =
            Evaluate(pWindow,
                     QStringLiteral("[(outerWidth - innerWidth) / 2, outerHeight - innerHeight].join()"))
                .split(u',');
        // Evaluate() gives an empty string on a timeout, which splits into one entry; stopping
        // here keeps chrome[1] in range.
        QCOMPARE(chrome.size(), 2);
        const int nX = chrome[0].toInt() + point.x();
        const int nY = chrome[1].toInt() + point.y();
        // Waits until the window is active, so that the key and the click both reach it.
        Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strWindow});
        Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), strWindow, QString::number(nX),
              QString::number(nY)});
        // One call for the whole sequence: Ctrl is down during the click and up again afterwards,
        // so it can't alter later keys.
        Tool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("1"),
              QStringLiteral("keyup"), QStringLiteral("ctrl")});
    }

    QString LeapframeDialog()
    {
        // The question and the notice share this title, and the process id keeps other programs'
        // windows out. This only finds dialogs of the Leapframe started through m_leapframe. Empty
        // when none shows in time.
        QString strFound;
        const bool bFound = QTest::qWaitFor(
            [&] {
                strFound = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(m_leapframe.processId()),
                                 QStringLiteral("--name"), QStringLiteral("Quenrow Leapframe")})
                               .section(u'\n', 0, 0);
                return !strFound.isEmpty();
            },
            kTimeoutMs);
        return bFound ? strFound : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lets window references pass through queued signals and be recorded by signal spies.
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        // A panel along the bottom of the left display.
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The tests index both displays without checking again.
        QVERIFY(screens.size() >= 2);
        // ctrlClicks() takes the same 40 pixels off the left display's height, so the two numbers
        // have to change together.
        m_pDock = std::make_unique<CTestDock>(screens[0]->geometry(), CTestDock::EEdge::Bottom, 40);
        QVERIFY(m_pDock->IsValid());
        // The suite's browser runs headed, with a window of its own that outlives this test's
        // connections, before Leapframe asks for its windows.
        Connect(false);
        // Created before the request, so that the window's opening can't be missed.
        QSignalSpy opened(m_pBrowser.get(), &IBrowserHost::WindowOpened);
        QVERIFY(m_pBrowser->CreateWindow(
            {m_server.Url(QStringLiteral("a.html")).toString(), QRect(300, 300, 600, 400), true}));
        QVERIFY(opened.wait(30000));
        // Positive only if this connection started the browser, so the test insists on a browser
        // of its own, which cleanupTestCase() can then end.
        m_nHost = m_pTransport ? m_pTransport->StartedHostId() : 0;
        QVERIFY(m_nHost > 0);
    }

    void cleanup()
    {
        // Ended before the windows are closed, or a Leapframe left by a failed test would react to
        // the closing with its dialogs.
        if (m_leapframe.state() != QProcess::NotRunning) {
            m_leapframe.kill();
            m_leapframe.waitForFinished();
        }
        // Happens after startedOnDemand(), and when StartLeapframe() gave up before connecting.
        if (!m_pBrowser)
            Connect();
        for (const CWindowRef& pWindow : m_pBrowser->Windows()) {
            if (pWindow->LocationName() != QStringLiteral("Page A"))
                pWindow->Quit();
        }
        // Only "Page A" may remain: a leftover "Documents" window would be counted into the next
        // test's pair.
        QTRY_COMPARE_WITH_TIMEOUT(m_pBrowser->Windows().size(), 1, kTimeoutMs);
    }

    void cleanupTestCase()
    {
        if (m_leapframe.state() != QProcess::NotRunning) {
            m_leapframe.kill();
            m_leapframe.waitForFinished();
        }
        m_pBrowser.reset();
        if (m_nHost > 0)
            ::kill(static_cast<pid_t>(m_nHost), SIGTERM);
    }

    // Placed on the work areas; Ctrl-clicks across; captions.
    void ctrlClicks()
    {
        const QList<CWindowRef> pair = StartLeapframe(0);
        // StartLeapframe() gives an empty list on failure, so this has to come before the
        // indexing.
        QCOMPARE(pair.size(), 2);
        const CWindowRef pLeft = pair[0];
        const CWindowRef pRight = pair[1];
        // The name under which startedOnDemand() later reaches Leapframe; here it is claimed by a
        // normal start as well.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("Volleo.Application")));
        // Each fills its display's work area: the left one above the dock.
        const QRect left = QGuiApplication::screens()[0]->geometry().adjusted(0, 0, 0, -40);
        const QRect right = QGuiApplication::screens()[1]->geometry();
        // The window manager applies sizes and captions in its own time, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(pLeft->Bounds(), left, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(pRight->Bounds(), right, kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Title(pLeft), QStringLiteral("Leapframe - Documents"), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Title(pRight), QStringLiteral("Leapframe - Documents"), kTimeoutMs);
        SaveDesktopScreenshot(QStringLiteral("leapframe-pair.png"));

        // A top link in the left window opens in the right one.
        const QString strLeftPage = pLeft->LocationUrl();
        // The click points in this test are tied to the layout of documents.html. The query in the
        // expected address tells which link was hit: "from=top" belongs to the top document's
        // link.
        CtrlClick(pLeft, QPoint(110, 235));
        QTRY_COMPARE_WITH_TIMEOUT(pRight->LocationUrl(),
                                  m_server.Url(QStringLiteral("b.html?from=top")).toString(), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Title(pRight), QStringLiteral("Leapframe - Page B"), kTimeoutMs);
        // Compared only after the right window has arrived, when the click has had its effect, so
        // an unchanged address shows that the left window was not navigated too.
        QCOMPARE(pLeft->LocationUrl(), strLeftPage);
        SaveDesktopScreenshot(QStringLiteral("leapframe-top-link.png"));

        // A posted form in the left window: posted from the right one.
        m_server.ClearRequests();
        CtrlClick(pLeft, QPoint(110, 275));
        QTRY_COMPARE_WITH_TIMEOUT(pRight->LocationUrl(),
                                  m_server.Url(QStringLiteral("echo?form=top")).toString(), kTimeoutMs);
        // Exactly one request: the form must not be sent from the left window as well as from the
        // right. The log was emptied before the click, so earlier requests don't count.
        QCOMPARE(m_server.RequestsTo(QStringLiteral("/echo")).size(), 1);
        QCOMPARE(m_server.RequestsTo(QStringLiteral("/echo")).first().m_strMethod, QStringLiteral("POST"));
        // The field's value must survive the move to the other window, not just the address and
        // the method.
        QVERIFY(m_server.RequestsTo(QStringLiteral("/echo")).first().m_body.contains("go=yes"));
        QCOMPARE(pLeft->LocationUrl(), strLeftPage);
        SaveDesktopScreenshot(QStringLiteral("leapframe-form.png"));

        // The same-origin frame's link without a target stays in its frame.
        CtrlClick(pLeft, QPoint(110, 25));
        // The left window's script may read this address because the frame has the same origin;
        // for the other frame the browser would refuse it.
        QTRY_COMPARE_WITH_TIMEOUT(Evaluate(pLeft, QStringLiteral("frames[0].location.search")),
                                  QStringLiteral("?from=frame"), kTimeoutMs);
        QCOMPARE(pLeft->LocationUrl(), strLeftPage);
        // Still the address from the form step, so the frame's link did not reach the right
        // window.
        QCOMPARE(pRight->LocationUrl(), m_server.Url(QStringLiteral("echo?form=top")).toString());

        // The cross-origin frame's link to the top opens at the top of the right window.
        CtrlClick(pLeft, QPoint(430, 145));
        // Built from the Localhost origin because that is where the cross-origin frame's link
        // leads; Url() is used for the pages of the main site.
        const QString strOther =
            m_server.Origin(CFixtureServer::EHost::Localhost) + QStringLiteral("/c.html?from=frame");
        QTRY_COMPARE_WITH_TIMEOUT(pRight->LocationUrl(), strOther, kTimeoutMs);
        QCOMPARE(pLeft->LocationUrl(), strLeftPage);
        SaveDesktopScreenshot(QStringLiteral("leapframe-frame-link.png"));

        // OK (here a SIGTERM) ends Leapframe and closes no window.
        ::kill(static_cast<pid_t>(m_leapframe.processId()), SIGTERM);
        // Code 0 means that Leapframe left through its normal end after the signal.
        QVERIFY(m_leapframe.waitForFinished(kTimeoutMs));
        QCOMPARE(m_leapframe.exitCode(), 0);
        QVERIFY(pLeft->IsOpen());
        QVERIFY(pRight->IsOpen());
        // Leapframe is gone by now, so the test closes both windows itself.
        pLeft->Quit();
        pRight->Quit();
        QTRY_VERIFY_WITH_TIMEOUT(!pLeft->IsOpen() && !pRight->IsOpen(), kTimeoutMs);
    }

    void closing_data()
    {
        QTest::addColumn<int>("nCloseOption");
        // The key is an X key name for xdotool, pressed in the question: Return takes Yes and
        // Escape means No.
        QTest::addColumn<QString>("strQuestionKey"); // empty: no question
        QTest::addColumn<bool>("bNotice");
        QTest::addColumn<bool>("bOtherStays");
        QTest::newRow("0: the notice, the other stays") << 0 << "" << true << true;
        QTest::newRow("1: the other closes") << 1 << "" << false << false;
        QTest::newRow("2, Yes: the notice, the other stays") << 2 << "Return" << true << true;
        QTest::newRow("2, No: the other closes") << 2 << "Escape" << false << false;
    }

    // The user closes the left window as any window is closed.
    void closing()
    {
        QFETCH(int, nCloseOption);
        QFETCH(QString, strQuestionKey);
        QFETCH(bool, bNotice);
        QFETCH(bool, bOtherStays);
        const QList<CWindowRef> pair = StartLeapframe(nCloseOption);
        QCOMPARE(pair.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(Title(pair[1]), QStringLiteral("Leapframe - Documents"), kTimeoutMs);
        // Looked up while the window is open, since the search covers visible windows only.
        const QString strLeft = XWindowOf(pair[0]);
        Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strLeft});
        // The window has a single tab, so closing the tab closes the window. Modifiers that happen
        // to be down are lifted for the stroke.
        Tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+w")});
        QTRY_VERIFY_WITH_TIMEOUT(!pair[0]->IsOpen(), kTimeoutMs);
        // Keeps the rows' pictures apart: option 2 with Escape gives
        // "leapframe-close-2-escape.png", option 0 gives "leapframe-close-0.png".
        const QString strTag =
            QStringLiteral("leapframe-close-%1%2.png")
                .arg(nCloseOption)
                .arg(strQuestionKey.isEmpty() ? QString() : u'-' + strQuestionKey.toLower());
        if (!strQuestionKey.isEmpty()) {
            const QString strDialog = LeapframeDialog();
            QVERIFY(!strDialog.isEmpty());
            SaveDesktopScreenshot(QStringLiteral("question-") + strTag);
            Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strDialog});
            Tool({QStringLiteral("key"), strQuestionKey});
            // Question and notice have the same title, so the question's id must be gone before
            // the notice is looked for; otherwise LeapframeDialog() could return the question
            // again. A different id here is already the notice.
            QTRY_VERIFY_WITH_TIMEOUT(Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("Quenrow Leapframe")}) !=
                                         strDialog,
                                     kTimeoutMs);
        }
        if (bNotice) {
            const QString strDialog = LeapframeDialog();
            QVERIFY(!strDialog.isEmpty());
            SaveDesktopScreenshot(QStringLiteral("notice-") + strTag);
            Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strDialog});
            Tool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        // The process ends by itself once its dialogs are answered; nothing here signals it.
        QVERIFY(m_leapframe.waitForFinished(kTimeoutMs));
        QCOMPARE(m_leapframe.exitCode(), 0);
        if (bOtherStays) {
            QVERIFY(pair[1]->IsOpen());
            // An ordinary browser window again.
            QTRY_VERIFY_WITH_TIMEOUT(!Title(pair[1]).startsWith(QStringLiteral("Leapframe - ")), kTimeoutMs);
            SaveDesktopScreenshot(strTag);
            pair[1]->Quit();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!pair[1]->IsOpen(), kTimeoutMs);
        }
        // After the first branch this waits for the Quit() just asked for; after the second it
        // already holds.
        QTRY_VERIFY_WITH_TIMEOUT(!pair[1]->IsOpen(), kTimeoutMs);
    }

    // A client asks for Volleo.Application on a bus where nothing owns it: the bus starts
    // Leapframe from its service file, the hold is taken once the pair is up, and Leapframe
    // stays after its pair has ended until the hold is given back.
    void startedOnDemand()
    {
        const QString strDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (strDaemon.isEmpty())
            QSKIP("dbus-daemon is not installed (Debian: dbus)");
        // With option 1 the other window closes without a question or a notice, so no dialog has
        // to be answered here.
        WriteSettings(1);
        // Declared before the bus, so the folder with its socket and service file is removed only
        // after the bus has ended.
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("services"));
        QFile service(folder.filePath(QStringLiteral("services/Volleo.Application.service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        // The bus looks up the requested name here and runs the Exec line when nobody owns it.
        service.write("[D-BUS Service]\nName=Volleo.Application\nExec=" LEAPFRAME_EXECUTABLE "\n");
        service.close();
        const QString strAddress = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
        QFile config(folder.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A private session bus that knows just this one service folder and lets any client own
        // names and send messages. On it Volleo.Application is sure to have no owner at the start.
        config.write(
            QStringLiteral("<busconfig><type>session</type><listen>%1</listen><servicedir>%2</servicedir>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>")
                .arg(strAddress, folder.filePath(QStringLiteral("services")))
                .toUtf8());
        config.close();
        // Leapframe, started by this bus, finds it as its session bus.
        QProcess bus;
        // Set on the daemon, which hands its environment on to the services it starts; the test's
        // own environment stays unchanged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), strAddress);
        bus.setProcessEnvironment(environment);
        bus.setProcessChannelMode(QProcess::ForwardedChannels);
        // Without forking the daemon stays the child that QProcess knows, so terminate() reaches
        // it.
        bus.start(strDaemon, {QStringLiteral("--config-file=") + config.fileName(),
                              QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        QVERIFY(bus.waitForStarted());
        // Whatever happens: off the bus, then the bus (and a Leapframe still on it) ended.
        const auto end = qScopeGuard([&] {
            QDBusConnection::disconnectFromBus(QStringLiteral("on-demand"));
            bus.terminate();
            bus.waitForFinished(5000);
        });
        // The socket file appears once the daemon listens; connecting earlier would fail.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder.filePath(QStringLiteral("bus"))); }, 5000));
        {
            QDBusConnection client = QDBusConnection::connectToBus(strAddress, QStringLiteral("on-demand"));
            QVERIFY(client.isConnected());
            // Dropped for the same reason as in StartLeapframe(): no second client while the pair
            // is being set up.
            m_pBrowser.reset();
            const QDBusMessage hold = QDBusMessage::createMethodCall(
                QStringLiteral("Volleo.Application"), QStringLiteral("/Application"),
                QStringLiteral("Volleo.Application"), QStringLiteral("Hold"));
            // The long limit covers the whole start of Leapframe, since the reply comes only when
            // the hold is taken. Called asynchronously so that this process keeps handling its
            // events, those of the dock included.
            QDBusPendingCall pending = client.asyncCall(hold, 60000);
            QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, 60000));
            QDBusPendingReply<uint> cookie = pending;
            QVERIFY2(cookie.isValid(), qPrintable(cookie.error().message()));
            // The cookie names this hold and is what Release has to be given.
            QVERIFY(cookie.value() != 0);

            // The pair is up; the user closes one window, Leapframe closes the other and stays.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^Leapframe - Documents$")})
                               .split(u'\n', Qt::SkipEmptyParts)
                               .size() == 2;
                },
                30000));
            // Either window will do, since closing one must close the other, so the first id is
            // taken.
            const QString strWindow =
                Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Leapframe - Documents$")})
                    .section(u'\n', 0, 0);
            Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strWindow});
            Tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+w")});
            // Searched without the prefix, so a window that merely lost its caption would still be
            // found.
            QTRY_VERIFY_WITH_TIMEOUT(Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("Documents")})
                                         .isEmpty(),
                                     kTimeoutMs);
            // Gives Leapframe time to end if it were going to; the name being registered right
            // after the windows closed would prove little.
            QTest::qWait(500);
            QVERIFY(client.interface()->isServiceRegistered(QStringLiteral("Volleo.Application")));

            QDBusMessage release = QDBusMessage::createMethodCall(
                QStringLiteral("Volleo.Application"), QStringLiteral("/Application"),
                QStringLiteral("Volleo.Application"), QStringLiteral("Release"));
            // The value keeps its type, uint, because D-Bus matches a method by its argument
            // types.
            release.setArguments({QVariant::fromValue(cookie.value())});
            QCOMPARE(client.call(release).type(), QDBusMessage::ReplyMessage);
            // The bus frees the name when Leapframe leaves it, so its loss shows that the last
            // hold was what kept Leapframe running.
            QTRY_VERIFY_WITH_TIMEOUT(
                !client.interface()->isServiceRegistered(QStringLiteral("Volleo.Application")), 2000);
        }
    }
};

// A QGuiApplication is enough: the test needs the screens and the dock window, but no widgets.
TWINORA_TEST_MAIN_WITH(QGuiApplication, CLeapframeEndToEndTest)
#include "tst_leapframe_e2e.moc"
