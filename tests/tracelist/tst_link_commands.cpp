// The link commands of Tracelist's tree on Qt's offscreen platform, where they need the widget:
// the selection that follows the current link, no deletion while a label is edited, Properties,
// the context menu's hit areas and key, the depth limit of a deep chain, and drag and drop with
// the mouse. Their rules without a widget are tst_link_commands_rules.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tests/tracelist/LinkShapes.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkTreeModel.h"
#include "tracelist/widgets/CPropertiesDlg.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSignalSpy>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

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

    // The view shows the link each command makes current, and nothing when none is left.
    void commandsSelectTheCurrentLink()
    {
        CFixture f(QStringLiteral("p(x,l(c)) r"));
        f.view.DeleteLink(f.Link(QStringLiteral("l")), false);
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), QStringLiteral("x"));
        f.view.MakeRoot(f.Link(QStringLiteral("c")));
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), QStringLiteral("c"));
        f.view.DeleteLink(f.Link(QStringLiteral("p")), true);
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), QStringLiteral("r"));
        f.view.DeleteLink(f.Link(QStringLiteral("r")), true);
        f.view.DeleteLink(f.Link(QStringLiteral("c")), true);
        QCOMPARE(f.Shape(), QString());
        QCOMPARE(UrlOf(f.view.GetSelectedLink()), QStringLiteral("(none)"));
        QVERIFY(!f.view.currentIndex().isValid());
        QVERIFY(f.view.Watching().IsPollTimerActive());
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

    // F2 and Enter rename a link: while labels are descriptions the description becomes the text
    // typed; while they show nothing the item shows the text typed until the tree is refilled,
    // and the link keeps its texts. The document is modified either way.
    void rename_data()
    {
        QTest::addColumn<int>("pageDesc");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("labelAfterRefill");
        QTest::newRow("descriptions") << 1 << "typed"
                                      << "typed";
        QTest::newRow("labels show nothing") << 2 << "b"
                                             << "";
    }

    void rename()
    {
        QFETCH(int, pageDesc);
        QFETCH(QString, description);
        QFETCH(QString, labelAfterRefill);
        CSettingsStore().WriteProfileInt(Keys::Tracelist::PageDesc, pageDesc);
        CFixture f(QStringLiteral("a(b)"));
        CLinkNode* pB = f.Link(QStringLiteral("b"));
        pB->SetDescription(QStringLiteral("b"));
        f.view.SelectLink(pB);
        f.view.setFocus();
        QTest::keyClick(&f.view, Qt::Key_F2);
        QLineEdit* pEditor = f.view.viewport()->findChild<QLineEdit*>();
        QVERIFY(pEditor);
        pEditor->selectAll();
        QTest::keyClicks(pEditor, QStringLiteral("typed"));
        QTest::keyClick(pEditor, Qt::Key_Return);
        QTRY_VERIFY(!f.view.IsEditingLabel());
        QVERIFY(f.doc.IsModified());
        QCOMPARE(pB->GetDescription(), description);
        QCOMPARE(pB->GetURL(), QStringLiteral("b"));
        QCOMPARE(f.view.ShownIndex(pB).data().toString(), QStringLiteral("typed"));
        f.view.BeginRefill();
        f.view.OnUpdate();
        QCOMPARE(f.view.ShownIndex(pB).data().toString(), labelAfterRefill);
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
    // a drop on empty space, where the branch forgets its window.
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
