#include "browser/IBrowserHost.h"
#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "tests/support/CFixedClock.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

#include <QPointer>

#include <functional>
#include <unordered_set>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Browser;
using namespace Twinora::Test;
using namespace std::chrono_literals;

namespace {

// The view side of the watching: counts what the rules and the poll ask of it, and can run a
// hook when an item is inserted (from inside a watcher's handler).
class CView final : public ILinkView, public IWatchingView
{
public:
    void BeginInsertItem(CLinkNode*) override {}
    void EndInsertItem(CLinkNode* pLink) override
    {
        ++m_nInserted;
        if (m_onInsert)
            m_onInsert(pLink);
    }
    void SelectItem(CLinkNode*) override {}
    void SetDocumentModified() override {}
    void ReloadChangedOptions() override { ++m_nReloads; }

    int m_nInserted = 0;
    int m_nReloads = 0;
    std::function<void(CLinkNode*)> m_onInsert;
};

CLinkNode* FindLink(const CLinkTree& tree, const QString& strURL)
{
    for (CLinkNode* pRoot = tree.GetFirstRoot(); pRoot != nullptr; pRoot = pRoot->GetNext()) {
        if (CLinkNode* pFound = CLinkTree::FindInBranch(strURL, pRoot))
            return pFound;
    }
    return nullptr;
}

// Every link of the forest, to tell a live current link from a dangling one.
std::unordered_set<const CLinkNode*> LiveLinks(const CLinkTree& tree)
{
    std::unordered_set<const CLinkNode*> links;
    std::vector<const CLinkNode*> pending;
    for (const CLinkNode* pRoot = tree.GetFirstRoot(); pRoot != nullptr; pRoot = pRoot->GetNext())
        pending.push_back(pRoot);
    while (!pending.empty()) {
        const CLinkNode* pLink = pending.back();
        pending.pop_back();
        links.insert(pLink);
        for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild != nullptr; pChild = pChild->GetNext())
            pending.push_back(pChild);
    }
    return links;
}

// A fake browser, a forest, the rules and the watching, with fast tracking as asked (both the
// value the view caches and the one the settings hold, which document-complete reads).
struct SFixture
{
    explicit SFixture(int bFastTracking = 1, int bCheckDuplicates = 1)
    {
        CSettingsStore().WriteProfileInt(Keys::Tracelist::FastTracking, bFastTracking);
        rules.SetFastTracking(bFastTracking);
        rules.SetCheckDuplicates(bCheckDuplicates);
    }

    CFakeBrowserHost host;
    CLinkTree tree;
    CView view;
    CFixedClock clock;
    CCaptureRules rules{tree, view, clock};
    CTracelistWatching watching{tree, rules, &host, &view};
    QList<std::shared_ptr<CFakeBrowserWindow>> windows;

    CFakeBrowserWindow& Window(const QString& strName)
    {
        const int nIndex = strName.mid(1).toInt() - 1;
        Q_ASSERT(nIndex >= 0 && nIndex < windows.size());
        return *windows[nIndex];
    }

    // Open Location of a link in a watched window, as the tree view does it: the link becomes
    // the window's current link, the next before-navigate records nothing, and the window is
    // asked to navigate (the script plays the browser's answer).
    void OpenLocation(CFakeBrowserWindow& window, CLinkNode* pLink)
    {
        watching.SetBranchBrowser(host.FakeWindow(window.Id()), CLinkTree::GetRoot(pLink));
        CIEEvents* pSink = watching.FindWatcher(pLink);
        QVERIFY(pSink != nullptr);
        if (pSink->IsNavigating() == 0)
            pSink->SetCurrentNode(pLink);
        pSink->SetNavigating(1);
        pSink->SetSkipCapture(1);
        CNavigateRequest request;
        request.m_strUrl = pLink->GetURL();
        window.Navigate(request);
    }

    // One step of a script; false when the step is not understood.
    bool Run(const QString& strStep)
    {
        const QStringList words = strStep.split(u' ', Qt::SkipEmptyParts);
        const QString& strVerb = words.value(0);
        const QString strWindow = words.value(1);
        const QString strArg = words.value(2);
        if (strVerb == u"open") { // open <url>: the user opens a window
            windows.append(host.OpenWindow(strWindow));
        } else if (strVerb == u"go") { // go wN <url>: the user follows a link
            Window(strWindow).Browse(strArg, QString());
        } else if (strVerb == u"frame") { // frame wN <url>: a frame inside the page navigates
            CFakeBrowserWindow& window = Window(strWindow);
            const CFrame frame = window.AddChildFrame(QStringLiteral("frame-%1").arg(window.Frames().size()));
            window.RaiseBeforeNavigate(frame, strArg);
            window.RaiseDocumentComplete(frame, strArg);
        } else if (strVerb == u"popup") { // popup wN <url>: the page opens a new window
            Window(strWindow).RaiseNewWindow(strArg);
            windows.append(host.OpenWindow(strArg));
        } else if (strVerb == u"locate") { // locate wN <url>: Open Location of that link
            CLinkNode* pLink = FindLink(tree, strArg);
            if (pLink == nullptr)
                return false;
            OpenLocation(Window(strWindow), pLink);
        } else if (strVerb == u"complete") { // complete wN: the top frame's document completes
            CFakeBrowserWindow& window = Window(strWindow);
            window.RaiseDocumentComplete(window.TopFrame(), window.LocationUrl());
        } else if (strVerb == u"busy") { // busy wN: the window starts loading
            Window(strWindow).SetBusy(true);
        } else if (strVerb == u"quit") { // quit wN: the window closes
            Window(strWindow).RaiseClosed();
        } else if (strVerb == u"kill") { // the browser dies
            host.KillBrowser();
        } else if (strVerb == u"tick") {
            watching.OnTimer();
        } else if (strVerb == u"closing") { // Tracelist's main frame closes
            watching.CaptureOpenPages();
        } else {
            return false;
        }
        return true;
    }

    // Every watcher's current link is null or a link of the forest.
    QString CheckWatchers() const
    {
        const auto live = LiveLinks(tree);
        for (int i = 0; i < watching.GetWatcherCount(); ++i) {
            const CLinkNode* pCurrent = watching.GetWatcher(i)->GetCurrentNode();
            if (pCurrent != nullptr && live.count(pCurrent) == 0)
                return QStringLiteral("watcher %1 points at a destroyed link").arg(i);
        }
        return {};
    }
};

} // namespace

class CWatchingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Scripts of what the user and the browser do, and the forest they leave behind.
    void captureScripts_data()
    {
        QTest::addColumn<int>("fastTracking");
        QTest::addColumn<int>("checkDuplicates");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shape");

        // A page is recorded when it is left; the last one when the window quits.
        QTest::newRow("A to B to C, quit") << 0 << 1 << "open a; go w1 b; go w1 c; quit w1"
                                           << "a(b(c))";
        // Found idle at once: its page is the root straight away, and leaving it adds nothing.
        QTest::newRow("A to B to C, fast tracking") << 1 << 1 << "open a; go w1 b; go w1 c; quit w1"
                                                    << "a(b(c))";
        QTest::newRow("same page again") << 0 << 1 << "open a; go w1 a; go w1 b; quit w1"
                                         << "a(b)";
        QTest::newRow("trailing slash added") << 0 << 1 << "open a; go w1 a/; go w1 b; quit w1"
                                              << "a(b)";
        QTest::newRow("trailing slash dropped") << 0 << 1 << "open a/; go w1 a; go w1 b; quit w1"
                                                << "a/(b)";
        // mailto and file are active filters, ftp is not, and the test is case-sensitive.
        QTest::newRow("filters")
            << 0 << 1 << "open mailto:x; go w1 a; go w1 file:///f; go w1 FILE:///g; go w1 ftp://h; quit w1"
            << "a(FILE:///g(ftp://h))";
        QTest::newRow("frames record nothing")
            << 0 << 1 << "open a; go w1 b; frame w1 x; frame w1 y; go w1 c; quit w1"
            << "a(b(c))";
        // Back to a page of the branch: that link is where the window goes on from.
        QTest::newRow("duplicate folded") << 0 << 1 << "open a; go w1 b; go w1 c; go w1 a; go w1 d; quit w1"
                                          << "a(b(c),d)";
        QTest::newRow("duplicate kept") << 0 << 0 << "open a; go w1 b; go w1 c; go w1 a; go w1 d; quit w1"
                                        << "a(b(c(a(d))))";
        QTest::newRow("new window starts a root")
            << 1 << 1 << "open a; go w1 b; popup w1 c; go w2 d; quit w2; quit w1"
            << "a(b) c(d)";
        QTest::newRow("new window without fast tracking")
            << 0 << 1 << "open a; go w1 b; popup w1 c; go w2 d; quit w2; quit w1"
            << "a(b) c(d)";
        QTest::newRow("quit with no current link") << 0 << 1 << "open a; quit w1"
                                                   << "a";
        // A blank new window has no page of its own: found, left, quit or shown at close, it
        // records nothing; the first real page it goes to is its root.
        QTest::newRow("quit of a blank window") << 0 << 1 << "open about:blank; go w1 ; quit w1"
                                                << "";
        QTest::newRow("blank window found, closing, quit") << 1 << 1 << "open about:blank; closing; quit w1"
                                                           << "";
        QTest::newRow("new tab, then pages") << 1 << 1 << "open chrome://newtab/; go w1 a; go w1 b; quit w1"
                                             << "a(b)";
        QTest::newRow("blank window, then a page, closing") << 0 << 1 << "open about:blank; go w1 a; closing"
                                                            << "a";
        // A page another window shows (here its root) is still this window's page, by every
        // capture, whichever window came first.
        QTest::newRow("other window's page, quit")
            << 1 << 1 << "open a; open c; go w1 b; go w1 c; quit w1; quit w2"
            << "a(b(c)) c";
        QTest::newRow("other window's page, other order")
            << 1 << 1 << "open c; open a; go w2 b; go w2 c; quit w2; quit w1"
            << "c a(b(c))";
        QTest::newRow("other window's page, left")
            << 1 << 1 << "open a; open c; go w1 b; go w1 c; go w1 d; quit w1; quit w2"
            << "a(b(c(d))) c";
        QTest::newRow("other window's page, closing") << 1 << 1 << "open a; open c; go w1 b; go w1 c; closing"
                                                      << "a(b(c)) c";
        QTest::newRow("browser dies") << 0 << 1 << "open a; open b; go w1 c; kill"
                                      << "a(c) b";
        QTest::newRow("closing capture") << 0 << 1 << "open a; go w1 b; closing"
                                         << "a(b)";
        QTest::newRow("closing skips a busy window") << 0 << 1 << "open a; go w1 b; busy w1; closing"
                                                     << "a";
        QTest::newRow("closing skips a quit window") << 0 << 1 << "open a; go w1 b; quit w1; closing"
                                                     << "a(b)";
        // Open Location: the page left by its navigation is not recorded, and the first page
        // left afterwards is the opened link itself, which is not recorded either.
        QTest::newRow("open location")
            << 0 << 1 << "open a; go w1 b; go w1 c; locate w1 a; go w1 a; go w1 d; go w1 e; quit w1"
            << "a(b,d(e))";
        // Without a before-navigate of its own, the skip flag is cleared by the top document
        // completing, but only with fast tracking set.
        QTest::newRow("skip cleared by document complete")
            << 1 << 1 << "open a; go w1 b; locate w1 a; complete w1; go w1 c; quit w1"
            << "a(b(c))";
        QTest::newRow("skip kept without fast tracking")
            << 0 << 1 << "open a; go w1 b; locate w1 a; complete w1; go w1 c; quit w1"
            << "a(c)";
        // Polls in between change nothing in what is recorded.
        QTest::newRow("ticks in between") << 1 << 1 << "open a; tick; go w1 b; tick; quit w1; tick; go w1 z"
                                          << "a(b)";
    }

    void captureScripts()
    {
        QFETCH(int, fastTracking);
        QFETCH(int, checkDuplicates);
        QFETCH(QString, script);
        QFETCH(QString, shape);

        SFixture f(fastTracking, checkDuplicates);
        for (const QString& strStep : script.split(u';')) {
            QVERIFY2(f.Run(strStep.trimmed()), qPrintable(strStep));
            QCOMPARE(f.CheckWatchers(), QString());
        }
        QCOMPARE(Shape(f.tree), shape);
        QCOMPARE(CheckForest(f.tree), QString());
    }

    // Windows open before the watching starts are found by the poll, the last one first; a
    // window found loading is watched but its page is not recorded yet.
    void discoveryOnTick()
    {
        SFixture f(1);
        QObject::disconnect(&f.host, nullptr, &f.watching,
                            nullptr); // as if these windows were opened before Tracelist ran
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        auto w2 = f.host.OpenWindow(QStringLiteral("b"));
        auto w3 = f.host.OpenWindow(QStringLiteral("c"));
        w3->SetBusy(true);
        QCOMPARE(f.watching.GetWatcherCount(), 0);

        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 3);
        QCOMPARE(f.watching.GetWatcher(0)->GetBrowser(), CWindowRef(w3));
        QCOMPARE(f.watching.GetWatcher(2)->GetBrowser(), CWindowRef(w1));
        QCOMPARE(f.watching.GetWatcher(0)->GetCurrentNode(), nullptr);
        QCOMPARE(Shape(f.tree), QStringLiteral("b a"));
        QVERIFY(f.tree.GetFirstRoot()->GetBrowser().IsSameWindow(w2));
        QCOMPARE(f.view.m_nReloads, 1);
        QVERIFY(f.watching.IsPollTimerActive());

        // A second pass attaches nothing twice.
        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 3);
        QCOMPARE(Shape(f.tree), QStringLiteral("b a"));
    }

    void discoveryWithoutFastTracking()
    {
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        QCOMPARE(f.watching.GetWatcherCount(), 1); // watched the moment it is reported
        QVERIFY(f.tree.IsEmpty());
        w1->Browse(QStringLiteral("b"), QString());
        QCOMPARE(Shape(f.tree), QStringLiteral("a"));
    }

    void noBrowser()
    {
        CLinkTree tree;
        CView view;
        CFixedClock clock;
        CCaptureRules rules{tree, view, clock};
        CTracelistWatching watching{tree, rules, nullptr, &view};
        watching.OnTimer();
        QCOMPARE(watching.GetWatcherCount(), 0);
        QCOMPARE(view.m_nReloads, 1);
        QVERIFY(watching.IsPollTimerActive());

        SFixture f;
        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 0);
        QVERIFY(f.host.CreateRequests().isEmpty()); // nothing is launched
    }

    // The timer itself: it fires with the period given, and a tick while polling is off skips the
    // watcher work but still reloads options.
    void pollTimer()
    {
        CFakeBrowserHost host;
        CLinkTree tree;
        CView view;
        CFixedClock clock;
        CCaptureRules rules{tree, view, clock};
        CTracelistWatching watching{tree, rules, &host, &view, 10ms};
        QVERIFY(!watching.IsPollTimerActive());
        watching.SetPollTimer();
        QTRY_VERIFY(view.m_nReloads >= 2);

        watching.KillPollTimer();
        auto w1 = host.OpenWindow(QStringLiteral("a"));
        QVERIFY(watching.IsPollTimerActive()); // attaching restarts it
        w1->RaiseClosed();
        QCOMPARE(watching.GetWatcher(0)->IsClosed(), 1);
        watching.SetPolling(0);
        const int nReloads = view.m_nReloads;
        watching.OnTimer();
        QCOMPARE(watching.GetWatcherCount(), 1); // not purged while polling is off
        QCOMPARE(view.m_nReloads, nReloads + 1);
        watching.SetPolling(1);
        QTRY_COMPARE(watching.GetWatcherCount(), 0);
    }

    // A window that quits records its last page, its watcher is closed and let go of the window,
    // the links recorded in it forget it, and the next tick deletes the watcher.
    void quitDetaches()
    {
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        auto w2 = f.host.OpenWindow(QStringLiteral("x"));
        w1->Browse(QStringLiteral("b"), QString());
        w1->Browse(QStringLiteral("c"), QString());
        w2->Browse(QStringLiteral("y"), QString());
        CIEEvents* pSink = f.watching.GetWatcher(0);
        QCOMPARE(pSink->GetBrowser(), CWindowRef(w1));
        QVERIFY(pSink->GetCookie() != 0);
        f.watching.KillPollTimer();

        w1->RaiseClosed();
        QCOMPARE(Shape(f.tree), QStringLiteral("a(b(c)) x"));
        QCOMPARE(pSink->IsClosed(), 1);
        QCOMPARE(pSink->GetCookie(), 0u);
        QVERIFY(pSink->GetBrowser() == nullptr);
        QVERIFY(f.watching.IsPollTimerActive());
        for (const char* pszUrl : {"a", "b", "c"})
            QVERIFY2(FindLink(f.tree, QString::fromLatin1(pszUrl))->GetBrowser().IsEmpty(), pszUrl);
        QVERIFY(FindLink(f.tree, QStringLiteral("x"))->GetBrowser().IsSameWindow(w2));
        QCOMPARE(f.watching.GetWatcherCount(), 2);
        QVERIFY(f.watching.IsBrowserKnown(w1) == 0);

        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 1);
        QCOMPARE(f.watching.GetWatcher(0)->GetBrowser(), CWindowRef(w2));
    }

    // Reset: every watcher goes; the links keep their windows; the next tick attaches fresh
    // watchers with no current link, so new pages start new roots.
    void resetAndReattach()
    {
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        w1->Browse(QStringLiteral("b"), QString());
        QCOMPARE(f.watching.GetWatcherCount(), 1);
        f.watching.ResetWatchers();
        QCOMPARE(f.watching.GetWatcherCount(), 0);
        QVERIFY(f.watching.IsPollTimerActive());
        QVERIFY(f.tree.GetFirstRoot()->GetBrowser().IsSameWindow(w1));
        w1->Browse(QStringLiteral("c"), QString()); // unwatched now
        QCOMPARE(Shape(f.tree), QStringLiteral("a"));

        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 1);
        QCOMPARE(f.watching.GetWatcher(0)->GetCurrentNode(), nullptr);
        w1->Browse(QStringLiteral("d"), QString());
        QCOMPARE(Shape(f.tree), QStringLiteral("a c"));
    }

    // Links destroyed by the view's commands are forgotten by the watchers first; the window
    // then goes on recording without touching them.
    void destroyedLinksAreForgotten_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shape");
        QTest::newRow("delete link") << "link"
                                     << "a(b) d";
        QTest::newRow("delete branch") << "branch"
                                       << "a d";
        QTest::newRow("delete all") << "all"
                                    << "d";
        QTest::newRow("new document") << "reset"
                                      << "d";
    }

    void destroyedLinksAreForgotten()
    {
        QFETCH(QString, command);
        QFETCH(QString, shape);
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        w1->Browse(QStringLiteral("b"), QString());
        w1->Browse(QStringLiteral("c"), QString());
        w1->Browse(QStringLiteral("d"), QString());
        QCOMPARE(Shape(f.tree), QStringLiteral("a(b(c))"));
        CLinkNode* pC = FindLink(f.tree, QStringLiteral("c"));
        QCOMPARE(f.watching.GetWatcher(0)->GetCurrentNode(), pC);

        if (command == u"link") {
            f.watching.ForgetLink(pC);
            f.tree.DestroyNode(pC);
        } else if (command == u"branch") {
            CLinkNode* pB = FindLink(f.tree, QStringLiteral("b"));
            pB->SetDeleteChildren(true);
            f.watching.ForgetBranch(pB);
            f.tree.DestroyNode(pB);
        } else if (command == u"all") {
            f.watching.ForgetAllLinks();
            f.tree.DestroyAllLinks();
        } else {
            f.tree.DestroyAllLinks();
            f.watching.ResetWatchers();
            f.watching.OnTimer();
        }
        QCOMPARE(f.CheckWatchers(), QString());
        w1->Browse(QStringLiteral("e"), QString()); // records d with whatever is current
        QCOMPARE(f.CheckWatchers(), QString());
        QCOMPARE(CheckForest(f.tree), QString());
        // With no current link left, the page left next starts a new root.
        QCOMPARE(Shape(f.tree), shape);
    }

    // The queries that tie links to windows.
    void linkQueries()
    {
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        auto w2 = f.host.OpenWindow(QStringLiteral("x"));
        w1->Browse(QStringLiteral("b"), QString());
        w1->Browse(QStringLiteral("c"), QString());
        w2->Browse(QStringLiteral("y"), QString());
        CLinkNode* pA = FindLink(f.tree, QStringLiteral("a"));
        CLinkNode* pB = FindLink(f.tree, QStringLiteral("b"));
        CLinkNode* pX = FindLink(f.tree, QStringLiteral("x"));

        QCOMPARE(f.watching.FindWatcher(pB), f.watching.GetWatcher(0));
        QCOMPARE(f.watching.FindWatcher(pX), f.watching.GetWatcher(1));
        QCOMPARE(f.watching.FindWatcher(nullptr), nullptr);

        f.watching.SetWatcherCurrentNode(pA);
        QCOMPARE(f.watching.GetWatcher(0)->GetCurrentNode(), pA);
        QCOMPARE(f.watching.GetWatcher(1)->GetCurrentNode(), pX);

        // The link's window shows its page and is loading it.
        QCOMPARE(f.watching.IsLinkLoading(pB), 0);
        w1->RaiseNavigateComplete(w1->TopFrame(), QStringLiteral("b"));
        QCOMPARE(f.watching.IsLinkLoading(pB), 0);
        w1->SetBusy(true);
        QCOMPARE(f.watching.IsLinkLoading(pB), 1);
        QCOMPARE(f.watching.IsLinkLoading(pA), 0);

        // A window handed to another branch: a root takes its branch only.
        f.watching.SetBranchBrowser(w2, pA);
        QVERIFY(pB->GetBrowser().IsSameWindow(w2));
        QVERIFY(pX->GetBrowser().IsSameWindow(w2));
        f.watching.ReplaceBrowser(w2, nullptr);
        QVERIFY(pA->GetBrowser().IsEmpty());
        QVERIFY(pX->GetBrowser().IsEmpty());
        f.watching.ReplaceBrowser(nullptr, w1); // an empty old window matches nothing
        QVERIFY(pA->GetBrowser().IsEmpty());

        // Below a root, the following siblings and their branches come along.
        CLinkNode* pY = f.rules.AddLink(QStringLiteral("y2"), QString(), pA, {}, {}, {});
        f.watching.SetBranchBrowser(w1, pB);
        QVERIFY(pA->GetBrowser().IsEmpty());
        QVERIFY(pB->GetBrowser().IsSameWindow(w1));
        QVERIFY(pY->GetBrowser().IsSameWindow(w1));

        // Closing the link's window goes through the window; the quit event detaches later.
        w1->ClearCommands();
        f.watching.QuitLinkBrowser(pB);
        QCOMPARE(w1->Commands(), QStringList{QStringLiteral("Quit")});
        QCOMPARE(f.watching.GetWatcher(0)->IsClosed(), 0);
        f.watching.QuitLinkBrowser(pA); // no window: nothing
        QCOMPARE(w2->Commands(), QStringList());
    }

    // Two references to one window are the same window; an empty one matches only itself.
    void windowHandleEquality()
    {
        CFakeBrowserHost host;
        auto spOne = std::make_shared<CFakeBrowserWindow>(host, QStringLiteral("w"), QString(), QString());
        auto spSame = std::make_shared<CFakeBrowserWindow>(host, QStringLiteral("w"), QString(), QString());
        auto spOther = std::make_shared<CFakeBrowserWindow>(host, QStringLiteral("v"), QString(), QString());
        QVERIFY(CWindowHandle(spOne) == CWindowHandle(spSame));
        QVERIFY(!(CWindowHandle(spOne) == CWindowHandle(spOther)));
        QVERIFY(!(CWindowHandle(spOne) == CWindowHandle()));
        QVERIFY(CWindowHandle() == CWindowHandle());
        QVERIFY(!CWindowHandle().IsSameWindow(nullptr));
    }

    // A window opened with Open Location's own watcher is not attached a second time when the
    // browser layer reports it.
    void ownWatcherNotDoubled()
    {
        SFixture f(1);
        QObject::disconnect(&f.host, nullptr, &f.watching, nullptr);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        f.watching.AddWatcher(w1);
        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 1);
        QVERIFY(f.tree.IsEmpty()); // Open Location's window records nothing at attach
    }

    // A watcher that missed its window's own quit event still records the last page when the
    // browser layer reports the window closed, or the whole browser gone.
    void quitReportedByTheHost_data()
    {
        QTest::addColumn<bool>("killBrowser");
        QTest::newRow("window closed") << false;
        QTest::newRow("browser gone") << true;
    }

    void quitReportedByTheHost()
    {
        QFETCH(bool, killBrowser);
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        w1->Browse(QStringLiteral("b"), QString());
        CIEEvents* pSink = f.watching.GetWatcher(0);
        QObject::disconnect(w1.get(), &IBrowserWindow::Closed, pSink, nullptr);
        if (killBrowser) {
            QObject::disconnect(&f.host, &IBrowserHost::WindowClosed, &f.watching, nullptr);
            f.host.KillBrowser();
        } else {
            w1->RaiseClosed();
        }
        QCOMPARE(Shape(f.tree), QStringLiteral("a(b)"));
        QCOMPARE(pSink->IsClosed(), 1);
        f.watching.OnTimer();
        QCOMPARE(f.watching.GetWatcherCount(), 0);
    }

    // Open Location marks the window navigating until the new page's title arrives.
    void titleChangeEndsNavigating()
    {
        SFixture f(0);
        f.Run(QStringLiteral("open a"));
        f.Run(QStringLiteral("go w1 b"));
        f.Run(QStringLiteral("locate w1 a"));
        CIEEvents* pSink = f.watching.GetWatcher(0);
        QCOMPARE(pSink->IsNavigating(), 1);
        QCOMPARE(f.Window(QStringLiteral("w1")).Commands(), QStringList{QStringLiteral("Navigate a")});
        CLinkNode* pA = f.tree.GetFirstRoot();
        f.Window(QStringLiteral("w1"))
            .RaiseBeforeNavigate(f.Window(QStringLiteral("w1")).TopFrame(), pA->GetURL());
        QCOMPARE(pSink->IsNavigating(), 1);
        QCOMPARE(pSink->GetSkipCapture(), 0);
        f.Window(QStringLiteral("w1")).RaiseTitleChange(QStringLiteral("A"));
        QCOMPARE(pSink->IsNavigating(), 0);
        QCOMPARE(Shape(f.tree), QStringLiteral("a"));
    }

    // A reset from inside a watcher's own handler (here: while an item is inserted during its
    // before-navigate) deletes that watcher only after the handler has returned.
    void resetInsideHandler()
    {
        SFixture f(0);
        auto w1 = f.host.OpenWindow(QStringLiteral("a"));
        QPointer<CIEEvents> pSink = f.watching.GetWatcher(0);
        f.view.m_onInsert = [&f](CLinkNode*) { f.watching.ResetWatchers(); };
        w1->Browse(QStringLiteral("b"), QString());
        QCOMPARE(f.watching.GetWatcherCount(), 0);
        QCOMPARE(Shape(f.tree), QStringLiteral("a"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pSink.isNull());
    }
};

TWINORA_TEST_GUILESS_MAIN(CWatchingTest)
#include "tst_watching.moc"
