// Window placement on a real X desktop with a window manager, read back from the X server.

#include "common/CSettingsStore.h"
#include "common/widgets/WindowPlacement.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

using namespace Twinora;
using namespace Twinora::Test;

namespace {

// Both states must be present. A window maximised along one axis carries just one of them and does
// not count.
bool IsMaximisedOnScreen(quintptr nWindow)
{
    const QStringList states = XWindowStates(nWindow);
    return states.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           states.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

} // namespace

class CPlacementX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test, so a placement saved by one cannot become the starting
    // point of the next.
    void init() { QFile::remove(CSettingsStore::FileName()); }

    // A fresh installation: a 640 × 480 window at (200, 154).
    void defaultPlacement()
    {
        CSettingsStore store;
        QWidget window;
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window manager moves and sizes the window in its own time, so the server is asked
        // repeatedly until the rectangle matches or the wait runs out.
        QTRY_COMPARE(XClientArea(window.winId()), QRect(200, 154, 640, 480));
    }

    void onTheSecondDisplay()
    {
        CSettingsStore store;
        // The last four numbers are left, top, right and bottom: 1900 - 1400 and 500 - 100 give
        // the 500 × 400 expected below.
        store.WriteProfileString(Keys::Tracelist::WindowPos,
                                 QStringLiteral("0,1,-1,-1,-1,-1,1400,100,1900,500"));
        QWidget window;
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(XClientArea(window.winId()), QRect(1400, 100, 500, 400));
        // This needs a desktop whose second screen is 1024 × 768 and starts at x = 1280.
        QCOMPARE(window.screen()->geometry(), QRect(1280, 0, 1024, 768));
    }

    // Closed maximised, the window reopens maximised, and the user's restore brings back the
    // rectangle it had before.
    void maximisedRoundTrip()
    {
        CSettingsStore store;
        {
            QWidget window;
            window.setGeometry(100, 110, 500, 400);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The normal rectangle has to be in place before maximising, because it is what the
            // saved text must contain.
            QTRY_COMPARE(XClientArea(window.winId()), QRect(100, 110, 500, 400));
            window.showMaximized();
            QTRY_VERIFY(IsMaximisedOnScreen(window.winId()));
            // The server's state and Qt's own are waited for separately, since Qt learns of the
            // change through a later event.
            QTRY_VERIFY(window.isMaximized());
            SaveWindowPlacement(window, store, Keys::Tracelist::WindowPos);
        }
        // The second number is 3 here and 1 in the unmaximised texts. The rectangle is the normal
        // one: 100 + 500 = 600 and 110 + 400 = 510.
        QCOMPARE(store.GetProfileString(Keys::Tracelist::WindowPos),
                 QStringLiteral("0,3,-1,-1,-1,-1,100,110,600,510"));

        // The first window is already destroyed, so this one can learn its state from the stored
        // text alone.
        QWidget window;
        QVERIFY(LoadWindowPlacement(window, store, Keys::Tracelist::WindowPos));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(IsMaximisedOnScreen(window.winId()));
        window.showNormal();
        QTRY_VERIFY(!IsMaximisedOnScreen(window.winId()));
        QTRY_COMPARE(XClientArea(window.winId()), QRect(100, 110, 500, 400));
    }
};

TWINORA_TEST_WIDGETS_MAIN(CPlacementX11Test)
#include "tst_placement_x11.moc"
