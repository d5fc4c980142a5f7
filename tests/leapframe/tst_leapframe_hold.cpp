// Leapframe's hold on a private session bus: a holder that leaves the bus or is killed lets
// Leapframe end within a second once its pair has ended; a hold can be given back only by the
// connection that took it.

#include "common/CSettingsStore.h"
#include "common/SessionBus.h"
#include "leapframe/core/CVolleoDlgAutoProxy.h"
#include "tests/leapframe/CLeapframePair.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace Twinora;
using namespace Twinora::Leapframe;
using namespace Twinora::Test;

// Runs Leapframe's dialog and its bus proxy in this process while holders run as separate
// processes, so that a hold crosses a real session bus started for the test. Each test opens a
// pair, publishes the proxy, lets a holder take its hold, ends the pair and then watches the
// dialog's Ended signal and the proxy's hold count. The hold has to be in place before the pair
// ends, since it is what keeps the dialog from ending. The waits run the event loop because this
// process answers the holders' calls.
class CLeapframeHoldTest : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase and stopped in cleanupTestCase, so the tests share one daemon.
    QProcess m_bus;

    // A holder started, its hold taken; its cookie, or 0.
    static uint StartHolder(QProcess& holder, const QStringList& arguments = {})
    {
        holder.start(QStringLiteral(HOLDER_EXECUTABLE), arguments);
        if (!holder.waitForStarted())
            return 0;
        // This process answers the holder's call: the event loop runs while it waits.
        if (!QTest::qWaitFor([&] { return holder.canReadLine(); }, 10000))
            return 0;
        // Text that is no number gives 0 as well, so an error printed in place of a cookie counts
        // as no hold taken.
        return holder.readLine().trimmed().toUInt();
    }

    static QString ReadLine(QProcess& holder)
    {
        // An empty result means that no whole line came within ten seconds.
        if (!QTest::qWaitFor([&] { return holder.canReadLine(); }, 10000))
            return {};
        return QString::fromUtf8(holder.readLine().trimmed());
    }

    // The pair ends (its first window closes, the other is closed too), with a hold taken.
    static void EndPair(CLeapframePair& pair)
    {
        pair.m_prompts.m_nAnswer = 0;
        pair.Window(0).RaiseClosed();
        // Hidden but not ended is the state the callers need: the hold keeps Ended from being
        // emitted.
        QTRY_VERIFY(pair.m_pDlg->IsHidden());
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString strDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (strDaemon.isEmpty())
            QSKIP("dbus-daemon is not installed (Debian: dbus)");
        // With --nofork the daemon stays the direct child of m_bus, so that terminate() reaches
        // it; --print-address=1 writes its address to standard output, where it is read below.
        m_bus.start(strDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Has to come before the first sessionBus() call, because Qt opens that connection once
        // and then keeps it. The holders inherit the variable and so reach the same bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        // After a skip no daemon was started, and there is nothing to stop.
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
    }

    // Without a settings file each test and data row starts from the default settings.
    void init() { QFile::remove(CSettingsStore::FileName()); }

    void holderGoes_data()
    {
        QTest::addColumn<bool>("bKilled");
        QTest::newRow("leaves the bus") << false;
        QTest::newRow("is killed") << true;
    }

    void holderGoes()
    {
        QFETCH(bool, bKilled);
        CLeapframePair pair;
        QVERIFY(pair.Open());
        QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
        CVolleoDlgAutoProxy proxy(pair.m_pDlg.get(), QDBusConnection::sessionBus());
        QVERIFY(PublishOnSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService),
                                    {{QLatin1StringView(CVolleoDlgAutoProxy::kPath), &proxy}}));
        QProcess holder;
        QVERIFY(StartHolder(holder) != 0);
        QCOMPARE(proxy.HoldCount(), 1);
        EndPair(pair);
        // Leaves time for an Ended that comes too early to be delivered; the count of 0 below then
        // shows that the hold works.
        QTest::qWait(200);
        QCOMPARE(ended.size(), 0);

        QElapsedTimer timer;
        timer.start();
        if (bKilled) {
            // A killed process cannot give its hold back, so the count can fall only because the
            // proxy learns that the holder is gone.
            holder.kill();
        } else {
            holder.write("quit\n");
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 1000);
        // Measured from the kill or the quit itself, so the limit does not rest on how the polling
        // above counts its time.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(proxy.HoldCount(), 0);
        // The session bus connection is shared by the whole process and outlives this row, so the
        // name and the path are given up for the next row to publish again.
        WithdrawFromSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService));
        QDBusConnection::sessionBus().unregisterObject(QLatin1StringView(CVolleoDlgAutoProxy::kPath));
    }

    // Another connection cannot give back a hold, even knowing its cookie; its holder can.
    void onlyTheHolderGivesBack()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        QSignalSpy ended(pair.m_pDlg.get(), &CVolleoDlg::Ended);
        CVolleoDlgAutoProxy proxy(pair.m_pDlg.get(), QDBusConnection::sessionBus());
        QVERIFY(PublishOnSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService),
                                    {{QLatin1StringView(CVolleoDlgAutoProxy::kPath), &proxy}}));
        QProcess holder;
        const uint nCookie = StartHolder(holder);
        QVERIFY(nCookie != 0);
        EndPair(pair);

        QProcess other;
        // Its own process means its own connection: the cookie is right, the caller is wrong.
        other.start(QStringLiteral(HOLDER_EXECUTABLE), {QString::number(nCookie)});
        QCOMPARE(ReadLine(other), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        QTRY_COMPARE(other.state(), QProcess::NotRunning);
        QCOMPARE(proxy.HoldCount(), 1);
        QCOMPARE(ended.size(), 0);

        // Only one hold was taken, so the next number is nobody's cookie: after cookie 7, "release
        // 8" is refused even to the holder.
        holder.write(QStringLiteral("release %1\n").arg(nCookie + 1).toUtf8());
        QCOMPARE(ReadLine(holder), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        holder.write(QStringLiteral("release %1\n").arg(nCookie).toUtf8());
        QCOMPARE(ReadLine(holder), QStringLiteral("ok"));
        QCOMPARE(proxy.HoldCount(), 0);
        // Compared without waiting: once the holder has printed "ok", Ended must already have been
        // emitted.
        QCOMPARE(ended.size(), 1);
        holder.write("quit\n");
        QTRY_COMPARE(holder.state(), QProcess::NotRunning);
        WithdrawFromSessionBus(QLatin1StringView(CVolleoDlgAutoProxy::kService));
        QDBusConnection::sessionBus().unregisterObject(QLatin1StringView(CVolleoDlgAutoProxy::kPath));
    }
};

TWINORA_TEST_GUILESS_MAIN(CLeapframeHoldTest)
#include "tst_leapframe_hold.moc"
