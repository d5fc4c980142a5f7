// The scroll chain at N = 32: the arithmetic alone, and a whole propagation by the controller
// over the fake browser (peers, targets and 31 ScrollTo commands recorded).

#include "bench/support/BenchTools.h"
#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSpreadpaneDlg.h"
#include "spreadpane/core/ISpreadpanePrompts.h"
#include "spreadpane/core/ScrollArithmetic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Twinora::Bench;
using namespace Twinora::Browser;
using namespace Twinora::Spreadpane;

namespace {

constexpr int kWindows = 32;
// The arithmetic runs this often; the propagation, which goes through the whole controller, a
// tenth of it.
constexpr int kRuns = 20000;

// Errors are dropped here; main notices a failed set-up by its own checks of the dialog's state.
class CSilentPrompts final : public ISpreadpanePrompts
{
public:
    ECloseChoice AskCloseChoice(const QPoint&, bool&) override { return ECloseChoice::Cancel; }
    void ShowExitNotice(const QPoint&, bool&) override {}
    void ShowError(const QString&) override {}
};

// The values come in milliseconds and are printed in microseconds, hence the factor 1000.
void Print(const char* szName, const std::vector<double>& values)
{
    std::printf("%-44s p50 %8.2f µs  p95 %8.2f µs  (%zu runs)\n", szName, Percentile(values, 50) * 1000.0,
                Percentile(values, 95) * 1000.0, values.size());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);

    std::vector<double> arithmetic;
    CScrollChain chain;
    chain.m_heights = QList<int>(kWindows, 700);
    chain.m_nOverlap = 30;
    chain.m_nScrollHeight = 200000;
    // Accesses to a volatile cannot be left out, so the compiler has to produce the results that
    // feed it.
    volatile int nSink = 0;
    for (int i = 0; i < kRuns; ++i) {
        // The source moves through all 32 windows while the position changes and stays below
        // 190000, inside the scroll height. Run 2000 has source 16, position 194000 % 190000 =
        // 4000 and style 0.
        chain.m_nSource = i % kWindows;
        chain.m_nScrollTop = (i * 97) % 190000;
        chain.m_nStyle = i % 2;
        QElapsedTimer timer;
        timer.start();
        const QList<int> targets = ComputeScrollTargets(chain);
        // The time is taken before the result is used, so only the computation is in it.
        arithmetic.push_back(Milliseconds(timer));
        nSink = nSink + targets.back();
    }

    CFakeBrowserHost host;
    CSilentPrompts prompts;
    CSpreadpaneDlg dlg(host, prompts);
    CSpreadpaneSettings settings;
    settings.m_nInitialBrowsers = kWindows;
    settings.m_bBringForthOnDocComplete = false;
    CDisplayInfo display;
    display.m_rcMonitor = display.m_rcWork = QRect(0, 0, 32 * 400, 1000);
    dlg.OnInitDialog({display}, settings);
    if (!WaitFor([&] { return dlg.BrowserCount() == kWindows && dlg.IsRunning(); })) {
        std::fprintf(stderr, "bench: the fake windows did not open\n");
        return 1;
    }
    // Kept in the dialog's order, so that index i means the same window here and there.
    QList<std::shared_ptr<CFakeBrowserWindow>> windows;
    for (int i = 0; i < kWindows; ++i)
        windows.append(host.FakeWindow(dlg.BrowserInfo(i)->WindowId()));
    // Plays one page load in each window, in a browser's order. The metrics are set before the
    // document completes, so they are in place when the controller hears of it.
    for (const auto& pWindow : std::as_const(windows)) {
        const QString strUrl = QStringLiteral("http://bench/long");
        pWindow->RaiseBeforeNavigate(pWindow->TopFrame(), strUrl, ENavigationCause::Typed);
        pWindow->RaiseNavigateComplete(pWindow->TopFrame(), strUrl);
        pWindow->SetMetrics(CFrame::kTopDocument, {700, 0, 0, 200000});
        pWindow->RaiseDocumentComplete(pWindow->TopFrame(), strUrl);
    }
    // The event loop is not run in between, so the measuring has to have happened within the
    // raised events.
    if (!dlg.IsMeasured()) {
        std::fprintf(stderr, "bench: the chain was not measured\n");
        return 1;
    }
    std::vector<double> propagation;
    for (int i = 0; i < kRuns / 10; ++i) {
        const auto& pSource = windows[i % kWindows];
        // Outside the timed part; it also keeps the recorded commands from piling up over the
        // runs.
        for (const auto& pWindow : std::as_const(windows))
            pWindow->ClearCommands();
        QElapsedTimer timer;
        timer.start();
        // The fake calls the controller directly, so the time covers what it does before
        // RaiseScroll returns. Positions stay within 30000 to 30999 and move from run to run: run
        // 20 scrolls to 30060.
        pSource->RaiseScroll(CFrame::kTopDocument, 0, 30000 + (i * 53) % 1000);
        propagation.push_back(Milliseconds(timer));
    }
    Print("ComputeScrollTargets, N = 32", arithmetic);
    Print("user's scroll → 31 ScrollTo sent (fake), N = 32", propagation);
    return nSink == 42 ? 2 : 0;
}
