// The autosave: its rule (when a modified history is saved, from the first unsaved change, held
// back while the user is busy) on given times, and the saving itself into real files, including
// a write the system refuses, which must leave the old file whole and be tried again.

#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/document/CAutoSave.h"
#include "tracelist/core/document/CAutoSaveRule.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;
using namespace std::chrono_literals;

namespace {

using EAction = CAutoSaveRule::EAction;

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QByteArray HistoryBytes(CLinkTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    return writer.Write(buffer, tree) ? buffer.data() : QByteArray();
}

// Files this process writes may be no larger than nBytes until it goes; a larger write fails
// as on a full disk (root included), without the signal that would end the process.
class CFileSizeLimit final
{
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bSet = false;
};

} // namespace

class CAutoSaveTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Events at milliseconds from a start: c = the history turned modified, s = saved, f = a
    // save that could not start. Then what the rule says at `at`, with the user busy or not.
    void rule_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<EAction>("action");
        QTest::addColumn<int>("wait");

        QTest::newRow("nothing changed") << "" << 0 << false << EAction::Idle << 0;
        QTest::newRow("the bound runs from the change") << "c1000" << 1000 << false << EAction::Wait << 60000;
        QTest::newRow("shortly before the bound") << "c0" << 59999 << false << EAction::Wait << 1;
        QTest::newRow("at the bound") << "c0" << 60000 << false << EAction::Save << 0;
        QTest::newRow("long after the bound") << "c0" << 300000 << false << EAction::Save << 0;
        QTest::newRow("later changes do not push it back")
            << "c0 c30000 c59000" << 60000 << false << EAction::Save << 0;
        QTest::newRow("busy before the bound waits for the bound")
            << "c0" << 10000 << true << EAction::Wait << 50000;
        QTest::newRow("busy at the bound: looked at again soon")
            << "c0" << 60000 << true << EAction::Wait << 500;
        QTest::newRow("busy long after the bound") << "c0" << 200000 << true << EAction::Wait << 500;
        QTest::newRow("saved: nothing to do") << "c0 s10000" << 70000 << false << EAction::Idle << 0;
        QTest::newRow("a change after a save starts a new bound")
            << "c0 s10000 c20000" << 70000 << false << EAction::Wait << 10000;
        QTest::newRow("a save that could not start waits a bound")
            << "c0 f60000" << 60000 << false << EAction::Wait << 60000;
        QTest::newRow("and is tried again after it") << "c0 f60000" << 120000 << false << EAction::Save << 0;
        QTest::newRow("changes after a failure keep the retry")
            << "c0 f60000 c90000" << 120000 << false << EAction::Save << 0;
    }

    void rule()
    {
        QFETCH(QString, events);
        QFETCH(int, at);
        QFETCH(bool, busy);
        QFETCH(EAction, action);
        QFETCH(int, wait);

        const CAutoSaveRule::TimePoint tStart{};
        const auto time = [&](int nMs) { return tStart + std::chrono::milliseconds(nMs); };
        CAutoSaveRule rule;
        for (const QString& strEvent : events.split(u' ', Qt::SkipEmptyParts)) {
            const int nMs = strEvent.mid(1).toInt();
            switch (strEvent.front().toLatin1()) {
            case 'c':
                rule.Changed(time(nMs));
                break;
            case 's':
                rule.Saved();
                break;
            case 'f':
                rule.Failed(time(nMs));
                break;
            default:
                QFAIL(qPrintable(strEvent));
            }
        }
        const CAutoSaveRule::CDecision decision = rule.Decide(time(at), busy);
        QCOMPARE(decision.eAction, action);
        QCOMPARE(decision.wait.count(), qint64(wait));
        QCOMPARE(rule.IsPending(), action != EAction::Idle);
    }

    // A change reaches the file on its own, crash-safe (the file is replaced whole), and the
    // document is no longer modified; only the bound's first change starts the clock, and a
    // busy user holds the save back until done.
    void savesToTheFile()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("saves.tlg"));
        CTracelistDoc doc;
        bool bBusy = false;
        CAutoSave autoSave(doc, CAutoSaveRule(50ms, 20ms));
        autoSave.SetBusy([&bBusy] { return bBusy; });
        autoSave.SetFile(strPath);

        Add(*doc.GetTree(), nullptr, QStringLiteral("http://a/"));
        doc.SetModifiedFlag(true);
        QVERIFY(autoSave.IsScheduled());
        QTRY_COMPARE(ReadAll(strPath), HistoryBytes(*doc.GetTree()));
        QVERIFY(!doc.IsModified());
        QVERIFY(!autoSave.Rule().IsPending());
        const QByteArray first = ReadAll(strPath);

        bBusy = true;
        Add(*doc.GetTree(), nullptr, QStringLiteral("http://b/"));
        doc.SetModifiedFlag(true);
        QTest::qWait(200);
        QVERIFY(doc.IsModified());
        QVERIFY(autoSave.IsScheduled());
        QCOMPARE(ReadAll(strPath), first);
        bBusy = false;
        QTRY_COMPARE(ReadAll(strPath), HistoryBytes(*doc.GetTree()));
        QVERIFY(!doc.IsModified());
    }

    // The file gets the forest as it was when the save started, whatever changes meanwhile;
    // those leave the document modified, and a later save waits for the write under way.
    void backgroundSaveIsASnapshot()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("snapshot.tlg"));
        CTracelistDoc doc;
        for (int i = 0; i < 2000; ++i)
            Add(*doc.GetTree(), nullptr, QStringLiteral("http://a.example/%1").arg(i));
        const QByteArray before = HistoryBytes(*doc.GetTree());
        doc.SetModifiedFlag(true);
        QVERIFY(doc.StartBackgroundSave(strPath, {}));
        QVERIFY(!doc.IsModified());
        CLinkNode* pLater = Add(*doc.GetTree(), nullptr, QStringLiteral("http://later/"));
        doc.SetModifiedFlag(true);
        QVERIFY(doc.FinishBackgroundSave());
        QCOMPARE(ReadAll(strPath), before);
        QVERIFY(doc.IsModified());

        QVERIFY(doc.StartBackgroundSave(strPath, {}));
        const QByteArray withLater = HistoryBytes(*doc.GetTree());
        doc.GetTree()->DestroyNode(pLater);
        const QByteArray after = HistoryBytes(*doc.GetTree());
        QVERIFY(after != withLater);
        QVERIFY(doc.OnSaveDocument(strPath));
        QCOMPARE(ReadAll(strPath), after);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("snapshot.tlg*")}, QDir::Files),
                 QStringList{QStringLiteral("snapshot.tlg")});
    }

    // Nothing is written while MayWrite says no, without a file, nor when the document is saved
    // by someone else first.
    void savesOnlyWhenWanted()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("refused.tlg"));
        CTracelistDoc doc;
        CAutoSave autoSave(doc, CAutoSaveRule(30ms));
        Add(*doc.GetTree(), nullptr, QStringLiteral("http://a/"));
        doc.SetModifiedFlag(true);
        QVERIFY(!autoSave.IsScheduled());

        autoSave.SetMayWrite([] { return false; });
        autoSave.SetFile(strPath);
        QVERIFY(!autoSave.IsScheduled());
        doc.SetModifiedFlag(false);
        doc.SetModifiedFlag(true);
        QVERIFY(!autoSave.IsScheduled());

        autoSave.SetMayWrite({});
        autoSave.SetFile(strPath);
        QVERIFY(autoSave.IsScheduled());
        QVERIFY(doc.OnSaveDocument(strPath));
        QVERIFY(!autoSave.IsScheduled());
    }

    // A write the system refuses halfway (here: a file size limit, as a full disk would) leaves
    // the old file as it was, is logged, marks the history modified again and is tried again
    // a bound later, successfully once the disk takes it.
    void failedWriteKeepsTheFileAndTriesAgain()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("full.tlg"));
        CTracelistDoc doc;
        Add(*doc.GetTree(), nullptr, QStringLiteral("http://old/"));
        QVERIFY(doc.OnSaveDocument(strPath));
        const QByteArray old = ReadAll(strPath);
        for (int i = 0; i < 200; ++i)
            Add(*doc.GetTree(), nullptr, QStringLiteral("http://new.example/page/%1").arg(i));
        const QByteArray bigger = HistoryBytes(*doc.GetTree());
        QVERIFY(bigger.size() > 4096);

        // Long enough for the limit to be lifted before the retry.
        CAutoSave autoSave(doc, CAutoSaveRule(300ms));
        autoSave.SetFile(strPath);
        {
            const CFileSizeLimit limit(1024);
            QVERIFY(limit.IsSet());
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("Cannot save the history to .*full\\.tlg")));
            doc.SetModifiedFlag(true);
            // Saved once (not modified), then the write fails (modified again, retry scheduled).
            QTRY_VERIFY(!doc.IsModified());
            QTRY_VERIFY(doc.IsModified() && !doc.IsBackgroundSaving());
        }
        QVERIFY(autoSave.IsScheduled());
        // The new file written beside the old one was given up; the old one is whole.
        QCOMPARE(ReadAll(strPath), old);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.tlg*")}, QDir::Files),
                 QStringList{QStringLiteral("full.tlg")});
        QTRY_COMPARE(ReadAll(strPath), bigger);
        QVERIFY(!doc.IsModified());
    }

    void boundFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("bound");
        QTest::newRow("unset") << QByteArray() << 60000;
        QTest::newRow("shorter") << QByteArray("1500") << 1500;
        QTest::newRow("never longer") << QByteArray("3600000") << 60000;
        QTest::newRow("not a number") << QByteArray("soon") << 60000;
        QTest::newRow("zero") << QByteArray("0") << 60000;
    }

    void boundFromEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, bound);
        if (value.isNull())
            qunsetenv("TWINORA_TRACELIST_AUTOSAVE_MS");
        else
            qputenv("TWINORA_TRACELIST_AUTOSAVE_MS", value);
        QCOMPARE(CAutoSave::BoundFromEnvironment().count(), qint64(bound));
        qunsetenv("TWINORA_TRACELIST_AUTOSAVE_MS");
    }
};

TWINORA_TEST_GUILESS_MAIN(CAutoSaveTest)
#include "tst_autosave.moc"
