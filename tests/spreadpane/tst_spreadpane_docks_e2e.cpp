// Spreadpane on three displays of different sizes with docks on two of them, in French, with
// the suite's headed browser: five windows placed exactly on the work areas, a resize refused, a
// form posted in a follower reaching the server once, a dock changed at run time moving the
// windows on its display, and the close prompt and exit notice answered at the keyboard.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/CTestDock.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

constexpr int kTimeoutMs = 30000;

quint32 FindByTitle(const QString& strPattern)
{
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), strPattern})
        .section(u'\n', 0, 0)
        .trimmed()
        .toUInt();
}

void Keys(const QStringList& arguments)
{
    RunTool(QStringLiteral("xdotool"), arguments);
    QTest::qWait(300);
}

} // namespace

class CSpreadpaneDocksEndToEndTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    std::unique_ptr<CCdpBrowserHost> m_pHost;
    CLocalSocketTransport* m_pTransport = nullptr;
    qint64 m_nBrowserHost = 0;
    QProcess m_spreadpane;
    QList<QRect> m_displays;

    void Evaluate(const CWindowRef& pWindow, const QString& strScript)
    {
        const auto pCdp = std::dynamic_pointer_cast<CCdpBrowserWindow>(pWindow);
        QVERIFY(pCdp);
        m_pHost->Connection().Send(QStringLiteral("Runtime.evaluate"),
                                   {{QStringLiteral("expression"), strScript}}, pCdp->SessionId());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||
            RunTool(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .isEmpty())
            QSKIP("No X server with a window manager: run this test inside tests/desktop/twinora-desktop");
        for (const QString& strDisplay :
             qEnvironmentVariable("TWINORA_DESKTOP_DISPLAYS").split(u',', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$")).match(strDisplay);
            QVERIFY2(match.hasMatch(), qPrintable(strDisplay));
            m_displays.append(QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                                    match.captured(1).toInt(), match.captured(2).toInt()));
        }
        QCOMPARE(m_displays.size(), 3);
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        QSettings user(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"),
                       QSettings::IniFormat);
        user.setValue(QStringLiteral("Spreadpane/InitialNumBrowsers"), 5);
        user.setValue(QStringLiteral("Spreadpane/BringForthOnDocComplete"), 0);
        user.setValue(QStringLiteral("Browser/HomePage"),
                      m_server.Url(QStringLiteral("form.html")).toString());
        user.sync();
        QSettings machine(CTestHome::Instance().SystemConfig() + QStringLiteral("/Quenrow/Twinora.conf"),
                          QSettings::IniFormat);
        // [General] in the file, as the README shows it.
        machine.setValue(QStringLiteral("Language"), 1036);
        machine.sync();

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

    void fiveWindowsOnThreeDisplays()
    {
        // A dock along the bottom of the first display, one along the top of the second.
        CTestDock bottom(m_displays[0], CTestDock::EEdge::Bottom, 40);
        CTestDock top(m_displays[1], CTestDock::EEdge::Top, 30);
        QVERIFY(bottom.IsValid() && top.IsValid());
        QTest::qWait(500);

        m_server.ClearRequests();
        m_spreadpane.setProcessChannelMode(QProcess::ForwardedChannels);
        m_spreadpane.start(QStringLiteral(SPREADPANE_EXECUTABLE), {});
        QVERIFY(m_spreadpane.waitForStarted());

        // Work areas 1280 × 984, 1024 × 738 from y 30, 800 × 600: the two wider displays take two
        // windows each, all 512 wide and as high as the lowest work area, 600.
        const QList<QRect> expected{{0, 0, 512, 600},
                                    {512, 0, 512, 600},
                                    {1280, 30, 512, 600},
                                    {1792, 30, 512, 600},
                                    {2304, 0, 512, 600}};
        QList<quint32> windows;
        for (int i = 0; i < 5; ++i) {
            const QString strTitle = QStringLiteral("^Spreadpane %1 - Forms").arg(i + 1);
            quint32 nWindow = 0;
            QVERIFY2(QTest::qWaitFor([&] { return (nWindow = FindByTitle(strTitle)) != 0; }, kTimeoutMs),
                     qPrintable(strTitle));
            windows.append(nWindow);
        }
        for (int i = 0; i < 5; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(InSlot(XOuterRect(windows[i]), expected[i], i == 0), kTimeoutMs);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-five.png"));

        // Fixed in size: a resize from outside is refused.
        const QRect placed = XOuterRect(windows[2]);
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(windows[2]),
                                            QStringLiteral("300"), QStringLiteral("300")});
        QTest::qWait(1000);
        QCOMPARE(XOuterRect(windows[2]), placed);

        // A form posted in follower 4 reaches the server once; every window shows the answer.
        QList<CWindowRef> pages;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                pages.clear();
                const QList<CWindowRef> all = m_pHost->Windows();
                for (const CWindowRef& pWindow : all) {
                    if (pWindow->IsOpen() && pWindow->LocationUrl().endsWith(QStringLiteral("/form.html")))
                        pages.append(pWindow);
                }
                return pages.size() == 5;
            }(),
            kTimeoutMs);
        std::sort(pages.begin(), pages.end(),
                  [](const CWindowRef& a, const CWindowRef& b) { return a->Bounds().x() < b->Bounds().x(); });
        m_server.ClearRequests();
        Evaluate(pages[3], QStringLiteral("document.getElementById('post-submit').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(pages.cbegin(), pages.cend(),
                                             [](const CWindowRef& pWindow) {
                                                 return pWindow->LocationUrl().endsWith(
                                                            QStringLiteral("/echo")) &&
                                                        !pWindow->IsBusy();
                                             }),
                                 kTimeoutMs);
        QTest::qWait(500);
        const QList<CFixtureRequest> posted = m_server.RequestsTo(QStringLiteral("/echo"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().m_strMethod, QStringLiteral("POST"));

        // The dock on the second display grows: its windows move down and keep their size.
        top.SetDepth(60);
        for (int i : {2, 3})
            QTRY_VERIFY_WITH_TIMEOUT(InSlot(XOuterRect(windows[i]), expected[i].translated(0, 30), i == 0),
                                     kTimeoutMs);
        QCOMPARE(XOuterRect(windows[0]), expected[0]);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-dock-moved.png"));

        // Follower 2 closed: the prompt, in French, centred on the first display's work area.
        pages[1]->Quit();
        quint32 nPrompt = 0;
        QTRY_VERIFY_WITH_TIMEOUT((nPrompt = FindByTitle(QStringLiteral("^Quenrow Spreadpane$"))) != 0,
                                 kTimeoutMs);
        // QRect's centre rounds down where the prompt's truncates the other way: a pixel or two.
        const auto centred = [&] {
            return (XOuterRect(nPrompt).center() - QPoint(640, 492)).manhattanLength() <= 3;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(centred(),
                                  qPrintable(QStringLiteral("%1,%2")
                                                 .arg(XOuterRect(nPrompt).center().x())
                                                 .arg(XOuterRect(nPrompt).center().y())),
                                  5000);
        QTest::qWait(300);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-close-prompt-fr.png"));
        // Close One (the second button) keeps the other four.
        Keys({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(nPrompt)});
        Keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Tab")});
        Keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(FindByTitle(QStringLiteral("^Quenrow Spreadpane$")), 0u, kTimeoutMs);
        QCOMPARE(m_spreadpane.state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(FindByTitle(QStringLiteral("^Spreadpane 4 - ")) != 0, kTimeoutMs);

        // The master closed: the exit notice, then the program ends and its windows with it.
        pages[0]->Quit();
        QTRY_VERIFY_WITH_TIMEOUT((nPrompt = FindByTitle(QStringLiteral("^Quenrow Spreadpane$"))) != 0,
                                 kTimeoutMs);
        QTest::qWait(300);
        SaveDesktopScreenshot(QStringLiteral("spreadpane-exit-notice-fr.png"));
        Keys({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(nPrompt)});
        Keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        // It may have ended while the keys were sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_spreadpane.state(), QProcess::NotRunning, kTimeoutMs);
        QCOMPARE(m_spreadpane.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_spreadpane.exitCode(), 0);
        // Nothing ticked: the closing settings are written back as they were.
        QSettings user(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"),
                       QSettings::IniFormat);
        QCOMPARE(user.value(QStringLiteral("Spreadpane/CloseOption")).toInt(), 2);
        QCOMPARE(user.value(QStringLiteral("Spreadpane/ShowCloseWarning")).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(FindByTitle(QStringLiteral("^Spreadpane ")), 0u, kTimeoutMs);
    }
};

TWINORA_TEST_GUILESS_MAIN(CSpreadpaneDocksEndToEndTest)
#include "tst_spreadpane_docks_e2e.moc"
