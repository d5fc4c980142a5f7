/*
 * Checks how a window's position is stored as a line of ten numbers and brought back. The text is
 * parsed into a CWindowPlacement, its rectangle is fitted to the screens, and the window gets the
 * geometry and state; saving goes the opposite way. The tests take the steps singly and then
 * together through the settings store with real windows. They rely on an empty settings file at
 * the start of each test, since a stored text would hide the default.
 */
#include "common/CSettingsStore.h"
#include "common/widgets/WindowPlacement.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace Twinora;

// Needed for the type to be a column of test data.
Q_DECLARE_METATYPE(CWindowPlacement)

namespace {

// Takes edges, not a size: left 200 and right 840 make a window 640 wide.
CWindowPlacement Placement(unsigned nFlags, unsigned nShowCmd, int nLeft, int nTop, int nRight, int nBottom)
{
    CWindowPlacement placement;
    placement.m_nFlags = nFlags;
    placement.m_nShowCmd = nShowCmd;
    placement.m_nLeft = nLeft;
    placement.m_nTop = nTop;
    placement.m_nRight = nRight;
    placement.m_nBottom = nBottom;
    return placement;
}

} // namespace

class CPlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Removes what an earlier test stored, so that each test begins as on a fresh installation.
    void init() { QFile::remove(CSettingsStore::FileName()); }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<CWindowPlacement>("expected");
        const CWindowPlacement normal = Placement(0, 1, 200, 154, 840, 634);
        // The order is flags, show state, four numbers that Placement() does not set, then left,
        // top, right and bottom.
        QTest::newRow("the default") << "0,1,-1,-1,-1,-1,200,154,840,634" << true << normal;
        // Reading stops after the tenth number, so whatever follows does no harm.
        QTest::newRow("text after the tenth") << "0,1,-1,-1,-1,-1,200,154,840,634 and more" << true << normal;
        QTest::newRow("an eleventh number") << "0,1,-1,-1,-1,-1,200,154,840,634,7" << true << normal;
        QTest::newRow("blanks before numbers") << " 0, 1,\t-1,-1,-1,-1,200,154,840,634" << true << normal;
        QTest::newRow("plus signs") << "+0,+1,-1,-1,-1,-1,+200,154,840,634" << true << normal;
        QTest::newRow("maximised") << "0,3,-1,-1,-1,-1,10,20,110,220" << true
                                   << Placement(0, 3, 10, 20, 110, 220);
        // The flags are unsigned with 32 bits, so -1 is taken as 4294967295 and not refused.
        QTest::newRow("negative unsigned wraps")
            << "-1,1,-1,-1,-1,-1,200,154,840,634" << true << Placement(4294967295u, 1, 200, 154, 840, 634);
        QTest::newRow("largest numbers") << "4294967295,1,-1,-1,-1,-1,-2147483648,0,2147483647,0" << true
                                         << Placement(4294967295u, 1, INT_MIN, 0, INT_MAX, 0);
        QTest::newRow("empty") << "" << false << CWindowPlacement();
        QTest::newRow("three numbers") << "0,1,-1" << false << CWindowPlacement();
        QTest::newRow("nine numbers") << "0,1,-1,-1,-1,-1,200,154,840" << false << CWindowPlacement();
        // Blanks are skipped before a number only. After one, the comma must follow directly.
        QTest::newRow("blank before a comma")
            << "0 ,1,-1,-1,-1,-1,200,154,840,634" << false << CWindowPlacement();
        QTest::newRow("a word") << "0,1,-1,-1,x,-1,200,154,840,634" << false << CWindowPlacement();
        QTest::newRow("semicolons") << "0;1;-1;-1;-1;-1;200;154;840;634" << false << CWindowPlacement();
        // One more than the largest signed 32-bit number: the whole text is refused, not clamped
        // to the limit.
        QTest::newRow("beyond 32 bits")
            << "0,1,-1,-1,-1,-1,2147483648,154,840,634" << false << CWindowPlacement();
        QTest::newRow("sign alone") << "0,1,-,-1,-1,-1,200,154,840,634" << false << CWindowPlacement();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(CWindowPlacement, expected);
        const std::optional<CWindowPlacement> placement = CWindowPlacement::Parse(text);
        QCOMPARE(placement.has_value(), ok);
        if (ok) {
            QCOMPARE(*placement, expected);
            // The formatted text may differ from the input, as plus signs and blanks are lost, but
            // it must mean the same placement.
            QVERIFY(CWindowPlacement::Parse(placement->Format()) == placement);
        }
    }

    void format()
    {
        QCOMPARE(Placement(0, 1, 200, 154, 840, 634).Format(),
                 QStringLiteral("0,1,-1,-1,-1,-1,200,154,840,634"));
        QCOMPARE(Placement(4294967295u, 3, -5, -6, 7, 8).Format(),
                 QStringLiteral("4294967295,3,-1,-1,-1,-1,-5,-6,7,8"));
    }

    // A fresh installation: the default text gives a 640 × 480 window at (200, 154).
    void defaultPlacement()
    {
        CSettingsStore store;
        QWidget window;
        // Nothing is stored, yet the load succeeds, because this key has a default text: 840 - 200
        // = 640 and 634 - 154 = 480.
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(200, 154, 640, 480));
        // Reading a default must not write it to the settings file.
        QVERIFY(!QFile::exists(CSettingsStore::FileName()));
    }

    void malformedTextIsIgnored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("three numbers") << "10,20,30";
        // A stored empty text is not the same as nothing stored: it does not fall back to the
        // default, and the load fails.
        QTest::newRow("empty") << "";
    }

    void malformedTextIsIgnored()
    {
        QFETCH(QString, text);
        CSettingsStore store;
        store.WriteProfileString(Keys::Tracelist::WindowPos, text);
        QWidget window;
        // A geometry that differs from the default, so that a window touched by the failed load
        // would show it.
        window.setGeometry(50, 60, 300, 200);
        QVERIFY(!LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QRect(50, 60, 300, 200));
        // The toolbar's position has no default: nothing stored is a failed load.
        QVERIFY(!LoadWindowPlacement(window, store, Keys::Toolbar::ToolbarPos));
    }

    // Saved maximised, the window reopens maximised and returns to its normal rectangle when
    // the user restores it.
    void maximisedRoundTrip()
    {
        CSettingsStore store;
        {
            QWidget window;
            window.setGeometry(100, 110, 500, 400);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.showMaximized();
            // The window system may maximise a window later than the call, so saving at once could
            // record the wrong state.
            QTRY_VERIFY(window.isMaximized());
            SaveWindowPlacement(window, store, Keys::Tracelist::WindowPos);
        }
        // The show state is 3 for maximised, but the edges are those of the normal rectangle: 100
        // + 500 = 600 and 110 + 400 = 510.
        QCOMPARE(store.GetProfileString(Keys::Tracelist::WindowPos),
                 QStringLiteral("0,3,-1,-1,-1,-1,100,110,600,510"));

        QWidget window;
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isMaximized());
        QCOMPARE(window.frameGeometry(), window.screen()->availableGeometry());
        window.showNormal();
        QTRY_COMPARE(window.geometry(), QRect(100, 110, 500, 400));
    }

    // A saved rectangle goes into the display that holds most of it, no larger than that
    // display; one on no display goes onto the primary one. The displays: 1280 × 1024 (primary)
    // with 1024 × 768 to its right.
    void fitToScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("inside the primary") << QRect(200, 154, 640, 480) << QRect(200, 154, 640, 480);
        QTest::newRow("inside the second") << QRect(1400, 100, 500, 400) << QRect(1400, 100, 500, 400);
        // It covers more of the primary than of the second display. The size is cut to 1280 × 1024
        // first, and only the corner (0, 0) then leaves room for it.
        QTest::newRow("larger than the display (saved at 2x)")
            << QRect(100, 100, 2560, 2000) << QRect(0, 0, 1280, 1024);
        QTest::newRow("taller than the second") << QRect(1300, 0, 500, 1000) << QRect(1300, 0, 500, 768);
        // The second display ends at 1280 + 1024 = 2304, so the left edge moves back to 2304 - 600
        // = 1704 and the size stays.
        QTest::newRow("past the right edge") << QRect(2000, 100, 600, 400) << QRect(1704, 100, 600, 400);
        QTest::newRow("above the top") << QRect(300, -80, 600, 400) << QRect(300, 0, 600, 400);
        // Spans 1100 to 1900: 180 pixels on the primary and 620 on the second, so it moves right
        // to 1280.
        QTest::newRow("across both, mostly on the second")
            << QRect(1100, 50, 800, 400) << QRect(1280, 50, 800, 400);
        // Spans 700 to 1500: 580 pixels on the primary and 220 on the second, so it moves left to
        // 1280 - 800 = 480.
        QTest::newRow("across both, mostly on the primary")
            << QRect(700, 50, 800, 400) << QRect(480, 50, 800, 400);
        // The second display ends at 768, above this rectangle's top. On the primary it goes as
        // far right and down as it fits: 1280 - 400 = 880 and 1024 - 300 = 724.
        QTest::newRow("below the second: on no display")
            << QRect(1500, 900, 400, 300) << QRect(880, 724, 400, 300);
        QTest::newRow("far away") << QRect(-5000, -5000, 300, 200) << QRect(0, 0, 300, 200);
    }

    void fitToScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, fitted);
        // The screens are passed in, so these rows do not depend on the desktop the test runs on.
        const QRect screens[] = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
        QCOMPARE(FitToScreens(saved, screens), fitted);
    }

    // Applied to a window: the saved rectangle is fitted to the screens there are.
    void placementIsFitted()
    {
        CSettingsStore store;
        // The edges make a rectangle of 3200 × 2200, which is cut down to the primary screen's
        // available area.
        store.WriteProfileString(Keys::Tracelist::WindowPos,
                                 QStringLiteral("0,1,-1,-1,-1,-1,-100,-50,3100,2150"));
        QWidget window;
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.geometry(), available);
    }

    void states_data()
    {
        QTest::addColumn<CWindowPlacement>("placement");
        QTest::addColumn<int>("states");
        QTest::newRow("normal") << Placement(0, 1, 10, 20, 410, 320) << int(Qt::WindowNoState);
        QTest::newRow("maximised") << Placement(0, 3, 10, 20, 410, 320) << int(Qt::WindowMaximized);
        QTest::newRow("minimised") << Placement(0, 2, 10, 20, 410, 320) << int(Qt::WindowMinimized);
        // Flag 2 with show state 2 means that the window was maximised before it was minimised, so
        // both of Qt's states are set at once.
        QTest::newRow("minimised from maximised")
            << Placement(2, 2, 10, 20, 410, 320) << int(Qt::WindowMinimized | Qt::WindowMaximized);
        QTest::newRow("hidden counts as normal")
            << Placement(0, 0, 10, 20, 410, 320) << int(Qt::WindowNoState);
    }

    // The show state maps onto Qt's window states, and back.
    void states()
    {
        QFETCH(CWindowPlacement, placement);
        QFETCH(int, states);
        QWidget window;
        // The window is never shown, so the states are read back as they were set, without a
        // window manager in between.
        SetWindowPlacement(window, placement);
        QCOMPARE(int(window.windowState()), states);
        const CWindowPlacement back = GetWindowPlacement(window);
        // Hidden has no window state of its own, so 0 comes back as 1, the normal state.
        QCOMPARE(back.m_nShowCmd, placement.m_nShowCmd == 0 ? 1u : placement.m_nShowCmd);
        QCOMPARE(back.m_nFlags, placement.m_nFlags);
        // Whatever the state, the normal rectangle must come back. Its size is the difference of
        // the edges: 410 - 10 = 400 and 320 - 20 = 300.
        QCOMPARE(QRect(back.m_nLeft, back.m_nTop, back.m_nRight - back.m_nLeft, back.m_nBottom - back.m_nTop),
                 QRect(10, 20, 400, 300));
    }
};

TWINORA_TEST_WIDGETS_MAIN(CPlacementTest)
#include "tst_placement.moc"
