// The link commands of Tracelist's tree on Qt's offscreen platform: Delete Link, Delete Branch,
// Make Root, Properties, the context menu's hit areas and key, and drag and drop with the mouse,
// each checked for the forest it leaves, the link that becomes current, and the watchers of the
// browser windows.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkTreeModel.h"
#include "tracelist/widgets/CPropertiesDlg.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <unordered_set>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

// Builds a forest from its shape, "a(b(c),d) e" (as Shape writes it); names are the URLs.
void BuildShape(CLinkTree& tree, const QString& strShape)
{
    std::vector<CLinkNode*> parents{nullptr};
    CLinkNode* pLast = nullptr;
    QString strName;
    const auto flush = [&] {
        if (!strName.isEmpty()) {
            pLast = Add(tree, parents.back(), strName);
            pLast->SetDescription(strName);
            pLast->SetExpanded(true);
        }
        strName.clear();
    };
    for (const QChar c : strShape) {
        if (c == u'(') {
            flush();
            parents.push_back(pLast);
        } else if (c == u')') {
            flush();
            parents.pop_back();
        } else if (c == u',' || c == u' ') {
            flush();
        } else {
            strName += c;
        }
    }
    flush();
}

CLinkNode* Find(const CLinkTree& tree, const QString& strURL)
{
    for (CLinkNode* pRoot = tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext()) {
        if (CLinkNode* pFound = CLinkTree::FindInBranch(strURL, pRoot))
            return pFound;
    }
    return nullptr;
}

QString UrlOf(const CLinkNode* pLink)
{
    return pLink ? pLink->GetURL() : QStringLiteral("(none)");
}

// Every watcher's current link is null or a link of the forest.
QString CheckWatchers(CTracelistWatching& watching, const CLinkTree& tree)
{
    std::unordered_set<const CLinkNode*> links;
    std::vector<const CLinkNode*> stack;
    for (const CLinkNode* pRoot = tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext())
        stack.push_back(pRoot);
    while (!stack.empty()) {
        const CLinkNode* pLink = stack.back();
        stack.pop_back();
        links.insert(pLink);
        for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
            stack.push_back(pChild);
    }
    for (int i = 0; i < watching.GetWatcherCount(); ++i) {
        const CLinkNode* pCurrent = watching.GetWatcher(i)->GetCurrentNode();
        if (pCurrent && !links.count(pCurrent))
            return QStringLiteral("watcher %1 holds a link that is gone").arg(i);
    }
    return {};
}

// A document and its view, shown, over a forest of the given shape.
struct CFixture
{
    explicit CFixture(const QString& strShape, Browser::IBrowserHost* pHost = nullptr) : view(doc, pHost)
    {
        view.BeginRefill();
        BuildShape(*doc.GetTree(), strShape);
        view.OnUpdate();
        doc.SetModifiedFlag(false);
        view.resize(400, 300);
        view.show();
        view.OnInitialUpdate();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    CLinkNode* Link(const QString& strURL) const { return Find(*doc.GetTree(), strURL); }
    QString Shape() const { return Test::Shape(*doc.GetTree()); }
    QPoint LabelPoint(const QString& strURL)
    {
        return view.ItemHitRect(view.Model().IndexOf(Link(strURL))).center();
    }

    CTracelistDoc doc;
    CTracelistView view;
};

} // namespace

class CLinkCommandsTest : public QObject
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

    void deleteLink()
    {
        QFETCH(QString, shape);
        QFETCH(QString, link);
        QFETCH(bool, branch);
        QFETCH(QString, after);
        QFETCH(QString, current);
        CFixture f(shape);
        f.view.DeleteLink(f.Link(link), branch);
        QCOMPARE(f.Shape(), after);
        QCOMPARE(CheckForest(*f.doc.GetTree()), QString());
        QCOMPARE(UrlOf(f.doc.GetTree()->GetCurrent()), current);
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), current);
        QVERIFY(f.doc.IsModified());
        QVERIFY(f.view.Watching().IsPollTimerActive());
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
        CIEEvents* pWatcher = f.view.Watching().FindWatcher(f.Link(QStringLiteral("c")));
        QVERIFY(pWatcher);
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), QStringLiteral("c"));

        f.view.DeleteLink(f.Link(QStringLiteral("b")), true);
        QCOMPARE(f.Shape(), QStringLiteral("a"));
        QCOMPARE(UrlOf(pWatcher->GetCurrentNode()), QStringLiteral("a"));
        QVERIFY(pWindow->Browse(QStringLiteral("e"), QStringLiteral("e")));
        QCOMPARE(f.Shape(), QStringLiteral("a(d)"));
        QCOMPARE(CheckWatchers(f.view.Watching(), *f.doc.GetTree()), QString());

        CLinkNode* pD = f.Link(QStringLiteral("d"));
        QVERIFY(!pD->GetBrowser().IsEmpty());
        f.view.DeleteLink(f.Link(QStringLiteral("a")), false);
        QCOMPARE(f.Shape(), QStringLiteral("d"));
        QVERIFY(pD->GetBrowser().IsEmpty());
        QCOMPARE(CheckWatchers(f.view.Watching(), *f.doc.GetTree()), QString());
        // The window goes on recording, as a new root.
        QVERIFY(pWindow->Browse(QStringLiteral("f"), QStringLiteral("f")));
        QCOMPARE(CheckForest(*f.doc.GetTree()), QString());
    }

    // Nothing is deleted while a label is being edited.
    void noDeleteWhileEditing()
    {
        CFixture f(QStringLiteral("a(b)"));
        f.view.setCurrentIndex(f.view.Model().IndexOf(f.Link(QStringLiteral("b"))));
        f.view.Rename();
        QVERIFY(f.view.viewport()->findChild<QLineEdit*>());
        QTest::keyClick(f.view.focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
        f.view.DeleteLink(f.Link(QStringLiteral("b")), false);
        QCOMPARE(f.Shape(), QStringLiteral("a(b)"));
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
        f.view.MakeRoot(f.Link(QStringLiteral("a")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b(c))"));
        QVERIFY(!f.doc.IsModified());
        QVERIFY(f.view.Watching().IsPollTimerActive());

        f.view.MakeRoot(f.Link(QStringLiteral("b")));
        QCOMPARE(f.Shape(), QStringLiteral("a b(c)"));
        QVERIFY(f.doc.IsModified());
        QCOMPARE(UrlOf(f.doc.GetTree()->GetCurrent()), QStringLiteral("b"));
        QVERIFY(f.Link(QStringLiteral("b"))->GetBrowser().IsEmpty());
        QVERIFY(f.Link(QStringLiteral("c"))->GetBrowser().IsEmpty());
        QVERIFY(!f.Link(QStringLiteral("a"))->GetBrowser().IsEmpty());
        // The window goes on from the new root's old parent.
        QVERIFY(pWindow->Browse(QStringLiteral("e"), QStringLiteral("e")));
        QCOMPARE(f.Shape(), QStringLiteral("a(d) b(c)"));
    }

    void properties_data()
    {
        QTest::addColumn<int>("pageDesc");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("modified");
        const QString strLong(200, u'x');
        QTest::newRow("OK without changes") << 1 << QString() << true << "old" << true;
        QTest::newRow("a new description") << 1 << "new" << true << "new" << true;
        QTest::newRow("an emptied field") << 1 << "" << true << "old" << true;
        QTest::newRow("Cancel") << 1 << "new" << false << "old" << false;
        QTest::newRow("200 characters") << 1 << strLong << true << strLong << true;
        QTest::newRow("labels are addresses") << 0 << "new" << true << "new" << true;
    }

    // The dialog shows the link's data; OK writes a changed description back and shows the
    // label in full until the tree is next refilled.
    void properties()
    {
        QFETCH(int, pageDesc);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(QString, description);
        QFETCH(bool, modified);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::PageDesc, pageDesc);
        const QString strURL =
            QStringLiteral("http://a.example/") + QString(100, u'p') + QStringLiteral("/q");
        CFixture f(QStringLiteral("a"));
        CLinkNode* pLink = f.Link(QStringLiteral("a"));
        pLink->SetURL(strURL);
        pLink->SetDescription(QStringLiteral("old"));
        pLink->SetTitle(QStringLiteral("Title A"));
        // A new link has its first visit; two more.
        pLink->AddVisit();
        pLink->AddVisit();
        f.view.Model().LinkChanged(pLink);
        QString strShown;
        f.view.SetPropertiesAnswer([&](CPropertiesDlg& dialog) {
            strShown = dialog.findChild<QLineEdit*>(QStringLiteral("title"))->text() + u'|' +
                       dialog.findChild<QLineEdit*>(QStringLiteral("location"))->text() + u'|' +
                       dialog.findChild<QLineEdit*>(QStringLiteral("timesVisited"))->text() + u'|' +
                       dialog.DescriptionEdit()->text();
            if (!typed.isNull())
                dialog.DescriptionEdit()->setText(typed);
            return accept;
        });
        f.view.ShowProperties(pLink);
        QCOMPARE(strShown, QStringLiteral("Title A|") + strURL + QStringLiteral("|3|old"));
        QCOMPARE(pLink->GetDescription(), description);
        QCOMPARE(pLink->GetUserDescription() != 0, description != QStringLiteral("old"));
        QCOMPARE(f.doc.IsModified(), modified);
        const QModelIndex index = f.view.Model().IndexOf(pLink);
        const QString strFull = pageDesc == 0 ? strURL : description;
        if (accept)
            QCOMPARE(index.data().toString(), strFull);
        f.view.BeginRefill();
        f.view.OnUpdate();
        QCOMPARE(f.view.Model().IndexOf(pLink).data().toString(), CLinkTreeModel::ShortenText(strFull));
    }

    // The context menu comes only over an item's image or label, which it selects; the menu key
    // brings it up at the middle of the selected item's label.
    void contextMenuArea()
    {
        CFixture f(QStringLiteral("a(bbbbbbbb) c"));
        QSignalSpy requests(&f.view, &CTracelistView::ContextMenuRequested);
        const QModelIndex b = f.view.Model().IndexOf(f.Link(QStringLiteral("bbbbbbbb")));
        const QRect hit = f.view.ItemHitRect(b);
        QVERIFY(hit.isValid());
        const auto rightClick = [&](const QPoint& pos) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, f.view.viewport()->mapToGlobal(pos));
            QCoreApplication::sendEvent(f.view.viewport(), &event);
        };
        rightClick(QPoint(hit.left() - 4, hit.center().y()));    // the indentation
        rightClick(QPoint(hit.right() + 20, hit.center().y()));  // right of the label
        rightClick(QPoint(10, f.view.viewport()->height() - 5)); // below the items
        QCOMPARE(requests.size(), 0);

        rightClick(hit.center());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), QStringLiteral("bbbbbbbb"));

        f.view.setCurrentIndex(f.view.Model().IndexOf(f.Link(QStringLiteral("c"))));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                              f.view.viewport()->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(f.view.viewport(), &key);
        QCOMPARE(requests.size(), 2);
        const QRect cHit = f.view.ItemHitRect(f.view.currentIndex());
        QCOMPARE(requests.last().first().toPoint(), f.view.viewport()->mapToGlobal(cHit.center()));

        f.view.setCurrentIndex({});
        QCoreApplication::sendEvent(f.view.viewport(), &key);
        QCOMPARE(requests.size(), 2);
    }

    // A window's history is a chain as deep as its length, stored open. The view opens it only
    // down to its limit, and a link below is shown by its ancestor there; nothing overflows.
    void deepChain()
    {
        CTracelistDoc doc;
        CTracelistView view(doc, nullptr);
        view.BeginRefill();
        CLinkNode* pLink = nullptr;
        for (int i = 0; i < 30000; ++i)
            pLink = Add(*doc.GetTree(), pLink, QStringLiteral("l%1").arg(i));
        doc.GetTree()->SetCurrent(pLink);
        view.OnUpdate();
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.grab();
        CLinkNode* pLimit = pLink;
        while (pLimit->GetParent() &&
               pLimit->GetURL() != QStringLiteral("l%1").arg(CTracelistView::kMaxExpandedDepth))
            pLimit = pLimit->GetParent();
        QCOMPARE(view.GetSelectedLink(), pLimit);
        const QModelIndex limit = view.ShownIndex(pLimit);
        QVERIFY(!view.isExpanded(limit));
        QVERIFY(view.isExpanded(limit.parent()));
        view.expand(limit);
        QVERIFY(!view.isExpanded(limit));
        // The history keeps what it had.
        QVERIFY(pLimit->IsExpanded());
        QVERIFY(!doc.IsModified());
    }

    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("drag");
        QTest::addColumn<QString>("drop"); // empty: the space below the items
        QTest::addColumn<QString>("after");
        // The link under the cursor when the move first counts as a drag; empty: a few pixels
        // from where the button went down.
        QTest::addColumn<QString>("over");
        QTest::newRow("onto itself") << "a(b(c)) d"
                                     << "b"
                                     << "b"
                                     << "a(b(c)) d"
                                     << "";
        QTest::newRow("onto its child") << "a(b(c(e))) d"
                                        << "b"
                                        << "c"
                                        << "a(b(c(e))) d"
                                        << "";
        QTest::newRow("onto its grandchild") << "a(b(c(e))) d"
                                             << "b"
                                             << "e"
                                             << "a(b(c(e))) d"
                                             << "";
        QTest::newRow("onto its parent") << "a(b,c) d"
                                         << "c"
                                         << "a"
                                         << "a(b,c) d"
                                         << "";
        QTest::newRow("onto a sibling") << "a(b(x),c) d"
                                        << "c"
                                        << "b"
                                        << "a(b(x,c)) d"
                                        << "";
        QTest::newRow("onto another tree") << "a(b(c)) d"
                                           << "b"
                                           << "d"
                                           << "a d(b(c))"
                                           << "";
        QTest::newRow("a root onto a link") << "a(b) d"
                                            << "d"
                                            << "b"
                                            << "a(b(d))"
                                            << "";
        QTest::newRow("a child onto empty space") << "a(b(c)) d"
                                                  << "b"
                                                  << ""
                                                  << "a d b(c)"
                                                  << "";
        QTest::newRow("a root onto empty space") << "a(b) d"
                                                 << "a"
                                                 << ""
                                                 << "a(b) d"
                                                 << "";
        // A quick drag is past other links when it starts: the link pressed moves, not the one
        // under the cursor by then.
        QTest::newRow("fast, past another link") << "a b c"
                                                 << "a"
                                                 << "c"
                                                 << "b c(a)"
                                                 << "b";
    }

    // Dragging with the mouse: the link with its branch becomes the last child of the link it is
    // dropped on, or the last root over empty space; drops into its own branch or on its parent
    // change nothing. Polling stays stopped after a move.
    void dragAndDrop()
    {
        QFETCH(QString, shape);
        QFETCH(QString, drag);
        QFETCH(QString, drop);
        QFETCH(QString, after);
        QFETCH(QString, over);
        CFixture f(shape);
        QWidget* pViewport = f.view.viewport();
        const QPoint from = f.LabelPoint(drag);
        const QPoint to = drop.isEmpty() ? QPoint(5, pViewport->height() - 5) : f.LabelPoint(drop);
        QTest::mousePress(pViewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(pViewport, over.isEmpty() ? from + QPoint(12, 6) : f.LabelPoint(over));
        QVERIFY(f.view.IsDragging());
        QTest::mouseMove(pViewport, to);
        QTest::mouseRelease(pViewport, Qt::LeftButton, {}, to);
        QVERIFY(!f.view.IsDragging());
        QCOMPARE(f.Shape(), after);
        QCOMPARE(CheckForest(*f.doc.GetTree()), QString());
        QCOMPARE(f.doc.IsModified(), after != shape);
        QCOMPARE(f.view.Watching().IsPollTimerActive(), after == shape);
        QVERIFY(!f.view.DropHighlight().isValid());
    }

    // Over empty space the last link under the cursor stays highlighted, yet the drop there is
    // a drop on empty space; a root with its own window dragged onto a link closes the window;
    // the moved branch takes the window of its new parent.
    void dragWithWindows()
    {
        Browser::CFakeBrowserHost host;
        CFixture f(QString(), &host);
        const auto pFirst = host.OpenWindow(QStringLiteral("a"));
        QVERIFY(pFirst->Browse(QStringLiteral("b"), QStringLiteral("b")));
        QVERIFY(pFirst->Browse(QStringLiteral("c"), QStringLiteral("c")));
        const auto pSecond = host.OpenWindow(QStringLiteral("x"));
        QVERIFY(pSecond->Browse(QStringLiteral("y"), QStringLiteral("y")));
        QCOMPARE(f.Shape(), QStringLiteral("a(b) x"));
        QWidget* pViewport = f.view.viewport();

        const QPoint from = f.LabelPoint(QStringLiteral("b"));
        QTest::mousePress(pViewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(pViewport, from + QPoint(12, 6));
        QTest::mouseMove(pViewport, f.LabelPoint(QStringLiteral("x")));
        QCOMPARE(UrlOf(f.view.Model().Link(f.view.DropHighlight())), QStringLiteral("x"));
        const QPoint empty(5, pViewport->height() - 5);
        QTest::mouseMove(pViewport, empty);
        QCOMPARE(UrlOf(f.view.Model().Link(f.view.DropHighlight())), QStringLiteral("x"));
        QTest::mouseRelease(pViewport, Qt::LeftButton, {}, empty);
        QCOMPARE(f.Shape(), QStringLiteral("a x b"));
        QVERIFY(f.Link(QStringLiteral("b"))->GetBrowser().IsEmpty());

        // The second window's root dropped under the first window's root: the second closes.
        pSecond->ClearCommands();
        QVERIFY(f.view.MoveLink(f.Link(QStringLiteral("x")), f.Link(QStringLiteral("a"))));
        QVERIFY(pSecond->Commands().contains(QStringLiteral("Quit")));
        QCOMPARE(f.Shape(), QStringLiteral("a(x) b"));
        QVERIFY(f.Link(QStringLiteral("x"))->GetBrowser().IsSameWindow(pFirst));
        QCOMPARE(CheckWatchers(f.view.Watching(), *f.doc.GetTree()), QString());
        // Polling resumes with the next command.
        QVERIFY(!f.view.Watching().IsPollTimerActive());
        f.view.OpenLocation(nullptr);
        QVERIFY(f.view.Watching().IsPollTimerActive());
    }

    // A double click shows the link, in a new window here, and leaves its branch open or
    // closed as it was.
    void doubleClickOnlyOpens_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("open branch") << true;
        QTest::newRow("closed branch") << false;
    }

    void doubleClickOnlyOpens()
    {
        QFETCH(bool, expanded);
        Browser::CFakeBrowserHost host;
        CFixture f(QStringLiteral("a(b) c"), &host);
        const QModelIndex index = f.view.Model().IndexOf(f.Link(QStringLiteral("a")));
        f.view.setExpanded(index, expanded);
        // Through the window, as the platform delivers it: press, release, press as a double
        // click, release.
        QWidget* pViewport = f.view.viewport();
        QTest::mouseDClick(f.view.windowHandle(), Qt::LeftButton, {},
                           pViewport->mapTo(&f.view, f.LabelPoint(QStringLiteral("a"))));
        QCOMPARE(host.CreateRequests().size(), 1);
        QCOMPARE(host.CreateRequests().first().m_strUrl, QStringLiteral("a"));
        QCOMPARE(f.view.isExpanded(index), expanded);
        QCOMPARE(f.Link(QStringLiteral("a"))->IsExpanded(), expanded);
    }
};

TWINORA_TEST_WIDGETS_MAIN(CLinkCommandsTest)

#include "tst_link_commands.moc"
