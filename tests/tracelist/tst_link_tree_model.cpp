// The forest as an item model: what the tree view shows, and every change mapped onto the model's
// signals, checked by Qt's own model tester.

#include "tests/support/TestMain.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace Twinora;
using namespace Twinora::Tracelist;

namespace {

CLinkNode* Add(CLinkTree& tree, CLinkTreeModel& model, CLinkNode* pParent, const QString& strUrl,
               const QString& strDescription = {})
{
    auto pLink = std::make_unique<CLinkNode>(1700000000);
    pLink->SetURL(strUrl);
    pLink->SetTitle(strDescription);
    pLink->SetDescription(strDescription.isEmpty() ? strUrl : strDescription);
    model.BeginAppend(pParent);
    CLinkNode* pAdded = tree.AddNode(std::move(pLink), pParent);
    model.EndAppend();
    return pAdded;
}

QStringList Labels(const CLinkTreeModel& model, const QModelIndex& parent = {})
{
    QStringList labels;
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex index = model.index(i, 0, parent);
        labels << index.data().toString();
        const QStringList children = Labels(model, index);
        if (!children.isEmpty())
            labels << QStringLiteral("(") + children.join(u' ') + QStringLiteral(")");
    }
    return labels;
}

} // namespace

class CLinkTreeModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        const QString s80(80, u'a');
        QTest::newRow("short") << "http://a/b"
                               << "http://a/b";
        QTest::newRow("exactly 80") << s80 << s80;
        QTest::newRow("no slash") << QString(100, u'x') << QString(80, u'x') + QStringLiteral("...");
        // 120 characters with the last "/" at position 30: the first 30, no "...".
        QTest::newRow("slash at 30") << QString(30, u'a') + u'/' + QString(89, u'b') << QString(30, u'a');
        QTest::newRow("slash at 80") << s80 + u'/' + QString(19, u'b') << s80;
        QTest::newRow("slash at 90") << QString(90, u'a') + u'/' + QString(9, u'b')
                                     << s80 + QStringLiteral("...");
    }

    void shortenText()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(CLinkTreeModel::ShortenText(text), label);
    }

    void rowsAndLabels()
    {
        CLinkTree tree;
        CLinkTreeModel model(tree);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        CLinkNode* pA = Add(tree, model, nullptr, QStringLiteral("http://a/"), QStringLiteral("Page A"));
        CLinkNode* pB = Add(tree, model, pA, QStringLiteral("http://b/"), QStringLiteral("Page B"));
        Add(tree, model, pB, QStringLiteral("http://c/"), QStringLiteral("Page C"));
        Add(tree, model, pA, QStringLiteral("http://d/"), QStringLiteral("Page D"));
        Add(tree, model, nullptr, QStringLiteral("http://e/"), QStringLiteral("Page E"));

        QCOMPARE(Labels(model).join(u' '), QStringLiteral("Page A (Page B (Page C) Page D) Page E"));
        QCOMPARE(model.IndexOf(pB).data(CLinkTreeModel::IsRootRole).toBool(), false);
        QCOMPARE(model.IndexOf(pA).data(CLinkTreeModel::IsRootRole).toBool(), true);
        QCOMPARE(model.IndexOf(pB).data(Qt::ToolTipRole).toString(), QStringLiteral("Page B\nhttp://b/"));
        model.SetTooltips(false);
        QVERIFY(!model.IndexOf(pB).data(Qt::ToolTipRole).isValid());

        model.SetPageDesc(0);
        QCOMPARE(Labels(model).join(u' '),
                 QStringLiteral("http://a/ (http://b/ (http://c/) http://d/) http://e/"));
        QVERIFY(!(model.flags(model.IndexOf(pA)) & Qt::ItemIsEditable));
        model.SetPageDesc(7);
        QCOMPARE(model.IndexOf(pA).data().toString(), QString());
    }

    // Every change keeps the model consistent (the tester checks after each signal) and leaves
    // the forest as the forest's own operations would.
    void changes()
    {
        CLinkTree tree;
        CLinkTreeModel model(tree);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        CLinkNode* pA = Add(tree, model, nullptr, QStringLiteral("A"));
        CLinkNode* pB = Add(tree, model, pA, QStringLiteral("B"));
        Add(tree, model, pB, QStringLiteral("B1"));
        Add(tree, model, pB, QStringLiteral("B2"));
        CLinkNode* pC = Add(tree, model, pA, QStringLiteral("C"));
        CLinkNode* pD = Add(tree, model, nullptr, QStringLiteral("D"));

        // The children of a destroyed link go to the end of its parent's list.
        model.DestroyLink(pB, false);
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("A (C B1 B2) D"));

        // A move to the end of another list; a root to the roots stays; never into its own branch.
        QVERIFY(model.MoveLink(pC, pD));
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("A (B1 B2) D (C)"));
        QVERIFY(model.MoveLink(pA, nullptr));
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("A (B1 B2) D (C)"));
        QVERIFY(!model.MoveLink(pD, pC));
        QVERIFY(model.MoveLink(pC, nullptr));
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("A (B1 B2) D C"));
        // Moving the last child to the end of its own list changes nothing visible.
        QVERIFY(model.MoveLink(tree.GetChild(pA, 1), pA));
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("A (B1 B2) D C"));

        model.DestroyLink(pA, true);
        QCOMPARE(Labels(model).join(u' '), QStringLiteral("D C"));
        QCOMPARE(tree.GetLinkCount(), std::size_t(2));
    }

    // A label edit renames the description (or the URL), and only with a text.
    void labelEdit()
    {
        CLinkTree tree;
        CLinkTreeModel model(tree);
        CLinkNode* pA = Add(tree, model, nullptr, QStringLiteral("http://a/"), QStringLiteral("Page A"));
        QSignalSpy edited(&model, &CLinkTreeModel::LinkEdited);
        const QModelIndex index = model.IndexOf(pA);
        QVERIFY(!model.setData(index, QString()));
        QVERIFY(model.setData(index, QStringLiteral("My page")));
        QCOMPARE(pA->GetDescription(), QStringLiteral("My page"));
        QCOMPARE(pA->GetUserDescription(), 1);
        QCOMPARE(edited.count(), 1);
        model.SetPageDesc(0);
        QVERIFY(model.setData(model.IndexOf(pA), QStringLiteral("http://renamed/")));
        QCOMPARE(pA->GetURL(), QStringLiteral("http://renamed/"));
        // Labels that show nothing take the text typed, until the tree is refilled; the link
        // keeps its texts.
        model.SetPageDesc(2);
        QCOMPARE(model.IndexOf(pA).data(Qt::EditRole).toString(), QString());
        QVERIFY(!model.setData(model.IndexOf(pA), QString()));
        QVERIFY(model.setData(model.IndexOf(pA), QStringLiteral("Typed label")));
        QCOMPARE(edited.count(), 3);
        QCOMPARE(model.IndexOf(pA).data().toString(), QStringLiteral("Typed label"));
        QCOMPARE(model.IndexOf(pA).data(Qt::EditRole).toString(), QStringLiteral("Typed label"));
        QCOMPARE(pA->GetURL(), QStringLiteral("http://renamed/"));
        QCOMPARE(pA->GetDescription(), QStringLiteral("My page"));
        model.BeginReset();
        model.EndReset();
        QCOMPARE(model.IndexOf(pA).data().toString(), QString());
    }
};

TWINORA_TEST_GUILESS_MAIN(CLinkTreeModelTest)
#include "tst_link_tree_model.moc"
