// The search filter over the forest's item model: which links a search shows, and every change of
// the forest during a search applied as it comes, checked by Qt's own model tester and against a
// filter that computes the same search afresh.

#include "tests/support/TestMain.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkFilterModel.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <random>

using namespace Twinora;
using namespace Twinora::Tracelist;

namespace {

// A forest with a short name for each link, for shapes such as "A (B (C)) F".
struct SForest
{
    CLinkTree tree;
    CLinkTreeModel model{tree};
    QHash<const CLinkNode*, QString> names;

    CLinkNode* Add(CLinkNode* pParent, const QString& strName, const QByteArray& title, const QString& strUrl,
                   const QString& strDescription = {})
    {
        auto pLink = std::make_unique<CLinkNode>(1700000000);
        pLink->SetURL(strUrl);
        pLink->SetText(CLinkInfo::EText::Title, title);
        pLink->SetDescription(strDescription.isEmpty() ? QString::fromUtf8(title) : strDescription);
        model.BeginAppend(pParent);
        CLinkNode* pAdded = tree.AddNode(std::move(pLink), pParent);
        model.EndAppend();
        names.insert(pAdded, strName);
        return pAdded;
    }

    QString Shape(const QAbstractItemModel& items, const QModelIndex& parent = {}) const
    {
        QStringList parts;
        for (int nRow = 0; nRow < items.rowCount(parent); ++nRow) {
            const QModelIndex index = items.index(nRow, 0, parent);
            QString strPart =
                names.value(static_cast<const CLinkNode*>(index.internalPointer()), QStringLiteral("?"));
            if (items.hasChildren(index))
                strPart += QStringLiteral(" (") + Shape(items, index) + u')';
            parts << strPart;
        }
        return parts.join(u' ');
    }

    QStringList Names(const QModelIndexList& indexes) const
    {
        QStringList list;
        for (const QModelIndex& index : indexes)
            list << names.value(static_cast<const CLinkNode*>(index.internalPointer()));
        return list;
    }
};

// A     "Alpha news"      http://a.example/
//   B   "Weather today"   http://b.example/weather
//     C "Rain map"        http://c.example/rain       described "My radar"
//     D "Sun"             http://d.example/
//   E   "Sports Café"     http://e.example/football
// F     "Music"           http://f.example/
//   G   "Rock charts"     http://g.example/           described "Top songs"
// H     "Bad \xff title"  http://h.example/           (a broken UTF-8 byte)
struct SSmallForest : SForest
{
    CLinkNode* pA = Add(nullptr, QStringLiteral("A"), "Alpha news", QStringLiteral("http://a.example/"));
    CLinkNode* pB = Add(pA, QStringLiteral("B"), "Weather today", QStringLiteral("http://b.example/weather"));
    CLinkNode* pC = Add(pB, QStringLiteral("C"), "Rain map", QStringLiteral("http://c.example/rain"),
                        QStringLiteral("My radar"));
    CLinkNode* pD = Add(pB, QStringLiteral("D"), "Sun", QStringLiteral("http://d.example/"));
    CLinkNode* pE =
        Add(pA, QStringLiteral("E"), "Sports Caf\xc3\xa9", QStringLiteral("http://e.example/football"));
    CLinkNode* pF = Add(nullptr, QStringLiteral("F"), "Music", QStringLiteral("http://f.example/"));
    CLinkNode* pG = Add(pF, QStringLiteral("G"), "Rock charts", QStringLiteral("http://g.example/"),
                        QStringLiteral("Top songs"));
    CLinkNode* pH = Add(nullptr, QStringLiteral("H"), "Bad \xff title", QStringLiteral("http://h.example/"));
};

} // namespace

// What the filter shows equals what a filter built now would show, with the same counts.
#define VERIFY_AS_FRESH(forest, filter)                                                                      \
    do {                                                                                                     \
        CLinkFilterModel fresh((forest).tree, (forest).model);                                               \
        fresh.SetPaging(0, std::chrono::microseconds(0), std::chrono::microseconds(0));                      \
        fresh.SetSearchText((filter).SearchText());                                                          \
        QCOMPARE((forest).Shape(filter), (forest).Shape(fresh));                                             \
        QCOMPARE((filter).ShownCount(), fresh.ShownCount());                                                 \
        QCOMPARE((filter).MatchCount(), fresh.MatchCount());                                                 \
    } while (false)

class CLinkFilterModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("matches");
        const QString strAll = QStringLiteral("A (B (C D) E) F (G) H");
        QTest::newRow("empty: everything") << QString() << strAll << 8;
        QTest::newRow("description only") << QStringLiteral("radar") << QStringLiteral("A (B (C))") << 1;
        QTest::newRow("case") << QStringLiteral("RaDAR") << QStringLiteral("A (B (C))") << 1;
        QTest::newRow("URL") << QStringLiteral("/FOOTBALL") << QStringLiteral("A (E)") << 1;
        QTest::newRow("description, two words")
            << QStringLiteral("top SONGS") << QStringLiteral("F (G)") << 1;
        // B matches by title and URL; its children and its sibling stay hidden.
        QTest::newRow("siblings hidden") << QStringLiteral("weather") << QStringLiteral("A (B)") << 1;
        QTest::newRow("a root alone") << QStringLiteral("alpha") << QStringLiteral("A") << 1;
        QTest::newRow("every link") << QStringLiteral("EXAMPLE") << strAll << 8;
        QTest::newRow("accented, other case") << QStringLiteral("CAFÉ") << QStringLiteral("A (E)") << 1;
        // The Kelvin sign folds to "k": the ASCII texts are searched as Qt would.
        QTest::newRow("folds to ASCII") << QStringLiteral("ROC\u212A") << QStringLiteral("F (G)") << 1;
        QTest::newRow("broken UTF-8 text") << QStringLiteral("bad \uFFFD") << QStringLiteral("H") << 1;
        QTest::newRow("no match") << QStringLiteral("zzz") << QString() << 0;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, shape);
        QFETCH(int, matches);
        SSmallForest forest;
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&filter, &CLinkFilterModel::CountsChanged);
        filter.SetSearchText(QStringLiteral("something else"));
        filter.SetSearchText(text);
        QCOMPARE(forest.Shape(filter), shape);
        QCOMPARE(filter.MatchCount(), std::size_t(matches));
        const QStringList shown = QString(shape).remove(u'(').remove(u')').split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(filter.ShownCount(), std::size_t(shown.size()));
        QCOMPARE(filter.TotalCount(), std::size_t(8));
        QCOMPARE(counts.count(), 2);
    }

    // A text typed on searches only the links that match already, when they are few; what it
    // shows is the same as a search of the whole forest.
    void typingOn()
    {
        SForest forest;
        for (int i = 0; i < 100; ++i)
            forest.Add(nullptr, QStringLiteral("f"), "Fill", QStringLiteral("http://f.example/%1").arg(i));
        CLinkNode* pR1 =
            forest.Add(nullptr, QStringLiteral("R1"), "Radar", QStringLiteral("http://r.example/1"));
        forest.Add(pR1, QStringLiteral("R4"), "Radio", QStringLiteral("http://r.example/4"));
        CLinkNode* pR2 = forest.Add(pR1, QStringLiteral("R2"), "Rain", QStringLiteral("http://r.example/2"),
                                    QStringLiteral("Radar two"));
        forest.Add(pR2, QStringLiteral("R3"), "Radar three", QStringLiteral("http://r.example/3"));
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString strShapes[] = {QStringLiteral("R1 (R4 R2 (R3))"), QStringLiteral("R1 (R4 R2 (R3))"),
                                     QStringLiteral("R1 (R4 R2 (R3))"), QStringLiteral("R1 (R2 (R3))"),
                                     QStringLiteral("R1 (R2 (R3))"),    QStringLiteral("R1 (R2 (R3))")};
        const QString strTyped = QStringLiteral("RADAR ");
        for (qsizetype nLength = 1; nLength <= strTyped.size(); ++nLength) {
            filter.SetSearchText(strTyped.left(nLength));
            QCOMPARE(forest.Shape(filter), strShapes[nLength - 1]);
            VERIFY_AS_FRESH(forest, filter);
        }
        filter.SetSearchText(QStringLiteral("radio"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("R1 (R4)"));
    }

    // The shown links and how the view gets at them: the ancestors to expand, parents first; the
    // links of indexes and back; data and edits through to the forest's model.
    void indexesOfASearch()
    {
        SSmallForest forest;
        CLinkFilterModel filter(forest.tree, forest.model);
        filter.SetSearchText(QStringLiteral("r"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (C) E) F (G)"));
        QCOMPARE(forest.Names(filter.MatchAncestors()),
                 QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("F")}));
        QVERIFY(!filter.IsMatch(forest.pA)); // shown for its children
        QVERIFY(filter.IsMatch(forest.pB));
        QVERIFY(!filter.IsMatch(forest.pD));
        QVERIFY(!filter.IndexOf(forest.pD).isValid());
        QVERIFY(!filter.IndexOf(nullptr).isValid());
        const QModelIndex e = filter.IndexOf(forest.pE);
        QCOMPARE(e.row(), 1);
        QCOMPARE(e.parent(), filter.IndexOf(forest.pA));
        QCOMPARE(filter.Link(e), forest.pE);
        QCOMPARE(filter.mapToSource(e), forest.model.IndexOf(forest.pE));
        QCOMPARE(filter.mapFromSource(forest.model.IndexOf(forest.pE)), e);
        QCOMPARE(e.data().toString(), QStringLiteral("Sports Café"));
        QVERIFY(filter.flags(e) & Qt::ItemIsEditable);

        filter.SetSearchText(QString());
        QVERIFY(filter.MatchAncestors().isEmpty());
        QVERIFY(filter.IsMatch(forest.pD));
        QCOMPARE(filter.IndexOf(forest.pE).row(), 1);
        QCOMPARE(filter.MatchCount(), std::size_t(8));
    }

    // Without a search the filter passes every change on as the forest's model makes it.
    void changesWithoutSearch()
    {
        SSmallForest forest;
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&filter, &QAbstractItemModel::dataChanged);
        forest.Add(forest.pD, QStringLiteral("X"), "X", QStringLiteral("http://x/"));
        QVERIFY(forest.model.setData(forest.model.IndexOf(forest.pC), QStringLiteral("renamed")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<QModelIndex>(), filter.IndexOf(forest.pC));
        QVERIFY(forest.model.MoveLink(forest.pB, forest.pH));
        forest.model.DestroyLink(forest.pF, false);
        forest.model.DestroyLink(forest.pH, true);
        QCOMPARE(forest.Shape(filter), forest.Shape(forest.model));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (E) G"));
        QCOMPARE(filter.ShownCount(), std::size_t(3));
        forest.model.BeginReset();
        forest.tree.DestroyAllLinks();
        forest.model.EndReset();
        QCOMPARE(filter.rowCount(), 0);
        QVERIFY(!filter.hasChildren());
    }

    // Every change of the forest during a search, step by step: captured links that match come
    // with their ancestors, renames show and hide, removals and moves take their branches along,
    // and a reset searches afresh. After each step the result is what a new search would give.
    void changesDuringSearch()
    {
        SSmallForest forest;
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&filter, &CLinkFilterModel::CountsChanged);
        filter.SetSearchText(QStringLiteral("radar"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (C))"));

        // Captured links: under a hidden link, one that does not match, a root, two levels down a
        // hidden branch (which goes in between the shown roots).
        CLinkNode* pX = forest.Add(forest.pD, QStringLiteral("X"), "Two", QStringLiteral("http://x/"),
                                   QStringLiteral("radar two"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (C D (X)))"));
        QCOMPARE(filter.ShownCount(), std::size_t(5));
        QCOMPARE(filter.MatchCount(), std::size_t(2));
        CLinkNode* pP = forest.Add(forest.pC, QStringLiteral("P"), "Plain", QStringLiteral("http://p/"));
        CLinkNode* pR = forest.Add(nullptr, QStringLiteral("R"), "Radar root", QStringLiteral("http://r/"));
        const QPersistentModelIndex r = filter.IndexOf(pR);
        QCOMPARE(r.row(), 1);
        forest.Add(forest.pG, QStringLiteral("Y"), "More RADAR", QStringLiteral("http://y/"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (C D (X))) F (G (Y)) R"));
        QCOMPARE(r.row(), 2);
        QCOMPARE(filter.Link(r), pR);
        VERIFY_AS_FRESH(forest, filter);
        QVERIFY(counts.count() >= 4);

        // Renames: C (by its description only) stops matching and goes; a hidden link is renamed
        // to match; an ancestor starts matching and stays when its only match goes.
        QVERIFY(filter.setData(filter.IndexOf(forest.pC), QStringLiteral("Rain")));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (D (X))) F (G (Y)) R"));
        QVERIFY(forest.model.setData(forest.model.IndexOf(forest.pE), QStringLiteral("Radar sports")));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (D (X)) E) F (G (Y)) R"));
        QVERIFY(forest.model.setData(forest.model.IndexOf(forest.pD), QStringLiteral("Radar sun")));
        QVERIFY(forest.model.setData(forest.model.IndexOf(pX), QStringLiteral("Two")));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (B (D) E) F (G (Y)) R"));
        QCOMPARE(filter.MatchCount(), std::size_t(4));
        // Ages changing do not touch the texts.
        forest.model.AgesChanged({forest.pD, pP});
        VERIFY_AS_FRESH(forest, filter);

        // Removals: B goes and its children move to the end of A's list; a shown branch goes.
        forest.model.DestroyLink(forest.pB, false);
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (E D) F (G (Y)) R"));
        forest.model.DestroyLink(forest.pF, true);
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (E D) R"));
        VERIFY_AS_FRESH(forest, filter);

        // Moves: into a hidden root, which appears; deep into a hidden branch, which appears;
        // a hidden link, which changes nothing; out of a chain that then has nothing to show.
        QVERIFY(forest.model.MoveLink(forest.pD, forest.pH));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (E) H (D) R"));
        QVERIFY(forest.model.MoveLink(forest.pE, pP));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (C (P (E))) H (D) R"));
        CLinkNode* pZ = forest.Add(pR, QStringLiteral("Z"), "Zed", QStringLiteral("http://z/"));
        QVERIFY(forest.model.MoveLink(pZ, forest.pH));
        QCOMPARE(forest.Shape(filter), QStringLiteral("A (C (P (E))) H (D) R"));
        QVERIFY(forest.model.MoveLink(forest.pE, nullptr));
        QCOMPARE(forest.Shape(filter), QStringLiteral("H (D) R E"));
        // Within one list: D goes behind Z, which is hidden, so nothing moves among the shown
        // links; then behind W, which is shown. A hidden branch goes without a trace.
        QVERIFY(forest.model.MoveLink(forest.pD, forest.pH));
        QCOMPARE(forest.Shape(filter), QStringLiteral("H (D) R E"));
        forest.Add(forest.pH, QStringLiteral("W"), "Radar w", QStringLiteral("http://w/"));
        QVERIFY(forest.model.MoveLink(forest.pD, forest.pH));
        QCOMPARE(forest.Shape(filter), QStringLiteral("H (W D) R E"));
        forest.model.DestroyLink(forest.pA, true);
        QCOMPARE(forest.Shape(filter), QStringLiteral("H (W D) R E"));
        VERIFY_AS_FRESH(forest, filter);
        QCOMPARE(filter.ShownCount(), std::size_t(5));
        QCOMPARE(filter.MatchCount(), std::size_t(4));

        // A reset: the old links die, the new forest is searched.
        forest.model.BeginReset();
        forest.tree.DestroyAllLinks();
        forest.names.clear();
        auto pLink = std::make_unique<CLinkNode>(1700000000);
        pLink->SetURL(QStringLiteral("http://n/"));
        CLinkNode* pN = forest.tree.AddNode(std::move(pLink), nullptr);
        pLink = std::make_unique<CLinkNode>(1700000000);
        pLink->SetURL(QStringLiteral("http://radar/"));
        CLinkNode* pM = forest.tree.AddNode(std::move(pLink), pN);
        forest.names.insert(pN, QStringLiteral("N"));
        forest.names.insert(pM, QStringLiteral("M"));
        forest.model.EndReset();
        QCOMPARE(forest.Shape(filter), QStringLiteral("N (M)"));
        QCOMPARE(filter.ShownCount(), std::size_t(2));
        QCOMPARE(filter.TotalCount(), std::size_t(2));
    }

    // Many changes of every kind, drawn at random over a forest of a few dozen links, each checked
    // against a search made afresh.
    void randomChanges()
    {
        SForest forest;
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.SetSearchText(QStringLiteral("hit"));
        std::mt19937 random(12345);
        auto draw = [&random](int nMax) { return std::uniform_int_distribution<int>(0, nMax)(random); };
        std::vector<CLinkNode*> links;
        auto anyLink = [&]() {
            return links.empty() ? nullptr : links[std::size_t(draw(int(links.size()) - 1))];
        };
        auto text = [&]() { return draw(3) == 0 ? QStringLiteral("a HIT") : QStringLiteral("a miss"); };
        for (int nStep = 0; nStep < 1500; ++nStep) {
            const int nChoice = links.size() < 10 ? 0 : draw(9);
            if (nChoice <= 3 || links.size() < 10) {
                const QString strName = QString::number(nStep);
                links.push_back(forest.Add(draw(4) == 0 ? nullptr : anyLink(), strName, text().toUtf8(),
                                           QStringLiteral("http://x/") + strName));
            } else if (nChoice <= 5) {
                QVERIFY(forest.model.setData(forest.model.IndexOf(anyLink()), text()));
            } else if (nChoice <= 7) {
                forest.model.MoveLink(anyLink(), draw(5) == 0 ? nullptr : anyLink());
            } else {
                CLinkNode* pDying = anyLink();
                const bool bBranch = draw(1) == 0;
                forest.model.DestroyLink(pDying, bBranch);
                std::vector<CLinkNode*> alive;
                // What is left of the forest, walked afresh.
                for (CLinkNode* pLink = forest.tree.GetFirstRoot(); pLink;
                     pLink = CLinkTree::NextInPreOrder(pLink))
                    alive.push_back(pLink);
                links = alive;
            }
            VERIFY_AS_FRESH(forest, filter);
        }
        QVERIFY(filter.ShownCount() > 5);
    }

    // A search walked a few links at a time, typed on and corrected while it walks, with the forest
    // changing between its slices: once walked to the end and every page fetched, it shows what a
    // search made at once shows.
    void slicedWalk()
    {
        SForest forest;
        std::mt19937 random(777);
        auto draw = [&random](int nMax) { return std::uniform_int_distribution<int>(0, nMax)(random); };
        std::vector<CLinkNode*> links;
        auto anyLink = [&]() { return links[std::size_t(draw(int(links.size()) - 1))]; };
        const QByteArray titles[] = {"rad", "radar", "radio", "dark", "plain"};
        for (int i = 0; i < 3000; ++i)
            links.push_back(forest.Add(links.empty() || draw(9) == 0 ? nullptr : anyLink(),
                                       QString::number(i), titles[draw(4)],
                                       QStringLiteral("http://x/%1").arg(i)));
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // 128 links a slice (the clock is read that often), and 7 matches a page.
        filter.SetPaging(7, std::chrono::microseconds(1), std::chrono::microseconds(1));
        const QString strTexts[] = {QStringLiteral("r"),    QStringLiteral("ra"),   QStringLiteral("rad"),
                                    QStringLiteral("rada"), QStringLiteral("rad"),  QStringLiteral("radi"),
                                    QStringLiteral("a"),    QStringLiteral("radar")};
        int nStep = 0;
        for (const QString& strText : strTexts) {
            filter.SetSearchText(strText);
            QVERIFY(filter.IsWalking());
            for (int nSlices = 0; nSlices < 3; ++nSlices, ++nStep) {
                QCoreApplication::processEvents();
                switch (nStep % 4) {
                case 0:
                    links.push_back(forest.Add(anyLink(), QStringLiteral("c%1").arg(nStep), titles[draw(4)],
                                               QStringLiteral("http://c/%1").arg(nStep)));
                    break;
                case 1:
                    QVERIFY(forest.model.setData(forest.model.IndexOf(anyLink()),
                                                 QString::fromLatin1(titles[draw(4)])));
                    break;
                case 2:
                    forest.model.MoveLink(anyLink(), draw(3) == 0 ? nullptr : anyLink());
                    break;
                default: {
                    forest.model.DestroyLink(anyLink(), draw(1) == 0);
                    links.clear();
                    for (CLinkNode* pLink = forest.tree.GetFirstRoot(); pLink;
                         pLink = CLinkTree::NextInPreOrder(pLink))
                        links.push_back(pLink);
                    break;
                }
                }
            }
        }
        QTRY_VERIFY(!filter.IsWalking());
        QVERIFY(filter.HiddenMatchCount() > 0);
        QCOMPARE(filter.canFetchMore({}), true);
        while (filter.canFetchMore({}))
            filter.fetchMore({});
        QCOMPARE(filter.HiddenMatchCount(), std::size_t(0));
        VERIFY_AS_FRESH(forest, filter);
    }

    // A search shows a page of matches and keeps the rest aside, counted; the view scrolled to the
    // end fetches the next page; captured, renamed and deleted links are counted as they change.
    void pages()
    {
        SForest forest;
        std::vector<CLinkNode*> roots;
        for (int i = 0; i < 25; ++i)
            roots.push_back(forest.Add(nullptr, QStringLiteral("m%1").arg(i), "Root",
                                       QStringLiteral("http://m/%1").arg(i), QStringLiteral("Match")));
        CLinkNode* pPlain = forest.Add(nullptr, QStringLiteral("p"), "Plain", QStringLiteral("http://p/"));
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&filter, &CLinkFilterModel::CountsChanged);
        filter.SetPaging(10, CLinkFilterModel::kSlice, CLinkFilterModel::kFirstSlice);
        filter.SetSearchText(QStringLiteral("match"));
        QVERIFY(!filter.IsWalking());
        QCOMPARE(filter.rowCount(), 10);
        QCOMPARE(filter.MatchCount(), std::size_t(25));
        QCOMPARE(filter.HiddenMatchCount(), std::size_t(15));
        QCOMPARE(filter.FirstMatch(), roots[0]);
        QVERIFY(filter.canFetchMore({}));
        QVERIFY(!filter.canFetchMore(filter.index(0, 0)));

        // A link captured while the page is full is shown at once; a plain one is not.
        CLinkNode* pCaptured =
            forest.Add(roots[3], QStringLiteral("c"), "Match too", QStringLiteral("http://c/"));
        forest.Add(roots[20], QStringLiteral("d"), "Plain", QStringLiteral("http://d/"));
        QCOMPARE(forest.Shape(filter), QStringLiteral("m0 m1 m2 m3 (c) m4 m5 m6 m7 m8 m9"));
        QCOMPARE(filter.MatchCount(), std::size_t(26));
        // A match kept aside renamed away leaves the count; one renamed to match is shown.
        QVERIFY(forest.model.setData(forest.model.IndexOf(roots[24]), QStringLiteral("Gone")));
        QVERIFY(forest.model.setData(forest.model.IndexOf(pPlain), QStringLiteral("Match now")));
        QCOMPARE(filter.MatchCount(), std::size_t(26));
        QCOMPARE(filter.HiddenMatchCount(), std::size_t(14));
        QVERIFY(filter.IndexOf(pPlain).isValid());
        // Deleted matches kept aside go from the count, with their branch.
        forest.model.DestroyLink(roots[20], true);
        QCOMPARE(filter.HiddenMatchCount(), std::size_t(13));

        counts.clear();
        filter.fetchMore({});
        QCOMPARE(counts.size(), 1);
        QCOMPARE(filter.HiddenMatchCount(), std::size_t(3));
        filter.fetchMore({});
        QVERIFY(!filter.canFetchMore({}));
        QCOMPARE(filter.MatchCount(), std::size_t(25));
        VERIFY_AS_FRESH(forest, filter);
        QCOMPARE(forest.Shape(filter).count(u'm'), 23);
        QVERIFY(filter.IndexOf(pCaptured).isValid());
    }

    // A window's history as one chain of 200,000 links, searched for its deepest link: shown
    // with every ancestor, renamed away and back, and destroyed, without recursion anywhere.
    void deepChain()
    {
        constexpr int kDepth = 200000;
        SForest forest;
        CLinkNode* pRoot = nullptr;
        CLinkNode* pDeepest = nullptr;
        for (int i = 0; i < kDepth; ++i) {
            auto pLink = std::make_unique<CLinkNode>(1700000000);
            pLink->SetURL(QStringLiteral("http://deep.example/%1").arg(i));
            pLink->SetTitle(QStringLiteral("Page %1").arg(i));
            pLink->SetDescription(i == kDepth - 1 ? QStringLiteral("The needle") : QStringLiteral("Page"));
            pDeepest = forest.tree.AddNode(std::move(pLink), pDeepest);
            if (!pRoot)
                pRoot = pDeepest;
        }
        CLinkFilterModel filter(forest.tree, forest.model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.SetSearchText(QStringLiteral("NEEDLE"));
        filter.WalkToEnd();
        QCOMPARE(filter.ShownCount(), std::size_t(kDepth));
        QCOMPARE(filter.MatchCount(), std::size_t(1));
        QCOMPARE(filter.MatchAncestors().size(), kDepth - 1);
        QCOMPARE(filter.MatchAncestors(10).size(), 10); // as deep as a view can take
        int nUp = 0;
        QModelIndex index = filter.IndexOf(pDeepest);
        for (; index.parent().isValid(); index = index.parent())
            ++nUp;
        QCOMPARE(nUp, kDepth - 1);
        QCOMPARE(filter.Link(index), pRoot);

        QVERIFY(filter.setData(filter.IndexOf(pDeepest), QStringLiteral("Plain")));
        QCOMPARE(filter.ShownCount(), std::size_t(0));
        QCOMPARE(filter.rowCount(), 0);
        QVERIFY(forest.model.setData(forest.model.IndexOf(pDeepest), QStringLiteral("Needle again")));
        QCOMPARE(filter.ShownCount(), std::size_t(kDepth));
        QCOMPARE(filter.IndexOf(pDeepest).row(), 0);

        forest.model.DestroyLink(pRoot, true);
        QCOMPARE(filter.ShownCount(), std::size_t(0));
        QCOMPARE(filter.MatchCount(), std::size_t(0));
        QCOMPARE(filter.TotalCount(), std::size_t(0));
    }
};

TWINORA_TEST_GUILESS_MAIN(CLinkFilterModelTest)
#include "tst_link_filter_model.moc"
