/*
 * Checks the link forest of CLinkTree with QTest: attaching, destroying, moving, numbering,
 * searching, row lookup, and the texts and browser reference a link holds. Each test builds its
 * own tree, so none depends on the order of the run. Many of them compare sibling order and
 * counters with worked values and then call CheckForest, which is expected to return an empty
 * string. Two rules recur in the expected values: attach counts grow with attaches and are not
 * lowered by removals, and the link attached last becomes the current one.
 */
#include "tests/support/TestMain.h"
#include "tests/tracelist/CTestWindow.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

// Roots A (children A1, A2, A3, A4; A2 with children A2a, A2b) and B.
struct SSample
{
    // The pointers below refer to links of this tree, so a pointer must not be used once its link
    // has been destroyed by a test.
    CLinkTree tree;
    CLinkNode* pA = nullptr;
    CLinkNode* pA2 = nullptr;
    CLinkNode* pB = nullptr;

    // Leaves eight links, two root attaches and four attaches under A. B is added last and is
    // therefore the current link when a test starts, which destroyCurrentClearsIt relies on.
    SSample()
    {
        pA = Add(tree, nullptr, QStringLiteral("A"));
        Add(tree, pA, QStringLiteral("A1"));
        pA2 = Add(tree, pA, QStringLiteral("A2"));
        Add(tree, pA2, QStringLiteral("A2a"));
        Add(tree, pA2, QStringLiteral("A2b"));
        Add(tree, pA, QStringLiteral("A3"));
        Add(tree, pA, QStringLiteral("A4"));
        pB = Add(tree, nullptr, QStringLiteral("B"));
    }
};

// Turns UTF-8 literals into a QStringList, so that an expected sibling list is compared whole, its
// order and length included.
QStringList List(std::initializer_list<const char*> urls)
{
    QStringList list;
    for (const char* szURL : urls)
        list.append(QString::fromUtf8(szURL));
    return list;
}

} // namespace

class CLinkTreeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first attach fills in every starting value: the link is root and current, the given time
    // 77 serves as both creation and last visit, and being added counts as one visit.
    void attachToEmptyTree()
    {
        CLinkTree tree;
        CLinkNode* pLink = Add(tree, nullptr, QStringLiteral("http://a/"), 77);
        QCOMPARE(tree.GetFirstRoot(), pLink);
        QCOMPARE(pLink->GetPrev(), nullptr);
        QCOMPARE(tree.GetRootCount(), 1u);
        QCOMPARE(tree.GetCurrent(), pLink);
        QCOMPARE(pLink->GetCreated(), 77);
        QCOMPARE(pLink->GetLastVisit(), 77);
        QCOMPARE(pLink->GetVisits(), 1);
        QVERIFY(pLink->IsExpanded());
        QCOMPARE(CheckForest(tree), QString());
    }

    // Without the delete-children flag, destroying a link hands its children to its parent. They
    // are appended after the existing siblings, not put in the place of A2.
    void destroyLinkMovesChildrenToTheEnd()
    {
        SSample s;
        QCOMPARE(s.pA->GetAttachCount(), 4u);
        // Current is placed outside the branch, so its later change to A2b can only come from the
        // moved children.
        s.tree.SetCurrent(s.pB);
        s.tree.DestroyNode(s.pA2);
        QCOMPARE(Urls(s.tree, s.pA), List({"A1", "A3", "A4", "A2a", "A2b"}));
        // Two more attaches; the destroyed child is not subtracted.
        QCOMPARE(s.pA->GetAttachCount(), 6u);
        // The moved children went through the ordinary attach, the last one made current.
        QCOMPARE(s.tree.GetCurrent()->GetURL(), QStringLiteral("A2b"));
        // Of eight links only A2 itself is gone.
        QCOMPARE(s.tree.GetLinkCount(), std::size_t{7});
        QCOMPARE(CheckForest(s.tree), QString());
    }

    // The same rule one level up: the children of a destroyed root have no parent to go to, so
    // they become roots, appended behind B in their old order.
    void destroyRootMakesChildrenLastRoots()
    {
        SSample s;
        s.tree.DestroyNode(s.pA);
        QCOMPARE(Urls(s.tree, nullptr), List({"B", "A1", "A2", "A3", "A4"}));
        QCOMPARE(s.tree.GetFirstRoot(), s.pB);
        // Two attaches from the sample plus four for A1 to A4. The destroyed A is not subtracted,
        // so the count is 6 while five roots are in the list.
        QCOMPARE(s.tree.GetRootCount(), 6u);
        // The grandchildren stay with their parent.
        QCOMPARE(Urls(s.tree, s.pA2), List({"A2a", "A2b"}));
        QCOMPARE(CheckForest(s.tree), QString());
    }

    // With the flag set on A2 its children go with it instead of moving to A, so no attach takes
    // place and the root count stays 2.
    void destroyBranch()
    {
        SSample s;
        CLinkNode* pA2b = s.pA2->GetLastChild();
        // Current lies below the link being destroyed, not on it, so clearing it has to take the
        // whole branch into account.
        s.tree.SetCurrent(pA2b);
        s.pA2->SetDeleteChildren(true);
        s.tree.DestroyNode(s.pA2);
        QCOMPARE(Urls(s.tree, s.pA), List({"A1", "A3", "A4"}));
        QCOMPARE(s.tree.GetCurrent(), nullptr);
        // Eight links less A2, A2a and A2b.
        QCOMPARE(s.tree.GetLinkCount(), std::size_t{5});
        QCOMPARE(s.tree.GetRootCount(), 2u);
        QCOMPARE(CheckForest(s.tree), QString());
    }

    void destroyCurrentClearsIt()
    {
        SSample s;
        QCOMPARE(s.tree.GetCurrent(), s.pB);
        s.tree.DestroyNode(s.pB);
        QCOMPARE(s.tree.GetCurrent(), nullptr);
        // B was the last root, so the end of the root list must fall back to A.
        QCOMPARE(s.tree.GetLastRoot(), s.pA);
        QCOMPARE(CheckForest(s.tree), QString());
    }

    // Emptying the tree resets the link count and the current link but not the root count: it
    // stays 2, and the next root makes it 3 although that root is alone in the tree.
    void destroyAllKeepsTheRootCount()
    {
        SSample s;
        s.tree.DestroyAllLinks();
        QVERIFY(s.tree.IsEmpty());
        QCOMPARE(s.tree.GetCurrent(), nullptr);
        QCOMPARE(s.tree.GetLinkCount(), std::size_t{0});
        QCOMPARE(s.tree.GetRootCount(), 2u);
        Add(s.tree, nullptr, QStringLiteral("C"));
        QCOMPARE(s.tree.GetRootCount(), 3u);
        QCOMPARE(CheckForest(s.tree), QString());
    }

    // Each row moves one link of the sample, both ends named by URL. The expected root count tells
    // which moves count as a new root attach: a child going to the roots raises it from 2 to 3,
    // while a root leaving them does not lower it.
    void moveNode_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("newParent"); // empty: the roots
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("childrenOfA");
        // QTEST and QFETCH look columns up by name and need the exact type, so this one has to
        // match what GetRootCount returns.
        QTest::addColumn<uint>("rootCount");
        const QStringList all = List({"A1", "A2", "A3", "A4"});
        QTest::newRow("a root to the roots stays put") << "A"
                                                       << "" << true << List({"A", "B"}) << all << 2u;
        QTest::newRow("a middle child to the roots")
            << "A2"
            << "" << true << List({"A", "B", "A2"}) << List({"A1", "A3", "A4"}) << 3u;
        QTest::newRow("the first child to the roots")
            << "A1"
            << "" << true << List({"A", "B", "A1"}) << List({"A2", "A3", "A4"}) << 3u;
        QTest::newRow("a root under another root")
            << "B"
            << "A" << true << List({"A"}) << List({"A1", "A2", "A3", "A4", "B"}) << 2u;
        // Moving to the parent a link already has is not a no-op: A1 is taken out and appended,
        // ending behind A4.
        QTest::newRow("a child to the end of its own list")
            << "A1"
            << "A" << true << List({"A", "B"}) << List({"A2", "A3", "A4", "A1"}) << 2u;
        // This row and the next would make a link its own ancestor. MoveNode must answer false and
        // leave the lists and the count untouched.
        QTest::newRow("under itself") << "A2"
                                      << "A2" << false << List({"A", "B"}) << all << 2u;
        QTest::newRow("into its own branch") << "A"
                                             << "A2b" << false << List({"A", "B"}) << all << 2u;
    }
    void moveNode()
    {
        QFETCH(QString, link);
        QFETCH(QString, newParent);
        QFETCH(bool, moved);
        SSample s;
        // An empty URL gives null, which MoveNode takes as the roots. Other URLs are searched from
        // the first root, which reaches the whole forest.
        auto find = [&s](const QString& strURL) {
            return strURL.isEmpty() ? nullptr : CLinkTree::FindInBranch(strURL, s.tree.GetFirstRoot());
        };
        CLinkNode* pLink = find(link);
        // This is the count of the moved link itself, not of its old or new parent; moving a link
        // must not re-attach its children.
        const std::uint32_t nAttachesBefore = pLink->GetAttachCount();
        QCOMPARE(s.tree.MoveNode(pLink, find(newParent)), moved);
        QTEST(Urls(s.tree, nullptr), "roots");
        QTEST(Urls(s.tree, s.pA), "childrenOfA");
        QTEST(s.tree.GetRootCount(), "rootCount");
        // The branch travels whole.
        QCOMPARE(pLink->GetAttachCount(), nAttachesBefore);
        QCOMPARE(Urls(s.tree, s.pA2), List({"A2a", "A2b"}));
        QCOMPARE(CheckForest(s.tree), QString());
    }

    // Indexes start at 0 and a parent is numbered before its children, which come before its next
    // sibling. The return value is the first index not used, which for the whole tree equals the
    // number of links.
    void assignIndexInPreOrder()
    {
        CLinkTree tree;
        CLinkNode* pA = Add(tree, nullptr, QStringLiteral("A"));
        CLinkNode* pA1 = Add(tree, pA, QStringLiteral("A1"));
        CLinkNode* pA2 = Add(tree, pA, QStringLiteral("A2"));
        CLinkNode* pB = Add(tree, nullptr, QStringLiteral("B"));
        QCOMPARE(tree.AssignIndex(), 4);
        QCOMPARE(pA->GetIndex(), 0);
        QCOMPARE(pA1->GetIndex(), 1);
        QCOMPARE(pA2->GetIndex(), 2);
        QCOMPARE(pB->GetIndex(), 3);
        // Numbering a single branch from 10 gives A, A1 and A2 the values 10, 11 and 12 and
        // returns 13. B lies outside the branch and keeps 3.
        QCOMPARE(pA->AssignIndex(10), 13);
        QCOMPARE(pB->GetIndex(), 3);
    }

    // The walk without recursion visits every link in the order the file stores them.
    void nextInPreOrder()
    {
        CLinkTree tree;
        CLinkNode* pA = Add(tree, nullptr, QStringLiteral("A"));
        CLinkNode* pA1 = Add(tree, pA, QStringLiteral("A1"));
        // The nested Add makes a branch three levels below A, so after A1a1 the walk must climb
        // several parents before it finds the sibling A2.
        Add(tree, Add(tree, pA1, QStringLiteral("A1a")), QStringLiteral("A1a1"));
        Add(tree, pA, QStringLiteral("A2"));
        Add(tree, nullptr, QStringLiteral("B"));
        QStringList order;
        for (const CLinkNode* pLink = tree.GetFirstRoot(); pLink; pLink = CLinkTree::NextInPreOrder(pLink))
            order << pLink->GetURL();
        QCOMPARE(order, (QStringList{u"A"_qs, u"A1"_qs, u"A1a"_qs, u"A1a1"_qs, u"A2"_qs, u"B"_qs}));
        QCOMPARE(CLinkTree::NextInPreOrder(nullptr), nullptr);
    }

    // The rows fix the reach of a search: the start, its branch, then its later siblings with
    // their branches. It does not climb to the parent, so from b1 the "x" under C is not found,
    // though from the root B it is.
    void findInBranch_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("found"); // the name of the link found, empty for none
        // Roots A (a1 "x", a2), B (b1 (b1a "y")), C (c1 "x"); several links share URLs.
        QTest::newRow("in the start's own branch") << "B"
                                                   << "y"
                                                   << "b1a";
        QTest::newRow("in a later root's branch") << "B"
                                                  << "x"
                                                  << "c1";
        QTest::newRow("only in an earlier root") << "B"
                                                 << "a2"
                                                 << "";
        QTest::newRow("the earlier match wins from the first root") << "A"
                                                                    << "x"
                                                                    << "a1";
        QTest::newRow("the start itself") << "B"
                                          << "B"
                                          << "B";
        QTest::newRow("case matters") << "A"
                                      << "X"
                                      << "";
        QTest::newRow("from a child: not above it") << "b1"
                                                    << "x"
                                                    << "";
        QTest::newRow("from a child: its own branch") << "b1"
                                                      << "y"
                                                      << "b1a";
        QTest::newRow("from a child: later siblings") << "a1"
                                                      << "a2"
                                                      << "a2";
    }
    // Titles carry the unique names, since URLs repeat: a1 and c1 both have "x", and only the
    // title shows which of them was found.
    void findInBranch()
    {
        QFETCH(QString, start);
        QFETCH(QString, url);
        QFETCH(QString, found);
        CLinkTree tree;
        QHash<QString, CLinkNode*> links;
        // A parent name not yet in the hash yields null and so makes a root. That is how the empty
        // name works, and why parents must be added before their children.
        auto add = [&](const char* szName, const char* szParent, const char* szURL) {
            links[QString::fromUtf8(szName)] =
                Add(tree, links.value(QString::fromUtf8(szParent)), QString::fromUtf8(szURL));
            links[QString::fromUtf8(szName)]->SetTitle(QString::fromUtf8(szName));
        };
        add("A", "", "A");
        add("a1", "A", "x");
        add("a2", "A", "a2");
        add("B", "", "B");
        add("b1", "B", "b1");
        add("b1a", "b1", "y");
        add("C", "", "C");
        add("c1", "C", "x");
        CLinkNode* pFound = CLinkTree::FindInBranch(url, links.value(start));
        // A null QString compares equal to an empty one in Qt, so finding nothing matches the
        // empty name in the row.
        QCOMPARE(pFound != nullptr ? pFound->GetTitle() : QString(), found);
        QCOMPARE(CLinkTree::FindInBranch(url, nullptr), nullptr);
    }

    // Null gives null, a root gives itself, and A2a, two levels down, gives A.
    void getRoot()
    {
        SSample s;
        QCOMPARE(CLinkTree::GetRoot(nullptr), nullptr);
        QCOMPARE(CLinkTree::GetRoot(s.pB), s.pB);
        QCOMPARE(CLinkTree::GetRoot(s.pA2->GetFirstChild()), s.pA);
    }

    // One window browsing for a long time makes one long chain; nothing may recurse over it.
    void deepChain()
    {
        CLinkTree tree;
        constexpr int nDepth = 200000;
        // Null at first, so link 0 becomes the root and each later link the child of the one
        // before.
        CLinkNode* pLink = nullptr;
        for (int i = 0; i < nDepth; ++i)
            pLink = Add(tree, pLink, QString::number(i));
        QCOMPARE(tree.AssignIndex(), nDepth);
        QCOMPARE(pLink->GetIndex(), nDepth - 1);
        QCOMPARE(CLinkTree::FindInBranch(QString::number(nDepth - 1), tree.GetFirstRoot()), pLink);
        QCOMPARE(CLinkTree::GetRoot(pLink), tree.GetFirstRoot());
        QCOMPARE(CheckForest(tree), QString());
        // With the flag set, destroying the root takes the whole chain along. Without it the only
        // child would become a root and the tree would not be empty.
        tree.GetFirstRoot()->SetDeleteChildren(true);
        tree.DestroyNode(tree.GetFirstRoot());
        QVERIFY(tree.IsEmpty());
        QCOMPARE(tree.GetLinkCount(), std::size_t{0});
    }

    // What an item model asks, after links left the middle of lists.
    void rowsAfterRemovals()
    {
        CLinkTree tree;
        std::vector<CLinkNode*> roots;
        for (int i = 0; i < 50; ++i)
            roots.push_back(Add(tree, nullptr, QString::number(i)));
        tree.DestroyNode(roots[0]);
        tree.DestroyNode(roots[25]);
        // Link 10 leaves the root list by a move rather than by destruction, so row lookups have
        // to cope with both kinds of removal.
        QVERIFY(tree.MoveNode(roots[10], roots[11]));
        // Fifty roots less two destroyed and one moved leave 47, in rows 0 to 46. Link 49 is the
        // last, and rows 47 and -1 must give null.
        QCOMPARE(tree.GetRowCount(nullptr), 47);
        QCOMPARE(tree.GetRow(roots[49]), 46);
        QCOMPARE(tree.GetChild(nullptr, 46), roots[49]);
        QCOMPARE(tree.GetChild(nullptr, 47), nullptr);
        QCOMPARE(tree.GetChild(nullptr, -1), nullptr);
        QCOMPARE(tree.GetChild(roots[11], 0), roots[10]);
        // Its row is now counted among the children of link 11, where it is the only one.
        QCOMPARE(tree.GetRow(roots[10]), 0);
        // Backwards too, from the cursor left by the last lookup.
        for (int nRow = 46; nRow >= 0; --nRow)
            QCOMPARE(tree.GetRow(tree.GetChild(nullptr, nRow)), nRow);
        QCOMPARE(CheckForest(tree), QString());
    }

    // A link shares ownership of its window. The use count shows that the share is given up when
    // the reference is replaced by an empty one, when the link is destroyed, and when the tree
    // itself goes out of scope.
    void browserReference()
    {
        auto spWindow = std::make_shared<CTestWindow>();
        const CWindowHandle window(spWindow);
        {
            CLinkTree tree;
            CLinkNode* pLink = Add(tree, nullptr, QStringLiteral("a"));
            QVERIFY(pLink->GetBrowser().IsEmpty());
            pLink->SetBrowser(window);
            QCOMPARE(window.UseCount(), 3); // spWindow, window, the link
            QVERIFY(pLink->GetBrowser() == window);
            QCOMPARE(pLink->GetBrowser().As<CTestWindow>(), spWindow);
            pLink->SetBrowser(CWindowHandle());
            QCOMPARE(window.UseCount(), 2);
            pLink->SetBrowser(window);
            tree.DestroyNode(pLink);
            QCOMPARE(window.UseCount(), 2);
            // This link is left alive on purpose of the closing brace: the tree's destructor must
            // release its window, bringing the count back to 2.
            Add(tree, nullptr, QStringLiteral("b"))->SetBrowser(window);
        }
        QCOMPARE(window.UseCount(), 2);
    }

    void textsKeepTheirBytes()
    {
        CLinkTree tree;
        CLinkNode* pLink = Add(tree, nullptr, QStringLiteral("http://example.org/\u00e9t\u00e9"));
        QCOMPARE(pLink->GetURLBytes(), QByteArrayView("http://example.org/\xc3\xa9t\xc3\xa9"));
        QCOMPARE(pLink->GetURL(), QStringLiteral("http://example.org/\u00e9t\u00e9"));
        QCOMPARE(CLinkTree::FindInBranch(QByteArrayView("http://example.org/\xc3\xa9t\xc3\xa9"), pLink),
                 pLink);
        pLink->AddVisit();
        pLink->TouchLastVisit(5000);
        QCOMPARE(pLink->GetVisits(), 2);
        QCOMPARE(pLink->GetLastVisit(), 5000);
        // No time was passed to Add here, and 1000 is the creation time then expected. The later
        // visit at 5000 must not change it.
        QCOMPARE(pLink->GetCreated(), 1000);
    }

    // A link's own texts are kept together, each rewritten in place of the old: every text set
    // in turn, across the sizes where their stored lengths change form, must read back as set
    // and leave the others as they were.
    void settingEachTextKeepsTheOthers()
    {
        CLinkTree tree;
        CLinkNode* pLink = Add(tree, nullptr, QString());
        // Holds its own copies of what was set, so the comparison does not depend on the link's
        // storage.
        QByteArray expected[CLinkInfo::TextCount];
        int nRound = 0;
        for (const qsizetype nSize : {0, 1, 254, 255, 65533, 65534, 70000, 3, 0}) {
            for (int nText = 0; nText < CLinkInfo::TextCount; ++nText) {
                // The round shifts the starting text, so the texts are rewritten in a different
                // order from one round to the next, yet each is set once per round. Midway through
                // a round the texts already set have the new size and the others still the old
                // one.
                const auto eText = static_cast<CLinkInfo::EText>((nText + nRound) % CLinkInfo::TextCount);
                QByteArray bytes(nSize, static_cast<char>('a' + nText));
                // An empty array has no first byte to overwrite.
                if (nSize > 0)
                    bytes[0] = '\xff'; // not UTF-8: kept as it is
                pLink->SetText(eText, bytes);
                expected[static_cast<int>(eText)] = bytes;
                for (int nCheck = 0; nCheck < CLinkInfo::TextCount; ++nCheck) {
                    QCOMPARE(pLink->GetTextBytes(static_cast<CLinkInfo::EText>(nCheck)),
                             QByteArrayView(expected[nCheck]));
                }
            }
            ++nRound;
        }
        QByteArrayView all[CLinkInfo::TextCount];
        // Fills one view per text, placed by its EText value. The views do not own their bytes, so
        // the link must stay alive and unchanged while they are compared.
        pLink->GetAllTextBytes(all);
        for (int nText = 0; nText < CLinkInfo::TextCount; ++nText)
            QCOMPARE(all[nText], QByteArrayView(expected[nText]));
    }

    // Links made one by one share slabs; places freed anywhere are used again. Links made and
    // destroyed in every order across several slabs must each keep what they were given.
    void manyLinksMadeAndDestroyed()
    {
        CLinkTree tree;
        std::vector<CLinkNode*> links;
        // Builds 2000 chains of five: every fifth link is a root and the next four each hang below
        // the one before. For i = 0 the null branch is taken, so back() is not called on the empty
        // vector.
        for (int i = 0; i < 10000; ++i)
            links.push_back(Add(tree, i % 5 == 0 ? nullptr : links.back(), QString::number(i)));
        // Every third root goes with its branch; then of six thousand new roots every other one.
        for (std::size_t i = 0; i < links.size(); i += 15) {
            // Steps of 15 land on the roots of chains 0, 3, 6 and so on. The flag makes all five
            // links go; the vector keeps pointers to them, which must not be followed afterwards.
            links[i]->SetDeleteChildren(true);
            tree.DestroyNode(links[i]);
        }
        QCOMPARE(CheckForest(tree), QString());
        std::vector<CLinkNode*> added;
        for (int i = 0; i < 6000; ++i)
            added.push_back(Add(tree, nullptr, QStringLiteral("again %1").arg(i)));
        for (std::size_t i = 0; i < added.size(); i += 2)
            tree.DestroyNode(added[i]);
        QCOMPARE(CheckForest(tree), QString());
        // The loop runs for 0, 15 up to 9990, which is 667 chains or 3335 links. That leaves 6665,
        // and with half of the 6000 new roots the total is 9665.
        QCOMPARE(tree.GetLinkCount(), std::size_t{10000 - 667 * 5 + 3000});
        // Even numbers were destroyed, so the survivors are 1, 3 up to 5999. Roots are appended,
        // so the walk meets them in the order they were made, and stepping by 2 past the last one
        // ends at 6001; a lost or misplaced link would break the sequence.
        int nAgain = 1;
        for (const CLinkNode* pLink = tree.GetFirstRoot(); pLink != nullptr;
             pLink = CLinkTree::NextInPreOrder(pLink)) {
            if (pLink->GetURL().startsWith(QStringLiteral("again"))) {
                QCOMPARE(pLink->GetURL(), QStringLiteral("again %1").arg(nAgain));
                nAgain += 2;
            }
        }
        QCOMPARE(nAgain, 6001);
        tree.DestroyAllLinks();
        QCOMPARE(tree.GetLinkCount(), std::size_t{0});
    }
};

TWINORA_TEST_GUILESS_MAIN(CLinkTreeTest)
#include "tst_link_tree.moc"
