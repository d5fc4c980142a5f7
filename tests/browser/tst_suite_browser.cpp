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
#include <QSignalSpy>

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
};

TWINORA_TEST_GUILESS_MAIN(CSuiteBrowserTest)
#include "tst_suite_browser.moc"
