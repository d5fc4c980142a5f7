/*
 * Checks how a Tracelist document is emptied, opened, saved and locked against real history files
 * in a temporary folder. Tests fill a document with a small known forest, call one document
 * operation, then compare the forest, path, modified and loaded flags, error text and file bytes.
 * A logging view, attached before the operation, records the order in which the document calls its
 * view. Files are prepared and read back with the history writer and reader or as raw bytes, so a
 * document's result is not judged only by its own account.
 */
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

using namespace Qt::StringLiterals;

namespace {

// Logs the document's calls; a watcher reset notes how many links were still there, since the
// watchers must let go of them before they are destroyed.
class CDocViewLog final : public ITracelistDocView
{
public:
    // Registers itself with the document, so calls are logged from construction on. The document
    // must outlive the log, which reads its tree during a reset.
    explicit CDocViewLog(CTracelistDoc& doc) : m_doc(doc) { doc.SetView(this); }
    void SetDeleting(int bDeleting) override { m_calls << QStringLiteral("deleting %1").arg(bDeleting); }
    void SetExpiredSeen(int bExpiredSeen) override
    {
        m_calls << QStringLiteral("expired %1").arg(bExpiredSeen);
    }
    void ResetWatchers() override
    {
        m_calls << QStringLiteral("reset with %1 links").arg(m_doc.GetTree()->GetLinkCount());
    }

    CTracelistDoc& m_doc;
    QStringList m_calls;
};

// Makes three links: the roots a and b, and a/1 under a. Hence "reset with 3 links" in the logs,
// while Urls with a null parent lists just the two roots.
void Populate(CLinkTree& tree)
{
    CLinkNode* pA = Add(tree, nullptr, QStringLiteral("http://a/"));
    Add(tree, pA, QStringLiteral("http://a/1"));
    Add(tree, nullptr, QStringLiteral("http://b/"));
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    // The marker keeps a file that cannot be opened apart from one with no bytes, so a comparison
    // with empty contents cannot pass by mistake.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WriteAll(const QString& strPath, const QByteArray& bytes)
{
    // Opening for writing creates the file or cuts it to nothing, so empty bytes still leave a
    // file of length zero. The local QFile closes on return, which flushes the bytes before a
    // document reads them.
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class CTracelistDocTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so without a temporary
    // folder none of them goes on.
    void init() { QVERIFY(m_dir.isValid()); }

    void newDocument()
    {
        CTracelistDoc doc;
        CDocViewLog view(doc);
        Populate(*doc.GetTree());
        // Path and modified flag are set first, so that the checks below show them being cleared
        // and not merely never set.
        doc.SetPathName(m_dir.filePath(QStringLiteral("old.tlg")));
        doc.SetModifiedFlag();
        QVERIFY(doc.OnNewDocument());
        QVERIFY(doc.GetTree()->IsEmpty());
        QCOMPARE(doc.GetTree()->GetCurrent(), nullptr);
        // Comparing the whole list fixes the order and rules out further calls: the reset has to
        // come while the three links still exist.
        QCOMPARE(view.m_calls, (QStringList{u"deleting 1"_s, u"expired 0"_s, u"reset with 3 links"_s}));
        QCOMPARE(doc.GetPathName(), QString());
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.IsLoaded(), 0);
    }

    void openReplacesTheForest()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("history.tlg"));
        {
            // A separate tree writes the file, so its single root cannot be confused with the
            // three links the document holds before opening.
            CLinkTree tree;
            Add(tree, nullptr, QStringLiteral("http://saved/"));
            QVERIFY(CHistoryWriter().WriteFile(strPath, tree));
        }
        CTracelistDoc doc;
        CDocViewLog view(doc);
        Populate(*doc.GetTree());
        doc.SetModifiedFlag();
        QVERIFY2(doc.OnOpenDocument(strPath), qPrintable(doc.ErrorString()));
        QCOMPARE(Urls(*doc.GetTree(), nullptr), QStringList{u"http://saved/"_s});
        QVERIFY(CheckForest(*doc.GetTree()).isEmpty());
        // The first three calls are those of a new document; the fourth, a second "expired 0",
        // marks a successful open and is absent when a file is refused.
        QCOMPARE(view.m_calls,
                 (QStringList{u"deleting 1"_s, u"expired 0"_s, u"reset with 3 links"_s, u"expired 0"_s}));
        QCOMPARE(doc.GetPathName(), strPath);
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.IsLoaded(), 1);
        QCOMPARE(doc.ErrorString(), QString());

        // Loaded stays set, whatever comes after.
        QVERIFY(doc.OnNewDocument());
        QCOMPARE(doc.IsLoaded(), 1);
    }

    // A file that cannot be used leaves the document empty and untitled, says why, and has the
    // watchers let go of the old links first, also when the file cannot even be opened.
    void openRefused_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no such file
        QTest::addColumn<QString>("fault");
        QTest::newRow("missing") << QByteArray() << "Cannot open the history file";
        // The explicit lengths matter: without them QByteArray would stop at the first zero byte
        // and keep one byte of the six. In the next row the 5 stands at offset 4, the position the
        // message must name.
        QTest::newRow("truncated") << QByteArray("\x01\x00\x00\x00\x00\x00", 6) << "damaged at byte";
        QTest::newRow("bad index") << QByteArray("\x01\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00", 12)
                                   << "damaged at byte 4";
    }
    void openRefused()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, fault);
        // The row's tag goes into the name, so rows never share a file and "missing" finds none
        // left by another row.
        const QString strPath = m_dir.filePath(
            QStringLiteral("refused-%1.tlg").arg(QString::fromLatin1(QTest::currentDataTag())));
        if (!contents.isEmpty())
            WriteAll(strPath, contents);

        CTracelistDoc doc;
        CDocViewLog view(doc);
        Populate(*doc.GetTree());
        doc.SetPathName(m_dir.filePath(QStringLiteral("before.tlg")));
        QVERIFY(!doc.OnOpenDocument(strPath));
        QVERIFY(doc.GetTree()->IsEmpty());
        QVERIFY2(doc.ErrorString().contains(fault), qPrintable(doc.ErrorString()));
        QVERIFY2(doc.ErrorString().contains(strPath), qPrintable(doc.ErrorString()));
        QCOMPARE(view.m_calls, (QStringList{u"deleting 1"_s, u"expired 0"_s, u"reset with 3 links"_s}));
        QCOMPARE(doc.GetPathName(), QString());
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.IsLoaded(), 0);
        // Refusing a file must not alter it: its bytes are compared with those written above.
        if (!contents.isEmpty())
            QCOMPARE(ReadAll(strPath), contents);
    }

    // The default history file is first created with no bytes at all: it opens as an empty list
    // under its name, and is saved at closing like any other.
    void emptyFileOpensEmpty()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("new-default.tlg"));
        WriteAll(strPath, QByteArray());
        CTracelistDoc doc;
        Populate(*doc.GetTree());
        QVERIFY(doc.OnOpenDocument(strPath));
        QVERIFY(doc.GetTree()->IsEmpty());
        QCOMPARE(doc.IsLoaded(), 1);
        QCOMPARE(doc.GetPathName(), strPath);
        QVERIFY(doc.OnSaveDocument(strPath));
        // An empty forest is saved as four zero bytes, so after its first save the file is no
        // longer without bytes.
        QCOMPARE(ReadAll(strPath), QByteArray(4, '\0'));
    }

    void saveAndSaveAs()
    {
        CTracelistDoc doc;
        Populate(*doc.GetTree());
        doc.SetModifiedFlag();
        QVERIFY(!doc.Save()); // no name yet
        QVERIFY(!doc.ErrorString().isEmpty());
        QVERIFY(doc.IsModified());

        const QString strPath = m_dir.filePath(QStringLiteral("saved-as.tlg"));
        QVERIFY2(doc.SaveAs(strPath), qPrintable(doc.ErrorString()));
        QCOMPARE(doc.GetPathName(), strPath);
        QVERIFY(!doc.IsModified());
        CLinkTree loaded;
        QVERIFY(CHistoryReader().ReadFile(strPath, loaded));
        QCOMPARE(Urls(loaded, nullptr), (QStringList{u"http://a/"_s, u"http://b/"_s}));

        Add(*doc.GetTree(), nullptr, QStringLiteral("http://c/"));
        doc.SetModifiedFlag();
        QVERIFY(doc.Save());
        // The same tree is read into again and ends with three roots, not five: reading replaces
        // what the tree held.
        QVERIFY(CHistoryReader().ReadFile(strPath, loaded));
        QCOMPARE(Urls(loaded, nullptr), (QStringList{u"http://a/"_s, u"http://b/"_s, u"http://c/"_s}));

        // A default-file save writes elsewhere and leaves the document's own path alone.
        const QString strDefault = m_dir.filePath(QStringLiteral("default.tlg"));
        QVERIFY(doc.OnSaveDocument(strDefault));
        QCOMPARE(doc.GetPathName(), strPath);
        QCOMPARE(ReadAll(strDefault), ReadAll(strPath));
    }

    // A list of the user's own has one writer: while a window shows it (the document holds its
    // lock), no other window opens or saves over it, under any spelling, and no recorder
    // records into it; the list shown elsewhere stays as it was. New lets the file go.
    void oneWriterPerFile()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("own.tlg"));
        const QString strLink = m_dir.filePath(QStringLiteral("link-to-own.tlg"));
        {
            CTracelistDoc writer;
            Populate(*writer.GetTree());
            QVERIFY(writer.OnSaveDocument(strPath));
        }
        QVERIFY(QFile::link(strPath, strLink));
        const QByteArray saved = ReadAll(strPath);

        CTracelistDoc shown;
        shown.SetHoldsFileLock(true);
        QVERIFY2(shown.OnOpenDocument(strPath), qPrintable(shown.ErrorString()));

        CTracelistDoc other;
        other.SetHoldsFileLock(true);
        // A link of its own shows that a lock refusal comes before the forest is touched, unlike a
        // damaged or missing file, which leaves the document empty.
        Add(*other.GetTree(), nullptr, QStringLiteral("http://other/"));
        // No folder x is made here, so the last spelling reaches the same lock only if ".." is
        // resolved in the path's text.
        for (const QString& strSpelling :
             {strPath, strLink, m_dir.filePath(QStringLiteral("x/../own.tlg"))}) {
            QVERIFY(!other.OnOpenDocument(strSpelling));
            QVERIFY(other.WasLockRefused());
            QVERIFY2(other.ErrorString().contains(u"recording"), qPrintable(other.ErrorString()));
            QCOMPARE(Urls(*other.GetTree(), nullptr), QStringList{u"http://other/"_s});
            QVERIFY(!other.SaveAs(strSpelling));
            QCOMPARE(ReadAll(strPath), saved);
        }
        CTracelistRecorder recorder(nullptr);
        QVERIFY(!recorder.Open(strLink));
        QVERIFY2(recorder.ErrorString().contains(u"Tracelist window"), qPrintable(recorder.ErrorString()));
        // Without locks (the recorder's own document, the default history's window) it opens.
        CTracelistDoc unlocked;
        QVERIFY(unlocked.OnOpenDocument(strPath));

        // The lock passes from shown to other, then to the recorder, each taking it only after the
        // holder let go with New; at the end shown is refused because the recorder has it. The
        // unlocked document keeps the file open throughout without counting as a holder.
        QVERIFY(shown.OnNewDocument());
        QVERIFY2(other.OnOpenDocument(strLink), qPrintable(other.ErrorString()));
        QVERIFY(!other.WasLockRefused());
        QVERIFY(!recorder.Open(strPath));
        QVERIFY(other.OnNewDocument());
        QVERIFY2(recorder.Open(strPath), qPrintable(recorder.ErrorString()));
        QVERIFY(!shown.OnOpenDocument(strPath));
        QVERIFY(shown.WasLockRefused());
    }

    void failedSaveKeepsEverything()
    {
        CTracelistDoc doc;
        Populate(*doc.GetTree());
        doc.SetModifiedFlag();
        // The parent folder does not exist, so the write fails; the new path may be taken on, and
        // the modified flag cleared, only after a write succeeds.
        const QString strPath = m_dir.filePath(QStringLiteral("no-such-folder/x.tlg"));
        QVERIFY(!doc.SaveAs(strPath));
        QVERIFY2(doc.ErrorString().contains(strPath), qPrintable(doc.ErrorString()));
        QVERIFY(doc.IsModified());
        QCOMPARE(doc.GetPathName(), QString());
        QCOMPARE(doc.GetTree()->GetLinkCount(), std::size_t{3});
    }

    void deleteAllLinks()
    {
        const QString strPath = m_dir.filePath(QStringLiteral("delete-all.tlg"));
        {
            CLinkTree tree;
            Populate(tree);
            QVERIFY(CHistoryWriter().WriteFile(strPath, tree));
        }
        CTracelistDoc doc;
        CDocViewLog view(doc);
        QVERIFY(doc.OnOpenDocument(strPath));
        // Drops the calls made by opening, leaving those of the deletion alone: just "expired 0",
        // with no deleting or reset call to the view.
        view.m_calls.clear();
        QVERIFY(doc.DeleteAllLinks());
        QVERIFY(doc.GetTree()->IsEmpty());
        // The emptied list goes to the file at once, which is why the document is not modified
        // afterwards.
        QCOMPARE(ReadAll(strPath), QByteArray(4, '\0'));
        QVERIFY(!doc.IsModified());
        QCOMPARE(view.m_calls, QStringList{u"expired 0"_s});

        // Without a path: emptied, nothing written anywhere.
        CTracelistDoc unnamed;
        Populate(*unnamed.GetTree());
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        QVERIFY(unnamed.DeleteAllLinks());
        QVERIFY(unnamed.GetTree()->IsEmpty());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

private:
    // Shared by all the tests and kept until the test object goes, so each test needs file names
    // of its own.
    QTemporaryDir m_dir;
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file and not
// in a header.
TWINORA_TEST_GUILESS_MAIN(CTracelistDocTest)
#include "tst_tracelist_doc.moc"
