// Programs and the suite's own browser: the host is started only when a window is wanted,
// every program sees every window, windows outlive the program that opened them, and a browser
// that dies and comes back is found again.

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "browser/cdp/CMultiBrowserHost.h"
#include "browser/cdp/CWebSocketTransport.h"
#include "browser/host/CBrowserHostLauncher.h"
#include "common/CSettingsStore.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/CHeadlessChromium.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <csignal>
#include <memory>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

// One program's view of the suite's browser; remembers the hosts it started, to end them.
class CProgram final
{
public:
    CProgram()
        : m_host([this](bool bStartBrowser) {
              auto pTransport =
                  CLocalSocketTransport::ForSuiteHost(bStartBrowser, {QStringLiteral("--headless")});
              m_pLastTransport = pTransport.get();
              QObject::connect(pTransport.get(), &ICdpTransport::Opened, &m_host, [this] {
                  if (m_pLastTransport && m_pLastTransport->StartedHostId() != 0)
                      s_startedHosts.append(m_pLastTransport->StartedHostId());
              });
              return pTransport;
          })
    {
        m_host.Start();
    }
    CCdpBrowserHost& Host() { return m_host; }

    static inline QList<qint64> s_startedHosts;

private:
    CLocalSocketTransport* m_pLastTransport = nullptr;
    CCdpBrowserHost m_host;
};

// Another program of the suite in a process of its own (twinora_browser_peer), driven by lines.
class CPeer final
{
public:
    CPeer()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QStringLiteral(TWINORA_BROWSER_PEER), {});
    }
    ~CPeer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& Process() { return m_process; }
    const QStringList& Lines() const { return m_lines; }
    QStringList LinesStartingWith(const QString& strPrefix) const
    {
        QStringList lines;
        for (const QString& strLine : m_lines) {
            if (strLine.startsWith(strPrefix))
                lines.append(strLine);
        }
        return lines;
    }
    void Send(const QString& strLines) { m_process.write(strLines.toUtf8()); }

private:
    QProcess m_process;
    QStringList m_lines;
};

bool ProcessRuns(qint64 nPid)
{
    return nPid > 0 && ::kill(static_cast<pid_t>(nPid), 0) == 0;
}

} // namespace

class CSuiteBrowserTest : public QObject
{
    Q_OBJECT

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};

    QString Page(const QString& strPath) const { return m_server.Url(strPath).toString(); }

    static CWindowRef FindWindow(const IBrowserHost& host, const QString& strUrl)
    {
        for (const CWindowRef& pWindow : host.Windows()) {
            if (pWindow->LocationUrl() == strUrl)
                return pWindow;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CWindowRef>();
        QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorString()));
    }

    void cleanupTestCase()
    {
        for (qint64 nPid : std::as_const(CProgram::s_startedHosts)) {
            if (ProcessRuns(nPid))
                ::kill(static_cast<pid_t>(nPid), SIGTERM);
        }
        for (qint64 nPid : std::as_const(CProgram::s_startedHosts))
            QTRY_VERIFY_WITH_TIMEOUT(!ProcessRuns(nPid), 15000);
    }

    void watchingStartsNothing()
    {
        CProgram program;
        QSignalSpy connected(&program.Host(), &IBrowserHost::Connected);
        QVERIFY(!connected.wait(1500));
        QVERIFY(CProgram::s_startedHosts.isEmpty());
        QVERIFY(!QFile::exists(Twinora::BrowserHost::CBrowserHostLauncher::SocketPath()));
    }

    void sharedBrowser()
    {
        auto pFirst = std::make_unique<CProgram>();
        QSignalSpy opened(&pFirst->Host(), &IBrowserHost::WindowOpened);
        QVERIFY(pFirst->Host().CreateWindow({Page(QStringLiteral("a.html")), {}, true}));
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(pFirst->Host(), Page(QStringLiteral("a.html"))), 20000);
        QCOMPARE(CProgram::s_startedHosts.size(), 1);

        // A second program finds the running browser and its window.
        CProgram second;
        QTRY_VERIFY_WITH_TIMEOUT(second.Host().IsConnected(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(second.Host(), Page(QStringLiteral("a.html"))), 15000);
        // A window one program opens, the other sees at once.
        QSignalSpy seen(&second.Host(), &IBrowserHost::WindowOpened);
        QVERIFY(pFirst->Host().CreateWindow({Page(QStringLiteral("b.html")), {}, true}));
        QVERIFY(seen.wait(15000));
        QCOMPARE(CProgram::s_startedHosts.size(), 1);
        // twinora-browser with addresses opens a window on each in the running browser.
        QProcess opener;
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start(QStandardPaths::findExecutable(QStringLiteral("twinora-browser")),
                     {Page(QStringLiteral("c.html")), Page(QStringLiteral("index.html"))});
        QVERIFY(opener.waitForFinished(20000));
        QCOMPARE(opener.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(second.Host(), Page(QStringLiteral("c.html"))), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(second.Host(), Page(QStringLiteral("index.html"))), 15000);
        QCOMPARE(CProgram::s_startedHosts.size(), 1);

        // The windows stay when the program that opened them ends.
        pFirst.reset();
        QTest::qWait(300);
        const CWindowRef pWindow = FindWindow(second.Host(), Page(QStringLiteral("a.html")));
        QVERIFY(pWindow);
        QVERIFY(pWindow->IsOpen());
        QVERIFY(second.Host().IsConnected());
    }

    // A browser the user started with remote debugging is watched beside the suite's; new windows
    // still open in the suite's.
    void watchesTheUsersBrowserToo()
    {
        CHeadlessChromium users;
        QVERIFY2(users.Start(), qPrintable(users.errorString()));
        CSettingsStore().WriteProfileString(Keys::Browser::RemoteDebugging, users.ActivePortFile());
        const auto pHosts = CMultiBrowserHost::ForPrograms({QStringLiteral("--headless")});
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(*pHosts, QStringLiteral("about:blank")), 15000);

        QVERIFY(pHosts->CreateWindow({Page(QStringLiteral("a.html")), {}, true}));
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(*pHosts, Page(QStringLiteral("a.html"))), 20000);
        const QUrl url = users.WebSocketUrl();
        CCdpBrowserHost direct([url](bool) { return std::make_unique<CWebSocketTransport>(url); });
        direct.Start();
        QTRY_VERIFY_WITH_TIMEOUT(direct.IsConnected() && !direct.Windows().isEmpty(), 15000);
        QTest::qWait(200);
        QCOMPARE(direct.Windows().size(), 1);
        QVERIFY(!FindWindow(direct, Page(QStringLiteral("a.html"))));
        CSettingsStore().WriteProfileString(Keys::Browser::RemoteDebugging, QString());
    }

    // The browser dies: every window quits for every program; when a browser comes back (here
    // because another program wants a window), the first program finds it again by itself.
    void browserDiesAndReturns()
    {
        CProgram watcher;
        QTRY_VERIFY_WITH_TIMEOUT(watcher.Host().IsConnected(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.Host().Windows().isEmpty(), 15000);
        const qint64 nHost = CProgram::s_startedHosts.constLast();
        QSignalSpy disconnected(&watcher.Host(), &IBrowserHost::Disconnected);
        const QList<CWindowRef> windows = watcher.Host().Windows();
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
        QVERIFY(disconnected.wait(15000));
        for (const CWindowRef& pWindow : windows)
            QVERIFY(!pWindow->IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessRuns(nHost), 15000);

        CProgram opener;
        QVERIFY(opener.Host().CreateWindow({Page(QStringLiteral("c.html")), {}, true}));
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(opener.Host(), Page(QStringLiteral("c.html"))), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(watcher.Host(), Page(QStringLiteral("c.html"))), 15000);
    }

    // Two programs, each in its own process, open windows at the same moment: each program's
    // answers name its own requests only, with the page each asked for, and the other's windows
    // reach it as nobody's. With and without bars: the windows without bars open through a page
    // of the layer's own, which every program sees come and go.
    void createdWindowsKeepTheirRequests()
    {
        CProgram program;
        QVERIFY(program.Host().CreateWindow({Page(QStringLiteral("a.html?started")), {}, true}));
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(program.Host(), Page(QStringLiteral("a.html?started"))), 20000);
        CPeer peer;
        QTRY_VERIFY_WITH_TIMEOUT(peer.Lines().contains(QStringLiteral("connected")), 15000);

        QSignalSpy opened(&program.Host(), &IBrowserHost::WindowOpened);
        QSignalSpy failed(&program.Host(), &IBrowserHost::CreateFailed);
        constexpr int kEach = 4;
        QStringList peersPages;
        QString strCommands;
        for (int n = 0; n < kEach; ++n) {
            peersPages.append(Page(QStringLiteral("b.html?peer=%1").arg(n)));
            strCommands += QStringLiteral("open %1%2\n")
                               .arg(peersPages.constLast(), n % 2 ? QStringLiteral(" plain") : QString());
        }
        peer.Send(strCommands);
        QHash<CCreateRequestId, QString> asked;
        for (int n = 0; n < kEach; ++n) {
            CCreateWindow request(Page(QStringLiteral("c.html?own=%1").arg(n)));
            request.m_bBars = n % 2 == 0;
            const CCreateRequestId nRequest = program.Host().CreateWindow(request);
            QVERIFY(nRequest != 0);
            QVERIFY(!asked.contains(nRequest));
            asked.insert(nRequest, request.m_strUrl);
        }

        const auto answered = [&] {
            QSet<CCreateRequestId> ids;
            for (const QList<QVariant>& args : std::as_const(opened))
                ids.insert(args.at(1).value<CCreateRequestId>());
            for (const QList<QVariant>& args : std::as_const(failed))
                ids.insert(args.at(1).value<CCreateRequestId>());
            return ids.contains(QSet<CCreateRequestId>(asked.keyBegin(), asked.keyEnd()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(peer.LinesStartingWith(QStringLiteral("opened ")).size() +
                                      peer.LinesStartingWith(QStringLiteral("failed ")).size(),
                                  kEach, 30000);
        for (const QString& strPage : std::as_const(peersPages))
            QTRY_VERIFY_WITH_TIMEOUT(FindWindow(program.Host(), strPage), 15000);
        QTest::qWait(300); // time for a late, wrong answer to arrive

        for (const QList<QVariant>& args : std::as_const(failed))
            QVERIFY2(asked.contains(args.at(1).value<CCreateRequestId>()), qPrintable(args.at(0).toString()));
        QCOMPARE(failed.size(), 0);
        QSet<CCreateRequestId> seen;
        for (const QList<QVariant>& args : std::as_const(opened)) {
            const auto pWindow = args.at(0).value<CWindowRef>();
            const auto nRequest = args.at(1).value<CCreateRequestId>();
            if (nRequest == 0) {
                QVERIFY2(!asked.values().contains(pWindow->LocationUrl()),
                         qPrintable(pWindow->LocationUrl()));
                continue;
            }
            QVERIFY2(asked.contains(nRequest), qPrintable(QString::number(nRequest)));
            QVERIFY(!seen.contains(nRequest));
            seen.insert(nRequest);
            QCOMPARE(pWindow->LocationUrl(), asked.value(nRequest));
        }
        // The peer's side of it, told by itself.
        QVERIFY2(peer.LinesStartingWith(QStringLiteral("stray ")).isEmpty(),
                 qPrintable(peer.Lines().join(u'\n')));
        QVERIFY2(peer.LinesStartingWith(QStringLiteral("failed ")).isEmpty(),
                 qPrintable(peer.Lines().join(u'\n')));
        for (const QString& strLine : peer.LinesStartingWith(QStringLiteral("opened "))) {
            const QStringList words = strLine.split(u' ');
            QCOMPARE(words.size(), 3);
            QVERIFY(peersPages.contains(words.at(1)));
            QCOMPARE(words.at(2), words.at(1));
        }
        for (const CWindowRef& pWindow : program.Host().Windows())
            pWindow->Quit();
    }

    // A program holds a navigation of a window and is killed before it answers: the browser lets
    // the request go on, and the window reaches its page for every other program.
    void killedProgramLeavesNoRequestPaused()
    {
        CProgram program;
        const QString strFrom = Page(QStringLiteral("a.html?held"));
        const QString strTo = Page(QStringLiteral("b.html?held"));
        QVERIFY(program.Host().CreateWindow({strFrom, {}, true}));
        QTRY_VERIFY_WITH_TIMEOUT(FindWindow(program.Host(), strFrom), 20000);
        const CWindowRef pWindow = FindWindow(program.Host(), strFrom);

        CPeer peer;
        QTRY_VERIFY_WITH_TIMEOUT(peer.Lines().contains(QStringLiteral("connected")), 15000);
        m_server.ClearRequests();
        peer.Send(QStringLiteral("hold %1 %2\n").arg(pWindow->Id(), strTo));
        QTRY_VERIFY_WITH_TIMEOUT(peer.Lines().contains(QStringLiteral("paused ") + strTo), 20000);
        // Really held: nothing has asked the server, and the window still shows its page.
        QTest::qWait(300);
        QVERIFY(m_server.RequestsTo(QStringLiteral("/b.html")).isEmpty());
        QCOMPARE(pWindow->LocationUrl(), strFrom);

        ::kill(static_cast<pid_t>(peer.Process().processId()), SIGKILL);
        QVERIFY(peer.Process().waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(pWindow->LocationUrl(), strTo, 20000);
        const QList<CFixtureRequest> requests = m_server.RequestsTo(QStringLiteral("/b.html"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().m_strQuery, QStringLiteral("held"));
        QVERIFY(pWindow->IsOpen());
        pWindow->Quit();
    }
};

TWINORA_TEST_GUILESS_MAIN(CSuiteBrowserTest)
#include "tst_suite_browser.moc"
