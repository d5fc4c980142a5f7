// How fast the browser layer reports what happens in Chromium: a window opened → WindowOpened,
// and a navigation started → BeforeNavigate, as p50 and p95 over many runs, for each way of
// reaching the browser that is available in this build: a direct websocket to a headless
// Chromium (the baseline), and the suite's browser host with its relay (started headless for the
// run, and ended after it).

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "browser/cdp/CWebSocketTransport.h"
#include "tests/support/CFixtureServer.h"
#include "tests/support/CHeadlessChromium.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora::Browser;
using namespace Twinora::Test;

using namespace Twinora::Bench;

namespace {

constexpr int kRuns = 100;

struct CFigures
{
    std::vector<double> m_opened;
    std::vector<double> m_beforeNavigate;
};

// Runs the event loop until the condition holds or 10 s pass.
bool Measure(CCdpBrowserHost& host, const CFixtureServer& server, CFigures& figures)
{
    if (!WaitFor([&] { return host.IsConnected(); }))
        return false;
    for (int i = 0; i < kRuns; ++i) {
        // The window exists once the browser answers the command that opens it; from then on the
        // time until it is reported is the layer's.
        CWindowRef pWindow;
        QElapsedTimer timer;
        bool bCreated = false;
        const QMetaObject::Connection opened =
            QObject::connect(&host, &IBrowserHost::WindowOpened, &host, [&](const CWindowRef& pNew) {
                if (!pWindow && bCreated) {
                    figures.m_opened.push_back(double(timer.nsecsElapsed()) / 1e6);
                    pWindow = pNew;
                }
            });
        host.Connection().Send(QStringLiteral("Target.createTarget"),
                               {{QStringLiteral("url"), server.Url(QStringLiteral("a.html")).toString()},
                                {QStringLiteral("newWindow"), true}},
                               {}, [&](const CCdpReply&) {
                                   bCreated = true;
                                   timer.start();
                               });
        const bool bOpened = WaitFor([&] { return pWindow != nullptr; });
        QObject::disconnect(opened);
        if (!bOpened)
            return false;
        WaitFor(
            [&] { return pWindow->LocationUrl().endsWith(QStringLiteral("a.html")) && !pWindow->IsBusy(); });

        bool bStarted = false;
        const QMetaObject::Connection before =
            QObject::connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, &host, [&](CBeforeNavigate&) {
                if (!bStarted)
                    figures.m_beforeNavigate.push_back(double(timer.nsecsElapsed()) / 1e6);
                bStarted = true;
            });
        timer.start();
        pWindow->Navigate({server.Url(QStringLiteral("b.html")).toString(), 0, {}, {}, {}});
        WaitFor([&] { return bStarted; });
        QObject::disconnect(before);
        pWindow->Quit();
        WaitFor([&] { return !pWindow->IsOpen(); });
    }
    return true;
}

void Print(const char* szName, const CFigures& figures)
{
    std::printf("%-18s window opened → reported   p50 %7.2f ms  p95 %7.2f ms  (%zu runs)\n", szName,
                Percentile(figures.m_opened, 50), Percentile(figures.m_opened, 95), figures.m_opened.size());
    std::printf("%-18s navigate → before-navigate p50 %7.2f ms  p95 %7.2f ms  (%zu runs)\n", szName,
                Percentile(figures.m_beforeNavigate, 50), Percentile(figures.m_beforeNavigate, 95),
                figures.m_beforeNavigate.size());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);

    CFixtureServer server(CFixtureServer::SiteFolder());
    CHeadlessChromium chromium;
    if (!server.Start() || !chromium.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server or Chromium: %s\n",
                     qPrintable(chromium.errorString()));
        return 1;
    }

    CFigures direct;
    {
        const QUrl url = chromium.WebSocketUrl();
        CCdpBrowserHost host([url](bool) { return std::make_unique<CWebSocketTransport>(url); });
        host.Start();
        if (!Measure(host, server, direct)) {
            std::fprintf(stderr, "bench: the direct websocket run failed\n");
            return 1;
        }
    }
    Print("direct websocket", direct);

    // The suite's browser host (twinora-browser next to this program or on PATH), headless.
    CFigures relayed;
    qint64 nHost = 0;
    {
        CLocalSocketTransport* pTransport = nullptr;
        CCdpBrowserHost host([&](bool) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(true, {QStringLiteral("--headless")});
            pTransport = pNew.get();
            return pNew;
        });
        host.Start();
        const bool bMeasured = Measure(host, server, relayed);
        nHost = pTransport ? pTransport->StartedHostId() : 0;
        if (!bMeasured) {
            std::fprintf(stderr, "bench: the run through the browser host failed\n");
            if (nHost > 0)
                ::kill(static_cast<pid_t>(nHost), SIGTERM);
            return 1;
        }
    }
    if (nHost > 0)
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
    Print("browser host", relayed);
    std::printf("relay cost at p50: window %+.2f ms, before-navigate %+.2f ms\n",
                Percentile(relayed.m_opened, 50) - Percentile(direct.m_opened, 50),
                Percentile(relayed.m_beforeNavigate, 50) - Percentile(direct.m_beforeNavigate, 50));
    return 0;
}
