// How fast the browser layer reports what happens in Chromium: a window opened → WindowOpened,
// and a navigation started → BeforeNavigate, as p50 and p95 over many runs, for each way of
// reaching the browser that is available in this build: a direct websocket to a headless
// Chromium (the baseline), and the suite's browser host (its relay) when TWINORA_BENCH_HOST_SOCKET
// names its socket.

#include "CCdpBrowserHost.h"
#include "CFixtureServer.h"
#include "CHeadlessChromium.h"
#include "CLocalSocketTransport.h"
#include "CWebSocketTransport.h"
#include "IBrowserWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora::Browser;
using namespace Twinora::Test;

namespace {

constexpr int kRuns = 100;

struct CFigures
{
    std::vector<double> m_opened;
    std::vector<double> m_beforeNavigate;
};

double Percentile(std::vector<double> values, double fPercent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t nIndex = std::min(values.size() - 1, size_t(fPercent / 100.0 * double(values.size())));
    return values[nIndex];
}

// Runs the event loop until the condition holds or 10 s pass.
template <typename TCondition> bool WaitFor(TCondition&& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

bool Measure(CCdpBrowserHost& host, const CFixtureServer& server, CFigures& figures)
{
    if (!WaitFor([&] { return host.IsConnected(); }))
        return false;
    for (int i = 0; i < kRuns; ++i) {
        CWindowRef pWindow;
        QElapsedTimer timer;
        const QMetaObject::Connection opened =
            QObject::connect(&host, &IBrowserHost::WindowOpened, &host, [&](const CWindowRef& pNew) {
                if (!pWindow) {
                    figures.m_opened.push_back(double(timer.nsecsElapsed()) / 1e6);
                    pWindow = pNew;
                }
            });
        timer.start();
        host.CreateWindow({server.Url(QStringLiteral("a.html")).toString(), {}, true});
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
    for (const char* szVariable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(szVariable, home.path().toLocal8Bit());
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

    const QString strSocket = qEnvironmentVariable("TWINORA_BENCH_HOST_SOCKET");
    if (strSocket.isEmpty())
        return 0;
    CFigures relayed;
    CCdpBrowserHost host([strSocket](bool) { return std::make_unique<CLocalSocketTransport>(strSocket); });
    host.Start();
    if (!Measure(host, server, relayed)) {
        std::fprintf(stderr, "bench: the run through the browser host failed\n");
        return 1;
    }
    Print("browser host", relayed);
    std::printf("relay cost at p50: window %+.2f ms, before-navigate %+.2f ms\n",
                Percentile(relayed.m_opened, 50) - Percentile(direct.m_opened, 50),
                Percentile(relayed.m_beforeNavigate, 50) - Percentile(direct.m_beforeNavigate, 50));
    return 0;
}
