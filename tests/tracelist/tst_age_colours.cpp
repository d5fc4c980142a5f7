#include "common/CSettingsStore.h"
#include "tests/support/CFixedClock.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/ageing/CAgePass.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

#include <limits>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
// ExpireTime's default in seconds: 21 days.
constexpr int kExpireSeconds = 30240 * 60;

} // namespace

class CAgeColoursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normaliseDecay_data();
    void normaliseDecay();
    void loadOptions();
    void colourTable_data();
    void colourTable();
    void ageImageIndex_data();
    void ageImageIndex();
    void singleColourHasOneStep();
    void expiredSeen();
    void deleteExpiredLinks();
    void deleteExpiredLinksClearsCurrent();
    void deleteExpiredLinksThroughCaller();
    void agePassReportsOnlyChanges();
    void rowComingIntoViewTakesTheLastPassAge();
    void openExpiryWalksOnlyWhenTheOldestSaysSo();
};

void CAgeColoursTest::normaliseDecay_data()
{
    QTest::addColumn<uint>("newest");
    QTest::addColumn<uint>("oldest");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("expectedSteps");
    QTest::addColumn<int>("expectedTime");
    QTest::addColumn<int>("expectedPeriod");

    QTest::newRow("defaults") << uint(kRed) << uint(kBlue) << 255 << 3600 << 255 << 3600 << 14;
    QTest::newRow("steps 1000") << uint(kRed) << uint(kBlue) << 1000 << 3600 << 255 << 3600 << 14;
    QTest::newRow("steps 2") << uint(kRed) << uint(kBlue) << 2 << 3600 << 5 << 3600 << 720;
    QTest::newRow("steps negative") << uint(kRed) << uint(kBlue) << -7 << 3600 << 5 << 3600 << 720;
    // 60 / 255 < 6, so the colours allow 60 / 6 = 10 steps.
    QTest::newRow("time 60") << uint(kRed) << uint(kBlue) << 255 << 60 << 10 << 60 << 6;
    QTest::newRow("time 10 is 60") << uint(kRed) << uint(kBlue) << 255 << 10 << 10 << 60 << 6;
    QTest::newRow("time over a week") << uint(kRed) << uint(kBlue) << 255 << 1000000 << 255 << 604800 << 2371;
    QTest::newRow("equal colours") << 0x123456u << 0x123456u << 255 << 3600 << 1 << 3600 << 3600;
    // Only three distinct values of red between the colours: fewer steps than the minimum.
    QTest::newRow("red differs by 3") << 0x000010u << 0x000013u << 255 << 3600 << 3 << 3600 << 1200;
    // Green changes most (200); 1000 / 200 < 6, so 1000 / 6 = 166 steps of 6 s.
    QTest::newRow("green decides") << 0x000000u << 0x00C814u << 255 << 1000 << 166 << 1000 << 6;
    QTest::newRow("blue falls") << 0xFF0000u << 0x3C0000u << 255 << 3600 << 195 << 3600 << 18;
}

void CAgeColoursTest::normaliseDecay()
{
    QFETCH(uint, newest);
    QFETCH(uint, oldest);
    QFETCH(int, steps);
    QFETCH(int, time);
    QFETCH(int, expectedSteps);
    QFETCH(int, expectedTime);
    QFETCH(int, expectedPeriod);
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetDecay(newest, oldest, steps, time);
    QCOMPARE(colours.GetDecaySteps(), expectedSteps);
    QCOMPARE(colours.GetDecayTime(), expectedTime);
    QCOMPARE(colours.GetStepPeriod(), expectedPeriod);
    QCOMPARE(int(colours.GetColourTable().size()), expectedSteps);
    QCOMPARE(colours.GetExpiredImage(), expectedSteps);
    QCOMPARE(colours.GetImageCount(), expectedSteps + 1);
}

void CAgeColoursTest::loadOptions()
{
    CFixedClock clock;
    CAgeColours colours(clock);
    // Nothing stored: the defaults.
    colours.LoadOptions(CSettingsStore());
    QCOMPARE(colours.GetNewest(), kRed);
    QCOMPARE(colours.GetOldest(), kBlue);
    QCOMPARE(colours.GetDecaySteps(), 255);
    QCOMPARE(colours.GetStepPeriod(), 14);
    QCOMPARE(colours.GetUseLinkExpire(), 1);
    QCOMPARE(colours.GetExpireTime(), 30240);

    CSettingsStore store;
    store.WriteProfileInt(Keys::Tracelist::NewestColour, 0x00FF00);
    store.WriteProfileInt(Keys::Tracelist::OldestColour, 0x000000);
    store.WriteProfileInt(Keys::Tracelist::DecaySteps, 1000);
    store.WriteProfileInt(Keys::Tracelist::DecayTime, 10);
    store.WriteProfileInt(Keys::Tracelist::UseLinkExpire, 0);
    store.WriteProfileInt(Keys::Tracelist::ExpireTime, 90);
    colours.LoadOptions(store);
    QCOMPARE(colours.GetNewest(), COLORREF(0x00FF00));
    QCOMPARE(colours.GetOldest(), COLORREF(0));
    QCOMPARE(colours.GetDecaySteps(), 10);
    QCOMPARE(colours.GetDecayTime(), 60);
    QCOMPARE(colours.GetUseLinkExpire(), 0);
    QCOMPARE(colours.GetExpireTime(), 90);

    // The option reload picks up only the expiry settings.
    store.WriteProfileInt(Keys::Tracelist::DecaySteps, 20);
    store.WriteProfileInt(Keys::Tracelist::UseLinkExpire, 1);
    store.WriteProfileInt(Keys::Tracelist::ExpireTime, 45);
    colours.ReloadExpiry(store);
    QCOMPARE(colours.GetDecaySteps(), 10);
    QCOMPARE(colours.GetUseLinkExpire(), 1);
    QCOMPARE(colours.GetExpireTime(), 45);
}

void CAgeColoursTest::colourTable_data()
{
    QTest::addColumn<uint>("newest");
    QTest::addColumn<uint>("oldest");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QList<uint>>("expected");

    // Blue i and red 255 - i; the last entry is the oldest colour itself.
    QTest::newRow("defaults") << uint(kRed) << uint(kBlue) << 255 << QList<int>{0, 1, 100, 253, 254}
                              << QList<uint>{0x0000FFu, 0x0100FEu, 0x64009Bu, 0xFD0002u, 0xFF0000u};
    // Divisor N, not N - 1: steps of 25, so the last step jumps from 50 to 100.
    QTest::newRow("divisor N") << 0x000000u << 0x000064u << 4 << QList<int>{0, 1, 2, 3}
                               << QList<uint>{0x000000u, 0x000019u, 0x000032u, 0x000064u};
    // Red falls by 200 / 3 = 66.666664 as a float: 200 - 66.666664 = 133.33 gives 133.
    QTest::newRow("falling") << 0x0000C8u << 0x000000u << 3 << QList<int>{0, 1, 2}
                             << QList<uint>{0x0000C8u, 0x000085u, 0x000000u};
    // Green 14 over 20 steps: 0.7 as a float is 0.69999999, so entry 10 has green 6, not 7,
    // while red (step 1) is exact.
    QTest::newRow("single precision") << 0x000000u << 0x000E14u << 20 << QList<int>{5, 10, 11, 18, 19}
                                      << QList<uint>{0x000305u, 0x00060Au, 0x00070Bu, 0x000C12u, 0x000E14u};
    // All three channels at once, each on its own.
    QTest::newRow("three channels") << 0x102030u << 0x302010u << 4 << QList<int>{1, 2}
                                    << QList<uint>{0x182028u, 0x202020u};
    QTest::newRow("two steps") << uint(kRed) << uint(kBlue) << 2 << QList<int>{0, 1}
                               << QList<uint>{uint(kRed), uint(kBlue)};
    // One step: entry 0 is both ends, the oldest written last.
    QTest::newRow("one step") << 0x000010u << 0x000011u << 1 << QList<int>{0} << QList<uint>{0x000011u};
}

void CAgeColoursTest::colourTable()
{
    QFETCH(uint, newest);
    QFETCH(uint, oldest);
    QFETCH(int, steps);
    QFETCH(QList<int>, indices);
    QFETCH(QList<uint>, expected);
    const std::vector<COLORREF> table = CAgeColours::BuildColourTable(newest, oldest, steps);
    QCOMPARE(int(table.size()), steps);
    for (qsizetype i = 0; i < indices.size(); ++i) {
        const COLORREF cr = table.at(std::size_t(indices.at(i)));
        if (cr != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("entry %1 is %2, expected %3")
                                 .arg(indices.at(i))
                                 .arg(cr, 6, 16, QLatin1Char('0'))
                                 .arg(expected.at(i), 6, 16, QLatin1Char('0'))));
    }
}

void CAgeColoursTest::ageImageIndex_data()
{
    QTest::addColumn<int>("useExpire");
    QTest::addColumn<LinkTime>("lastVisit");
    QTest::addColumn<LinkTime>("now");
    QTest::addColumn<int>("expected");

    const LinkTime t = 1700000000;
    // Defaults: 255 steps of 14 s, image 255 is the expired one.
    QTest::newRow("just visited") << 1 << t << t << 0;
    QTest::newRow("27 s") << 1 << t - 27 << t << 0;
    QTest::newRow("28 s") << 1 << t - 28 << t << 1;
    QTest::newRow("41 s") << 1 << t - 41 << t << 1;
    QTest::newRow("42 s") << 1 << t - 42 << t << 2;
    QTest::newRow("254 periods and 13 s") << 1 << t - 3569 << t << 253;
    QTest::newRow("255 periods") << 1 << t - 3570 << t << 254;
    QTest::newRow("a day") << 1 << t - 86400 << t << 254;
    QTest::newRow("in the future") << 1 << t + 100 << t << 0;
    QTest::newRow("a second before expiry") << 1 << t - (kExpireSeconds - 1) << t << 254;
    QTest::newRow("exactly expired") << 1 << t - kExpireSeconds << t << 255;
    QTest::newRow("exactly expired, expiry off") << 0 << t - kExpireSeconds << t << 254;
    QTest::newRow("expiry flag 2 is off") << 2 << t - kExpireSeconds << t << 254;
    // The whole 32-bit range apart: the age must not wrap round to a young one.
    QTest::newRow("extreme times") << 1 << std::numeric_limits<LinkTime>::min()
                                   << std::numeric_limits<LinkTime>::max() << 255;
    QTest::newRow("extreme times, expiry off")
        << 0 << std::numeric_limits<LinkTime>::min() << std::numeric_limits<LinkTime>::max() << 254;
    QTest::newRow("extreme future") << 1 << std::numeric_limits<LinkTime>::max()
                                    << std::numeric_limits<LinkTime>::min() << 0;
}

void CAgeColoursTest::ageImageIndex()
{
    QFETCH(int, useExpire);
    QFETCH(LinkTime, lastVisit);
    QFETCH(LinkTime, now);
    QFETCH(int, expected);
    CFixedClock clock;
    clock.m_tNow = now;
    CAgeColours colours(clock);
    colours.SetExpiry(useExpire, 30240);
    CLinkNode link(lastVisit);
    QCOMPARE(colours.AgeImageIndex(&link), expected);
    QCOMPARE(colours.AgeImageIndex(&link, now), expected);
    QCOMPARE(colours.IsExpiredSeen(), expected == 255 ? 1 : 0);
    QCOMPARE(colours.AgeImageIndex(nullptr), 0);
}

void CAgeColoursTest::singleColourHasOneStep()
{
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetDecay(0x808080, 0x808080, 255, 3600);
    colours.SetExpiry(1, 2);
    CLinkNode link(clock.m_tNow);
    clock.m_tNow += 119;
    QCOMPARE(colours.AgeImageIndex(&link), 0);
    clock.m_tNow += 1;
    QCOMPARE(colours.AgeImageIndex(&link), 1);
    QCOMPARE(colours.GetExpiredImage(), 1);
}

void CAgeColoursTest::expiredSeen()
{
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetExpiry(1, 10);
    CLinkTree tree;
    CLinkNode* pRoot = Add(tree, nullptr, QStringLiteral("root"), clock.m_tNow);
    Add(tree, pRoot, QStringLiteral("old"), clock.m_tNow - 599);
    QVERIFY(!colours.NoteExpiredLinks(tree));
    QCOMPARE(colours.IsExpiredSeen(), 0);
    // A deep link in a forest nobody asked images of yet.
    clock.m_tNow += 1;
    QVERIFY(colours.NoteExpiredLinks(tree));
    QCOMPARE(colours.IsExpiredSeen(), 1);
    // Once seen it stays, until the links are deleted.
    clock.m_tNow -= 1;
    QCOMPARE(colours.AgeImageIndex(pRoot), 0);
    QCOMPARE(colours.IsExpiredSeen(), 1);
    colours.SetExpiry(0, 10);
    clock.m_tNow += 100;
    QVERIFY(!colours.NoteExpiredLinks(tree));
    QCOMPARE(colours.DeleteExpiredLinks(tree), 0);
    QCOMPARE(colours.IsExpiredSeen(), 0);
    QCOMPARE(tree.GetLinkCount(), std::size_t(2));
}

void CAgeColoursTest::deleteExpiredLinks()
{
    // Roots A (children A1, A2; A2 with children A2a, A2b), B, C (child C1). A, A2, A2b and C
    // are expired. Each goes on its own, in pre-order, its children to the end of its parent's
    // list: A leaves [B, C, A1, A2]; A2 leaves [B, C, A1, A2a, A2b]; A2b leaves
    // [B, C, A1, A2a]; C leaves [B, A1, A2a, C1].
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetExpiry(1, 60);
    const LinkTime tOld = clock.m_tNow - 3600;
    const LinkTime tNew = clock.m_tNow - 3599;
    CLinkTree tree;
    CLinkNode* pA = Add(tree, nullptr, QStringLiteral("A"), tOld);
    Add(tree, pA, QStringLiteral("A1"), tNew);
    CLinkNode* pA2 = Add(tree, pA, QStringLiteral("A2"), tOld);
    CLinkNode* pA2a = Add(tree, pA2, QStringLiteral("A2a"), tNew);
    Add(tree, pA2, QStringLiteral("A2b"), tOld);
    Add(tree, nullptr, QStringLiteral("B"), tNew);
    CLinkNode* pC = Add(tree, nullptr, QStringLiteral("C"), tOld);
    Add(tree, pC, QStringLiteral("C1"), tNew);
    // A branch flag left over from elsewhere must not take the children along.
    pA->SetDeleteChildren(true);
    Add(tree, pA2a, QStringLiteral("A2a1"), tNew);
    QVERIFY(colours.NoteExpiredLinks(tree));

    QCOMPARE(colours.DeleteExpiredLinks(tree), 4);
    QCOMPARE(CheckForest(tree), QString());
    QCOMPARE(Urls(tree, nullptr), QStringList({QStringLiteral("B"), QStringLiteral("A1"),
                                               QStringLiteral("A2a"), QStringLiteral("C1")}));
    QCOMPARE(Urls(tree, pA2a), QStringList({QStringLiteral("A2a1")}));
    QCOMPARE(tree.GetLinkCount(), std::size_t(5));
    QCOMPARE(colours.IsExpiredSeen(), 0);
    // Nothing left to delete.
    QCOMPARE(colours.DeleteExpiredLinks(tree), 0);
    QCOMPARE(tree.GetLinkCount(), std::size_t(5));
}

void CAgeColoursTest::deleteExpiredLinksClearsCurrent()
{
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetExpiry(1, 1);
    CLinkTree tree;
    CLinkNode* pRoot = Add(tree, nullptr, QStringLiteral("root"), clock.m_tNow);
    Add(tree, pRoot, QStringLiteral("old"), clock.m_tNow - 60);
    QCOMPARE(tree.GetCurrent()->GetURL(), QStringLiteral("old"));
    QCOMPARE(colours.DeleteExpiredLinks(tree), 1);
    QCOMPARE(tree.GetCurrent(), nullptr);
    QCOMPARE(CheckForest(tree), QString());
    QCOMPARE(Urls(tree, pRoot), QStringList());
}

void CAgeColoursTest::deleteExpiredLinksThroughCaller()
{
    // The view destroys the links itself (through its item model, after the watchers let go):
    // it gets each expired link once, in pre-order, with its branch flag cleared.
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetExpiry(1, 1);
    const LinkTime tOld = clock.m_tNow - 60;
    CLinkTree tree;
    CLinkNode* pA = Add(tree, nullptr, QStringLiteral("A"), tOld);
    CLinkNode* pA1 = Add(tree, pA, QStringLiteral("A1"), tOld);
    Add(tree, pA1, QStringLiteral("A1a"), clock.m_tNow);
    Add(tree, pA, QStringLiteral("A2"), tOld);
    pA1->SetDeleteChildren(true);
    QStringList order;
    const int nDeleted = colours.DeleteExpiredLinks(tree, [&](CLinkNode* pLink) {
        order << pLink->GetURL();
        QVERIFY(!pLink->GetDeleteChildren());
        tree.DestroyNode(pLink);
    });
    QCOMPARE(nDeleted, 3);
    QCOMPARE(order, QStringList({QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A2")}));
    QCOMPARE(Urls(tree, nullptr), QStringList({QStringLiteral("A1a")}));
    QCOMPARE(CheckForest(tree), QString());
}

void CAgeColoursTest::agePassReportsOnlyChanges()
{
    // Defaults: 14 s steps. Three links of different ages; only the ones handed to the pass
    // (the visible ones) are looked at, and only those whose image moved are reported.
    CFixedClock clock;
    CAgeColours colours(clock);
    CAgePass pass(colours);
    const LinkTime t = clock.m_tNow;
    CLinkNode young(t);
    CLinkNode middle(t - 27);
    CLinkNode hidden(t - 100);
    QCOMPARE(pass.ImageNow(&young), 0);
    QCOMPARE(pass.ImageNow(&middle), 0);
    QCOMPARE(pass.ShownImage(&hidden), 6);
    const CLinkNode* visible[] = {&young, &middle, nullptr};

    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>());
    clock.m_tNow += 1;
    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>({&middle}));
    QCOMPARE(pass.ShownImage(&middle), 1);
    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>());
    clock.m_tNow += 27;
    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>({&young, &middle}));
    QCOMPARE(pass.ShownImage(&young), 1);
    QCOMPARE(pass.ShownImage(&middle), 2);
    // A collapsed link keeps the image it had until a pass reaches it.
    QCOMPARE(pass.ShownImage(&hidden), 6);
    const CLinkNode* expanded[] = {&hidden};
    QCOMPARE(pass.UpdateAgeImages(expanded), QList<const CLinkNode*>({&hidden}));
    QCOMPARE(pass.ShownImage(&hidden), 8);
    // Expiry switched on by the option reload shows at the next pass.
    colours.SetExpiry(1, 2);
    QCOMPARE(pass.UpdateAgeImages(expanded), QList<const CLinkNode*>({&hidden}));
    QCOMPARE(pass.ShownImage(&hidden), colours.GetExpiredImage());
    QCOMPARE(colours.IsExpiredSeen(), 1);
    // A forgotten link is new to the next pass.
    pass.ForgetLink(&young);
    QCOMPARE(pass.GetShownCount(), 2);
    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>({&young}));
    pass.ForgetAll();
    QCOMPARE(pass.GetShownCount(), 0);
}

void CAgeColoursTest::rowComingIntoViewTakesTheLastPassAge()
{
    // Defaults: 14 s steps. A row shown, then scrolled away while passes run over the others.
    CFixedClock clock;
    CAgeColours colours(clock);
    CAgePass pass(colours);
    const LinkTime t = clock.m_tNow;
    CLinkNode onScreen(t);
    CLinkNode scrolled(t);
    CLinkNode visited(t - 100);
    QCOMPARE(pass.ImageInView(&scrolled), 0);
    QCOMPARE(pass.ImageInView(&visited), 6);
    const CLinkNode* visible[] = {&onScreen};
    clock.m_tNow += 100;
    QCOMPARE(pass.UpdateAgeImages(visible), QList<const CLinkNode*>({&onScreen}));
    // Back in view it shows what the pass would have given it, not what it showed when it left,
    // and keeps that until the next pass, however late it is painted.
    clock.m_tNow += 13;
    QCOMPARE(pass.ShownImage(&scrolled), 0);
    QCOMPARE(pass.ImageInView(&scrolled), 6);
    QCOMPARE(pass.ShownImage(&scrolled), 6);
    // A link given an image since the pass (a visit) keeps it.
    visited.TouchLastVisit(clock.m_tNow);
    QCOMPARE(pass.ImageNow(&visited), 0);
    QCOMPARE(pass.ImageInView(&visited), 0);
    // A refill ages every item to its own time.
    clock.m_tNow += 1;
    pass.ForgetAll();
    QCOMPARE(pass.ImageInView(&scrolled), 7);
    QCOMPARE(pass.ImageInView(nullptr), 0);
}

void CAgeColoursTest::openExpiryWalksOnlyWhenTheOldestSaysSo()
{
    CFixedClock clock;
    CAgeColours colours(clock);
    colours.SetExpiry(1, 10);
    CAgePass pass(colours);
    const LinkTime t = clock.m_tNow;
    // The truth, as the view would find it by walking the open links.
    LinkTime tOpenOldest = t - 300;
    const auto walk = [&] { return tOpenOldest; };

    // Nothing known yet: the first check walks, later ones do not.
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 1);
    for (int i = 0; i < 5; ++i)
        pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 1);
    QVERIFY(pass.WantsOpenedLinks());

    // The oldest open link is visited (or closed away, or deleted): the bound is left too old,
    // and only when it says "expired" is the truth looked for once.
    tOpenOldest = t;
    clock.m_tNow += 300;
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 2);
    QCOMPARE(colours.IsExpiredSeen(), 0);
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 2);

    // A branch opened with an old link lowers the bound; the next check finds it expired.
    pass.OpenedLinks(t - 1000);
    tOpenOldest = t - 1000;
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 3);
    QCOMPARE(colours.IsExpiredSeen(), 1);
    QVERIFY(!pass.WantsOpenedLinks());
    // Seen stays seen: no more walks.
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 3);

    // Without expiry nothing is walked; a forgotten bound is walked for at the next check.
    colours.SetExpiredSeen(0);
    colours.SetExpiry(0, 10);
    pass.ForgetOpenLinks();
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 3);
    colours.SetExpiry(1, 10);
    pass.OpenedLinks(t - 5000); // unknown stays unknown
    pass.CheckOpenExpiry(walk);
    QCOMPARE(pass.GetOpenWalkCount(), 4);
    QCOMPARE(colours.IsExpiredSeen(), 1);
}

TWINORA_TEST_GUILESS_MAIN(CAgeColoursTest)
#include "tst_age_colours.moc"
