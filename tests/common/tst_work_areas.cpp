// Work areas from the docks' struts: the arithmetic alone, in the root window's pixels.

#include "common/desktop/WorkAreas.h"
#include "tests/support/TestMain.h"

#include <array>

using namespace Twinora;

namespace {

// The twelve cardinals of _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then the first and last
// pixel along the left, right, top and bottom edges.
CStrut Partial(std::array<quint32, 12> values)
{
    return CStrut::FromPartial(values);
}

const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1024, 768);
const QSize kTwoRoot(2304, 1024);

} // namespace

class CWorkAreasTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workAreas_data();
    void workAreas();
    void shortPropertiesReserveNothing();
};

void CWorkAreasTest::workAreas_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QSize>("rootSize");
    QTest::addColumn<QList<CStrut>>("struts");
    QTest::addColumn<QList<QRect>>("expected");

    const QList<QRect> two{kLeft, kRight};
    QTest::newRow("no docks") << two << kTwoRoot << QList<CStrut>{} << two;
    // The desktop measured under the window manager: its maximised windows fill exactly these.
    QTest::newRow("bottom dock on the left, top dock on the right")
        << two << kTwoRoot
        << QList<CStrut>{Partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}),
                         Partial({0, 0, 30, 0, 0, 0, 0, 0, 1280, 2303, 0, 0})}
        << QList<QRect>{QRect(0, 0, 1280, 984), QRect(1280, 30, 1024, 738)};
    // The right display is 256 rows shorter than the root window, so its bottom dock reserves
    // those rows too; the range along the edge keeps the band off the left display, whose bottom
    // rows it lies beside.
    QTest::newRow("bottom dock on the shorter display misses the other")
        << two << kTwoRoot << QList<CStrut>{Partial({0, 0, 0, 256 + 30, 0, 0, 0, 0, 0, 0, 1280, 2303})}
        << QList<QRect>{kLeft, QRect(1280, 0, 1024, 738)};
    // A dock at the left display's right edge, 40 wide, can only say "1064 from the root's right
    // edge". Over the rows of the right display the band covers it from side to side.
    QTest::newRow("dock on an inner edge, beside the other display")
        << two << kTwoRoot << QList<CStrut>{Partial({0, 1064, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0})}
        << QList<QRect>{QRect(0, 0, 1240, 1024), QRect()};
    // The same dock only on rows below the right display cuts the left display alone.
    QTest::newRow("dock on an inner edge, below the other display")
        << two << kTwoRoot << QList<CStrut>{Partial({0, 1064, 0, 0, 0, 0, 800, 1023, 0, 0, 0, 0})}
        << QList<QRect>{QRect(0, 0, 1240, 1024), kRight};
    // The older property reserves along the whole edge: the top dock cuts both displays, the
    // bottom one only the display that reaches the root's bottom edge.
    QTest::newRow("older strut along whole edges")
        << two << kTwoRoot
        << QList<CStrut>{CStrut::FromWidths(std::array<quint32, 4>{0, 0, 30, 40}, kTwoRoot)}
        << QList<QRect>{QRect(0, 30, 1280, 954), QRect(1280, 30, 1024, 738)};
    QTest::newRow("dock covering a whole display")
        << two << kTwoRoot << QList<CStrut>{Partial({0, 0, 768, 0, 0, 0, 0, 0, 1280, 2303, 0, 0})}
        << QList<QRect>{kLeft, QRect()};
    QTest::newRow("docks on one edge: the widest counts")
        << two << kTwoRoot
        << QList<CStrut>{Partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}),
                         Partial({0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 100, 400})}
        << QList<QRect>{QRect(0, 0, 1280, 964), kRight};
    QTest::newRow("range that ends before it starts")
        << two << kTwoRoot << QList<CStrut>{Partial({50, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0, 0})} << two;
    QTest::newRow("width beyond any coordinate")
        << two << kTwoRoot << QList<CStrut>{Partial({0, 0, 0xffffffff, 0, 0, 0, 0, 0, 0, 0xffffffff, 0, 0})}
        << QList<QRect>{QRect(), QRect()};

    const QRect third(2304, 0, 800, 600);
    QTest::newRow("three displays, a dock on each")
        << QList<QRect>{kLeft, kRight, third} << QSize(3104, 1024)
        << QList<CStrut>{Partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}),
                         Partial({0, 0, 30, 0, 0, 0, 0, 0, 1280, 2303, 0, 0}),
                         Partial({0, 0, 0, 424 + 25, 0, 0, 0, 0, 0, 0, 2304, 3103}),
                         Partial({0, 50, 0, 0, 0, 0, 0, 599, 0, 0, 0, 0})}
        << QList<QRect>{QRect(0, 0, 1280, 984), QRect(1280, 30, 1024, 738), QRect(2304, 0, 750, 575)};
    // Displays stacked: the upper one's bottom dock is an inner edge that covers the lower one.
    QTest::newRow("stacked displays, a dock between them")
        << QList<QRect>{QRect(0, 0, 1280, 1024), QRect(0, 1024, 1280, 768)} << QSize(1280, 1792)
        << QList<CStrut>{Partial({0, 0, 0, 768 + 40, 0, 0, 0, 0, 0, 0, 0, 1279})}
        << QList<QRect>{QRect(0, 0, 1280, 984), QRect()};
}

void CWorkAreasTest::workAreas()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QSize, rootSize);
    QFETCH(QList<CStrut>, struts);
    QFETCH(QList<QRect>, expected);
    QCOMPARE(ComputeWorkAreas(monitors, rootSize, struts), expected);
}

void CWorkAreasTest::shortPropertiesReserveNothing()
{
    const std::array<quint32, 11> partial{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0};
    QCOMPARE(CStrut::FromPartial(partial), CStrut());
    const std::array<quint32, 3> widths{0, 0, 30};
    QCOMPARE(CStrut::FromWidths(widths, kTwoRoot), CStrut());
}

TWINORA_TEST_GUILESS_MAIN(CWorkAreasTest)

#include "tst_work_areas.moc"
