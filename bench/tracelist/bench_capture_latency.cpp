// How fast Tracelist reacts to what happens in real Chromium, on the programs' own way to the
// browser: the suite's browser host (twinora-browser, started headless for the run and ended
// after it) behind a CMultiBrowserHost, watched by CTracelistWatching with the capture rules
// inserting into the item model, as the tree view wires them.
//
//   window asked → watched       CreateWindow until CTracelistWatching holds a watcher for it
//   navigate → link              Navigate (a typed address) until the page left is a link
//   click → link                 a link clicked by the page's script (location change from the
//                                page itself) until the page left is a link
//
// Pages come from the fixture site on 127.0.0.1. Each time is split where the browser's messages
// reach this process: until Target.targetCreated or Page.frameStartedNavigating the browser and
// the relay are at work; for a window, Target.attachedToTarget then ends the attach round trip,
// and the report follows once the new session is set up and the page's state read back (more
// round trips); after that, and after a navigation's event, it is Tracelist's turn. "our work" is
// the time this process spent handling the browser's messages during the interval: the rest of
// it was spent waiting for the browser.
//
// The host is built the way CMultiBrowserHost::ForPrograms builds it when no browser of the
// user's is named (the case here: the run has a home of its own), so that the transport can be
// looked at: each message is stamped just before the browser layer reads it and just after.

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CSettingsStore.h"
#include "tests/support/CFixtureServer.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/forest/CLinkNode.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Browser;
using namespace Twinora::Test;

using namespace Twinora::Bench;

namespace {

constexpr int kWindows = 40;
constexpr int kNavigations = 60;
constexpr double kWindowGoalMs = 100;
constexpr double kLinkGoalMs = 50;

// One clock for every stamp of the run.
QElapsedTimer g_clock;

qint64 Now()
{
    return g_clock.nsecsElapsed();
}

double Ms(qint64 nNs)
{
    return double(nNs) / 1e6;
}

// Runs the event loop until the condition holds or nMs pass. The figures come from stamps taken
// in the handlers, so the loop sleeps between events as a program's does; a short tick wakes it
// to look at the condition.
// Stamps the messages coming from the browser: for each marker, the arrival of the first message
// holding every part of it; and the time spent handling all of them.
class CMessageClock final : public QObject
{
public:
    using CMarker = std::vector<QByteArray>;

    void Watch(ICdpTransport& transport)
    {
        // Connected before the browser layer's own reader, so this runs first.
        connect(&transport, &ICdpTransport::MessageReceived, this, &CMessageClock::Before);
    }
    // Once the browser layer reads the transport (it connects right after making it).
    void WatchAfter(ICdpTransport& transport)
    {
        connect(&transport, &ICdpTransport::MessageReceived, this, &CMessageClock::After);
    }

    void Arm(std::vector<CMarker> markers)
    {
        m_markers = std::move(markers);
        m_markedAt.assign(m_markers.size(), -1);
    }
    // When the marker's message came, or -1.
    qint64 MarkerAt(std::size_t nMarker = 0) const
    {
        return nMarker < m_markedAt.size() ? m_markedAt[nMarker] : -1;
    }
    bool AllMarked() const
    {
        return std::none_of(m_markedAt.begin(), m_markedAt.end(), [](qint64 nAt) { return nAt < 0; });
    }
    // The handling time so far, counting the message being handled now.
    qint64 Busy() const { return m_nBusy + (m_nStart >= 0 ? Now() - m_nStart : 0); }

private:
    void Before(const QByteArray& message)
    {
        m_nStart = Now();
        for (std::size_t i = 0; i < m_markers.size(); ++i) {
            if (m_markedAt[i] < 0 &&
                std::all_of(m_markers[i].begin(), m_markers[i].end(),
                            [&](const QByteArray& part) { return message.contains(part); }))
                m_markedAt[i] = m_nStart;
        }
    }
    void After(const QByteArray&)
    {
        if (m_nStart >= 0)
            m_nBusy += Now() - m_nStart;
        m_nStart = -1;
    }

    std::vector<CMarker> m_markers;
    std::vector<qint64> m_markedAt;
    qint64 m_nStart = -1;
    qint64 m_nBusy = 0;
};

// What the tree view does with a new link, without the widget: the item model's insertion. It
// stamps the link of the page a run waits for, and the handling time at that moment.
class CBenchLinkView final : public ILinkView
{
public:
    CBenchLinkView(CLinkTreeModel& model, const CMessageClock& messages)
        : m_model(model), m_messages(messages)
    {}

    void Arm(const QString& strUrl)
    {
        m_strWanted = strUrl;
        m_nAddedAt = -1;
    }
    qint64 AddedAt() const { return m_nAddedAt; }
    qint64 BusyAtAdded() const { return m_nBusyAtAdded; }

    void BeginInsertItem(CLinkNode* pParent) override { m_model.BeginAppend(pParent); }
    void EndInsertItem(CLinkNode* pLink) override
    {
        m_model.EndAppend();
        if (m_nAddedAt < 0 && !m_strWanted.isEmpty() && pLink->GetURL() == m_strWanted) {
            m_nAddedAt = Now();
            m_nBusyAtAdded = m_messages.Busy();
        }
    }
    void SelectItem(CLinkNode*) override {}
    void SetDocumentModified() override {}

private:
    CLinkTreeModel& m_model;
    const CMessageClock& m_messages;
    QString m_strWanted;
    qint64 m_nAddedAt = -1;
    qint64 m_nBusyAtAdded = 0;
};

// One measured figure and its parts, in ms.
struct CSeries
{
    std::vector<double> m_total;
    std::vector<double> m_toEvent;    // asked → the browser's event reached this process
    std::vector<double> m_afterEvent; // event → link (navigations), → attached (windows)
    std::vector<double> m_setup;      // attached → reported (windows only)
    std::vector<double> m_watch;      // reported → watched (windows only)
    std::vector<double> m_ours;       // time spent handling messages meanwhile
};

void PrintLine(const QByteArray& name, const std::vector<double>& values, double fGoalMs = 0)
{
    // Padded by characters, not bytes: the arrows are three bytes each.
    const QString strName = QString::fromUtf8(name).leftJustified(40);
    std::printf("%s p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms", strName.toUtf8().constData(),
                Percentile(values, 50), Percentile(values, 95),
                values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
    if (fGoalMs > 0)
        std::printf("  (%zu runs)  goal p95 < %.0f ms: %s", values.size(), fGoalMs,
                    Percentile(values, 95) < fGoalMs ? "met" : "NOT MET");
    std::printf("\n");
}

void PrintSeries(const QByteArray& name, const QByteArray& event, const CSeries& series, double fGoalMs)
{
    PrintLine(name, series.m_total, fGoalMs);
    PrintLine("  asked → " + event + " in", series.m_toEvent);
    if (!series.m_watch.empty()) {
        PrintLine("  " + event + " in → attachedToTarget in", series.m_afterEvent);
        PrintLine("  attachedToTarget in → reported", series.m_setup);
        PrintLine("  reported → watched", series.m_watch);
    } else {
        PrintLine("  " + event + " in → link", series.m_afterEvent);
    }
    PrintLine("  our work in all of it", series.m_ours);
}

// The runs, and the two handlers around the watching's own handler of a new window.
class CBench
{
public:
    CBench(const CFixtureServer& server, IBrowserHost& host, CCdpBrowserHost& cdpHost,
           CMessageClock& messages, CBenchLinkView& view)
        : m_server(server), m_host(host), m_cdpHost(cdpHost), m_messages(messages), m_view(view)
    {}

    void SetWatching(const CTracelistWatching* pWatching) { m_pWatching = pWatching; }

    QString NextPage() { return m_server.Url(QStringLiteral("a.html?n=%1").arg(++m_nPage)).toString(); }

    // Connected before the watching: the window asked for is reported.
    void OnReported(const CWindowRef& pNew)
    {
        if (m_bOpening && !m_pOpened) {
            m_pOpened = pNew;
            m_nReportedAt = Now();
        }
    }
    // Connected after the watching: its handler has run, the window should be watched now.
    void OnWatched(const CWindowRef& pNew)
    {
        if (m_bOpening && pNew == m_pOpened && m_pWatching && m_pWatching->IsBrowserKnown(pNew) != 0) {
            m_nWatchedAt = Now();
            m_nBusyAtWatched = m_messages.Busy();
        }
    }

    // Opens a window on a new page and waits until it is watched and has loaded; null on failure.
    CWindowRef OpenWatched(CSeries* pSeries)
    {
        const QString strUrl = NextPage();
        m_pOpened.reset();
        m_nWatchedAt = -1;
        m_messages.Arm({{"\"Target.targetCreated\"", "\"type\":\"page\""},
                        {"\"Target.attachedToTarget\"", "\"type\":\"page\""}});
        const qint64 nBusyBefore = m_messages.Busy();
        m_bOpening = true;
        const qint64 nAsked = Now();
        m_host.CreateWindow({strUrl, {}, true});
        const bool bWatched = WaitFor([&] { return m_nWatchedAt >= 0; });
        m_bOpening = false;
        const CWindowRef pWindow = std::exchange(m_pOpened, nullptr);
        if (!bWatched || !m_messages.AllMarked())
            return nullptr;
        if (pSeries != nullptr) {
            pSeries->m_total.push_back(Ms(m_nWatchedAt - nAsked));
            pSeries->m_toEvent.push_back(Ms(m_messages.MarkerAt() - nAsked));
            pSeries->m_afterEvent.push_back(Ms(m_messages.MarkerAt(1) - m_messages.MarkerAt()));
            pSeries->m_setup.push_back(Ms(m_nReportedAt - m_messages.MarkerAt(1)));
            pSeries->m_watch.push_back(Ms(m_nWatchedAt - m_nReportedAt));
            pSeries->m_ours.push_back(Ms(m_nBusyAtWatched - nBusyBefore));
        }
        if (!WaitFor([&] { return pWindow->LocationUrl() == strUrl && !pWindow->IsBusy(); }))
            return nullptr;
        return pWindow;
    }

    // One navigation away from the page shown, a typed address or a click; false on failure.
    bool Navigate(const CWindowRef& pWindow, bool bClick, CSeries* pSeries)
    {
        const QString strLeft = pWindow->LocationUrl();
        const QString strNext = NextPage();
        m_messages.Arm({{"\"Page.frameStartedNavigating\"", QStringLiteral("n=%1\"").arg(m_nPage).toUtf8()}});
        m_view.Arm(strLeft);
        const qint64 nBusyBefore = m_messages.Busy();
        const qint64 nAsked = Now();
        if (bClick) {
            const auto* pCdp = dynamic_cast<const CCdpBrowserWindow*>(pWindow.get());
            if (pCdp == nullptr)
                return false;
            const QString strScript =
                QStringLiteral("{ const a = document.getElementById('next'); a.href = '%1'; a.click(); }")
                    .arg(strNext);
            m_cdpHost.Connection().Send(
                QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), strScript}, {QStringLiteral("userGesture"), true}},
                pCdp->SessionId(), {});
        } else if (!pWindow->Navigate({strNext, 0, {}, {}, {}})) {
            return false;
        }
        if (!WaitFor([&] { return m_view.AddedAt() >= 0; }) || m_messages.MarkerAt() < 0)
            return false;
        if (pSeries != nullptr) {
            pSeries->m_total.push_back(Ms(m_view.AddedAt() - nAsked));
            pSeries->m_toEvent.push_back(Ms(m_messages.MarkerAt() - nAsked));
            pSeries->m_afterEvent.push_back(Ms(m_view.AddedAt() - m_messages.MarkerAt()));
            pSeries->m_ours.push_back(Ms(m_view.BusyAtAdded() - nBusyBefore));
        }
        return WaitFor([&] { return pWindow->LocationUrl() == strNext && !pWindow->IsBusy(); });
    }

private:
    const CFixtureServer& m_server;
    IBrowserHost& m_host;
    CCdpBrowserHost& m_cdpHost;
    CMessageClock& m_messages;
    CBenchLinkView& m_view;
    const CTracelistWatching* m_pWatching = nullptr;
    int m_nPage = 0;

    bool m_bOpening = false;
    CWindowRef m_pOpened;
    qint64 m_nReportedAt = -1;
    qint64 m_nWatchedAt = -1;
    qint64 m_nBusyAtWatched = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);
    g_clock.start();

    CFixtureServer server(CFixtureServer::SiteFolder());
    if (!server.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server: %s\n",
                     qPrintable(server.ErrorString()));
        return 1;
    }

    CMessageClock messages;
    QPointer<CLocalSocketTransport> pTransport;
    qint64 nHost = 0;
    CCdpBrowserHost* pCdpHost = nullptr;
    std::unique_ptr<CMultiBrowserHost> pHost;
    {
        auto pSuite = std::make_unique<CCdpBrowserHost>([&](bool bStartBrowser) {
            auto pNew = CLocalSocketTransport::ForSuiteHost(bStartBrowser, {QStringLiteral("--headless")});
            messages.Watch(*pNew);
            pTransport = pNew.get();
            return pNew;
        });
        pCdpHost = pSuite.get();
        QObject::connect(pCdpHost, &IBrowserHost::Connected, &messages, [&] {
            if (pTransport) {
                messages.WatchAfter(*pTransport);
                nHost = std::max(nHost, pTransport->StartedHostId());
            }
        });
        pSuite->Start();
        std::vector<std::unique_ptr<IBrowserHost>> hosts;
        hosts.push_back(std::move(pSuite));
        pHost = std::make_unique<CMultiBrowserHost>(std::move(hosts));
    }

    // As the tree view wires them: the rules with the settings (all defaults here), the item
    // model behind ILinkView, the watching on the host, with the bench's handlers of a new window
    // on either side of the watching's.
    CLinkTree tree;
    CLinkTreeModel model(tree);
    CBenchLinkView view(model, messages);
    CSystemClock clock;
    CCaptureRules rules(tree, view, clock);
    rules.LoadSettings(CSettingsStore());
    CBench bench(server, *pHost, *pCdpHost, messages, view);
    QObject::connect(pHost.get(), &IBrowserHost::WindowOpened, pHost.get(),
                     [&bench](const CWindowRef& pNew) { bench.OnReported(pNew); });
    auto pWatching = std::make_unique<CTracelistWatching>(tree, rules, pHost.get());
    bench.SetWatching(pWatching.get());
    QObject::connect(pHost.get(), &IBrowserHost::WindowOpened, pHost.get(),
                     [&bench](const CWindowRef& pNew) { bench.OnWatched(pNew); });

    int nResult = 0;
    CSeries windows;
    CSeries typed;
    CSeries clicked;
    // The first window starts the host and the browser, which is not what is measured; it stays
    // open for the navigations.
    const CWindowRef pWindow = bench.OpenWatched(nullptr);
    if (!pWindow) {
        std::fprintf(stderr, "bench: no watched window: %s\n", qPrintable(pHost->errorString()));
        nResult = 1;
    }
    for (int i = 0; nResult == 0 && i < kWindows; ++i) {
        const CWindowRef pOther = bench.OpenWatched(&windows);
        if (!pOther) {
            std::fprintf(stderr, "bench: window %d was not watched\n", i + 1);
            nResult = 1;
            break;
        }
        pOther->Quit();
        WaitFor([&] { return !pOther->IsOpen(); });
    }
    // The first navigations settle the window's watcher on a link of its own; then typed
    // addresses and clicks in turn.
    for (int i = 0; nResult == 0 && i < 2; ++i)
        if (!bench.Navigate(pWindow, false, nullptr))
            nResult = 1;
    for (int i = 0; nResult == 0 && i < 2 * kNavigations; ++i) {
        const bool bClick = i % 2 == 1;
        if (!bench.Navigate(pWindow, bClick, bClick ? &clicked : &typed)) {
            std::fprintf(stderr, "bench: navigation %d was not recorded\n", i + 1);
            nResult = 1;
        }
    }

    pWatching.reset();
    pHost.reset();
    if (nHost > 0)
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
    if (nResult != 0)
        return nResult;

    std::printf("Tracelist against headless Chromium through the suite's browser host; pages on 127.0.0.1\n");
    PrintSeries("window asked → watched", "targetCreated", windows, kWindowGoalMs);
    PrintSeries("navigate → link in the forest", "frameStartedNavigating", typed, kLinkGoalMs);
    PrintSeries("click → link in the forest", "frameStartedNavigating", clicked, kLinkGoalMs);
    std::printf("forest: %d links\n", static_cast<int>(tree.GetLinkCount()));
    return 0;
}
