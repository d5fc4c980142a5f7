// Tracelist as a user meets it, on the private desktop with the suite's headed browser: browse a
// few pages, close Tracelist, start it again and find them, with a screenshot of the desktop kept.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

QString HistoryFile()
{
    return CTestHome::Instance().DataHome() + QStringLiteral("/Quenrow/Twinora/Tracelist.tlg");
}

// The URLs of a forest in pre-order, each with its depth.
QStringList Outline(const CLinkTree& tree)
{
    QStringList lines;
    std::vector<std::pair<const CLinkNode*, int>> stack;
    for (const CLinkNode* pRoot = tree.GetLastRoot(); pRoot; pRoot = pRoot->GetPrev())
        stack.emplace_back(pRoot, 0);
    while (!stack.empty()) {
        const auto [pLink, nDepth] = stack.back();
        stack.pop_back();
        lines << QString(2 * nDepth, u' ') + pLink->GetURL();
        for (const CLinkNode* pChild = pLink->GetLastChild(); pChild; pChild = pChild->GetPrev())
            stack.emplace_back(pChild, nDepth + 1);
    }
    return lines;
}

} // namespace

class CTracelistEndToEndTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    QProcess m_tracelist;
    qint64 m_nHost = 0;

    void StartTracelist()
    {
        m_tracelist.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tracelist.start(QStringLiteral(TRACELIST_EXECUTABLE), {});
        QVERIFY(m_tracelist.waitForStarted());
    }

    void CloseTracelist()
    {
        // As at a logout: Tracelist closes its window, records the open pages and saves.
        ::kill(static_cast<pid_t>(m_tracelist.processId()), SIGTERM);
        QVERIFY(m_tracelist.waitForFinished(30000));
        QCOMPARE(m_tracelist.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
        // Tracelist where the user can see it, beside the browser window.
        QDir().mkpath(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow"));
        QFile settings(CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Tracelist]\nWindowPos=\"0,1,-1,-1,-1,-1,1180,100,1780,700\"\n");
    }

    void cleanupTestCase()
    {
        if (m_tracelist.state() != QProcess::NotRunning) {
            m_tracelist.kill();
            m_tracelist.waitForFinished();
        }
        if (m_nHost > 0)
            ::kill(static_cast<pid_t>(m_nHost), SIGTERM);
    }

    void browseCloseAndRestart()
    {
        StartTracelist();
        // The document is on the desktop's session bus while Tracelist runs.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("Tracelist.Document")),
                                 15000);

        // The user opens a window of the suite's browser and follows a few links.
        CLocalSocketTransport* pTransport = nullptr;
        CCdpBrowserHost browser([&](bool bStart) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(bStart);
            pTransport = pNew.get();
            return pNew;
        });
        QSignalSpy opened(&browser, &IBrowserHost::WindowOpened);
        QVERIFY(browser.CreateWindow(
            {m_server.Url(QStringLiteral("a.html")).toString(), QRect(0, 0, 1100, 800), true}));
        QVERIFY(opened.wait(30000));
        m_nHost = pTransport ? pTransport->StartedHostId() : 0;
        const CWindowRef pWindow = opened.first().first().value<CWindowRef>();
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationName(), QStringLiteral("Page A"), 20000);
        for (const char* szPage : {"b.html", "c.html"}) {
            const QString strUrl = m_server.Url(QLatin1StringView(szPage)).toString();
            QVERIFY(pWindow->Navigate({strUrl, 0, {}, {}, {}}));
            QTRY_VERIFY_WITH_TIMEOUT(pWindow->LocationUrl() == strUrl && !pWindow->IsBusy(), 20000);
        }
        QTest::qWait(500);
        SaveDesktopScreenshot(QStringLiteral("tracelist-browsing.png"));
        CloseTracelist();

        // The pages left are the chain of the window's root, and the page still shown at closing
        // is its last link.
        CLinkTree saved;
        CHistoryReader reader;
        QVERIFY2(reader.ReadFile(HistoryFile(), saved), qPrintable(reader.ErrorString()));
        const QStringList expected = {
            m_server.Url(QStringLiteral("a.html")).toString(),
            QStringLiteral("  ") + m_server.Url(QStringLiteral("b.html")).toString(),
            QStringLiteral("    ") + m_server.Url(QStringLiteral("c.html")).toString()};
        QCOMPARE(Outline(saved), expected);

        // Started again, it shows the same forest from its file, and goes on recording.
        StartTracelist();
        QTest::qWait(1500);
        SaveDesktopScreenshot(QStringLiteral("tracelist-restarted.png"));

        // At the keyboard: search for the last page and press Enter on it in the tree: the chain
        // A, B, C opened, and C again as the root the window still showing it got when Tracelist
        // found it. The chain's C came from the file and has no window: a new one opens on it.
        const QString strTracelistWindow =
            RunTool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(m_tracelist.processId()),
                     QStringLiteral("--name"), QStringLiteral("Tracelist")})
                .section(u'\n', 0, 0)
                .trimmed();
        QVERIFY(!strTracelistWindow.isEmpty());
        opened.clear();
        const auto keys = [&](const QStringList& arguments) {
            RunTool(QStringLiteral("xdotool"), arguments);
            QTest::qWait(300);
        };
        keys({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strTracelistWindow});
        keys({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+f")});
        keys({QStringLiteral("type"), QStringLiteral("c.html")});
        SaveDesktopScreenshot(QStringLiteral("tracelist-search.png"));
        keys({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Home"), QStringLiteral("Down"),
              QStringLiteral("Down"), QStringLiteral("Return")});
        // The window may have been reported while the keys were typed.
        const bool bOpened = !opened.isEmpty() || opened.wait(20000);
        SaveDesktopScreenshot(QStringLiteral("tracelist-open-location.png"));
        QVERIFY(bOpened);
        const CWindowRef pOpened = opened.first().first().value<CWindowRef>();
        QTRY_COMPARE_WITH_TIMEOUT(pOpened->LocationUrl(), m_server.Url(QStringLiteral("c.html")).toString(),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(!pOpened->IsBusy(), 20000);
        // The menu key brings up the link commands over the link in the tree, in a window of
        // their own.
        const auto visibleWindows = [&] {
            return RunTool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"), QString::number(m_tracelist.processId())})
                .split(u'\n', Qt::SkipEmptyParts)
                .size();
        };
        const qsizetype nWindows = visibleWindows();
        keys({QStringLiteral("windowactivate"), QStringLiteral("--sync"), strTracelistWindow});
        keys({QStringLiteral("key"), QStringLiteral("Menu")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(), nWindows + 1, 5000);
        SaveDesktopScreenshot(QStringLiteral("tracelist-context-menu.png"));
        keys({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(), nWindows, 5000);
        QVERIFY(pWindow->Navigate({m_server.Url(QStringLiteral("index.html")).toString(), 0, {}, {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(
            pWindow->LocationName() == QStringLiteral("Fixture index") && !pWindow->IsBusy(), 20000);
        CloseTracelist();
        CLinkTree again;
        QVERIFY2(reader.ReadFile(HistoryFile(), again), qPrintable(reader.ErrorString()));
        const QStringList outline = Outline(again);
        QVERIFY2(outline.size() >= 4 && outline.mid(0, 3) == expected, qPrintable(outline.join(u'\n')));
        QVERIFY2(outline.join(u'\n').contains(m_server.Url(QStringLiteral("index.html")).toString()),
                 qPrintable(outline.join(u'\n')));
    }
};

TWINORA_TEST_GUILESS_MAIN(CTracelistEndToEndTest)
#include "tst_tracelist_e2e.moc"
