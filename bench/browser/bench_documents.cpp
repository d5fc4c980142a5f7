// How fast the documents of windows answer through the suite's browser host (started headless
// for the run, and ended after it), against a plain Runtime.evaluate round trip through the same
// relay measured in the same run:
// - a user's scroll in one window (a real mouse wheel, Input.dispatchMouseEvent) → Scrolled;
// - ScrollTo in three other windows → all three ScrollToDone.

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora::Browser;
using namespace Twinora::Test;

using namespace Twinora::Bench;

namespace {

// Samples taken for each of the three measurements.
constexpr int kRuns = 200;
// The first window gets the wheel and the other three are scrolled by the program. The "3 windows"
// in the label that main prints is plain text and doesn't follow this constant.
constexpr int kWindows = 4;

// Milliseconds, one entry per run. Measure fills the vectors, and main turns them into percentiles
// once the host is gone.
struct CFigures
{
    std::vector<double> m_evaluate;
    std::vector<double> m_userScroll;
    std::vector<double> m_scrollTo;
};

// Runs the three measurements one after the other on the same four windows, and gives up with
// false as soon as one of the waits it checks times out.
bool Measure(CCdpBrowserHost& host, const CFixtureServer& server, CFigures& figures)
{
    if (!WaitFor([&] { return host.IsConnected(); }))
        return false;
    std::vector<std::shared_ptr<CCdpBrowserWindow>> windows;
    // An opening with request id 0 isn't kept, so the count below covers only openings that carry
    // an id. The cast is unchecked and relies on this host's windows being CCdpBrowserWindow; the
    // concrete type is needed for SessionId().
    const QMetaObject::Connection opened = QObject::connect(
        &host, &IBrowserHost::WindowOpened, &host, [&](const CWindowRef& pWindow, CCreateRequestId nId) {
            if (nId != 0)
                windows.push_back(std::static_pointer_cast<CCdpBrowserWindow>(pWindow));
        });
    for (int i = 0; i < kWindows; ++i)
        host.CreateWindow({server.Url(QStringLiteral("long.html")).toString(), QRect(i * 200, 0, 800, 600)});
    // A window counts as ready when its page is tall enough for every later target: the lowest is
    // 1203, and with a window 600 high that reaches 1803, below the 2000 asked for here.
    const bool bOpened = WaitFor([&] {
        return windows.size() == kWindows &&
               std::all_of(windows.begin(), windows.end(), [](const auto& pWindow) {
                   return pWindow->Metrics(CFrame::kTopDocument).m_nScrollHeight > 2000;
               });
    });
    QObject::disconnect(opened);
    if (!bOpened)
        return false;
    CCdpBrowserWindow& source = *windows[0];

    for (int i = 0; i < kRuns; ++i) {
        bool bAnswered = false;
        QElapsedTimer timer;
        timer.start();
        host.Connection().Send(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("1")}}, source.SessionId(),
                               [&](const CCdpReply&) {
                                   // Recorded in the reply itself, so the time WaitFor takes to
                                   // notice the flag isn't part of the unit the other figures are
                                   // divided by.
                                   figures.m_evaluate.push_back(Milliseconds(timer));
                                   bAnswered = true;
                               });
        // The next request leaves only after this answer, so requests don't queue behind each
        // other.
        if (!WaitFor([&] { return bAnswered; }))
            return false;
    }

    // The user scrolls up and down the middle of the page.
    bool bDone = false;
    // Starts the wheel runs at 1000, away from the top, so that there is room to scroll both ways.
    const QMetaObject::Connection placed =
        QObject::connect(&source, &IBrowserWindow::ScrollToDone, &host, [&] { bDone = true; });
    source.ScrollTo(CFrame::kTopDocument, 0, 1000);
    WaitFor([&] { return bDone; });
    QObject::disconnect(placed);
    for (int i = 0; i < kRuns; ++i) {
        bool bReported = false;
        QElapsedTimer timer;
        const QMetaObject::Connection scrolled = QObject::connect(
            &source, &IBrowserWindow::Scrolled, &host, [&](int, const CScrollMetrics&, bool bOwn) {
                // Scrolls the program itself caused are skipped, and of the several reports a
                // smooth scroll can give only the first is timed.
                if (!bOwn && !bReported) {
                    figures.m_userScroll.push_back(Milliseconds(timer));
                    bReported = true;
                }
            });
        timer.start();
        // The point is the middle of an 800 by 600 window. The sign alternates so that the page
        // swings about its start; 200 turns of 120 in one direction would add up to 24000 pixels
        // and could run into the end of the page, where a wheel reports nothing.
        host.Connection().Send(QStringLiteral("Input.dispatchMouseEvent"),
                               {{QStringLiteral("type"), QStringLiteral("mouseWheel")},
                                {QStringLiteral("x"), 400},
                                {QStringLiteral("y"), 300},
                                {QStringLiteral("deltaX"), 0},
                                {QStringLiteral("deltaY"), i % 2 == 0 ? 120 : -120}},
                               source.SessionId());
        const bool bSeen = WaitFor([&] { return bReported; });
        // Whatever a smooth scroll still reports belongs to this run.
        QElapsedTimer settle;
        // Waiting through WaitFor keeps the event loop running, so late reports arrive while this
        // run's connection stands and bReported is already set. Otherwise they would be taken for
        // the answer to the next wheel turn.
        settle.start();
        WaitFor([&] { return settle.elapsed() > 60; });
        QObject::disconnect(scrolled);
        if (!bSeen)
            return false;
    }

    // The program re-aligns the three other windows.
    for (int i = 0; i < kRuns; ++i) {
        int nDone = 0;
        QElapsedTimer timer;
        std::vector<QMetaObject::Connection> connections;
        for (int k = 1; k < kWindows; ++k)
            connections.push_back(QObject::connect(windows[size_t(k)].get(), &IBrowserWindow::ScrollToDone,
                                                   &host, [&] { ++nDone; }));
        timer.start();
        // Targets lie between 500 and 1203 and differ between the windows and from one run to the
        // next, so each call has a real distance to cover. Run 0 sends the windows to 537, 574 and
        // 611, run 1 to 574, 611 and 648.
        for (int k = 1; k < kWindows; ++k)
            windows[size_t(k)]->ScrollTo(CFrame::kTopDocument, 0, 500 + 37 * ((i + k) % 20));
        const bool bAll = WaitFor([&] { return nDone == kWindows - 1; });
        // One figure for the whole group, set by the slowest window. It is read after the wait, so
        // unlike the two figures above it includes the return from WaitFor.
        figures.m_scrollTo.push_back(Milliseconds(timer));
        // The handlers refer to this run's nDone, so they go before the next run or a return.
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        if (!bAll)
            return false;
    }
    for (const auto& pWindow : windows)
        pWindow->Quit();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so the folder is set up before Qt starts and removed after
    // the application object is gone.
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);

    CFixtureServer server(CFixtureServer::SiteFolder());
    if (!server.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server: %s\n",
                     qPrintable(server.ErrorString()));
        return 1;
    }
    CFigures figures;
    // Not owned: the host gets the transport from the factory, so this pointer is good only while
    // the host lives. That is why the process id is read inside the block below.
    CLocalSocketTransport* pTransport = nullptr;
    qint64 nHost = 0;
    bool bMeasured = false;
    {
        CCdpBrowserHost host([&](bool) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(true, {QStringLiteral("--headless")});
            pTransport = pNew.get();
            return pNew;
        });
        host.Start();
        bMeasured = Measure(host, server, figures);
        nHost = pTransport ? pTransport->StartedHostId() : 0;
    }
    // Signalled after the host object is destroyed, and before the result is checked, so a failed
    // run ends the browser too. The test matters because kill with pid 0 would signal this
    // program's own process group.
    if (nHost > 0)
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
    if (!bMeasured) {
        std::fprintf(stderr, "bench: the run through the browser host failed\n");
        return 1;
    }
    // The unit for every line printed: with a median round trip of 0.5 ms, a figure of 2 ms shows
    // as 4.0 round trips.
    const double fRoundTrip = Percentile(figures.m_evaluate, 50);
    const auto print = [fRoundTrip](const char* szName, const std::vector<double>& values) {
        const double fP50 = Percentile(values, 50);
        const double fP95 = Percentile(values, 95);
        std::printf("%-36s p50 %7.2f ms (%5.1f round trips)  p95 %7.2f ms (%5.1f round trips)  (%zu runs)\n",
                    szName, fP50, fP50 / fRoundTrip, fP95, fP95 / fRoundTrip, values.size());
    };
    print("Runtime.evaluate round trip", figures.m_evaluate);
    print("user's wheel → Scrolled", figures.m_userScroll);
    print("ScrollTo in 3 windows → all done", figures.m_scrollTo);
    return 0;
}
