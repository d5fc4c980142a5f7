// Spreadpane's controller with the suite's browser (started headless for the run, and ended
// after it), against a plain Runtime.evaluate round trip through the same relay measured in the
// same run:
// - a user's wheel in window 2 → every other window's ScrollTo acknowledged, N = 2, 4, 8 (from
//   the wheel, and from the window's report of it);
// - start → N = 4 windows opened where asked, fixed in size and titled (the browser running);
// - an intercepted navigation → every window committed to the new page (CacheSlaves 0);
// - the master's page complete → the last follower's complete, served from its record.

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSpreadpaneDlg.h"
#include "spreadpane/core/ISpreadpanePrompts.h"
#include "tests/support/CFixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora::Bench;
using namespace Twinora::Browser;
using namespace Twinora::Spreadpane;
using namespace Twinora::Test;

namespace {

// Back-to-back round trips; the series taken after quiet runs a quarter of this, 50.
constexpr int kRoundTrips = 200;
constexpr int kScrollRuns = 100;
constexpr int kCycleRuns = 10;

// No one is there to answer a question, so each prompt returns at once. Errors go to stderr, which
// keeps the table on stdout readable.
class CSilentPrompts final : public ISpreadpanePrompts
{
public:
    ECloseChoice AskCloseChoice(const QPoint&, bool&) override { return ECloseChoice::Cancel; }
    void ShowExitNotice(const QPoint&, bool&) override {}
    void ShowError(const QString& strError) override
    {
        std::fprintf(stderr, "bench: shown: %s\n", qPrintable(strError));
    }
};

// Samples in milliseconds. The two chain members hold one inner vector per window count, in the
// order Measure runs them (2, 4, 8), and main labels them by that position.
struct CFigures
{
    std::vector<double> m_evaluate;
    std::vector<double> m_evaluateAfterQuiet;
    std::vector<std::vector<double>> m_chainFromInput;
    std::vector<std::vector<double>> m_chainFromReport;
    std::vector<double> m_start;
    std::vector<double> m_navigating;
    std::vector<double> m_served;
};

// The reply's content is not looked at: answered runs for an error reply too. It is copied into
// the reply handler and runs later, from the event loop, so whatever it captures by reference has
// to live until the reply.
void Send(CCdpBrowserHost& host, const CCdpBrowserWindow& window, const QString& strMethod,
          const QJsonObject& params, std::function<void()> answered = {})
{
    host.Connection().Send(strMethod, params, window.SessionId(), [answered](const CCdpReply&) {
        if (answered)
            answered();
    });
}

// One program's run: its windows opened, home and chained.
class CSession
{
public:
    // The signals are connected before OnInitDialog, so nothing emitted while it runs is missed,
    // and the timer starts last so that the set-up is not part of the start figure.
    CSession(CCdpBrowserHost& host, int nWindows, bool bCacheSlaves) : m_dlg(host, m_prompts)
    {
        CSpreadpaneSettings settings;
        settings.m_nInitialBrowsers = nWindows;
        settings.m_bCacheSlaves = bCacheSlaves;
        settings.m_bShowCloseWarning = false;
        settings.m_bBringForthOnDocComplete = false;
        CDisplayInfo display;
        // The made-up monitor grows with the count, 640 for each window: four windows get 2560 x
        // 900.
        display.m_rcMonitor = display.m_rcWork = QRect(0, 0, 640 * nWindows, 900);
        QObject::connect(&m_dlg, &CSpreadpaneDlg::BrowsersCreated, &m_dlg,
                         [this] { m_fCreated = Milliseconds(m_timer); });
        QObject::connect(&m_dlg, &CSpreadpaneDlg::Measured, &m_dlg, [this] { ++m_nMeasured; });
        QObject::connect(&m_dlg, &CSpreadpaneDlg::Finished, &m_dlg, [this] { m_bFinished = true; });
        m_timer.start();
        m_dlg.OnInitDialog({display}, settings);
    }
    // Members are destroyed after this body, so the dialog is still alive while the event loop
    // runs until Finished, for 10 seconds at most. The next session therefore normally begins with
    // this one's windows gone.
    ~CSession()
    {
        m_dlg.EndUnattended();
        WaitFor([this] { return m_bFinished; });
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // nMeasured counts the Measured signals since the session began, not since the call: 1 is the
    // chain of the home pages, and each later page needs one more.
    bool WaitChained(int nMeasured = 1)
    {
        return WaitFor([&] { return m_nMeasured >= nMeasured; }, 30000);
    }
    // i counts from 0, so Window(1) is the user's window 2. The downcast holds because the session
    // is only ever given a CCdpBrowserHost.
    CCdpBrowserWindow& Window(int i) const
    {
        return *std::static_pointer_cast<CCdpBrowserWindow>(m_dlg.BrowserInfo(i)->Browser());
    }

    // Declared before m_dlg, which is constructed with it: members are built in this order and
    // destroyed in the reverse one.
    CSilentPrompts m_prompts;
    CSpreadpaneDlg m_dlg;
    QElapsedTimer m_timer;
    // Stays at -1 until BrowsersCreated, which is how MeasureCycles tells that the windows are not
    // there yet.
    double m_fCreated = -1;
    int m_nMeasured = 0;
    bool m_bFinished = false;
};

// Opens one session and turns the wheel in it kScrollRuns times, adding one value to each vector
// per run. A timeout returns false, and the values gathered so far stay in the vectors.
bool MeasureChain(CCdpBrowserHost& host, int nWindows, std::vector<double>& fromInput,
                  std::vector<double>& fromReport)
{
    CSession session(host, nWindows, true);
    if (!session.WaitChained())
        return false;
    CCdpBrowserWindow& source = session.Window(1);
    for (int i = 0; i < kScrollRuns; ++i) {
        QElapsedTimer timer;
        double fReport = -1;
        // Counts acknowledgements per window, so that a window answering several times in one run
        // is still counted once.
        std::vector<int> done(size_t(nWindows), 0);
        int nAcknowledged = 0;
        double fDone = -1;
        std::vector<QMetaObject::Connection> connections;
        // Only the first scroll not marked as the program's own sets fReport; later steps of the
        // same smooth scroll leave it alone.
        connections.push_back(QObject::connect(&source, &IBrowserWindow::Scrolled, &host,
                                               [&](int, const CScrollMetrics&, bool bOwn) {
                                                   if (!bOwn && fReport < 0)
                                                       fReport = Milliseconds(timer);
                                               }));
        for (int k = 0; k < nWindows; ++k) {
            if (k == 1)
                continue;
            connections.push_back(
                QObject::connect(&session.Window(k), &IBrowserWindow::ScrollToDone, &host, [&, k] {
                    // The order of the tests matters: nothing is counted before the report, and
                    // only a window's first acknowledgement raises the total. With N = 4, windows
                    // 0, 2 and 3 each add one, and the third sets fDone.
                    if (fReport >= 0 && done[size_t(k)]++ == 0 && ++nAcknowledged == nWindows - 1)
                        fDone = Milliseconds(timer);
                }));
        }
        timer.start();
        // Even runs scroll down by 120 and odd runs back up, so the page stays near its top and
        // does not run out of room however many runs there are.
        Send(host, source, QStringLiteral("Input.dispatchMouseEvent"),
             {{QStringLiteral("type"), QStringLiteral("mouseWheel")},
              {QStringLiteral("x"), 300},
              {QStringLiteral("y"), 300},
              {QStringLiteral("deltaX"), 0},
              {QStringLiteral("deltaY"), i % 2 == 0 ? 120 : -120}});
        const bool bAll = WaitFor([&] { return fDone >= 0; });
        // Whatever a smooth scroll still reports belongs to this run.
        QElapsedTimer settle;
        settle.start();
        WaitFor([&] { return settle.elapsed() > 80; });
        // The handlers refer to variables of this pass of the loop, while their context object,
        // the host, lives on. They are taken off before the pass ends, also when it failed.
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        if (!bAll)
            return false;
        // With the report at 4 ms and the last acknowledgement at 19 ms, fromInput gets 19 and
        // fromReport 15.
        fromInput.push_back(fDone);
        fromReport.push_back(fDone - fReport);
    }
    return true;
}

// Two parts: five short sessions that give only the start figure, then one session without and one
// with CacheSlaves, each navigated kCycleRuns times.
bool MeasureCycles(CCdpBrowserHost& host, const CFixtureServer& server, CFigures& figures)
{
    for (int i = 0; i < 5; ++i) {
        CSession session(host, 4, true);
        if (!WaitFor([&] { return session.m_fCreated >= 0; }, 30000))
            return false;
        figures.m_start.push_back(session.m_fCreated);
        // The start figure is already taken. This lets the windows finish loading before the
        // destructor ends the session, and a timeout here does not fail the run.
        session.WaitChained();
    }
    for (const bool bServed : {false, true}) {
        CSession session(host, 4, bServed);
        if (!session.WaitChained())
            return false;
        for (int i = 0; i < kCycleRuns; ++i) {
            // Each run has an address of its own, as the handlers below recognise their events by
            // it: the fourth run asks for run=03 without the cache and run=13 with it.
            const QString strUrl =
                server.Url(QStringLiteral("long.html?run=%1%2").arg(bServed).arg(i)).toString();
            QElapsedTimer timer;
            timer.start();
            double fIntercepted = -1;
            double fMasterComplete = -1;
            double fLastComplete = -1;
            int nCommitted = 0;
            int nComplete = 0;
            double fAllCommitted = -1;
            std::vector<QMetaObject::Connection> connections;
            // Only a cancelled navigation counts as intercepted, and only the first one.
            connections.push_back(QObject::connect(&session.Window(1), &IBrowserWindow::BeforeNavigate, &host,
                                                   [&](const CBeforeNavigate& event) {
                                                       if (event.m_bCancel && fIntercepted < 0)
                                                           fIntercepted = Milliseconds(timer);
                                                   }));
            for (int k = 0; k < 4; ++k) {
                // Frames inside the page and events for other addresses are left out, so the
                // fourth match means that all four windows have committed.
                connections.push_back(QObject::connect(&session.Window(k), &IBrowserWindow::NavigateComplete,
                                                       &host, [&](const CFrame& frame, const QString& strAt) {
                                                           if (frame.m_bTop && strAt == strUrl &&
                                                               ++nCommitted == 4)
                                                               fAllCommitted = Milliseconds(timer);
                                                       }));
                connections.push_back(QObject::connect(&session.Window(k), &IBrowserWindow::DocumentComplete,
                                                       &host,
                                                       [&, k](const CFrame& frame, const QString& strAt) {
                                                           if (!frame.m_bTop || strAt != strUrl)
                                                               return;
                                                           // Window 0 is the master. If it completes last, both
                                                           // times are taken in this same call and the
                                                           // difference is close to zero.
                                                           if (k == 0)
                                                               fMasterComplete = Milliseconds(timer);
                                                           if (++nComplete == 4)
                                                               fLastComplete = Milliseconds(timer);
                                                       }));
            }
            // A script of the page in window 2 navigates it: intercepted and sent to all windows.
            Send(host, session.Window(1), QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"),
                   QStringLiteral("location.href = %1").arg(QLatin1Char('"') + strUrl + QLatin1Char('"'))}});
            // The home pages gave the first Measured, so run 0 waits for the second and run i for
            // number i + 2. Without this the next navigation could start before the chain of this
            // page is measured.
            const bool bDone =
                WaitFor([&] { return fLastComplete >= 0 && session.m_nMeasured >= i + 2; }, 30000);
            for (const QMetaObject::Connection& connection : connections)
                QObject::disconnect(connection);
            // Without an interception fIntercepted would still be -1, and the difference below
            // would be meaningless.
            if (!bDone || fIntercepted < 0)
                return false;
            // Each mode feeds one figure: with the cache, how far the last window trails the
            // master; without it, the time from interception to the last commit.
            if (bServed)
                figures.m_served.push_back(fLastComplete - fMasterComplete);
            else
                figures.m_navigating.push_back(fAllCommitted - fIntercepted);
        }
    }
    return true;
}

// The plain round trip comes first, in a window of its own, then the chains and the page cycles.
// The first step that fails ends the whole measurement.
bool Measure(CCdpBrowserHost& host, const CFixtureServer& server, CFigures& figures)
{
    if (!WaitFor([&] { return host.IsConnected(); }, 30000))
        return false;
    std::shared_ptr<CCdpBrowserWindow> pWindow;
    // Connected before CreateWindow so that the opening cannot be missed; openings that carry the
    // id 0 are passed over.
    const QMetaObject::Connection opened = QObject::connect(
        &host, &IBrowserHost::WindowOpened, &host, [&](const CWindowRef& pOpened, CCreateRequestId nId) {
            if (nId != 0)
                pWindow = std::static_pointer_cast<CCdpBrowserWindow>(pOpened);
        });
    host.CreateWindow({server.Url(QStringLiteral("a.html")).toString(), QRect(0, 0, 800, 600)});
    const bool bOpened = WaitFor([&] { return pWindow != nullptr; }, 30000);
    QObject::disconnect(opened);
    if (!bOpened)
        return false;
    // The next request leaves only after the last is answered, so a sample holds one round trip
    // and no queueing. The expression is trivial, to leave mostly the cost of the way there and
    // back.
    for (int i = 0; i < kRoundTrips; ++i) {
        bool bAnswered = false;
        QElapsedTimer timer;
        timer.start();
        Send(host, *pWindow, QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), QStringLiteral("1")}}, [&] {
                 // Read inside the callback: WaitFor may sit in the event loop for up to 5 ms more
                 // before it looks at its condition again.
                 figures.m_evaluate.push_back(Milliseconds(timer));
                 bAnswered = true;
             });
        if (!WaitFor([&] { return bAnswered; }))
            return false;
    }
    // The same after 80 ms of quiet, as between two of the user's scrolls: the chain's own
    // conditions, in which a round trip is slower than back to back.
    for (int i = 0; i < kRoundTrips / 4; ++i) {
        QElapsedTimer quiet;
        quiet.start();
        WaitFor([&] { return quiet.elapsed() >= 80; });
        bool bAnswered = false;
        QElapsedTimer timer;
        timer.start();
        Send(host, *pWindow, QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"), QStringLiteral("1")}}, [&] {
                 figures.m_evaluateAfterQuiet.push_back(Milliseconds(timer));
                 bAnswered = true;
             });
        if (!WaitFor([&] { return bAnswered; }))
            return false;
    }
    // The probe's window is told to quit before the sessions open theirs, so that it does not
    // share the browser with them.
    pWindow->Quit();
    for (const int nWindows : {2, 4, 8}) {
        figures.m_chainFromInput.emplace_back();
        figures.m_chainFromReport.emplace_back();
        if (!MeasureChain(host, nWindows, figures.m_chainFromInput.back(), figures.m_chainFromReport.back()))
            return false;
    }
    return MeasureCycles(host, server, figures);
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so the folder is removed only after the server and the application object
    // are gone.
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);
    const bool bHeaded = QCoreApplication::arguments().contains(QStringLiteral("--headed"));

    CFixtureServer server(CFixtureServer::SiteFolder());
    if (!server.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server: %s\n",
                     qPrintable(server.ErrorString()));
        return 1;
    }
    // Every window goes home to a long page.
    QDir().mkpath(home.path() + QStringLiteral("/Quenrow"));
    // UsePrivateHome made this folder the configuration folder, so the file is found there. It is
    // written and closed before any session starts, and needs the server running for its address.
    QFile settings(home.path() + QStringLiteral("/Quenrow/Twinora.conf"));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Browser]\nHomePage=" + server.Url(QStringLiteral("spread.html")).toEncoded() + "\n");
    settings.close();

    CFigures figures;
    // Only observes the transport, which the factory below hands over to the host. It is not used
    // after the host's block.
    CLocalSocketTransport* pTransport = nullptr;
    qint64 nHost = 0;
    bool bMeasured = false;
    {
        CCdpBrowserHost host([&](bool) {
            // On a desktop (tests/desktop/twinora-desktop -- bench_spreadpane --headed) the windows
            // are real ones, found on the X server to be titled and fixed in size.
            const QStringList hostArguments =
                bHeaded ? QStringList() : QStringList{QStringLiteral("--headless")};
            auto pNew = CLocalSocketTransport::ForSuiteHost(true, hostArguments);
            pTransport = pNew.get();
            return pNew;
        });
        host.Start();
        bMeasured = Measure(host, server, figures);
        // The process id is copied while the host, and with it the transport, still exists.
        nHost = pTransport ? pTransport->StartedHostId() : 0;
    }
    // Comes before the check of bMeasured so that a failed run ends its browser too. The test for
    // a positive id matters: kill with 0 would signal this program's whole process group.
    if (nHost > 0)
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
    if (!bMeasured) {
        std::fprintf(stderr, "bench: the run through the browser host failed\n");
        return 1;
    }
    // The median plain round trip is the unit of the table: if it is 0.5 ms, a p50 of 6 ms prints
    // as 12 round trips.
    const double fRoundTrip = Percentile(figures.m_evaluate, 50);
    const auto print = [fRoundTrip](const QString& strName, const std::vector<double>& values) {
        const double fP50 = Percentile(values, 50);
        const double fP95 = Percentile(values, 95);
        std::printf("%-52s p50 %7.2f ms (%5.1f round trips)  p95 %7.2f ms (%5.1f round trips)  (%zu runs)\n",
                    qPrintable(strName), fP50, fP50 / fRoundTrip, fP95, fP95 / fRoundTrip, values.size());
    };
    print(QStringLiteral("Runtime.evaluate round trip"), figures.m_evaluate);
    print(QStringLiteral("Runtime.evaluate round trip after 80 ms of quiet"), figures.m_evaluateAfterQuiet);
    const double fQuietTrip = Percentile(figures.m_evaluateAfterQuiet, 50);
    // Has to list the same counts in the same order as the loop in Measure, since i indexes both.
    const int nCounts[] = {2, 4, 8};
    for (size_t i = 0; i < figures.m_chainFromInput.size(); ++i) {
        print(QStringLiteral("wheel → others' ScrollTo done, N = %1").arg(nCounts[i]),
              figures.m_chainFromInput[i]);
        print(QStringLiteral("report → others' ScrollTo done, N = %1").arg(nCounts[i]),
              figures.m_chainFromReport[i]);
        // Each wheel follows at least 80 ms of settling, so the median after quiet is the fairer
        // unit for the chain.
        std::printf("  the same in round trips after quiet               p50 %5.1f  p95 %5.1f\n",
                    Percentile(figures.m_chainFromReport[i], 50) / fQuietTrip,
                    Percentile(figures.m_chainFromReport[i], 95) / fQuietTrip);
    }
    // There are only five starts, so p50 is the third smallest (index 2) and p95 the largest (4.75
    // is cut to index 4).
    print(QStringLiteral("start → 4 windows opened, placed, titled"), figures.m_start);
    print(QStringLiteral("intercepted → 4 windows committed (CacheSlaves 0)"), figures.m_navigating);
    print(QStringLiteral("master complete → last follower complete (served)"), figures.m_served);
    return 0;
}
