// The rules of Tracelist's link commands without a widget, against the fake browser: Delete
// Link, Delete Branch, Make Root, Open Location and a drop's move, each checked for the forest it
// leaves, the link that becomes current, the document, timer 0 and the watchers of the browser
// windows. The item model runs under Qt's model tester, so every change has to reach it row by
// row.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "tests/support/CFixedClock.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tests/tracelist/LinkShapes.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/commands/CLinkCommands.h"
#include "tracelist/core/commands/ILinkCommandsView.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QAbstractItemModelTester>

#include <memory>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

constexpr LinkTime kNow = CFixedClock::kDefaultNow;

// The tree view's side, without the tree: captured pages go into the model as the view puts
// them there, and what the commands ask of the view is noted.
class CView final : public ILinkView, public IWatchingView, public ILinkCommandsView
{
public:
    CView(CTracelistDoc& doc, CLinkTreeModel& model) : m_doc(doc), m_model(model) {}

    // ILinkView
    void BeginInsertItem(CLinkNode* pParent) override { m_model.BeginAppend(pParent); }
    void EndInsertItem(CLinkNode* pLink) override
    {
        m_model.EndAppend();
        m_pSelected = pLink;
    }
    void SelectItem(CLinkNode* pLink) override { m_pSelected = pLink; }
    void SetDocumentModified() override { m_doc.SetModifiedFlag(true); }

    // IWatchingView
    void ReloadChangedOptions() override {}
    bool AdoptOpenedWindow(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest) override
    {
        return m_pCommands && m_pCommands->AdoptOpenedWindow(pWindow, nRequest);
    }

    // ILinkCommandsView
    bool IsEditingLabel() const override { return m_bEditing; }
    void MarkDeleting() override {}
    void ShowCurrentLink(const CLinkNode* pLink) override { m_pSelected = pLink; }
    void ForgetLinks(const CLinkNode*, bool) override {}
    void LinkVisited(const CLinkNode* pLink) override { m_pVisited = pLink; }
    void SaveAfterVisit() override { ++m_nSaves; }

    CLinkCommands* m_pCommands = nullptr;
    bool m_bEditing = false;
    const CLinkNode* m_pSelected = nullptr;
    const CLinkNode* m_pVisited = nullptr;
    int m_nSaves = 0;

private:
    CTracelistDoc& m_doc;
    CLinkTreeModel& m_model;
};

// A document over a forest of the given shape, with its model, the capture rules, the watching
// of the browser (none without pHost) and the commands, timer 0 running as after the first
// showing.
struct CFixture
{
    explicit CFixture(const QString& strShape, Browser::IBrowserHost* pHost = nullptr)
        : model(*doc.GetTree()), view(doc, model), rules(*doc.GetTree(), view, clock),
          watching(*doc.GetTree(), rules, pHost, &view), commands(doc, model, watching, pHost, clock, view)
    {
        rules.LoadSettings(CSettingsStore());
        view.m_pCommands = &commands;
        model.BeginReset();
        BuildShape(*doc.GetTree(), strShape);
        model.EndReset();
        pTester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        doc.SetModifiedFlag(false);
        watching.SetPollTimer();
    }

    CLinkNode* Link(const QString& strURL) const { return Find(*doc.GetTree(), strURL); }
    QString Shape() const { return Test::Shape(*doc.GetTree()); }
    CLinkTree& Tree() const { return *doc.GetTree(); }

    CTracelistDoc doc;
    CLinkTreeModel model;
    CView view;
    CFixedClock clock;
    CCaptureRules rules;
    CTracelistWatching watching;
    CLinkCommands commands;
    std::unique_ptr<QAbstractItemModelTester> pTester;
};

} // namespace

class CLinkCommandsRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(CSettingsStore::FileName()); }

    void deleteLink_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("current");
        // Children keep their order and go to the end of the parent's list.
        QTest::newRow("link with three children") << "p(x,l(c1,c2,c3),y)"
                                                  << "l" << false << "p(x,y,c1,c2,c3)"
                                                  << "x";
        QTest::newRow("first child") << "p(l(c),y)"
                                     << "l" << false << "p(y,c)"
                                     << "p";
        QTest::newRow("first root with children") << "l(c1,c2) r"
                                                  << "l" << false << "r c1 c2"
                                                  << "c1";
        QTest::newRow("first root alone") << "l r"
                                          << "l" << false << "r"
                                          << "(none)";
        QTest::newRow("later root alone") << "a l"
                                          << "l" << false << "a"
                                          << "a";
        QTest::newRow("later root with a child") << "a l(c) r"
                                                 << "l" << false << "a r c"
                                                 << "c";
        QTest::newRow("branch under a parent") << "p(x,l(c),y)"
                                               << "l" << true << "p(x,y)"
                                               << "p";
        QTest::newRow("branch of a later root") << "a l(c) r"
                                                << "l" << true << "a r"
                                                << "a";
        QTest::newRow("branch of the first root") << "l(c) r"
                                                  << "l" << true << "r"
                                                  << "r";
        QTest::newRow("the only link") << "l"
                                       << "l" << true << ""
                                       << "(none)";
    }

    // The forest left, the link that becomes current (and is shown so), the document modified
    // and timer 0 running again.
    void deleteLink()
    {
        QFETCH(QString, shape);
        QFETCH(QString, link);
        QFETCH(bool, branch);
        QFETCH(QString, after);
        QFETCH(QString, current);
        CFixture f(shape);
        f.commands.DeleteLink(f.Link(link), branch);
        QCOMPARE(f.Shape(), after);
        QCOMPARE(CheckForest(f.Tree()), QString());
        QCOMPARE(UrlOf(f.Tree().GetCurrent()), current);
        QCOMPARE(UrlOf(f.view.m_pSelected), current);
        QVERIFY(f.doc.IsModified());
        QVERIFY(f.watching.IsPollTimerActive());
    }

    // Deleting recorded pages of an open window: its watcher never keeps a link that went, and
    // goes on from the deleted branch's parent; the children of a deleted root forget the window.
    void watchersFollowDeletions()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QString(), &host);
        const auto pWindow = host.OpenWindow(QStringLiteral("a"), QStringLiteral("A"));
        for (const char* szUrl : {"b", "c", "d"})
            QVERIFY(pWindow->Browse(QString::fromLatin1(szUrl), QString::fromLatin1(szUrl)));
        // a(b(c)) with the window on d, its watcher at c.
        QCOMPARE(f.Shape(), QStringLiteral("a(b(c))"));
        CIEEvents* pWatcher = f.watching.FindWatcher(f.Link(QStringLiteral("c")));
        QVERIFY(pWatcher);
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), QStringLiteral("c"));

        f.commands.DeleteLink(f.Link(QStringLiteral("b")), true);
        QCOMPARE(f.Shape(), QStringLiteral("a"));
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), QStringLiteral("a"));
        QVERIFY(pWindow->Browse(QStringLiteral("e"), QStringLiteral("e")));
        QCOMPARE(f.Shape(), QStringLiteral("a(d)"));
        QCOMPARE(CheckWatchers(f.watching, f.Tree()), QString());

        CLinkNode* pD = f.Link(QStringLiteral("d"));
        QVERIFY(!pD->GetBrowser().IsEmpty());
        f.commands.DeleteLink(f.Link(QStringLiteral("a")), false);
        QCOMPARE(f.Shape(), QStringLiteral("d"));
        QVERIFY(pD->GetBrowser().IsEmpty());
        QCOMPARE(CheckWatchers(f.watching, f.Tree()), QString());
        // The window goes on recording, as a new root.
        QVERIFY(pWindow->Browse(QStringLiteral("f"), QStringLiteral("f")));
        QCOMPARE(CheckForest(f.Tree()), QString());
    }

    void makeRoot()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QString(), &host);
        const auto pWindow = host.OpenWindow(QStringLiteral("a"));
        for (const char* szUrl : {"b", "c", "d"})
            QVERIFY(pWindow->Browse(QString::fromLatin1(szUrl), QString::fromLatin1(szUrl)));
        QCOMPARE(f.Shape(), QStringLiteral("a(b(c))"));
        f.doc.SetModifiedFlag(false);

        // A root stays where it is and nothing counts as changed.
        f.commands.MakeRoot(f.Link(QStringLiteral("a")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b(c))"));
        QVERIFY(!f.doc.IsModified());
        QVERIFY(f.watching.IsPollTimerActive());

        f.commands.MakeRoot(f.Link(QStringLiteral("b")));
        QCOMPARE(f.Shape(), QStringLiteral("a b(c)"));
        QVERIFY(f.doc.IsModified());
        QCOMPARE(UrlOf(f.Tree().GetCurrent()), QStringLiteral("b"));
        QCOMPARE(UrlOf(f.view.m_pSelected), QStringLiteral("b"));
        QVERIFY(f.Link(QStringLiteral("b"))->GetBrowser().IsEmpty());
        QVERIFY(f.Link(QStringLiteral("c"))->GetBrowser().IsEmpty());
        QVERIFY(!f.Link(QStringLiteral("a"))->GetBrowser().IsEmpty());
        QVERIFY(f.watching.IsPollTimerActive());
        // The window goes on from the new root's old parent.
        QVERIFY(pWindow->Browse(QStringLiteral("e"), QStringLiteral("e")));
        QCOMPARE(f.Shape(), QStringLiteral("a(d) b(c)"));
    }

    void openLocationInItsWindow_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("navigating");
        QTest::addColumn<bool>("shown");
        QTest::newRow("idle") << false << false << true;
        QTest::newRow("busy") << true << false << false;
        QTest::newRow("navigating") << false << true << false;
    }

    // A link whose window is open is shown there, unless the window is busy or already on its
    // way somewhere: then nothing changes but the watcher's link (which a navigation in progress
    // keeps too). Shown, it is one visit more, visited now, current, and saved.
    // While a label is edited no command changes the forest, the windows or the document: one
    // clicked in the menu would otherwise act under the editor.
    void nothingWhileEditing()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QStringLiteral("p(l(c)) r"), &host);
        f.view.m_bEditing = true;
        f.commands.DeleteLink(f.Link(QStringLiteral("l")), false);
        f.commands.DeleteLink(f.Link(QStringLiteral("l")), true);
        f.commands.MakeRoot(f.Link(QStringLiteral("c")));
        f.commands.OpenLocation(f.Link(QStringLiteral("l")));
        QCOMPARE(f.Shape(), QStringLiteral("p(l(c)) r"));
        QVERIFY(!f.doc.IsModified());
        QVERIFY(host.CreateRequests().isEmpty());
        QVERIFY(f.watching.IsPollTimerActive());
        f.view.m_bEditing = false;
        f.commands.MakeRoot(f.Link(QStringLiteral("c")));
        QCOMPARE(f.Shape(), QStringLiteral("p(l) r c"));
    }

    void openLocationInItsWindow()
    {
        QFETCH(bool, busy);
        QFETCH(bool, navigating);
        QFETCH(bool, shown);
        Browser::CFakeBrowserHost host;
        CFixture f(QString(), &host);
        const auto pWindow = host.OpenWindow(QStringLiteral("a"));
        QVERIFY(pWindow->Browse(QStringLiteral("b"), QStringLiteral("b")));
        QVERIFY(pWindow->Browse(QStringLiteral("c"), QStringLiteral("c")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b)"));
        CLinkNode* pA = f.Link(QStringLiteral("a"));
        CIEEvents* pWatcher = f.watching.FindWatcher(pA);
        QVERIFY(pWatcher);
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), QStringLiteral("b"));
        pWindow->SetBusy(busy);
        pWatcher->SetNavigating(navigating);
        pWindow->ClearCommands();
        f.doc.SetModifiedFlag(false);
        f.clock.m_tNow = kNow + 60;

        f.commands.OpenLocation(pA);
        QCOMPARE(pWindow->Commands(),
                 shown ? (QStringList{u"Navigate a"_qs, u"BringToFront"_qs}) : QStringList());
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), navigating ? QStringLiteral("b") : QStringLiteral("a"));
        QCOMPARE(pWatcher->IsNavigating() != 0, shown || navigating);
        QCOMPARE(pA->GetVisits(), shown ? 2 : 1);
        QCOMPARE(pA->GetLastVisit(), shown ? kNow + 60 : kNow);
        QCOMPARE(UrlOf(f.Tree().GetCurrent()), shown ? QStringLiteral("a") : QStringLiteral("b"));
        QCOMPARE(UrlOf(f.view.m_pVisited), shown ? QStringLiteral("a") : QStringLiteral("(none)"));
        QCOMPARE(f.doc.IsModified(), shown);
        QCOMPARE(f.view.m_nSaves, shown ? 1 : 0);
        QVERIFY(host.CreateRequests().isEmpty());
        QVERIFY(f.watching.IsPollTimerActive());
        QCOMPARE(f.watching.GetPolling(), 1);
        if (!shown)
            return;
        // The page the window leaves for the link is not recorded under it.
        QVERIFY(pWindow->Browse(QStringLiteral("a"), QStringLiteral("a")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b)"));
    }

    // A link without an open window asks the browser for one on its page; the first window
    // reported is bound to the whole tree the link is in, and only then is the link visited.
    void openLocationInNewWindow()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QStringLiteral("r(a(c)) s"), &host);
        CLinkNode* pA = f.Link(QStringLiteral("a"));
        f.commands.OpenLocation(pA);
        QCOMPARE(host.CreateRequests().size(), 1);
        QCOMPARE(host.CreateRequests().first().m_strUrl, QStringLiteral("a"));
        QCOMPARE(f.commands.GetOpeningLink(), pA);
        QCOMPARE(pA->GetVisits(), 1);
        QVERIFY(!f.doc.IsModified());
        QVERIFY(f.watching.IsPollTimerActive());

        QTRY_VERIFY(!pA->GetBrowser().IsEmpty());
        QVERIFY(!f.commands.GetOpeningLink());
        for (const char* szUrl : {"r", "c"})
            QVERIFY(f.Link(QString::fromLatin1(szUrl))->GetBrowser().IsSameWindow(pA->GetBrowser().Get()));
        QVERIFY(f.Link(QStringLiteral("s"))->GetBrowser().IsEmpty());
        // The page it opened on is the link itself, not a new root.
        QCOMPARE(f.Shape(), QStringLiteral("r(a(c)) s"));
        QCOMPARE(UrlOf(f.watching.FindWatcher(pA)->GetCurrentNode()), QStringLiteral("a"));
        QCOMPARE(pA->GetVisits(), 2);
        QCOMPARE(pA->GetLastVisit(), kNow);
        QCOMPARE(UrlOf(f.Tree().GetCurrent()), QStringLiteral("a"));
        QCOMPARE(UrlOf(f.view.m_pSelected), QStringLiteral("a"));
        QVERIFY(f.doc.IsModified());
        QCOMPARE(f.view.m_nSaves, 1);
    }

    // Windows that others open while Open Location waits, and other requests' failures, are not
    // the one it asked for: only the window that answers its own request is bound to the link.
    void openLocationWhileOthersOpen()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QStringLiteral("r(a) s"), &host);
        CLinkNode* pA = f.Link(QStringLiteral("a"));
        f.commands.OpenLocation(pA);
        const Browser::CCreateRequestId nRequest = host.LastRequest();
        QVERIFY(nRequest != 0);
        const auto pUsers = host.OpenWindow(QStringLiteral("http://user/"), QStringLiteral("User"));
        Q_EMIT host.CreateFailed(QStringLiteral("another program's window"), nRequest + 1000);
        QCOMPARE(f.commands.GetOpeningLink(), pA);
        QVERIFY(pA->GetBrowser().IsEmpty());
        QCOMPARE(f.watching.GetWatcherCount(), 1);

        const auto pAsked = host.OpenRequested(nRequest);
        QVERIFY(pAsked);
        QVERIFY(pA->GetBrowser().IsSameWindow(pAsked));
        QVERIFY(f.Link(QStringLiteral("r"))->GetBrowser().IsSameWindow(pAsked));
        QVERIFY(!f.commands.GetOpeningLink());
        QCOMPARE(pA->GetVisits(), 2);
        QCOMPARE(f.watching.GetWatcherCount(), 2);
        QVERIFY(!f.Link(QStringLiteral("s"))->GetBrowser().IsSameWindow(pUsers));
    }

    void openingWindowIsForgotten_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("the browser cannot make it") << "cannot create";
        QTest::newRow("the browser reports it failed") << "create failed";
        QTest::newRow("a link is deleted") << "delete";
        QTest::newRow("the forest is replaced") << "replace";
    }

    // A window Open Location asked for that cannot come, or comes after its link may have gone,
    // is bound to nothing: the tree stays as it was and timer 0 runs again.
    void openingWindowIsForgotten()
    {
        QFETCH(QString, event);
        Browser::CFakeBrowserHost host;
        CFixture f(QStringLiteral("a b"), &host);
        CLinkNode* pA = f.Link(QStringLiteral("a"));
        host.SetCanCreate(event != QStringLiteral("cannot create"));
        f.commands.OpenLocation(pA);
        if (event == QStringLiteral("create failed"))
            Q_EMIT host.CreateFailed(QStringLiteral("no browser"), host.LastRequest());
        else if (event == QStringLiteral("delete"))
            f.commands.DeleteLink(f.Link(QStringLiteral("b")), false);
        else if (event == QStringLiteral("replace"))
            f.commands.ForgetOpeningLink();
        QVERIFY(!f.commands.GetOpeningLink());
        QVERIFY(f.watching.IsPollTimerActive());
        QCOMPARE(f.watching.GetPolling(), 1);
        QTRY_COMPARE(f.watching.GetWatcherCount(), event == QStringLiteral("cannot create") ? 0 : 1);
        QVERIFY(pA->GetBrowser().IsEmpty());
        QCOMPARE(pA->GetVisits(), 1);
    }

    // Without a browser a link without a window cannot be shown; nothing changes.
    void openLocationWithoutBrowser()
    {
        CFixture f(QStringLiteral("a"));
        f.commands.OpenLocation(f.Link(QStringLiteral("a")));
        QVERIFY(!f.commands.GetOpeningLink());
        QCOMPARE(f.Link(QStringLiteral("a"))->GetVisits(), 1);
        QVERIFY(!f.doc.IsModified());
        QVERIFY(f.watching.IsPollTimerActive());
    }

    // A drop's move: to empty space the branch forgets its window; a root with its own window
    // moved under a link closes that window, and the branch takes its new parent's window.
    // Polling stays stopped until the next command.
    void moveLinkWithWindows()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QString(), &host);
        const auto pFirst = host.OpenWindow(QStringLiteral("a"));
        QVERIFY(pFirst->Browse(QStringLiteral("b"), QStringLiteral("b")));
        QVERIFY(pFirst->Browse(QStringLiteral("c"), QStringLiteral("c")));
        const auto pSecond = host.OpenWindow(QStringLiteral("x"));
        QVERIFY(pSecond->Browse(QStringLiteral("y"), QStringLiteral("y")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b) x"));
        f.doc.SetModifiedFlag(false);

        QVERIFY(f.commands.MoveLink(f.Link(QStringLiteral("b")), nullptr));
        QCOMPARE(f.Shape(), QStringLiteral("a x b"));
        QVERIFY(f.Link(QStringLiteral("b"))->GetBrowser().IsEmpty());
        QVERIFY(f.doc.IsModified());
        QVERIFY(!f.watching.IsPollTimerActive());

        // The second window's root dropped under the first window's root: the second closes.
        pSecond->ClearCommands();
        QVERIFY(f.commands.MoveLink(f.Link(QStringLiteral("x")), f.Link(QStringLiteral("a"))));
        QVERIFY(pSecond->Commands().contains(QStringLiteral("Quit")));
        QCOMPARE(f.Shape(), QStringLiteral("a(x) b"));
        QCOMPARE(CheckForest(f.Tree()), QString());
        QVERIFY(f.Link(QStringLiteral("x"))->GetBrowser().IsSameWindow(pFirst));
        QCOMPARE(CheckWatchers(f.watching, f.Tree()), QString());
        // Polling resumes with the next command.
        QVERIFY(!f.watching.IsPollTimerActive());
        f.commands.OpenLocation(nullptr);
        QVERIFY(f.watching.IsPollTimerActive());
    }
};

TWINORA_TEST_GUILESS_MAIN(CLinkCommandsRulesTest)

#include "tst_link_commands_rules.moc"
