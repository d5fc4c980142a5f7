// The layout of the windows across the displays and the scroll chain's arithmetic, as tables.
#include "spreadpane/core/CDisplayLayout.h"
#include "spreadpane/core/ScrollArithmetic.h"

#include "tests/support/TestMain.h"

#include <QtTest>

using namespace Twinora::Spreadpane;

Q_DECLARE_METATYPE(QList<CDisplayInfo>)

namespace {

CDisplayInfo Display(int x, int y, int w, int h)
{
    CDisplayInfo display;
    display.m_rcMonitor = QRect(x, y, w, h);
    display.m_rcWork = display.m_rcMonitor;
    return display;
}

} // namespace

class TestSpreadpaneArithmetic final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void promptCentre();
    void scrollTargets_data();
    void scrollTargets();
};

void TestSpreadpaneArithmetic::layout_data()
{
    QTest::addColumn<QList<CDisplayInfo>>("displays");
    QTest::addColumn<int>("nWindows");
    QTest::addColumn<int>("nMinWidth");
    QTest::addColumn<int>("nWidth");
    QTest::addColumn<int>("nHeight");
    QTest::addColumn<QList<QPoint>>("corners");

    const CDisplayInfo a = Display(0, 0, 1280, 994);
    const CDisplayInfo b = Display(1280, 0, 1024, 768);
    QTest::newRow("worked example") << QList{a, b} << 3 << 0 << 640 << 768
                                    << QList<QPoint>{{0, 0}, {640, 0}, {1280, 0}};
    CDisplayInfo docked = Display(0, 0, 1920, 1080);
    docked.m_rcWork = QRect(0, 30, 1920, 1050);
    QTest::newRow("one display") << QList{docked} << 4 << 0 << 480 << 1050
                                 << QList<QPoint>{{0, 30}, {480, 30}, {960, 30}, {1440, 30}};
    // The later one in the desktop's order is last in the width order: it takes the extra window.
    const CDisplayInfo left = Display(0, 0, 1000, 800);
    const CDisplayInfo right = Display(1000, 0, 1000, 800);
    QTest::newRow("two equal, odd N")
        << QList{left, right} << 3 << 0 << 500 << 800 << QList<QPoint>{{0, 0}, {1000, 0}, {1500, 0}};
    QTest::newRow("fewer windows than displays")
        << QList{left, right} << 1 << 0 << 1000 << 800 << QList<QPoint>{{1000, 0}};
    // Stacked: the same left edge; the one later in the desktop's order is filled first.
    QTest::newRow("same left edge") << QList{left, Display(0, 800, 1000, 600)} << 2 << 0 << 1000 << 600
                                    << QList<QPoint>{{0, 800}, {0, 0}};
    // The narrowest display stands upright: the windows are as high as the lowest display that
    // receives one, not as the narrow one.
    QTest::newRow("portrait narrowest") << QList{Display(0, 0, 1920, 1080), Display(1920, 0, 1080, 1920)} << 3
                                        << 0 << 960 << 1080 << QList<QPoint>{{0, 0}, {960, 0}, {1920, 0}};
    // One window only, on the wider display: the narrow one does not limit its height.
    QTest::newRow("narrowest receives none") << QList{a, b} << 1 << 0 << 1280 << 994 << QList<QPoint>{{0, 0}};
    QTest::newRow("no display") << QList<CDisplayInfo>{} << 3 << 0 << 0 << 0 << QList<QPoint>{};
    // Narrower than the browser makes them: as wide as it does, overlapping evenly, the last
    // one ending at the right edge.
    QTest::newRow("below the minimum width")
        << QList{left} << 4 << 400 << 400 << 800 << QList<QPoint>{{0, 0}, {200, 0}, {400, 0}, {600, 0}};
    CDisplayInfo covered = Display(0, 0, 1000, 800);
    covered.m_rcWork = QRect();
    QTest::newRow("empty work area") << QList{covered, Display(1000, 0, 800, 600)} << 2 << 0 << 400 << 600
                                     << QList<QPoint>{{1000, 0}, {1400, 0}};
}

void TestSpreadpaneArithmetic::layout()
{
    QFETCH(QList<CDisplayInfo>, displays);
    QFETCH(int, nWindows);
    QFETCH(int, nMinWidth);
    QFETCH(int, nWidth);
    QFETCH(int, nHeight);
    QFETCH(QList<QPoint>, corners);

    CDisplayLayout layout;
    layout.SetMinimumWidth(nMinWidth);
    layout.Enumerate(displays);
    layout.Arrange(nWindows);
    QCOMPARE(layout.GetWindowWidth(), nWidth);
    QCOMPARE(layout.GetWindowHeight(), nHeight);
    QCOMPARE(layout.CanPlace(), !corners.isEmpty());
    for (int i = 0; i < corners.size(); ++i)
        QCOMPARE(layout.GetWindowPos(i), corners[i]);
    // Outside the layout there is no corner.
    QCOMPARE(layout.GetWindowPos(nWindows), QPoint());
}

void TestSpreadpaneArithmetic::promptCentre()
{
    CDisplayLayout layout;
    QCOMPARE(layout.GetPromptCentre(), QPoint(300, 200));
    // The leftmost work area, the first of equals; odd sizes truncate.
    layout.Enumerate({Display(1280, 0, 1024, 768), Display(0, 0, 1281, 995), Display(0, 995, 500, 500)});
    QCOMPARE(layout.GetPromptCentre(), QPoint(640, 497));
    // Left edges from 32000 on do not count, unless no display is left of them.
    layout.Enumerate({Display(32000, 0, 1000, 800), Display(40000, 0, 800, 600)});
    QCOMPARE(layout.GetPromptCentre(), QPoint(32500, 400));
}

void TestSpreadpaneArithmetic::scrollTargets_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("nSource");
    QTest::addColumn<int>("nScrollTop");
    QTest::addColumn<int>("nScrollHeight");
    QTest::addColumn<int>("nOverlap");
    QTest::addColumn<int>("nStyle");
    QTest::addColumn<int>("nZone");
    QTest::addColumn<QList<int>>("targets");

    const QList<int> two{600, 600};
    const QList<int> three{600, 600, 600};
    QTest::newRow("worked, window 0")
        << two << 0 << 100 << 3000 << 30 << 0 << int(kZoneMiddle) << QList{100, 670};
    QTest::newRow("worked, window 1, elastic")
        << two << 1 << 500 << 3000 << 30 << 0 << int(kZoneTop) << QList{0, 500};
    QTest::newRow("worked, window 1, fixed")
        << two << 1 << 500 << 3000 << 30 << 1 << int(kZoneTop) << QList{0, 570};
    // Top zone below o - (w + 1) V = 540; at 540 the chain asks window 0 for -30.
    QTest::newRow("top border - 1") << two << 1 << 539 << 3000 << 30 << 1 << int(kZoneTop) << QList{0, 570};
    QTest::newRow("top border") << two << 1 << 540 << 3000 << 30 << 1 << int(kZoneMiddle) << QList{-30, 540};
    // Bottom zone once s + R - (N - w - 1) V exceeds S: past 1830.
    QTest::newRow("bottom border") << two << 0 << 1830 << 3000 << 30 << 0 << int(kZoneMiddle)
                                   << QList{1830, 2400};
    QTest::newRow("bottom border + 1, elastic")
        << two << 0 << 1831 << 3000 << 30 << 0 << int(kZoneBottom) << QList{1831, 2400};
    QTest::newRow("bottom border + 1, fixed")
        << two << 0 << 1831 << 3000 << 30 << 1 << int(kZoneBottom) << QList{1830, 2400};
    QTest::newRow("middle, fixed") << three << 1 << 1000 << 3000 << 30 << 1 << int(kZoneMiddle)
                                   << QList{430, 1000, 1570};
    QTest::newRow("top, elastic, spread")
        << three << 2 << 900 << 3000 << 30 << 0 << int(kZoneTop) << QList{0, 450, 900};
    QTest::newRow("top, fixed, hangs")
        << three << 2 << 900 << 3000 << 30 << 1 << int(kZoneTop) << QList{0, 570, 1140};
    QTest::newRow("bottom, elastic, spread") << QList{500, 500, 500, 500} << 1 << 1600 << 3000 << 0 << 0
                                             << int(kZoneBottom) << QList{1100, 1600, 2050, 2500};
    QTest::newRow("bottom, fixed, stands") << QList{500, 500, 500, 500} << 1 << 1600 << 3000 << 0 << 1
                                           << int(kZoneBottom) << QList{1000, 1500, 2000, 2500};
    // The last window scrolled in the bottom zone (its height measured before a resize): only
    // the windows before it move, and nothing divides by zero.
    QTest::newRow("last window, elastic bottom")
        << three << 2 << 1450 << 2000 << 30 << 0 << int(kZoneBottom) << QList{310, 880, 1450};
    QTest::newRow("short page, elastic")
        << two << 0 << 0 << 900 << 30 << 0 << int(kZoneBottom) << QList{0, 300};
    QTest::newRow("short page, fixed")
        << two << 0 << 0 << 900 << 30 << 1 << int(kZoneBottom) << QList{-270, 300};
    QTest::newRow("no overlap") << two << 0 << 100 << 3000 << 0 << 0 << int(kZoneMiddle) << QList{100, 700};
    QTest::newRow("one window") << QList{600} << 0 << 250 << 3000 << 30 << 0 << int(kZoneMiddle)
                                << QList{250};
    QTest::newRow("unequal heights") << QList{500, 700, 600} << 1 << 800 << 5000 << 20 << 0
                                     << int(kZoneMiddle) << QList{320, 800, 1480};
    QTest::newRow("unknown style is elastic")
        << two << 1 << 500 << 3000 << 30 << 7 << int(kZoneTop) << QList{0, 500};
}

void TestSpreadpaneArithmetic::scrollTargets()
{
    QFETCH(QList<int>, heights);
    QFETCH(int, nSource);
    QFETCH(int, nScrollTop);
    QFETCH(int, nScrollHeight);
    QFETCH(int, nOverlap);
    QFETCH(int, nStyle);
    QFETCH(int, nZone);
    QFETCH(QList<int>, targets);

    CScrollChain chain;
    chain.m_heights = heights;
    chain.m_nSource = nSource;
    chain.m_nScrollTop = nScrollTop;
    chain.m_nScrollHeight = nScrollHeight;
    chain.m_nOverlap = nOverlap;
    chain.m_nStyle = nStyle;
    QCOMPARE(int(GetScrollZone(chain)), nZone);
    QCOMPARE(ComputeScrollTargets(chain), targets);
}

TWINORA_TEST_GUILESS_MAIN(TestSpreadpaneArithmetic)
#include "tst_spreadpane_arithmetic.moc"
