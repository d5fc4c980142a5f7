// One Tracelist at a time: a second start, the real program in a process of its own on a private
// session bus, brings the running window to the front and ends. The running copy is this test
// process, holding the instance lock as the program's main() does.

#include "browser/fake/CFakeBrowserHost.h"
#include "common/CInstanceGuard.h"
#include "common/CSettingsStore.h"
#include "tests/support/TestMain.h"
#include "tracelist/widgets/CMainFrame.h"
#include "tracelist/widgets/CTracelistApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Twinora;
using namespace Twinora::Tracelist;

class CTracelistInstanceTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;

    // The second start: the built program, run to its end; its exit status, or -1.
    static int StartSecond(qint64* pnMilliseconds = nullptr)
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        second.start(QStringLiteral(TRACELIST_EXECUTABLE), {});
        if (!second.waitForStarted())
            return -1;
        // The running copy answers from this event loop while the second one waits.
        const QDeadlineTimer deadline(20000);
        while (second.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        if (pnMilliseconds)
            *pnMilliseconds = timer.elapsed();
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString strDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (strDaemon.isEmpty())
            QSKIP("dbus-daemon is not installed (Debian: dbus)");
        // A bus of this test's own, before anything here connects to a session bus.
        m_bus.start(strDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
    }

    void init() { QFile::remove(CSettingsStore::FileName()); }

    // Tracelist minimised behind another window: a second start brings it back, raised and
    // active, and ends without a window of its own.
    void secondStartBringsTheWindowToTheFront()
    {
        const CInstanceGuard guard(QLatin1StringView(CInstanceGuard::kTracelistName));
        QVERIFY(!guard.AlreadyExists());
        CTracelistApp app(std::make_unique<Browser::CFakeBrowserHost>());
        QVERIFY(app.InitInstance({QStringLiteral("tracelist")}));
        CMainFrame& frame = *app.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("Tracelist.Document")));

        QWidget other;
        other.setGeometry(100, 100, 300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        frame.showMinimized();
        QTRY_VERIFY(frame.isMinimized());
        QVERIFY(!frame.isActiveWindow());

        QCOMPARE(StartSecond(), 0);
        QTRY_VERIFY(frame.isActiveWindow());
        QVERIFY(!frame.isMinimized());
        QVERIFY(frame.isVisible());
        QCOMPARE(QApplication::activeWindow(), &frame);
    }

    // A lock held by a copy that is not on the bus (a recording without a window): the second
    // start waits a moment for it, then ends quietly.
    void secondStartWithoutAWindowToBringEnds()
    {
        const CInstanceGuard guard(QLatin1StringView(CInstanceGuard::kTracelistName));
        QVERIFY(!guard.AlreadyExists());
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("Tracelist.Document")));
        qint64 nMilliseconds = 0;
        QCOMPARE(StartSecond(&nMilliseconds), 0);
        QVERIFY2(nMilliseconds < 10000, qPrintable(QString::number(nMilliseconds)));
    }
};

TWINORA_TEST_WIDGETS_MAIN(CTracelistInstanceTest)
#include "tst_tracelist_instance.moc"
