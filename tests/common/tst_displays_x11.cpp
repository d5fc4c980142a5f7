// The displays and their work areas on a real X desktop of three displays with a window manager,
// with docks mapped by another client, as panels are.

#include "common/desktop/CDisplays.h"
#include "tests/support/CTestDock.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Twinora;
using namespace Twinora::Test;

namespace {

// The desktop answers slowly while the other tests run beside this one.
constexpr int kTimeoutMs = 20000;

// The desktop's displays, as the test command line sets them up (the first one primary).
const QRect kLeft(0, 0, 1280, 1024);
const QRect kMiddle(1280, 0, 1024, 768);
const QRect kRight(2304, 0, 800, 600);
const QList<QRect> kWhole{kLeft, kMiddle, kRight};

// The work areas in the order of kWhole, whatever order Qt lists the displays in. The
// top-left corners tell the displays apart even when Qt scales them.
QList<QRect> WorkAreas(const CDisplays& displays)
{
    QList<QRect> workAreas(3);
    for (const CDisplay& display : displays.Displays()) {
        for (qsizetype i = 0; i < kWhole.size(); ++i) {
            if (display.m_rcMonitor.topLeft() == kWhole[i].topLeft())
                workAreas[i] = display.m_rcWork;
        }
    }
    return workAreas;
}

} // namespace

class CDisplaysX11Test final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void displaysInQtsOrder();
    void workAreasAroundDocks();
    void dockAddedAndRemoved();
    void dockChangesItsStrut();
    void displayAddedAndRemoved();
    void scaledDisplays();
};

void CDisplaysX11Test::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(qgetenv("TWINORA_DESKTOP_DISPLAYS"), QByteArray("1280x1024+0+0,1024x768+1280+0,800x600+2304+0"));
}

// Until the window manager has let go of the last test's docks, the client list may name their
// ids, which the X server hands out again to the next test's docks.
void CDisplaysX11Test::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(
        !RunTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
             .contains(QStringLiteral("0x")),
        kTimeoutMs);
}

void CDisplaysX11Test::displaysInQtsOrder()
{
    const CDisplays displays;
    QVERIFY(displays.ComputesWorkAreas());
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(displays.Displays().size(), screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const CDisplay& display = displays.Displays()[i];
        QCOMPARE(display.m_strName, screens[i]->name());
        QCOMPARE(display.m_rcMonitor, screens[i]->geometry());
        QCOMPARE(display.m_bPrimary, display.m_rcMonitor == kLeft);
    }
    QCOMPARE(WorkAreas(displays), kWhole);
}

// A dock on the shorter displays' bottom edges reserves from the root window's bottom, far below
// them; the older strut reserves along the root's whole right edge, which only the right display
// reaches. The window manager's maximised windows fill the same rectangles.
void CDisplaysX11Test::workAreasAroundDocks()
{
    const QList<QRect> expected{QRect(0, 0, 1280, 984), QRect(1280, 30, 1024, 713), QRect(2304, 0, 750, 600)};
    CDisplays displays;
    {
        CTestDock bottomLeft(kLeft, CTestDock::EEdge::Bottom, 40);
        CTestDock topMiddle(kMiddle, CTestDock::EEdge::Top, 30);
        CTestDock bottomMiddle(kMiddle, CTestDock::EEdge::Bottom, 25);
        CTestDock rightRight(kRight, CTestDock::EEdge::Right, 50, CTestDock::EStrut::Widths);
        QVERIFY(bottomLeft.IsValid() && topMiddle.IsValid() && bottomMiddle.IsValid() &&
                rightRight.IsValid());
        QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays), expected, kTimeoutMs);

        std::vector<std::unique_ptr<QRasterWindow>> windows;
        for (const CDisplay& display : displays.Displays()) {
            auto spWindow = std::make_unique<QRasterWindow>();
            spWindow->setGeometry(QRect(display.m_rcMonitor.topLeft() + QPoint(100, 100), QSize(300, 200)));
            spWindow->showMaximized();
            windows.push_back(std::move(spWindow));
        }
        for (qsizetype i = 0; i < displays.Displays().size(); ++i) {
            const quintptr nWindow = windows[static_cast<std::size_t>(i)]->winId();
            QTRY_COMPARE_WITH_TIMEOUT(XFrameExtents(nWindow).size(), 4, kTimeoutMs);
            const QList<int> extents = XFrameExtents(nWindow);
            QTRY_COMPARE_WITH_TIMEOUT(
                XClientArea(nWindow).adjusted(-extents[0], -extents[2], extents[1], extents[3]),
                displays.Displays()[i].m_rcWork, kTimeoutMs);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays), kWhole, kTimeoutMs);
}

// Under a deeper dock on the same edge of another display, a dock changes no desktop-wide
// _NET_WORKAREA (the window manager's one rectangle for all displays), so Qt reports nothing and
// only the docks themselves say that a work area moved.
void CDisplaysX11Test::dockAddedAndRemoved()
{
    const CTestDock deeper(kLeft, CTestDock::EEdge::Top, 50);
    CDisplays displays;
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays)[0], QRect(0, 50, 1280, 974), kTimeoutMs);
    QSignalSpy changes(&displays, &CDisplays::DisplaysChanged);

    auto spDock = std::make_unique<CTestDock>(kMiddle, CTestDock::EEdge::Top, 20);
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays),
                              (QList<QRect>{QRect(0, 50, 1280, 974), QRect(1280, 20, 1024, 748), kRight}),
                              kTimeoutMs);
    // One report for the new dock, however many property changes came with it.
    QCOMPARE(changes.count(), 1);

    spDock.reset();
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays), (QList<QRect>{QRect(0, 50, 1280, 974), kMiddle, kRight}),
                              kTimeoutMs);
    QCOMPARE(changes.count(), 2);
}

void CDisplaysX11Test::dockChangesItsStrut()
{
    const CTestDock deeper(kLeft, CTestDock::EEdge::Top, 50);
    CTestDock dock(kMiddle, CTestDock::EEdge::Top, 20);
    CDisplays displays;
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays)[1], QRect(1280, 20, 1024, 748), kTimeoutMs);
    QSignalSpy changes(&displays, &CDisplays::DisplaysChanged);

    dock.SetDepth(35);
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays)[1], QRect(1280, 35, 1024, 733), kTimeoutMs);
    QCOMPARE(changes.count(), 1);
}

// A display that appears while the program runs (a RandR monitor on the Xvfb screen, below the
// right display) is reported, with the work area the docks leave it: the older strut of the
// left display's bottom dock reserves along the root's whole bottom edge, which the new display
// reaches.
void CDisplaysX11Test::displayAddedAndRemoved()
{
    if (qgetenv("TWINORA_DESKTOP_SERVER") != "xvfb")
        QSKIP("adds a RandR monitor to the Xvfb screen");
    const CTestDock bottomLeft(kLeft, CTestDock::EEdge::Bottom, 40, CTestDock::EStrut::Widths);
    CDisplays displays;
    QTRY_COMPARE_WITH_TIMEOUT(WorkAreas(displays)[0], QRect(0, 0, 1280, 984), kTimeoutMs);
    QSignalSpy changes(&displays, &CDisplays::DisplaysChanged);

    const QString strName = QStringLiteral("TWINORA-ADDED");
    QCOMPARE(QProcess::execute(QStringLiteral("xrandr"),
                               {QStringLiteral("--setmonitor"), strName,
                                QStringLiteral("800/212x424/112+2304+600"), QStringLiteral("none")}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(displays.Displays().size(), 4, kTimeoutMs);
    const auto it = std::find_if(displays.Displays().begin(), displays.Displays().end(),
                                 [&](const CDisplay& display) { return display.m_strName == strName; });
    QVERIFY(it != displays.Displays().end());
    QCOMPARE(it->m_rcMonitor, QRect(2304, 600, 800, 424));
    QCOMPARE(it->m_rcWork, QRect(2304, 600, 800, 384));
    QCOMPARE(WorkAreas(displays), (QList<QRect>{QRect(0, 0, 1280, 984), kMiddle, kRight}));
    QVERIFY(changes.count() >= 1);

    const qsizetype nChanges = changes.count();
    QCOMPARE(QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), strName}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(displays.Displays().size(), 3, kTimeoutMs);
    QVERIFY(changes.count() > nChanges);
}

// Qt scales a display's size but keeps its top-left corner in the X server's pixels, and a point
// on it scales about that corner; the struts are in the X server's pixels.
void CDisplaysX11Test::scaledDisplays()
{
    if (QGuiApplication::primaryScreen()->devicePixelRatio() != 2)
        QSKIP("runs with QT_SCALE_FACTOR=2 (tst_displays_x11_scaled)");
    const CTestDock bottomLeft(kLeft, CTestDock::EEdge::Bottom, 40);
    const CTestDock topMiddle(kMiddle, CTestDock::EEdge::Top, 30);
    const CTestDock rightRight(kRight, CTestDock::EEdge::Right, 50);
    CDisplays displays;
    QTRY_COMPARE_WITH_TIMEOUT(
        WorkAreas(displays),
        (QList<QRect>{QRect(0, 0, 640, 492), QRect(1280, 15, 512, 369), QRect(2304, 0, 375, 300)}),
        kTimeoutMs);

    // The window manager's maximised frames as Qt converts them, give or take the half pixel
    // that Qt rounds an odd frame edge by.
    const auto near = [](const QRect& rcFrame, const QRect& rcWork) {
        const QMargins diff(rcFrame.left() - rcWork.left(), rcFrame.top() - rcWork.top(),
                            rcFrame.right() - rcWork.right(), rcFrame.bottom() - rcWork.bottom());
        return std::abs(diff.left()) <= 1 && std::abs(diff.top()) <= 1 && std::abs(diff.right()) <= 1 &&
               std::abs(diff.bottom()) <= 1;
    };
    for (const CDisplay& display : displays.Displays()) {
        QRasterWindow window;
        window.setGeometry(QRect(display.m_rcMonitor.topLeft() + QPoint(50, 50), QSize(150, 100)));
        window.showMaximized();
        QTRY_VERIFY2_WITH_TIMEOUT(near(window.frameGeometry(), display.m_rcWork),
                                  qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                 .arg(window.frameGeometry().x())
                                                 .arg(window.frameGeometry().y())
                                                 .arg(window.frameGeometry().width())
                                                 .arg(window.frameGeometry().height())),
                                  kTimeoutMs);
    }
}

TWINORA_TEST_MAIN_WITH(QGuiApplication, CDisplaysX11Test)

#include "tst_displays_x11.moc"
