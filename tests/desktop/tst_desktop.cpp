// The private test desktop itself (tests/desktop/twinora-desktop): the displays Qt sees, the window
// manager, and where a window lands. Runs with the desktop's defaults.

#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

using namespace Twinora::Test;

class CDesktopTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ScreensAreTheTwoDisplays();
    void WindowManagerRuns();
    void WindowClientAreaIsPlacedExactly();
    void TrayIsAvailableWhenAsked();
};

void CDesktopTest::ScreensAreTheTwoDisplays()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QList<QRect> geometries;
    for (const QScreen* pScreen : QGuiApplication::screens())
        geometries.append(pScreen->geometry());
    std::sort(geometries.begin(), geometries.end(),
              [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    QCOMPARE(geometries, (QList<QRect>{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)}));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    // What the desktop tells the programs it made.
    QCOMPARE(qgetenv("TWINORA_DESKTOP_DISPLAYS"), QByteArray("1280x1024+0+0,1024x768+1280+0"));
}

void CDesktopTest::WindowManagerRuns()
{
    // EWMH: the root window names a check window, which names itself and carries the manager's name.
    const QString strRoot = RunTool(QStringLiteral("xprop"),
                                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(strRoot);
    QVERIFY2(match.hasMatch(), qPrintable(strRoot));
    const QString strCheckWindow = match.captured(1);

    const QString strCheck = RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), strCheckWindow,
                                                               QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                                                               QStringLiteral("_NET_WM_NAME")});
    QVERIFY2(strCheck.contains(QStringLiteral("window id # ") + strCheckWindow), qPrintable(strCheck));
    QVERIFY2(strCheck.contains(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Openbox\"")),
             qPrintable(strCheck));
}

void CDesktopTest::WindowClientAreaIsPlacedExactly()
{
    QWidget widget;
    widget.setWindowTitle(QStringLiteral("Placement"));
    widget.setGeometry(100, 100, 400, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const WId window = widget.winId();

    // Framed by the window manager (a left and a top edge at least), with the client area where
    // it was asked for, not shifted by the frame.
    QTRY_VERIFY(XFrameExtents(window).size() == 4);
    const QList<int> extents = XFrameExtents(window);
    const QString strFrame = QStringLiteral("frame %1, %2, %3, %4")
                                 .arg(extents[0])
                                 .arg(extents[1])
                                 .arg(extents[2])
                                 .arg(extents[3]);
    QVERIFY2(extents[0] > 0 && extents[2] > 0, qPrintable(strFrame));
    QTRY_COMPARE(XClientArea(window), QRect(100, 100, 400, 300));
    QCOMPARE(widget.geometry(), QRect(100, 100, 400, 300));
}

void CDesktopTest::TrayIsAvailableWhenAsked()
{
    if (qgetenv("TWINORA_DESKTOP_TRAY") != "1")
        QSKIP("the desktop runs without a tray (twinora-desktop --tray)");
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

TWINORA_TEST_WIDGETS_MAIN(CDesktopTest)

#include "tst_desktop.moc"
