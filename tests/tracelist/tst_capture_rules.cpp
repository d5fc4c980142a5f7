/*
 * Drives the capture rules with browser window events and checks the forest of links that results.
 * Each test builds a fresh fixture, feeds before-navigate, quit, discovery or closing calls into
 * the rules, then compares the tree's shape, the window's current link and the logged view calls.
 * The current link in the window state ties the calls together: a newly captured page goes under
 * it and then takes its place, so the order of calls decides the shape. In the expected shapes,
 * children stand in parentheses after their parent, siblings are split by commas and roots by
 * spaces.
 */
#include "common/CSettingsStore.h"
#include "tests/support/CFixedClock.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/CTestWindow.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

using namespace Qt::StringLiterals;

namespace {

// Logs what the rules ask of the view, one line per call, naming links by URL.
class CViewLog final : public ILinkView
{
public:
    void BeginInsertItem(CLinkNode* pParent) override { m_calls << QStringLiteral("begin ") + Name(pParent); }
    void EndInsertItem(CLinkNode* pLink) override { m_calls << QStringLiteral("end ") + Name(pLink); }
    void SelectItem(CLinkNode* pLink) override { m_calls << QStringLiteral("select ") + Name(pLink); }
    void SetDocumentModified() override { m_calls << QStringLiteral("modified"); }

    // Maps null to "-" so that a call without a parent still leaves a readable entry in the log.
    static QString Name(const CLinkNode* pLink)
    {
        return pLink != nullptr ? pLink->GetURL() : QStringLiteral("-");
    }
    // Entries pile up for the life of the fixture. Tests that look at one step clear the list
    // first or skip the earlier entries with mid().
    QStringList m_calls;
};

using CWindow = CTestWindow;

// A forest, a view log, a clock and the rules, with the rules' defaults.
struct SFixture
{
    // The tree, view and clock must stay declared ahead of the rules: members are constructed in
    // declaration order, and the rules are built from these three.
    CLinkTree tree;
    CViewLog view;
    CFixedClock clock;
    CCaptureRules rules{tree, view, clock};
    // State of the window under test. The rules update its current link and skip flag in place, so
    // successive calls with it form one path.
    SWatcherState window;
    // Serves as an identity: tests compare a link's browser with this handle to see that the
    // window was passed on to the link.
    CWindowHandle spBrowser{std::make_shared<CWindow>()};

    // The user leaves the page shown for another: before-navigate of the top frame.
    void Leave(const QString& strURL, const QString& strName = QString())
    {
        // An empty name is replaced by the URL, so a link recorded without an explicit name has
        // its URL as title. To test an empty name, call the rules directly.
        rules.OnBeforeNavigate(window, true, strURL, strName.isEmpty() ? strURL : strName, spBrowser);
    }
};

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", running it once per row. QFETCH finds values by column name and type, so both must
// match between the two slots.
class CCaptureRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseFilters_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("flags");
        // The flag is written as 0 or 1 after the prefix, so one string list checks prefixes,
        // flags and order together.
        QTest::addColumn<QStringList>("expected"); // "prefix=flag"

        QTest::newRow("defaults") << "file,ftp,mailto"
                                  << "1,0,1" << QStringList{u"file=1"_s, u"ftp=0"_s, u"mailto=1"_s};
        QTest::newRow("blank middle dropped with its flag")
            << "file, ,mailto"
            << "1,1,1" << QStringList{u"file=1"_s, u"mailto=1"_s};
        // Spaces and tabs are stripped from both lists. An untrimmed flag " 1 " would not equal
        // "1" and would turn the filter off.
        QTest::newRow("trimmed") << "  http://ads. \t,ftp"
                                 << " 1 ,\t1" << QStringList{u"http://ads.=1"_s, u"ftp=1"_s};
        // Flags are compared as text, not as numbers: "01" and "2" would count as on if they were
        // converted to an integer and tested for non-zero.
        QTest::newRow("only exactly 1 is on")
            << "a,b,c,d,e"
            << "1,01,true,yes,2" << QStringList{u"a=1"_s, u"b=0"_s, u"c=0"_s, u"d=0"_s, u"e=0"_s};
        // Only position 0 has a flag here, so a is on while b and c fall back to off.
        QTest::newRow("prefixes without a flag are off") << "a,b,c"
                                                         << "1" << QStringList{u"a=1"_s, u"b=0"_s, u"c=0"_s};
        QTest::newRow("flags without a prefix ignored") << "a"
                                                        << "0,1,1" << QStringList{u"a=0"_s};
        // The blank entry at position 0 uses up the flag 1, leaving file with the 0 at position 1.
        // If blanks were removed before pairing, file would take the 1 and be on.
        QTest::newRow("pairing by position after a blank") << ",file"
                                                           << "1,0" << QStringList{u"file=0"_s};
        QTest::newRow("empty list") << ""
                                    << "" << QStringList{};
        // Four blank prefixes with four flags that are on still give no filter. An empty prefix
        // would otherwise match the start of every URL.
        QTest::newRow("only commas") << ",,,"
                                     << "1,1,1,1" << QStringList{};
    }
    void parseFilters()
    {
        QFETCH(QString, filters);
        QFETCH(QString, flags);
        QFETCH(QStringList, expected);
        SFixture f;
        f.rules.SetFilters(filters, flags);
        QStringList got;
        for (const SFilter& filter : f.rules.GetFilters())
            got << QStringLiteral("%1=%2").arg(filter.m_strPrefix).arg(filter.m_bActive);
        QCOMPARE(got, expected);
        // The cast is needed because QCOMPARE wants both sides to have the same type, and the size
        // of a Qt list is wider than int.
        QCOMPARE(f.rules.GetFilterCount(), static_cast<int>(expected.size()));
    }

    void isExcluded_data()
    {
        // The parent column is the URL of the link the page would go under; an empty one stands
        // for a page without a parent.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("excluded");

        // With the default filters: file and mailto on, ftp off.
        QTest::newRow("same page") << "http://a/x"
                                   << "http://a/x" << 1;
        // A single trailing slash makes no difference, whichever of the two URLs has it; this row
        // and the next cover both directions.
        QTest::newRow("parent has the slash") << "http://a"
                                              << "http://a/" << 1;
        QTest::newRow("page has the slash") << "http://a/"
                                            << "http://a" << 1;
        // Here the URLs differ by two slashes. Only one is forgiven, so the page counts as a
        // different one.
        QTest::newRow("two slashes more") << "http://a//"
                                          << "http://a" << 0;
        QTest::newRow("another page") << "http://a/y"
                                      << "http://a/x" << 0;
        QTest::newRow("case matters for the parent") << "http://A/x"
                                                     << "http://a/x" << 0;
        QTest::newRow("root page") << "http://a/"
                                   << "" << 0;
        QTest::newRow("mailto") << "mailto:someone@example.org"
                                << "" << 1;
        // The parent is an unrelated page, so it is the filter prefix alone that excludes this
        // one.
        QTest::newRow("file") << "file:///home/u/page.html"
                              << "http://a/" << 1;
        QTest::newRow("ftp filter is off") << "ftp://ftp.example.org/"
                                           << "" << 0;
        // Prefix matching is case-sensitive too: the active filter "file" does not catch "FILE:".
        QTest::newRow("FILE in capitals") << "FILE:///x"
                                          << "" << 0;
        QTest::newRow("prefix only at the start") << "http://a/file"
                                                  << "" << 0;
        QTest::newRow("blank page") << ""
                                    << "" << 1;
    }
    void isExcluded()
    {
        QFETCH(QString, url);
        QFETCH(QString, parent);
        QFETCH(int, excluded);
        SFixture f;
        QCOMPARE(f.rules.IsExcluded(url, parent), excluded);
    }

    void noFiltersExcludeNothing()
    {
        SFixture f;
        // Empty lists replace the default filters instead of leaving them in force, so mailto,
        // which the defaults exclude, now passes.
        f.rules.SetFilters(QString(), QString());
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("mailto:x"), QString()), 0);
        // The prefixes are present this time but switched off, which must have the same effect as
        // having none.
        f.rules.SetFilters(QStringLiteral("file,mailto"), QStringLiteral("0,0"));
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("mailto:x"), QString()), 0);
    }

    // A to B to C in one new window: A is recorded as a root when B is requested, B under A when
    // C is, and C when the window quits.
    void pathOfOneWindow()
    {
        SFixture f;
        f.window.m_pCurrentNode = nullptr;
        f.rules.OnBeforeNavigate(f.window, true, QStringLiteral("http://a/"), QStringLiteral("Page A"),
                                 f.spBrowser);
        // The link exists as soon as the first before-navigate is handled. A single URL without
        // parentheses is a lone root.
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/"));
        CLinkNode* pA = f.window.m_pCurrentNode;
        QVERIFY(pA != nullptr);
        QCOMPARE(f.view.m_calls, (QStringList{u"begin -"_s, u"end http://a/"_s, u"modified"_s}));

        // Moving the clock between two captures gives each link its own time: A keeps 1700000000
        // and B gets 1700000060.
        f.clock.m_tNow += 60;
        f.Leave(QStringLiteral("http://b/"));
        f.rules.OnQuit(f.window, QStringLiteral("http://c/"), QStringLiteral("Page C"), f.spBrowser);
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/(http://c/))"));
        QCOMPARE(f.window.m_pCurrentNode->GetURL(), QStringLiteral("http://c/"));
        // The tree keeps a current link of its own, and a capture has to move it along with the
        // window's.
        QCOMPARE(f.tree.GetCurrent(), f.window.m_pCurrentNode);
        // Skips the three entries checked above for A. What remains must show begin, end and
        // modified for B before those for C, each begin naming the parent.
        QCOMPARE(f.view.m_calls.mid(3),
                 (QStringList{u"begin http://a/"_s, u"end http://b/"_s, u"modified"_s, u"begin http://b/"_s,
                              u"end http://c/"_s, u"modified"_s}));
        QVERIFY(CheckForest(f.tree).isEmpty());

        // What a captured link holds.
        QCOMPARE(pA->GetTitle(), QStringLiteral("Page A"));
        // The description equals the title because the default page description setting takes the
        // page name; pageDesc covers the other values.
        QCOMPARE(pA->GetDescription(), QStringLiteral("Page A"));
        QCOMPARE(pA->GetCreated(), 1700000000);
        QCOMPARE(pA->GetLastVisit(), 1700000000);
        QCOMPARE(pA->GetVisits(), 1);
        QCOMPARE(pA->IsExpanded(), false);
        QCOMPARE(pA->GetUserDescription(), 0);
        QVERIFY(pA->GetBrowser() == f.spBrowser);
        QCOMPARE(pA->GetFirstChild()->GetCreated(), 1700000060);
        // The before-navigate capture leaves the three spare texts empty; addLink below shows what
        // happens when a caller supplies them.
        for (auto eText : {CLinkInfo::EText::Extra1, CLinkInfo::EText::Extra2, CLinkInfo::EText::Extra3})
            QVERIFY(pA->GetTextBytes(eText).isEmpty());
    }

    void pageDesc_data()
    {
        QTest::addColumn<int>("pageDesc");
        QTest::addColumn<QString>("description");
        // Only 1 and 0 select a text. Other values, below as well as above that range, leave the
        // description empty instead of falling back to the name or URL.
        QTest::newRow("1: the page name") << 1 << "Name";
        QTest::newRow("0: the URL") << 0 << "http://a/";
        QTest::newRow("2: nothing") << 2 << "";
        QTest::newRow("-1: nothing") << -1 << "";
    }
    void pageDesc()
    {
        QFETCH(int, pageDesc);
        QFETCH(QString, description);
        SFixture f;
        f.rules.SetPageDesc(pageDesc);
        f.Leave(QStringLiteral("http://a/"), QStringLiteral("Name"));
        QCOMPARE(f.window.m_pCurrentNode->GetDescription(), description);
        // The setting affects the description alone: the title stays the page name in every row.
        QCOMPARE(f.window.m_pCurrentNode->GetTitle(), QStringLiteral("Name"));
    }

    // Leaving the page of the current link again (a reload, or the opened link itself after
    // Open Location), also with or without the trailing slash, records nothing.
    void leavingTheCurrentPageAgain()
    {
        for (const auto* szAgain : {"http://a/x", "http://a/x/"}) {
            SFixture f;
            f.Leave(QStringLiteral("http://a/x"));
            CLinkNode* pCurrent = f.window.m_pCurrentNode;
            // Clears what the first capture logged, so the empty log expected below proves that
            // the second call reached the view in no way.
            f.view.m_calls.clear();
            f.Leave(QString::fromLatin1(szAgain));
            QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});
            QCOMPARE(f.window.m_pCurrentNode, pCurrent);
            QCOMPARE(f.view.m_calls, QStringList());
        }
    }

    void filteredPagesAreNotRecorded()
    {
        SFixture f;
        f.Leave(QStringLiteral("http://a/"));
        f.Leave(QStringLiteral("mailto:x@example.org"));
        f.Leave(QStringLiteral("file:///tmp/x.html"));
        f.Leave(QStringLiteral("ftp://example.org/"));
        f.Leave(QStringLiteral("FILE:///tmp/y.html"));
        f.Leave(QString()); // a blank window
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(ftp://example.org/(FILE:///tmp/y.html))"));
    }

    void frameNavigationsAndTheSkipFlag()
    {
        SFixture f;
        f.Leave(QStringLiteral("http://a/"));
        // A frame inside the page: nothing, and a pending skip flag is cleared.
        f.window.m_bSkipCapture = 1;
        // The false argument marks a navigation that is not of the top frame. Its URL differs from
        // the current page, so nothing but that argument keeps it out of the forest.
        f.rules.OnBeforeNavigate(f.window, false, QStringLiteral("http://b/"), QStringLiteral("B"),
                                 f.spBrowser);
        QCOMPARE(f.window.m_bSkipCapture, 0);
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});

        // After Open Location: the first before-navigate records nothing, the second does.
        f.window.m_bSkipCapture = 1;
        f.Leave(QStringLiteral("http://b/"));
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});
        QCOMPARE(f.window.m_bSkipCapture, 0);
        f.Leave(QStringLiteral("http://b/"));
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/)"));
    }

    void documentCompleteAndFastTracking()
    {
        // The rules are never handed this store, nor is LoadSettings called. The values written in
        // the loop must therefore reach OnDocumentComplete through the storage behind the store,
        // at the time of the call.
        CSettingsStore store;
        SFixture f;
        for (int bFastTracking : {0, 1}) {
            store.WriteProfileInt(Keys::Tracelist::FastTracking, bFastTracking);
            f.window.m_bSkipCapture = 1;
            // A completed document that is not the top one leaves the flag set, whatever the
            // setting.
            f.rules.OnDocumentComplete(f.window, false);
            QCOMPARE(f.window.m_bSkipCapture, 1);
            f.rules.OnDocumentComplete(f.window, true);
            // Only a completed top document with fast tracking on clears the flag. With the
            // setting at 0 the flag stays at 1, and the next before-navigate would still be
            // skipped.
            QCOMPARE(f.window.m_bSkipCapture, bFastTracking == 1 ? 0 : 1);
        }
        // Document-complete only handles the flag; it adds no link for either value of the
        // setting.
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{0});
    }

    // Back to a page already in the window's branch: that link becomes current, its item is
    // selected, and nothing is added. Without the check a new link is added.
    void duplicateFolding()
    {
        for (int bCheck : {1, 0}) {
            SFixture f;
            f.rules.SetCheckDuplicates(bCheck);
            f.Leave(QStringLiteral("http://a/"));
            f.Leave(QStringLiteral("http://b/"));
            f.Leave(QStringLiteral("http://c/"));
            // After A, B and C the current link is C. Clearing the log here leaves only what the
            // return to A causes.
            f.view.m_calls.clear();
            f.Leave(QStringLiteral("http://a/"));
            if (bCheck == 1) {
                QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/(http://c/))"));
                QCOMPARE(f.window.m_pCurrentNode, f.tree.GetFirstRoot());
                // Folding selects the existing item and logs neither an insertion nor "modified",
                // since the forest itself has not changed.
                QCOMPARE(f.view.m_calls, QStringList{u"select http://a/"_s});
                // Going on from there records under the folded link.
                f.Leave(QStringLiteral("http://d/"));
                // The current link went back to A, so D becomes A's second child after B. Had it
                // stayed at C, D would have ended up under C.
                QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/(http://c/),http://d/)"));
            } else {
                // With the check off, only the current page's own URL is compared. That is C, so A
                // is added again as C's child.
                QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/(http://c/(http://a/)))"));
            }
        }
    }

    // A return to a page is looked for in the window's own branch only: a page that another
    // window's branch holds (its root, or deeper), before or after this window's root, is still
    // recorded in this window's path, by the before-navigate and the quit capture alike.
    void foldingStaysInTheWindowsBranch_data()
    {
        QTest::addColumn<bool>("otherFirst");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QString>("shape");
        QTest::newRow("other root later, leave") << false << false << "a(b(c(d))) x(c)";
        QTest::newRow("other root later, quit") << false << true << "a(b(c)) x(c)";
        QTest::newRow("other root first, leave") << true << false << "x(c) a(b(c(d)))";
        QTest::newRow("other root first, quit") << true << true << "x(c) a(b(c))";
    }
    void foldingStaysInTheWindowsBranch()
    {
        QFETCH(bool, otherFirst);
        QFETCH(bool, quit);
        QFETCH(QString, shape);
        SFixture f;
        SWatcherState other;
        // Takes the window as a parameter because Leave() works on the fixture's own window only,
        // and this test interleaves two.
        const auto leave = [&f](SWatcherState& window, const char* szURL) {
            f.rules.OnBeforeNavigate(window, true, QString::fromLatin1(szURL), QString::fromLatin1(szURL),
                                     f.spBrowser);
        };
        // Both orders are tried so that the place of the other root, before or after this
        // window's, cannot decide the result.
        if (otherFirst) {
            leave(other, "x");
            leave(other, "c");
        }
        leave(f.window, "a");
        leave(f.window, "b");
        if (!otherFirst) {
            leave(other, "x");
            leave(other, "c");
        }
        if (quit) {
            f.rules.OnQuit(f.window, QStringLiteral("c"), QStringLiteral("c"), f.spBrowser);
        } else {
            leave(f.window, "c");
            leave(f.window, "d");
        }
        QCOMPARE(Shape(f.tree), shape);
        QCOMPARE(f.window.m_pCurrentNode->GetURL(), quit ? QStringLiteral("c") : QStringLiteral("d"));
        // The URL alone is not enough in the quit rows, since both branches hold a "c". Climbing
        // to the root shows that the current link is the one under "a" and not the one under "x".
        QCOMPARE(CLinkTree::GetRoot(f.window.m_pCurrentNode)->GetURL(), QStringLiteral("a"));
        // Folding itself still works within the branch, down to its last link.
        leave(f.window, "b");
        QCOMPARE(f.window.m_pCurrentNode->GetURL(), QStringLiteral("b"));
        QCOMPARE(Shape(f.tree), shape);
    }

    // What a window shows before it goes anywhere is no page of its own.
    void blankPages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("blank");
        QTest::newRow("no address") << "" << true;
        QTest::newRow("about:blank") << "about:blank" << true;
        QTest::newRow("about:blank#top") << "about:blank#top" << true;
        QTest::newRow("about:blank?x") << "about:blank?x" << true;
        QTest::newRow("new tab as opened") << "chrome://newtab/" << true;
        QTest::newRow("new tab without slash") << "chrome://newtab" << true;
        QTest::newRow("new tab page") << "chrome://new-tab-page/" << true;
        QTest::newRow("new tab page, other search") << "chrome://new-tab-page-third-party/" << true;
        QTest::newRow("old local new tab") << "chrome-search://local-ntp/local-ntp.html" << true;
        // "about:blank" must be followed by nothing, "#" or "?" to count as blank; a longer word
        // that starts the same way is an ordinary page.
        QTest::newRow("about:blankety") << "about:blankety" << false;
        QTest::newRow("about:version") << "about:version" << false;
        QTest::newRow("settings page") << "chrome://settings/" << false;
        // The scheme is part of the test: a web host that happens to be called newtab is recorded
        // like other hosts.
        QTest::newRow("a page named newtab") << "http://newtab/" << false;
        QTest::newRow("a real page") << "http://a/" << false;
    }
    void blankPages()
    {
        QFETCH(QString, url);
        QFETCH(bool, blank);
        QCOMPARE(CCaptureRules::IsBlankPage(url), blank);
        // The remaining steps check that nothing gets recorded, which holds for blank addresses
        // only.
        if (!blank)
            return;
        // No trigger records it: not at discovery, not when it is left, not at quit nor at close.
        SFixture f;
        // Calls the four triggers in turn on one window. As none may set a current link, each of
        // them meets a window that still has no branch.
        QCOMPARE(f.rules.OnDiscovered(f.window, false, url, QStringLiteral("New Tab"), f.spBrowser), nullptr);
        f.rules.OnQuit(f.window, url, QStringLiteral("New Tab"), f.spBrowser);
        f.rules.OnClosing(f.window, false, url, QStringLiteral("New Tab"));
        f.Leave(url, QStringLiteral("New Tab"));
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{0});
        QCOMPARE(f.window.m_pCurrentNode, nullptr);
        // The page the window goes to instead starts its branch; going back to the blank page
        // and on from it adds nothing in between.
        f.Leave(QStringLiteral("http://a/"));
        f.Leave(url, QStringLiteral("New Tab"));
        f.rules.OnQuit(f.window, QStringLiteral("http://b/"), QStringLiteral("B"), f.spBrowser);
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://b/)"));
        f.rules.OnClosing(f.window, false, url, QStringLiteral("New Tab"));
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{2});
    }

    // The quit capture folds duplicates and keeps the watcher's own window on the new link.
    void quitCapture()
    {
        SFixture f;
        f.rules.OnQuit(f.window, QStringLiteral("http://last/"), QStringLiteral("Last"), f.spBrowser);
        QCOMPARE(Shape(f.tree), QStringLiteral("http://last/"));
        QVERIFY(f.window.m_pCurrentNode->GetBrowser() == f.spBrowser);
        // The window's current link already is this page, so the second quit must leave the count
        // at one.
        f.rules.OnQuit(f.window, QStringLiteral("http://last/"), QStringLiteral("Last"), f.spBrowser);
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});
    }

    void discovery_data()
    {
        QTest::addColumn<int>("fastTracking");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("recorded");
        // The only row that meets all conditions. Each of the others breaks one of them: the
        // window is busy, fast tracking is off, the page is filtered or its address is blank.
        QTest::newRow("idle") << 1 << false << "http://a/" << true;
        QTest::newRow("busy") << 1 << true << "http://a/" << false;
        QTest::newRow("fast tracking off") << 0 << false << "http://a/" << false;
        QTest::newRow("filtered") << 1 << false << "file:///home/" << false;
        QTest::newRow("blank") << 1 << false << "" << false;
    }
    void discovery()
    {
        QFETCH(int, fastTracking);
        QFETCH(bool, busy);
        QFETCH(QString, url);
        QFETCH(bool, recorded);
        SFixture f;
        // Gives the forest one link, recorded through another window. A discovered page must not
        // go under it, and the count of one expected below for unrecorded pages is this link.
        f.Leave(QStringLiteral("http://earlier/"));
        f.rules.SetFastTracking(fastTracking);
        SWatcherState found;
        CLinkNode* pLink = f.rules.OnDiscovered(found, busy, url, QStringLiteral("Name"), f.spBrowser);
        QCOMPARE(pLink != nullptr, recorded);
        // Holds in both cases: the state points to the new link, or stays null when nothing was
        // recorded.
        QCOMPARE(found.m_pCurrentNode, pLink);
        if (recorded) {
            // Always a new root, even for a page that is in the forest already.
            QCOMPARE(f.tree.GetLastRoot(), pLink);
            QVERIFY(pLink->GetBrowser() == f.spBrowser);
        } else {
            QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});
        }
    }

    // The closing capture adds without items and without marking the document modified, under
    // the current link, and only for idle windows with a URL and a name.
    void closingCapture()
    {
        SFixture f;
        f.Leave(QStringLiteral("http://a/"));
        f.view.m_calls.clear();
        // Each of the next five calls fails for one reason: a busy window, no name, no URL, the
        // current page without its slash, and a filtered prefix. The count of one then covers them
        // all.
        f.rules.OnClosing(f.window, true, QStringLiteral("http://busy/"), QStringLiteral("Busy"));
        f.rules.OnClosing(f.window, false, QStringLiteral("http://noname/"), QString());
        f.rules.OnClosing(f.window, false, QString(), QStringLiteral("No URL"));
        f.rules.OnClosing(f.window, false, QStringLiteral("http://a"), QStringLiteral("Same page"));
        f.rules.OnClosing(f.window, false, QStringLiteral("mailto:x"), QStringLiteral("Mail"));
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});

        f.rules.OnClosing(f.window, false, QStringLiteral("http://shown/"), QStringLiteral("Shown"));
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://shown/)"));
        QCOMPARE(f.window.m_pCurrentNode->GetURL(), QStringLiteral("http://shown/"));
        // OnClosing is given no browser handle, unlike the other captures, so the link it adds is
        // tied to no window.
        QVERIFY(f.window.m_pCurrentNode->GetBrowser().IsEmpty());
        QCOMPARE(f.window.m_pCurrentNode->GetDescription(), QStringLiteral("Shown"));
        QCOMPARE(f.view.m_calls, QStringList());

        // No duplicate folding at close: the root's page again becomes a new child.
        f.rules.OnClosing(f.window, false, QStringLiteral("http://other/"), QStringLiteral("Other"));
        SWatcherState second{f.tree.GetFirstRoot(), 0};
        f.rules.OnClosing(second, false, QStringLiteral("http://shown/"), QStringLiteral("Shown"));
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/(http://shown/(http://other/),http://shown/)"));
    }

    void addLink()
    {
        SFixture f;
        CLinkNode* pRoot = f.rules.AddLink(QStringLiteral("http://a/"), QStringLiteral("A"), nullptr,
                                           QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
        // Only the third spare text is kept.
        QVERIFY(pRoot->GetTextBytes(CLinkInfo::EText::Extra1).isEmpty());
        QVERIFY(pRoot->GetTextBytes(CLinkInfo::EText::Extra2).isEmpty());
        QCOMPARE(pRoot->GetText(CLinkInfo::EText::Extra3), QStringLiteral("z"));
        // The parent's URL again: nothing.
        QCOMPARE(f.rules.AddLink(QStringLiteral("http://a/"), QString(), pRoot, {}, {}, {}), nullptr);
        QCOMPARE(f.tree.GetLinkCount(), std::size_t{1});

        // A parent from another forest has no item here: the link becomes a root.
        CLinkTree other;
        // The foreign parent belongs to a second tree, which must come out unchanged, just as the
        // new link must not point into it.
        CLinkNode* pForeign = Add(other, nullptr, QStringLiteral("http://foreign/"));
        CLinkNode* pLink = f.rules.AddLink(QStringLiteral("http://b/"), QString(), pForeign, {}, {}, {});
        QCOMPARE(pLink->GetParent(), nullptr);
        QCOMPARE(Shape(f.tree), QStringLiteral("http://a/ http://b/"));
        QCOMPARE(Shape(other), QStringLiteral("http://foreign/"));
    }

    void settingsAreReadThroughTheStore()
    {
        CSettingsStore store;
        store.WriteProfileInt(Keys::Tracelist::CheckDuplicates, 0);
        store.WriteProfileInt(Keys::Tracelist::PageDesc, 0);
        store.WriteProfileInt(Keys::Tracelist::FastTracking, 0);
        store.WriteProfileString(Keys::Tracelist::Filters, QStringLiteral("http://ads.,file"));
        store.WriteProfileString(Keys::Tracelist::FiltersActive, QStringLiteral("1"));
        SFixture f;
        // Loading overrides the defaults the rules were built with; the writes above have no
        // effect on the getters until this call has copied them.
        f.rules.LoadSettings(store);
        QCOMPARE(f.rules.GetCheckDuplicates(), 0);
        QCOMPARE(f.rules.GetPageDesc(), 0);
        QCOMPARE(f.rules.GetFastTracking(), 0);
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("http://ads.example/"), QString()), 1);
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("file:///x"), QString()), 0);

        // Swaps the two flags and leaves the prefixes alone. ReloadFilters must pick this up
        // without another LoadSettings, so both results turn round.
        store.WriteProfileString(Keys::Tracelist::FiltersActive, QStringLiteral("0,1"));
        f.rules.ReloadFilters(store);
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("http://ads.example/"), QString()), 0);
        QCOMPARE(f.rules.IsExcluded(QStringLiteral("file:///x"), QString()), 1);
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the moc output is included here at the end,
// where the class is already defined.
TWINORA_TEST_GUILESS_MAIN(CCaptureRulesTest)
#include "tst_capture_rules.moc"
