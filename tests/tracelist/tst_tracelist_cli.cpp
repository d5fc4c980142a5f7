/*
 * Runs the tracelist program with real arguments and checks its exit status, its two output
 * streams and the files it leaves behind. Status 0 stands for success, 2 for a faulty command line
 * and 1 for an input or output that is refused or fails. Tests with several cases take their rows
 * from the function of the same name ending in _data. Files lie in one temporary folder shared by
 * the tests, so their names are shared state, and the helpers write, read and inspect them or make
 * FIFOs, device nodes and sparse files. The write-limit test starts the program through QProcess
 * itself, because it must change the child process before the program runs.
 */
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tests/tracelist/TracelistProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Twinora::Test;

namespace {

// Creates the file or empties an existing one, so a test row can reuse a name that an earlier row
// has written. Comparing the count written with the size also catches a short write.
void WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the text "(missing)" and not an empty array, so a comparison
// tells a lost file from an empty one and shows which it was.
QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The whole st_mode, file type bits included, or 0 if the path cannot be examined. With bFollow
// false a symbolic link is described itself and not its target, which lets a test see whether a
// link has been replaced by a file. Nothing is opened, so asking about a FIFO cannot block.
mode_t ModeOf(const QString& strPath, bool bFollow = true)
{
    struct stat info = {};
    const QByteArray path8 = QFile::encodeName(strPath);
    if ((bFollow ? ::stat(path8.constData(), &info) : ::lstat(path8.constData(), &info)) != 0)
        return 0;
    return info.st_mode;
}

// A file that is not a plain one, or is too large to hold: "fifo", "device" (a node like
// /dev/null's, in the test folder), "sparse" (larger than twice the machine's memory, and at
// least 64 GiB, with no blocks behind it). Empty, or why it cannot be made here.
QString MakeSpecial(const QString& strKind, const QString& strPath)
{
    // mkfifo and mknod fail if the name exists, and a row may follow another that made the same
    // file.
    QFile::remove(strPath);
    const QByteArray path8 = QFile::encodeName(strPath);
    if (strKind == u"fifo")
        return ::mkfifo(path8.constData(), 0600) == 0 ? QString() : QStringLiteral("mkfifo failed");
    // Making a device node usually takes a privilege that an ordinary user lacks, so callers skip
    // the row when a reason comes back.
    if (strKind == u"device")
        return ::mknod(path8.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                   ? QString()
                   : QStringLiteral("cannot make a device node here (%1)")
                         .arg(QString::fromLocal8Bit(strerror(errno)));
    // The first operand is widened to 64 bits before multiplying. With 16 GiB of memory, twice
    // that is 32 GiB and the 64 GiB floor wins; with 128 GiB the size becomes 256 GiB.
    const qint64 nMemory = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    const qint64 nSize = std::max(qint64(64) << 30, 2 * nMemory);
    QFile file(strPath);
    // Resizing extends the file without writing data. A file system that does not allow such a
    // size makes this fail, and the caller gets the reason.
    return file.open(QIODevice::WriteOnly) && file.resize(nSize)
               ? QString()
               : QStringLiteral("cannot make a sparse file here");
}

} // namespace

// Qt Test calls a test once for each row of its _data function. A failed check returns from the
// test function at once, so cleanup that must happen has to stand before the checks.
class CTracelistCliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and runs none of them if it fails, so they can use
    // the folder without checking it again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void help()
    {
        const SRun run = RunTracelist({QStringLiteral("--help")});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.err, QByteArray());
        // Option and arguments are matched as one string, so a change to the wording of the help
        // has to be made here too.
        for (const char* szOption :
             {"--export-json FILE.tlg", "--import-json FILE.json OUT.tlg", "--export-html FILE.tlg"})
            QVERIFY2(run.out.contains(szOption), szOption);
    }

    void version()
    {
        const SRun run = RunTracelist({QStringLiteral("--version")});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.err, QByteArray());
        // Adjacent literals are joined at compile time, so TWINORA_VERSION must expand to a string
        // literal. The comparison is exact: one line and nothing more.
        QCOMPARE(run.out, QByteArray("tracelist " TWINORA_VERSION "\n"));
        QVERIFY(RunTracelist({QStringLiteral("--help")}).out.contains("--version"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // A fragment that the message on standard error must contain, not the whole message.
        QTest::addColumn<QString>("fault");
        QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << "unknown option --frobnicate";
        QTest::newRow("export without a file") << QStringList{u"--export-json"_s} << "takes one file";
        QTest::newRow("export with two files")
            << QStringList{u"--export-html"_s, u"a"_s, u"b"_s} << "takes one file";
        QTest::newRow("import with one file")
            << QStringList{u"--import-json"_s, u"a.json"_s} << "takes two files";
        QTest::newRow("help with arguments") << QStringList{u"--help"_s, u"x"_s} << "takes no arguments";
        QTest::newRow("version with arguments")
            << QStringList{u"--version"_s, u"x"_s} << "--version takes no arguments";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, fault);
        const SRun run = RunTracelist(args);
        // Status 2 keeps a wrong command line apart from a file that cannot be handled, which
        // gives 1 in the tests below. Standard output stays empty, so a caller that redirects it
        // does not take a message for data.
        QCOMPARE(run.nExit, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).contains(fault), run.err.constData());
        if (args.isEmpty())
            QVERIFY(run.err.contains("--import-json FILE.json OUT.tlg")); // and the help
    }

    void jsonRoundTripOfTheSeeds_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* szName : {"empty.tlg", "smallest.tlg", "long-texts.tlg"})
            QTest::newRow(szName) << QString::fromLatin1(szName);
    }
    // Exports a seed to JSON, imports that JSON and expects the very bytes of the seed again. A
    // field lost or altered on either way shows up as a difference, without this test having to
    // know the file format.
    void jsonRoundTripOfTheSeeds()
    {
        QFETCH(QString, name);
        const SRun exported = RunTracelist({QStringLiteral("--export-json"), SeedPath(name)});
        QCOMPARE(exported.nExit, 0);
        QCOMPARE(exported.err, QByteArray());
        QJsonParseError error;
        // Qt's parser gives a second opinion on the JSON: a mistake that the program's own
        // exporter and importer shared would pass the round trip alone.
        const QJsonDocument document = QJsonDocument::fromJson(exported.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.object().contains(u"rootCount"));

        const QString strJson = m_dir.filePath(name + QStringLiteral(".json"));
        const QString strBack = m_dir.filePath(name + QStringLiteral(".back.tlg"));
        WriteAll(strJson, exported.out);
        const SRun imported = RunTracelist({QStringLiteral("--import-json"), strJson, strBack});
        QCOMPARE(imported.nExit, 0);
        // Joining the two streams checks both at once, since the sum is empty only if each part
        // is.
        QCOMPARE(imported.out + imported.err, QByteArray());
        QCOMPARE(ReadAll(strBack), Seed(name));
    }

    void html()
    {
        const SRun run =
            RunTracelist({QStringLiteral("--export-html"), SeedPath(QStringLiteral("long-texts.tlg"))});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.err, QByteArray());
        QVERIFY(run.out.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
        // The title is the file's name without its folder, although the program was given the path
        // that SeedPath returns.
        QVERIFY(run.out.contains("<TITLE>long-texts.tlg</TITLE>"));
        QVERIFY(run.out.contains(
            "<DT><A HREF=\"http://example.org/b\" ADD_DATE=\"5\" LAST_VISIT=\"6\">title b</A>"));
    }

    // A damaged or unreadable input: status 1, one line naming the file and the fault, and
    // nothing written, neither on standard output nor to the output file.
    void damagedInput_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("input");    // a name in the test folder, or "<folder>"
        QTest::addColumn<QByteArray>("bytes"); // its contents; empty: it does not exist
        QTest::addColumn<QString>("fault");

        // The first 40 bytes of a good file: enough to be taken for a history file, so the
        // expected fault is damage at some byte and not a wrong file type.
        const QByteArray truncated = Seed(QStringLiteral("smallest.tlg")).left(40);
        QTest::newRow("json: truncated") << "--export-json"
                                         << "cut.tlg" << truncated << "damaged at byte";
        QTest::newRow("html: truncated") << "--export-html"
                                         << "cut.tlg" << truncated << "damaged at byte";
        QTest::newRow("json: a text file")
            << "--export-json"
            << "notes.txt" << QByteArray("Visited pages:\nhttp://example.org/\n")
            << "not a Tracelist history file";
        // The bytes are given in hex because they include zeros, and a QByteArray built from a
        // plain literal would end at the first of them.
        QTest::newRow("print: a PNG")
            << "--print"
            << "image.png" << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")
            << "not a Tracelist history file";
        QTest::newRow("json: missing") << "--export-json"
                                       << "none.tlg" << QByteArray() << "cannot open it";
        QTest::newRow("html: missing") << "--export-html"
                                       << "none.tlg" << QByteArray() << "cannot open it";
        QTest::newRow("json: a folder") << "--export-json"
                                        << "<folder>" << QByteArray() << "it is a folder";
        QTest::newRow("import: broken JSON")
            << "--import-json"
            << "bad.json" << QByteArray("{\"rootCount\": 1,") << "the text ends inside an object";
        QTest::newRow("import: wrong field")
            << "--import-json"
            << "wrong.json" << QByteArray("{\"rootCount\": 1, \"links\": [], \"x\": 1}")
            << "unknown key \"x\"";
        QTest::newRow("import: missing") << "--import-json"
                                         << "none.json" << QByteArray() << "cannot open it";
    }
    void damagedInput()
    {
        QFETCH(QString, option);
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        // The folder's path differs from run to run, so the row holds a marker that is replaced
        // here. Its bytes are empty, so nothing is written to it below.
        const QString strInput = input == u"<folder>" ? m_dir.path() : m_dir.filePath(input);
        if (!bytes.isEmpty())
            WriteAll(strInput, bytes);
        const QString strOut = m_dir.filePath(QStringLiteral("out.tlg"));
        // An earlier row or run of this test must not leave a file that the last check would
        // mistake for output of this one.
        QFile::remove(strOut);

        QStringList args{option, strInput};
        if (option == u"--import-json")
            args << strOut;
        const SRun run = RunTracelist(args);
        QCOMPARE(run.nExit, 1);
        QCOMPARE(run.out, QByteArray());
        const QString strErr = QString::fromUtf8(run.err);
        // The path must appear as it was passed, right after the program's name, so that a message
        // in a script's log can be traced to its file.
        QVERIFY2(strErr.startsWith(QStringLiteral("tracelist: %1: ").arg(strInput)), qPrintable(strErr));
        QVERIFY2(strErr.contains(fault), qPrintable(strErr));
        // One newline in all, and that one at the end, means exactly one complete line.
        QCOMPARE(strErr.count(u'\n'), 1);
        QVERIFY(strErr.endsWith(u'\n'));
        QVERIFY(!QFile::exists(strOut));
    }

    // An import that fails leaves an existing output file as it was; one that cannot write
    // its output says so.
    void importOutput()
    {
        const QString strJson = m_dir.filePath(QStringLiteral("bad-keep.json"));
        // The list holds a number where a link object belongs. The good input further down differs
        // only in having an empty list.
        WriteAll(strJson, "{\"rootCount\": 0, \"links\": [1]}");
        const QString strOut = m_dir.filePath(QStringLiteral("keep.tlg"));
        WriteAll(strOut, "previous");
        SRun run = RunTracelist({QStringLiteral("--import-json"), strJson, strOut});
        QCOMPARE(run.nExit, 1);
        QCOMPARE(ReadAll(strOut), QByteArray("previous"));
        // The pattern also matches names that begin with the output's name, so a temporary file
        // left beside it under such a name would fail the test.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep.tlg*")}, QDir::Files | QDir::Hidden),
                 QStringList{u"keep.tlg"_s});

        const QString strGood = m_dir.filePath(QStringLiteral("good.json"));
        WriteAll(strGood, "{\"rootCount\": 0, \"links\": []}");
        // The folder must stay absent for this case to work, so no other test may create it in the
        // shared folder.
        const QString strNowhere = m_dir.filePath(QStringLiteral("no-such-folder/out.tlg"));
        run = RunTracelist({QStringLiteral("--import-json"), strGood, strNowhere});
        QCOMPARE(run.nExit, 1);
        QVERIFY2(
            run.err.startsWith(QStringLiteral("tracelist: %1: cannot write it").arg(strNowhere).toUtf8()),
            run.err.constData());

        run = RunTracelist({QStringLiteral("--import-json"), strGood, strOut});
        QCOMPARE(run.nExit, 0);
        // A forest without links is stored as four zero bytes. The eight bytes of "previous" are
        // gone entirely, so the file was replaced and not overwritten in part.
        QCOMPARE(ReadAll(strOut), QByteArray(4, '\0'));
    }

    // An output that is not a regular file, or is the input itself however it is spelled, is
    // refused before anything is read, and left as it was.
    void importOutputRefused_data()
    {
        QTest::addColumn<QString>("output"); // fifo, device, or a spelling of the input
        QTest::addColumn<QString>("fault");
        QTest::newRow("FIFO") << "fifo"
                              << "it is a FIFO, not a regular file";
        QTest::newRow("device node") << "device"
                                     << "it is a character device, not a regular file";
        QTest::newRow("the input") << "in.json"
                                   << "is the input file";
        QTest::newRow("the input through a link") << "link-to-in.json"
                                                  << "is the input file";
        QTest::newRow("the input through ..") << "sub/../in.json"
                                              << "is the input file";
    }
    void importOutputRefused()
    {
        QFETCH(QString, output);
        QFETCH(QString, fault);
        const QByteArray json = "{\"rootCount\": 0, \"links\": []}";
        const QString strJson = m_dir.filePath(QStringLiteral("in.json"));
        WriteAll(strJson, json);
        // The system resolves "sub/../in.json" only if "sub" exists; without it the path would
        // name nothing and the row would test another fault.
        QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
        // This function runs once per row, and QFile::link fails if the name is already taken.
        QFile::remove(m_dir.filePath(QStringLiteral("link-to-in.json")));
        QVERIFY(QFile::link(strJson, m_dir.filePath(QStringLiteral("link-to-in.json"))));
        const QString strOut = m_dir.filePath(output);
        if (output == u"fifo" || output == u"device") {
            const QString strWhy = MakeSpecial(output, strOut);
            // Skips this row only; the rows that need no special file still run.
            if (!strWhy.isEmpty())
                QSKIP(qPrintable(strWhy));
        }
        // Taken without following links, so for the link row it describes the link itself. If the
        // program put a regular file in place of the FIFO, the device or the link, the file type
        // bits would differ afterwards.
        const mode_t before = ModeOf(strOut, false);

        const SRun run = RunTracelist({QStringLiteral("--import-json"), strJson, strOut});
        QCOMPARE(run.nExit, 1);
        const QString strErr = QString::fromUtf8(run.err);
        QVERIFY2(strErr.startsWith(QStringLiteral("tracelist: %1: cannot write it: ").arg(strOut)),
                 qPrintable(strErr));
        QVERIFY2(strErr.contains(fault), qPrintable(strErr));
        QCOMPARE(strErr.count(u'\n'), 1);
        QCOMPARE(ModeOf(strOut, false), before);
        // In the rows that spell the input differently, input and output are one file, so this
        // also shows that the output was not emptied before the refusal.
        QCOMPARE(ReadAll(strJson), json);
    }

    // A link to a regular file is followed: the file it names is replaced and keeps the mode
    // its owner gave it, the link stays. A new file is the user's alone.
    void importOutputModes()
    {
        const QString strJson = m_dir.filePath(QStringLiteral("modes.json"));
        WriteAll(strJson, "{\"rootCount\": 0, \"links\": []}");
        const QString strTarget = m_dir.filePath(QStringLiteral("target.tlg"));
        WriteAll(strTarget, "previous");
        // This gives mode 0640. It differs from the 0600 expected of a new file below, so a target
        // that was replaced without getting its old mode back would be noticed.
        QVERIFY(QFile::setPermissions(strTarget, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString strLink = m_dir.filePath(QStringLiteral("link.tlg"));
        QFile::remove(strLink);
        QVERIFY(QFile::link(strTarget, strLink));
        SRun run = RunTracelist({QStringLiteral("--import-json"), strJson, strLink});
        // Standard error is compared before the status so that a failure shows the program's
        // message and not merely a number.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.nExit, 0);
        // Examined without following: the name must still be a link, while the next two checks
        // look at the file it points to.
        QVERIFY(S_ISLNK(ModeOf(strLink, false)));
        QCOMPARE(ReadAll(strTarget), QByteArray(4, '\0'));
        // The mask drops the file type bits and keeps the permissions with the set-user, set-group
        // and sticky bits.
        QCOMPARE(ModeOf(strTarget) & 07777, mode_t(0640));

        const QString strNew = m_dir.filePath(QStringLiteral("new.tlg"));
        // The name must be free, since an existing file would keep its own mode and the check for
        // 0600 would test something else.
        QFile::remove(strNew);
        run = RunTracelist({QStringLiteral("--import-json"), strJson, strNew});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(ModeOf(strNew) & 07777, mode_t(0600));
    }

    // An input that never ends or does not fit in memory is refused before it is read, with
    // one line, and never ends the program in an allocation failure.
    void unboundedInputRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("input"); // a path, or fifo / device / sparse made in the test folder
        QTest::addColumn<QString>("fault");
        QTest::newRow("print /dev/zero") << "--print"
                                         << "/dev/zero"
                                         << "it is a character device, not a regular file";
        QTest::newRow("import /dev/urandom") << "--import-json"
                                             << "/dev/urandom"
                                             << "it is a character device, not a regular file";
        QTest::newRow("print a FIFO") << "--print"
                                      << "fifo"
                                      << "it is a FIFO, not a regular file";
        QTest::newRow("import a FIFO") << "--import-json"
                                       << "fifo"
                                       << "it is a FIFO, not a regular file";
        QTest::newRow("print a sparse file") << "--print"
                                             << "sparse"
                                             << "it is too large to read";
        QTest::newRow("import a sparse file") << "--import-json"
                                              << "sparse"
                                              << "it is too large to read";
        QTest::newRow("html of a sparse file") << "--export-html"
                                               << "sparse"
                                               << "it is too large to read";
    }
    void unboundedInputRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, input);
        QFETCH(QString, fault);
        QString strInput = input;
        // A row starting with "/" names a device of the system and is used as it is. The others
        // name a kind for MakeSpecial, made under "special-" plus the kind, such as
        // "special-fifo".
        if (!input.startsWith(u'/')) {
            strInput = m_dir.filePath(QStringLiteral("special-") + input);
            const QString strWhy = MakeSpecial(input, strInput);
            if (!strWhy.isEmpty())
                QSKIP(qPrintable(strWhy));
        }
        const QString strOut = m_dir.filePath(QStringLiteral("unbounded.tlg"));
        QFile::remove(strOut);
        QStringList args{option, strInput};
        if (option == u"--import-json")
            args << strOut;
        const SRun run = RunTracelist(args);
        // Done before the checks, because a failing one returns at once and would leave a file of
        // at least 64 GiB in apparent size behind. For rows without a sparse file this does
        // nothing.
        QFile::remove(m_dir.filePath(QStringLiteral("special-sparse")));
        QCOMPARE(run.nExit, 1);
        QCOMPARE(run.out, QByteArray());
        const QString strErr = QString::fromUtf8(run.err);
        // The fault is reported as one of opening, not of reading, unlike the output's faults,
        // which say "cannot write it".
        QVERIFY2(strErr.startsWith(QStringLiteral("tracelist: %1: cannot open it: ").arg(strInput)),
                 qPrintable(strErr));
        QVERIFY2(strErr.contains(fault), qPrintable(strErr));
        QCOMPARE(strErr.count(u'\n'), 1);
        QVERIFY(!QFile::exists(strOut));
    }

    // A write the system refuses is reported with the system's reason: here a file-size limit
    // (what a full disk is to the program), with SIGXFSZ ignored so that the write fails instead.
    void writeFaultNamesTheSystemsReason()
    {
        const QString strJson = m_dir.filePath(QStringLiteral("large.json"));
        // The URL alone has 200,009 characters, about three times the limit of 65,536 bytes set
        // below. This file is written by the test process, which the limit does not touch.
        WriteAll(strJson,
                 "{\"rootCount\": 1, \"links\": [{\"url\": \"http://e/" + QByteArray(200000, 'x') +
                     "\", \"title\": \"\", \"description\": \"\", \"created\": 0, \"lastVisit\": 0, "
                     "\"visits\": 1, \"extra1\": \"\", \"extra2\": \"\", \"extra3\": \"\", "
                     "\"userDescription\": 0, \"childCount\": 0, \"expanded\": 0, \"children\": []}]}");
        const QString strOut = m_dir.filePath(QStringLiteral("limited.tlg"));
        WriteAll(strOut, "previous");
        QProcess process;
        process.setProcessEnvironment(WithoutDisplay());
        // Runs in the child between fork and exec, so it should stay with plain system calls and
        // neither allocate nor take locks. An ignored signal and a resource limit both survive
        // exec and so reach the program, while the test process keeps its own settings.
        process.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are the same, 65,536 bytes for each file written. With the
            // signal ignored, a write beyond it returns EFBIG.
            const struct rlimit limit = {64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        process.start(QStringLiteral(TRACELIST_EXECUTABLE),
                      {QStringLiteral("--import-json"), strJson, strOut});
        QVERIFY(process.waitForFinished(60000));
        // Tells a program that ended by itself from one killed by a signal, for which the exit
        // code checked next would mean nothing.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        // The whole of standard error is compared, so the system's text for EFBIG must be the
        // English one.
        QVERIFY2(err == "tracelist: " + strOut.toUtf8() + ": cannot write it: File too large\n",
                 err.constData());
        // The write failed part of the way, yet the old contents are intact, so new data must not
        // go into the existing file before it is complete.
        QCOMPARE(ReadAll(strOut), QByteArray("previous"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("limited.tlg*")}, QDir::Files | QDir::Hidden),
                 QStringList{u"limited.tlg"_s});
    }

private:
    // Made with the test object and deleted with its contents when that is destroyed. Tests rely
    // on some names staying unused here, such as "none.tlg" and "none.json", which stand for
    // missing inputs.
    QTemporaryDir m_dir;
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included after the class, under this file's own base name.
TWINORA_TEST_GUILESS_MAIN(CTracelistCliTest)
#include "tst_tracelist_cli.moc"
