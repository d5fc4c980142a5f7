/*
 * Checks the lock that keeps a second copy of a program from running, with real processes on both
 * sides. CPeer starts a helper that takes the named lock in the given folder, says on its output
 * whether it got it, and holds it until told to end. The tests read that first line before they go
 * on, because only then is it settled who holds the lock. A fresh temporary folder for each test
 * keeps their locks apart.
 */
#include "common/CInstanceGuard.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace Twinora;

namespace {

// A second program holding a lock until told to end.
class CPeer final
{
public:
    CPeer(const QString& strName, const QString& strFolder)
    {
        m_process.start(QStringLiteral(TWINORA_PEER), {QStringLiteral("lock"), strName, strFolder});
    }
    ~CPeer()
    {
        // A test that returns early leaves its peer running, so it is killed and waited for here.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // What the peer said first: "running" or "already running".
    QString FirstLine()
    {
        // Output can arrive in pieces, so this waits for a whole line. A timeout or an ended peer
        // leaves the loop too, and the comparison then fails on what was read.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    int ExitCode()
    {
        m_process.waitForFinished(30000);
        return m_process.exitCode();
    }
    // SIGKILL cannot be caught, so the peer has no chance to tidy up its lock.
    void Crash()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(30000);
    }
    void End()
    {
        // The new line is the peer's signal to end. Waiting for its exit ensures the lock is free
        // when the caller tries it next.
        m_process.write("\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
};

const QString kTracelist = QLatin1StringView(CInstanceGuard::kTracelistName);
const QString kToolbar = QLatin1StringView(CInstanceGuard::kToolbarName);

} // namespace

class CInstanceGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_pFolder = std::make_unique<QTemporaryDir>(); }

    void secondCopyEndsAtOnce()
    {
        CPeer first(kTracelist, m_pFolder->path());
        QCOMPARE(first.FirstLine(), QStringLiteral("running"));

        CPeer second(kTracelist, m_pFolder->path());
        QCOMPARE(second.FirstLine(), QStringLiteral("already running"));
        QCOMPARE(second.ExitCode(), 3);

        // In this process too, as a program's main() sees it.
        CInstanceGuard guard(kTracelist, m_pFolder->path());
        QVERIFY(guard.AlreadyExists());

        // Once the first ends, the next copy starts.
        first.End();
        // The refused guard above is still alive here, so this also shows that it holds nothing
        // itself.
        CInstanceGuard next(kTracelist, m_pFolder->path());
        QVERIFY(!next.AlreadyExists());
    }

    void crashedCopyDoesNotBlock()
    {
        CPeer crashed(kTracelist, m_pFolder->path());
        QCOMPARE(crashed.FirstLine(), QStringLiteral("running"));
        crashed.Crash();
        // The file outlives the crash, so its mere existence must not count as a running copy.
        QVERIFY(QFile::exists(m_pFolder->filePath(kTracelist + QStringLiteral(".lock"))));

        CPeer next(kTracelist, m_pFolder->path());
        QCOMPARE(next.FirstLine(), QStringLiteral("running"));
    }

    void programsGuardIndependently()
    {
        CPeer tracelist(kTracelist, m_pFolder->path());
        QCOMPARE(tracelist.FirstLine(), QStringLiteral("running"));
        CPeer toolbar(kToolbar, m_pFolder->path());
        QCOMPARE(toolbar.FirstLine(), QStringLiteral("running"));
    }

    void lockIsPerUserRuntimeFolder()
    {
        CInstanceGuard guard(kToolbar);
        QVERIFY(!guard.AlreadyExists());
        QCOMPARE(guard.LockFileName(),
                 Test::CTestHome::Instance().RuntimeDir() + u'/' + kToolbar + QStringLiteral(".lock"));
    }

    void unusableFolderDoesNotStopTheProgram()
    {
        // The test also fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Cannot open the instance lock")));
        CInstanceGuard guard(kTracelist, m_pFolder->filePath(QStringLiteral("missing/folder")));
        QVERIFY(!guard.AlreadyExists());
    }

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
};

TWINORA_TEST_GUILESS_MAIN(CInstanceGuardTest)
#include "tst_instance_guard.moc"
