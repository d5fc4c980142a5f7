// The displays where the platform is not X11 (here Qt's offscreen platform with the two screens
// of tests/support/offscreen-screens.json): Qt's own work areas, in Qt's order.

#include "common/desktop/CDisplays.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Twinora;

class CDisplaysTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displaysAreQtsScreens();
};

void CDisplaysTest::displaysAreQtsScreens()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const CDisplays displays;
    QVERIFY(!displays.ComputesWorkAreas());
    QCOMPARE(displays.Displays(),
             (QList<CDisplay>{
                 {QStringLiteral("LEFT"), QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024), true},
                 {QStringLiteral("RIGHT"), QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 768), false}}));
}

TWINORA_TEST_MAIN_WITH(QGuiApplication, CDisplaysTest)

#include "tst_displays.moc"
