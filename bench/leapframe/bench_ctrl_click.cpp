// How fast a Ctrl-click in one of Leapframe's windows lands in the other, through the suite's
// browser host (started headless for the run, and ended after it): from the user's click
// (Input.dispatchMouseEvent) to the other window's top document committed, for a link and for a
// posted form,
// - through Leapframe's core and the browser layer (CtrlActivated → the rule → Navigate →
//   NavigateComplete), and
// - driven directly over the protocol in the same run (CtrlActivated → Page.navigate, or for the
//   form a submission scripted in the other window → Page.frameNavigated),
// with a plain Runtime.evaluate round trip through the same relay as the unit.

#include "bench/support/BenchTools.h"
#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "leapframe/core/CIEEvents.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/core/ILeapframePrompts.h"
#include "tests/support/CFixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Twinora;
using namespace Twinora::Bench;
using namespace Twinora::Browser;
using namespace Twinora::Leapframe;
using namespace Twinora::Test;

namespace {

// Clicks per kind and per way of driving. Both click loops run twice this many turns, 240, and
// take link and form in turn.
constexpr int kRuns = 120;
// Points inside the first window's page, where the fixture has its link and its form's button.
// They depend on the layout of leapframe.html and have to move with it.
const QPoint kLink(110, 25);
const QPoint kForm(110, 265);

// Leaves each question as it was passed in and shows nothing, so no prompt can hold up a run that
// has no user.
class CSilentPrompts final : public ILeapframePrompts
{
public:
    void RunCloseQuestion(CCloseQuestion&) override {}
    void RunDisabledNotice(CDisabledNotice&) override {}
    void ShowNewWindowNotice(const QString&) override {}
    void ShowStartFailure(const QString&) override {}
};

// Milliseconds, one entry per sample. Link and form are kept apart because they reach the other
// window in different ways, and each has a direct counterpart from the same run to be divided by.
struct CFigures
{
    std::vector<double> m_evaluate;
    std::vector<double> m_link;
    std::vector<double> m_form;
    std::vector<double> m_directLink;
    std::vector<double> m_directForm;
};

// Sends the press and the release back to back without waiting for replies; the caller watches for
// the effect instead.
void Click(CCdpBrowserHost& host, const CCdpBrowserWindow& window, QPoint point, int nModifiers)
{
    // Both halves are needed, in this order: the page sees a click only when the button is
    // released.
    for (const char* szType : {"mousePressed", "mouseReleased"})
        host.Connection().Send(QStringLiteral("Input.dispatchMouseEvent"),
                               {{QStringLiteral("type"), QLatin1StringView(szType)},
                                {QStringLiteral("x"), point.x()},
                                {QStringLiteral("y"), point.y()},
                                {QStringLiteral("modifiers"), nModifiers},
                                {QStringLiteral("button"), QStringLiteral("left")},
                                {QStringLiteral("buttons"), 1},
                                {QStringLiteral("clickCount"), 1}},
                               window.SessionId());
}

// One click in the first window; the milliseconds until committed() says the second window's
// page is in, or a negative number.
template <typename TCommitted>
double ClickToCommit(CCdpBrowserHost& host, const CCdpBrowserWindow& first, QPoint point,
                     TCommitted&& committed)
{
    // Started before the press is sent, so the figure includes the way of both mouse events
    // through the relay.
    QElapsedTimer timer;
    timer.start();
    // 2 is the protocol's bit for the Ctrl key.
    Click(host, first, point, 2);
    if (!WaitFor(committed))
        return -1;
    // Read after the wait has returned, for Leapframe and for the direct way alike, so that cost
    // falls on both sides of the ratio.
    return Milliseconds(timer);
}

// The form's submission written out in the other window's page, as a program driving the
// protocol by hand would.
QString SubmitScript(const CCtrlActivation& activation)
{
    // Pairs in an array rather than an object, so that repeated field names and their order
    // survive.
    QJsonArray fields;
    // urlencoded: "+" is a blank.
    const QUrlQuery query(QString::fromUtf8(activation.m_postData).replace(u'+', QStringLiteral("%20")));
    // The query is split into items before they are decoded, so an encoded "&" stays inside its
    // value: "a=1+2%26" becomes the field a with the value "1 2&".
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        fields.append(QJsonArray{item.first, item.second});
    // Values go in as JSON, which quotes them as script literals. A JSON document needs an array
    // or object at the top, so the address is wrapped in an array and the two brackets are cut off
    // again. Both arguments go into one arg() call, which fills the places in a single pass; with
    // two chained calls, a "%2F" in the address would be taken for the place of the second
    // argument.
    return QStringLiteral(
               "(() => { const form = document.createElement('form'); form.method = 'post'; form.action = %1;"
               " for (const [name, value] of %2) { const field = document.createElement('input');"
               " field.type = 'hidden'; field.name = name; field.value = value; form.appendChild(field); }"
               " document.body.appendChild(form); form.submit(); })()")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{activation.m_strUrl}).toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1),
             QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
}

// Times the round trip first, then the clicks through Leapframe, then the same clicks driven by
// hand. The order matters, because the last part switches Leapframe's sinks off for good. Returns
// false at the first wait that times out.
bool Measure(CCdpBrowserHost& host, CFigures& figures)
{
    if (!WaitFor([&] { return host.IsConnected(); }))
        return false;
    // The texts and prompts are handed to the dialog, so they are declared before it and destroyed
    // after it.
    CStringTable texts;
    CSilentPrompts prompts;
    CVolleoDlg dlg(host, prompts, texts, [] { return QList<QRect>(); });
    dlg.OnInitDialog(0);
    // Each sink has to know the other's window before a click can be passed across. Opening the
    // pair gets 30 s instead of the usual 10.
    if (!WaitFor([&] { return dlg.Sink(0)->GetOtherBrowser() && dlg.Sink(1)->GetOtherBrowser(); }, 30000))
        return false;
    // The concrete type is needed for SessionId(). These pointers also keep both windows at hand
    // after the sinks have let go of them.
    const auto pFirst = std::static_pointer_cast<CCdpBrowserWindow>(dlg.Sink(0)->GetBrowser());
    const auto pSecond = std::static_pointer_cast<CCdpBrowserWindow>(dlg.Sink(1)->GetBrowser());
    // The title shows that the fixture page has arrived, since a window that is merely not busy
    // might not have begun to load it, and a click would then miss the link. The second window
    // only has to be idle, as its page is replaced anyway.
    if (!WaitFor(
            [&] {
                return pFirst->LocationName() == QStringLiteral("Ctrl-click fixture") && !pFirst->IsBusy() &&
                       !pSecond->IsBusy();
            },
            30000))
        return false;

    for (int i = 0; i < kRuns; ++i) {
        bool bAnswered = false;
        QElapsedTimer timer;
        timer.start();
        host.Connection().Send(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("1")}}, pFirst->SessionId(),
                               [&](const CCdpReply&) {
                                   // Taken in the reply, before WaitFor gets to see the flag.
                                   figures.m_evaluate.push_back(Milliseconds(timer));
                                   bAnswered = true;
                               });
        if (!WaitFor([&] { return bAnswered; }))
            return false;
    }

    // Through Leapframe: the other window's top document committed, as the layer reports it.
    int nCommits = 0;
    // One connection serves all the clicks: it counts commits, and each click compares against the
    // count it started from, so nothing has to be reset in between.
    const QMetaObject::Connection commits = QObject::connect(pSecond.get(), &IBrowserWindow::NavigateComplete,
                                                             &host, [&](const CFrame& frame, const QString&) {
                                                                 // Commits of frames inside the page don't count, or
                                                                 // a click could seem finished before its own
                                                                 // document is in.
                                                                 if (frame.m_bTop)
                                                                     ++nCommits;
                                                             });
    // Taking link and form in turn spreads any drift during the run evenly over both.
    for (int i = 0; i < 2 * kRuns; ++i) {
        const bool bForm = i % 2 == 1;
        // Taken before the click, so that even a very quick commit counts as later.
        const int nBefore = nCommits;
        const double fMs =
            ClickToCommit(host, *pFirst, bForm ? kForm : kLink, [&] { return nCommits > nBefore; });
        // Before the next click, the page is in and Leapframe redirects again.
        if (fMs < 0 || !WaitFor([&] { return !pSecond->IsBusy() && dlg.m_bRedirecting == 0; }))
            return false;
        (bForm ? figures.m_form : figures.m_link).push_back(fMs);
    }
    QObject::disconnect(commits);

    // Directly: Leapframe's sinks off, the other window steered over the protocol by hand.
    dlg.Sink(0)->UnadviseBrowser();
    dlg.Sink(1)->UnadviseBrowser();
    // Counted from the raw protocol event, so that this side doesn't include the layer's own
    // NavigateComplete.
    int nRawCommits = 0;
    const QMetaObject::Connection raw = QObject::connect(
        &host.Connection(), &CCdpConnection::Event, &host,
        [&](const QString& strSession, const QString& strMethod, const QJsonObject& params) {
            // The connection carries the events of every session, so the second window's are
            // picked out by session id. A frame without a parentId is the top one.
            if (strSession == pSecond->SessionId() && strMethod == QStringLiteral("Page.frameNavigated") &&
                !params.value(QStringLiteral("frame")).toObject().contains(QStringLiteral("parentId")))
                ++nRawCommits;
        });
    // Stands in for Leapframe's rule, and is connected only once the sinks are off; with both
    // active, one click would steer the second window twice. The click is still recognised by the
    // layer, so both ways share that part of the cost.
    const QMetaObject::Connection steer = QObject::connect(
        pFirst.get(), &IBrowserWindow::CtrlActivated, &host, [&](const CCtrlActivation& activation) {
            // Page.navigate can't carry a body, so a posted form has to be rebuilt and submitted
            // inside the other page.
            if (activation.m_method == "POST")
                host.Connection().Send(QStringLiteral("Runtime.evaluate"),
                                       {{QStringLiteral("expression"), SubmitScript(activation)}},
                                       pSecond->SessionId());
            else
                host.Connection().Send(QStringLiteral("Page.navigate"),
                                       {{QStringLiteral("url"), activation.m_strUrl}}, pSecond->SessionId());
        });
    // The same number and mix of clicks as through Leapframe, so that the medians can be divided
    // by each other.
    for (int i = 0; i < 2 * kRuns; ++i) {
        const bool bForm = i % 2 == 1;
        const int nBefore = nRawCommits;
        // The dialog takes no part here, so the wait that follows looks only at the window and not
        // at m_bRedirecting.
        const double fMs =
            ClickToCommit(host, *pFirst, bForm ? kForm : kLink, [&] { return nRawCommits > nBefore; });
        // Before the next click, the page is in.
        if (fMs < 0 || !WaitFor([&] { return !pSecond->IsBusy(); }))
            return false;
        (bForm ? figures.m_directForm : figures.m_directLink).push_back(fMs);
    }
    // Both handlers refer to locals of this function.
    QObject::disconnect(steer);
    QObject::disconnect(raw);
    pFirst->Quit();
    pSecond->Quit();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The private home has to be in place before the settings are written further down, so that
    // they land there.
    QTemporaryDir home;
    UsePrivateHome(home);
    QCoreApplication app(argc, argv);

    CFixtureServer server(CFixtureServer::SiteFolder());
    if (!server.Start()) {
        std::fprintf(stderr, "bench: cannot start the fixture server: %s\n",
                     qPrintable(server.ErrorString()));
        return 1;
    }
    // The pair opens on the fixture page, where the browser puts it.
    CSettingsStore store;
    // Stored before Measure builds the dialog, which opens its windows on this page. Measure then
    // waits for the page's title, so another address here would make it time out.
    store.WriteProfileString(Keys::Browser::HomePage,
                             server.Url(QStringLiteral("leapframe.html")).toString());
    store.WriteProfileInt(Keys::Leapframe::PlaceWindows, 0);

    CFigures figures;
    // A view of the transport the host owns, used only to ask for the process id while the host
    // still exists.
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
        bMeasured = Measure(host, figures);
        // Stays 0 if the factory was never called, and then nothing is signalled.
        nHost = pTransport ? pTransport->StartedHostId() : 0;
    }
    // Comes before the check of bMeasured, so the browser host is ended after a failed run as
    // well.
    if (nHost > 0)
        ::kill(static_cast<pid_t>(nHost), SIGTERM);
    if (!bMeasured) {
        std::fprintf(stderr, "bench: the run through the browser host failed\n");
        return 1;
    }
    // The median is the unit, so the first line printed shows 1.0 round trips at p50.
    const double fRoundTrip = Percentile(figures.m_evaluate, 50);
    const auto print = [fRoundTrip](const char* szName, const std::vector<double>& values) {
        const double fP50 = Percentile(values, 50);
        const double fP95 = Percentile(values, 95);
        std::printf(
            "%-44s p50 %7.2f ms (%5.1f round trips)  p95 %7.2f ms (%5.1f round trips)  (%zu clicks)\n",
            szName, fP50, fP50 / fRoundTrip, fP95, fP95 / fRoundTrip, values.size());
    };
    print("Runtime.evaluate round trip", figures.m_evaluate);
    print("link: click → committed, through Leapframe", figures.m_link);
    print("link: click → committed, driven directly", figures.m_directLink);
    print("form: click → committed, through Leapframe", figures.m_form);
    print("form: click → committed, driven directly", figures.m_directForm);
    // Above 1 means Leapframe is slower than driving by hand: 30 ms against 20 ms prints 1.50. The
    // goals are only printed for the reader; missing them doesn't change the exit code.
    std::printf("through Leapframe / directly at p50: link %.2f, form %.2f (goal ≤ 2); p95 link %.1f ms, "
                "form %.1f ms "
                "(goal ≤ 80 ms)\n",
                Percentile(figures.m_link, 50) / Percentile(figures.m_directLink, 50),
                Percentile(figures.m_form, 50) / Percentile(figures.m_directForm, 50),
                Percentile(figures.m_link, 95), Percentile(figures.m_form, 95));
    return 0;
}
