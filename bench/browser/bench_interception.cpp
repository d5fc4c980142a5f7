// What steering navigations costs, through the suite's browser host and its relay (started
// headless for the run, and ended after it), each figure set against a plain Runtime.evaluate
// round trip through the same relay in the same run:
// - a navigation held and let go (the Fetch domain on documents), against the same navigation
//   not held: the added time from Navigate to the new document's commit, p50; and, to tell the
//   browser's part from the layer's, the same with Fetch enabled behind the layer's back and
//   every pause continued at once;
// - a follower served from a master's record: the master's page complete → the follower's page
//   complete, p50;
// - the memory a recorded page takes (a posted page of 1 MiB, echoed back): the record's bytes,
//   and the growth of this process's peak resident size while it is recorded.

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CCdpResponseRecord.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "tests/support/CFixtureServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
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

constexpr int kRuns = 100;

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the condition holds or 10 s pass.
// The peak resident size of this process, in KiB.
qint64 PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

std::shared_ptr<CCdpBrowserWindow> OpenWindow(CCdpBrowserHost& host, const QString& strUrl)
{
    CWindowRef pWindow;
    const QMetaObject::Connection opened =
        QObject::connect(&host, &IBrowserHost::WindowOpened, &host,
                         [&](const CWindowRef& pNew, CCreateRequestId) { pWindow = pNew; });
    host.CreateWindow(CCreateWindow(strUrl));
    WaitFor([&] { return pWindow != nullptr; });
    QObject::disconnect(opened);
    if (!pWindow)
        return nullptr;
    WaitFor([&] { return pWindow->LocationUrl() == strUrl && !pWindow->IsBusy(); });
    return host.FindWindow(pWindow->Id());
}

std::vector<double> RoundTrips(CCdpBrowserHost& host, const CCdpBrowserWindow& window)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        bool bAnswered = false;
        timer.start();
        host.Connection().Send(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("1")}}, window.SessionId(),
                               [&](const CCdpReply&) {
                                   times.push_back(Ms(timer));
                                   bAnswered = true;
                               });
        WaitFor([&] { return bAnswered; });
    }
    return times;
}

// Navigate → the top frame commits the new document, alternating between two pages.
std::vector<double> Navigations(CCdpBrowserWindow& window, const CFixtureServer& server)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const QString strUrl =
            server.Url(i % 2 ? QStringLiteral("a.html") : QStringLiteral("b.html")).toString();
        QElapsedTimer timer;
        bool bCommitted = false;
        const QMetaObject::Connection committed =
            QObject::connect(&window, &IBrowserWindow::NavigateComplete, &window, [&](const CFrame& frame) {
                if (frame.m_bTop && !bCommitted) {
                    times.push_back(Ms(timer));
                    bCommitted = true;
                }
            });
        timer.start();
        window.Navigate({strUrl, 0, {}, {}, {}});
        WaitFor([&] { return bCommitted; });
        QObject::disconnect(committed);
        WaitFor([&] { return !window.IsBusy(); });
    }
    return times;
}

bool DocumentDone(CCdpBrowserWindow& window, bool& bDone, QMetaObject::Connection& connection)
{
    bDone = false;
    connection = QObject::connect(&window, &IBrowserWindow::DocumentComplete, &window,
                                  [&bDone](const CFrame& frame) { bDone = bDone || frame.m_bTop; });
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);

    CFixtureServer server(CFixtureServer::SiteFolder());
    if (!server.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server\n");
        return 1;
    }

    CLocalSocketTransport* pTransport = nullptr;
    auto pHost = std::make_unique<CCdpBrowserHost>([&](bool) {
        auto pNew = CLocalSocketTransport::ForSuiteHost(true, {QStringLiteral("--headless")});
        pTransport = pNew.get();
        return pNew;
    });
    pHost->Start();
    const auto stopHost = [&] {
        const qint64 nHost = pTransport ? pTransport->StartedHostId() : 0;
        pHost.reset();
        if (nHost > 0)
            ::kill(static_cast<pid_t>(nHost), SIGTERM);
    };
    const auto fail = [&](const char* szWhat) {
        std::fprintf(stderr, "bench: %s\n", szWhat);
        stopHost();
        return 1;
    };
    if (!WaitFor([&] { return pHost->IsConnected(); }))
        return fail("the browser host did not connect");

    const auto pWindow = OpenWindow(*pHost, server.Url(QStringLiteral("a.html")).toString());
    if (!pWindow)
        return fail("no window");
    const double fRoundTrip = Percentile(RoundTrips(*pHost, *pWindow), 50);

    const std::vector<double> plain = Navigations(*pWindow, server);
    // The browser's own part: Fetch enabled on the session behind the layer's back, each pause
    // continued at once (the layer answers a pause it does not hold that way).
    const auto sendAndWait = [&](const QString& strMethod, const QJsonObject& params) {
        bool bAnswered = false;
        pHost->Connection().Send(strMethod, params, pWindow->SessionId(),
                                 [&](const CCdpReply&) { bAnswered = true; });
        WaitFor([&] { return bAnswered; });
    };
    sendAndWait(QStringLiteral("Fetch.enable"),
                {{QStringLiteral("patterns"),
                  QJsonArray{QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Document")},
                                         {QStringLiteral("requestStage"), QStringLiteral("Request")}}}}});
    const std::vector<double> fetchOnly = Navigations(*pWindow, server);
    sendAndWait(QStringLiteral("Fetch.disable"), {});
    pWindow->SetInterceptNavigations(true);
    const QMetaObject::Connection held = QObject::connect(pWindow.get(), &IBrowserWindow::BeforeNavigate,
                                                          pWindow.get(), [](CBeforeNavigate&) {});
    const std::vector<double> intercepted = Navigations(*pWindow, server);
    QObject::disconnect(held);
    pWindow->SetInterceptNavigations(false);
    if (plain.size() != size_t(kRuns) || intercepted.size() != size_t(kRuns))
        return fail("navigations did not commit");

    // Master and follower; the page is taken from the server by the master only.
    const auto pFollower = OpenWindow(*pHost, server.Url(QStringLiteral("a.html")).toString());
    if (!pFollower)
        return fail("no follower window");
    pWindow->RecordResponses(64 * 1024 * 1024);
    pFollower->ServeFrom(pWindow);
    std::vector<double> served;
    std::vector<double> loaded;
    for (int i = 0; i < kRuns; ++i) {
        const QString strUrl =
            server.Url(i % 2 ? QStringLiteral("frames.html") : QStringLiteral("long.html")).toString();
        bool bMaster = false;
        bool bFollower = false;
        QMetaObject::Connection masterDone;
        QMetaObject::Connection followerDone;
        DocumentDone(*pWindow, bMaster, masterDone);
        DocumentDone(*pFollower, bFollower, followerDone);
        QElapsedTimer timer;
        timer.start();
        pWindow->Navigate({strUrl, 0, {}, {}, {}});
        WaitFor([&] { return bMaster; });
        loaded.push_back(Ms(timer));
        // Its last body is asked for at loadingFinished and may still be on its way.
        const auto pRecord = pWindow->ResponseRecord();
        WaitFor([&] { return pRecord && !pRecord->IsPending(CCdpResponseRecord::Key("GET", strUrl, {})); });
        timer.start();
        pFollower->Navigate({strUrl, 0, {}, {}, {}});
        WaitFor([&] { return bFollower; });
        if (bFollower)
            served.push_back(Ms(timer));
        QObject::disconnect(masterDone);
        QObject::disconnect(followerDone);
        WaitFor([&] { return !pWindow->IsBusy() && !pFollower->IsBusy(); });
    }
    // A posted page of 1 MiB, echoed back: what one large recorded page costs.
    const qint64 nPeakBefore = PeakResidentKiB();
    QByteArray body = "data=";
    body.append(1024 * 1024, 'x');
    {
        bool bMaster = false;
        QMetaObject::Connection masterDone;
        DocumentDone(*pWindow, bMaster, masterDone);
        pWindow->Navigate({server.Url(QStringLiteral("echo")).toString(), 0, {}, body, {}});
        WaitFor([&] { return bMaster; });
        QObject::disconnect(masterDone);
    }
    const auto pRecord = pWindow->ResponseRecord();
    WaitFor([&] { return pRecord && pRecord->Count() > 0 && pRecord->Bytes() > body.size(); });
    const qint64 nRecordBytes = pRecord ? pRecord->Bytes() : 0;
    const qint64 nPeakAfter = PeakResidentKiB();
    stopHost();
    if (served.size() != size_t(kRuns))
        return fail("the follower did not complete every page");

    const double fPlain = Percentile(plain, 50);
    const double fHeld = Percentile(intercepted, 50);
    const double fServed = Percentile(served, 50);
    std::printf("Runtime.evaluate round trip through the relay   p50 %7.2f ms  (%d runs)\n", fRoundTrip,
                kRuns);
    std::printf("navigate → commit, not held                     p50 %7.2f ms  p95 %7.2f ms\n", fPlain,
                Percentile(plain, 95));
    std::printf("navigate → commit, held and let go              p50 %7.2f ms  p95 %7.2f ms\n", fHeld,
                Percentile(intercepted, 95));
    std::printf(
        "navigate → commit, Fetch alone, no hold         p50 %7.2f ms  = %+.2f round trips over not held\n",
        Percentile(fetchOnly, 50), (Percentile(fetchOnly, 50) - fPlain) / fRoundTrip);
    std::printf("  added by holding                              p50 %+7.2f ms  = %.2f round trips\n",
                fHeld - fPlain, (fHeld - fPlain) / fRoundTrip);
    // What the layer adds to the browser's own pause: the part a better hold could save.
    std::printf("  of that the layer's (held − Fetch alone)      p50 %+7.2f ms  = %+.2f round trips\n",
                fHeld - Percentile(fetchOnly, 50), (fHeld - Percentile(fetchOnly, 50)) / fRoundTrip);
    std::printf("master navigate → complete (from the server)   p50 %7.2f ms  p95 %7.2f ms\n",
                Percentile(loaded, 50), Percentile(loaded, 95));
    std::printf(
        "master complete → follower complete             p50 %7.2f ms  p95 %7.2f ms  = %.2f round trips\n",
        fServed, Percentile(served, 95), fServed / fRoundTrip);
    std::printf("recorded page posting %lld bytes, echoed       %lld bytes kept (%.2f× the body); peak "
                "resident +%lld KiB\n",
                qint64(body.size()), nRecordBytes, double(nRecordBytes) / double(body.size()),
                nPeakAfter - nPeakBefore);
    return 0;
}
