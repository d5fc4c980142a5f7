// Spreadpane as a user meets it, on the private desktop with the suite's headed browser: three
// windows placed side by side across two displays and titled, a wheel in window 2 re-aligning
// the others into one chain, a link clicked in a follower reaching the server once, and SIGTERM
// ending it. Screenshots of the desktop are kept as artefacts.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kOverlap = 30;

// The desktop's window whose title begins so, 0 when there is none.
quint32 FindByTitle(const QString& strStart)
{
    const QString strFound =
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^") + strStart})
            .section(u'\n', 0, 0)
            .trimmed();
    return strFound.toUInt();
}

QString XTitle(quint32 nWindow)
{
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(nWindow)})
        .trimmed();
}

} // namespace

class CSpreadpaneEndToEndTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    std::unique_ptr<CCdpBrowserHost> m_pHost;
    CLocalSocketTransport* m_pTransport = nullptr;
    qint64 m_nBrowserHost = 0;
    QProcess m_spreadpane;

    // The program's windows as this test's own connection sees them, left to right.
    QList<CWindowRef> SpreadWindows(const QString& strPath) const
    {
        QList<CWindowRef> windows;
        const QList<CWindowRef> all = m_pHost->Windows();
        for (const CWindowRef& pWindow : all) {
            if (pWindow->IsOpen() && pWindow->LocationUrl().endsWith(strPath))
                windows.append(pWindow);
        }
        std::sort(windows.begin(), windows.end(),
                  [](const CWindowRef& a, const CWindowRef& b) { return a->Bounds().x() < b->Bounds().x(); });
        return windows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            RunTool(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .isEmpty())
            QSKIP("No X server with a window manager: run this test inside tests/desktop/twinora-desktop");
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        QDir().mkpath(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow"));
        QFile settings(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Spreadpane]\nInitialNumBrowsers=3\nShowCloseWarning=0\nBringForthOnDocComplete=0\n"
                       "[Browser]\nHomePage=" +
                       m_server.Url(QStringLiteral("spread.html")).toEncoded() + "\n");
        settings.close();

        // The browser already runs, as it normally does: this test's own window starts it.
        m_pHost = std::make_unique<CCdpBrowserHost>([this](bool bStart) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(bStart);
            m_pTransport = pNew.get();
            return pNew;
        });
        QSignalSpy opened(m_pHost.get(), &IBrowserHost::WindowOpened);
        QVERIFY(m_pHost->CreateWindow(
            {m_server.Url(QStringLiteral("a.html")).toString(), QRect(0, 0, 800, 600)}));
        QVERIFY(opened.wait(kTimeoutMs));
        m_nBrowserHost = m_pTransport ? m_pTransport->StartedHostId() : 0;
        const CWindowRef pFirst = opened.first().first().value<CWindowRef>();
        pFirst->Quit();
        QTRY_VERIFY_WITH_TIMEOUT(!pFirst->IsOpen(), kTimeoutMs);
    }

    void cleanupTestCase()
    {
        if (m_spreadpane.state() != QProcess::NotRunning) {
            m_spreadpane.kill();
            m_spreadpane.waitForFinished();
        }
        m_pHost.reset();
        const auto pid = static_cast<pid_t>(m_nBrowserHost);
        if (pid > 0 && ::kill(pid, SIGTERM) == 0 &&
            !QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000))
            qWarning("The suite's browser did not end");
    }

    void spreadScrollFollowAndEnd()
    {
        m_server.ClearRequests();
        m_spreadpane.setProcessChannelMode(QProcess::ForwardedChannels);
        m_spreadpane.start(QStringLiteral(SPREADPANE_EXECUTABLE), {});
        QVERIFY(m_spreadpane.waitForStarted());

        // Placed on the two displays (1280 and 1024 wide): two windows of 640 on the wider one,
        // one on the narrower, all as high as the lower display's 768.
        const QList<QRect> expected{{0, 0, 640, 768}, {640, 0, 640, 768}, {1280, 0, 640, 768}};
        QList<quint32> desktopWindows;
        for (int i = 0; i < 3; ++i) {
            quint32 nWindow = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                (nWindow = FindByTitle(QStringLiteral("Spreadpane %1 - Spread page").arg(i + 1))) != 0,
                kTimeoutMs);
            desktopWindows.append(nWindow);
        }
        for (int i = 0; i < 3; ++i) {
            // A follower is framed by the window manager: a few pixels narrower outside, so that
            // its page is as wide as the master's (checked below).
            QTRY_VERIFY_WITH_TIMEOUT(InSlot(XOuterRect(desktopWindows[i]), expected[i], i == 0), kTimeoutMs);
            // The master is a browser window with its bars, the followers pop-ups without them.
            QCOMPARE(
                RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(desktopWindows[i]),
                                                  QStringLiteral("WM_WINDOW_ROLE")})
                    .trimmed(),
                i == 0 ? QStringLiteral("WM_WINDOW_ROLE(STRING) = \"browser\"")
                       : QStringLiteral("WM_WINDOW_ROLE(STRING) = \"pop-up\""));
        }
        QTRY_COMPARE_WITH_TIMEOUT(SpreadWindows(QStringLiteral("/spread.html")).size(), 3, kTimeoutMs);
        const QList<CWindowRef> windows = SpreadWindows(QStringLiteral("/spread.html"));
        // Chained once every page completed: each window begins V pixels before the end of the
        // one before it.
        const auto chained = [&] {
            for (int k = 0; k + 1 < 3; ++k) {
                const CScrollMetrics left = windows[k]->Metrics(CFrame::kTopDocument);
                const CScrollMetrics right = windows[k + 1]->Metrics(CFrame::kTopDocument);
                if (left.m_nClientHeight == 0 ||
                    std::abs(right.m_nScrollTop - (left.m_nScrollTop + left.m_nClientHeight - kOverlap)) > 1)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(chained(), kTimeoutMs);
        // The same line breaks in every window: the viewports are as wide as the master's.
        const auto viewportWidth = [&](const CWindowRef& pWindow) {
            int nWidth = -1;
            m_pHost->Connection().Send(
                QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), QStringLiteral("document.documentElement.clientWidth")},
                 {QStringLiteral("returnByValue"), true}},
                std::static_pointer_cast<CCdpBrowserWindow>(pWindow)->SessionId(),
                [&](const CCdpReply& reply) {
                    nWidth = reply.m_result.value(QStringLiteral("result"))
                                 .toObject()
                                 .value(QStringLiteral("value"))
                                 .toInt();
                });
            [[maybe_unused]] const bool bAnswered = QTest::qWaitFor([&] { return nWidth >= 0; }, kTimeoutMs);
            return nWidth;
        };
        const int nMasterWidth = viewportWidth(windows[0]);
        QVERIFY(nMasterWidth > 0);
        for (int k = 1; k < 3; ++k)
            QCOMPARE(viewportWidth(windows[k]), nMasterWidth);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-placed.png"));

        // The user turns the wheel over window 2: the others follow it.
        const int nBefore = windows[1]->Metrics(CFrame::kTopDocument).m_nScrollTop;
        const QRect middle = XClientArea(desktopWindows[1]);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(middle.center().x()),
                                            QString::number(middle.center().y())});
        for (int i = 0; i < 5; ++i)
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
        QTRY_VERIFY_WITH_TIMEOUT(windows[1]->Metrics(CFrame::kTopDocument).m_nScrollTop > nBefore,
                                 kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(chained(), kTimeoutMs);
        QVERIFY(windows[0]->Metrics(CFrame::kTopDocument).m_nScrollTop > 0);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-scrolled.png"));

        // A link clicked in follower 3: every window shows Page B, and the server saw it once.
        m_server.ClearRequests();
        const QRect last = XClientArea(desktopWindows[2]);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(last.center().x()),
                                            QString::number(last.center().y())});
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(XTitle(desktopWindows[i]),
                                      QStringLiteral("Spreadpane %1 - Page B").arg(i + 1), kTimeoutMs);
        QTest::qWait(500);
        QCOMPARE(m_server.RequestsTo(QStringLiteral("/b.html")).size(), 1);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-followed.png"));

        // A second start shows the running copy's windows, the master in front, and ends.
        const auto activeWindow = [] {
            return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toUInt();
        };
        RunTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QString::number(desktopWindows[1])});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), desktopWindows[1], kTimeoutMs);
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(SPREADPANE_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(kTimeoutMs));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), desktopWindows[0], kTimeoutMs);
        QCOMPARE(SpreadWindows(QStringLiteral("/b.html")).size(), 3);

        // A logout: the program ends without a prompt and takes its windows with it.
        ::kill(static_cast<pid_t>(m_spreadpane.processId()), SIGTERM);
        QVERIFY(m_spreadpane.waitForFinished(kTimeoutMs));
        QCOMPARE(m_spreadpane.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_spreadpane.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(FindByTitle(QStringLiteral("Spreadpane ")), 0u, kTimeoutMs);
    }
};

TWINORA_TEST_GUILESS_MAIN(CSpreadpaneEndToEndTest)
#include "tst_spreadpane_e2e.moc"
