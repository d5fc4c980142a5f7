// One toolbar at a time: a second start, the real program in a process of its own on a private
// session bus, shows the running window (from the tray too) and ends. The running copy is this
// test process, holding the instance lock as the program's main() does.

#include "common/CInstanceGuard.h"
#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "tests/support/TestMain.h"
#include "toolbar/widgets/CToolbarApp.h"
#include "toolbar/widgets/CToolbarDlg.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Twinora;
using namespace Twinora::Toolbar;

class CToolbarInstanceTest : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    bool m_bTray = false;

    // The second start, run to its end: its exit status, or -1.
    static int StartSecond(const QStringList& arguments = {})
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(TOOLBAR_EXECUTABLE), arguments);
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
        CToolbarDlg::SetTrayAvailability([this] { return m_bTray; });
    }

    void cleanupTestCase()
    {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
    }

    void init() { QFile::remove(CSettingsStore::FileName()); }

    // Put away in the tray (or minimised where there is none): a second start, with or without
    // the start option, shows the window and ends.
    void secondStartShowsTheWindow_data()
    {
        QTest::addColumn<bool>("bTray");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("in the tray") << true << QStringList{};
        QTest::newRow("minimised, no tray") << false << QStringList{};
        QTest::newRow("with the start option") << true << QStringList{QStringLiteral("-useLastState")};
    }

    void secondStartShowsTheWindow()
    {
        QFETCH(bool, bTray);
        QFETCH(QStringList, arguments);
        m_bTray = bTray;
        const CInstanceGuard guard(QLatin1StringView(CInstanceGuard::kToolbarName));
        QVERIFY(!guard.AlreadyExists());
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
        CToolbarApp app;
        QVERIFY(app.InitInstance({QStringLiteral("twinora-toolbar"), QStringLiteral("-useLastState")}));
        CToolbarDlg& dlg = *app.Dialog();
        QCOMPARE(dlg.isVisible(), !bTray);
        QTRY_COMPARE(dlg.isMinimized(), !bTray);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("Twinora.Toolbar")));

        QCOMPARE(StartSecond(arguments), 0);
        QTRY_VERIFY(dlg.isVisible());
        QTRY_VERIFY(!dlg.isMinimized());
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Toolbar::minimize), 0);
    }

    // A lock held by a copy that is not on the bus: the second start waits a moment, then ends
    // quietly without a window of its own.
    void secondStartWithoutAWindowEnds()
    {
        const CInstanceGuard guard(QLatin1StringView(CInstanceGuard::kToolbarName));
        QVERIFY(!guard.AlreadyExists());
        QCOMPARE(StartSecond(), 0);
    }
};

TWINORA_TEST_WIDGETS_MAIN(CToolbarInstanceTest)
#include "tst_toolbar_instance.moc"
