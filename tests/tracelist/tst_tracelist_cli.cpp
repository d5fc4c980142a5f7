#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tests/tracelist/TracelistProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace Twinora::Test;

namespace {

void WriteAll(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class CTracelistCliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void help()
    {
        const SRun run = RunTracelist({QStringLiteral("--help")});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.err, QByteArray());
        for (const char* szOption :
             {"--export-json FILE.tlg", "--import-json FILE.json OUT.tlg", "--export-html FILE.tlg"})
            QVERIFY2(run.out.contains(szOption), szOption);
    }

    void version()
    {
        const SRun run = RunTracelist({QStringLiteral("--version")});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("tracelist " TWINORA_VERSION "\n"));
        QVERIFY(RunTracelist({QStringLiteral("--help")}).out.contains("--version"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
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
    void jsonRoundTripOfTheSeeds()
    {
        QFETCH(QString, name);
        const SRun exported = RunTracelist({QStringLiteral("--export-json"), SeedPath(name)});
        QCOMPARE(exported.nExit, 0);
        QCOMPARE(exported.err, QByteArray());
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(exported.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.object().contains(u"rootCount"));

        const QString strJson = m_dir.filePath(name + QStringLiteral(".json"));
        const QString strBack = m_dir.filePath(name + QStringLiteral(".back.tlg"));
        WriteAll(strJson, exported.out);
        const SRun imported = RunTracelist({QStringLiteral("--import-json"), strJson, strBack});
        QCOMPARE(imported.nExit, 0);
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

        const QByteArray truncated = Seed(QStringLiteral("smallest.tlg")).left(40);
        QTest::newRow("json: truncated") << "--export-json"
                                         << "cut.tlg" << truncated << "damaged at byte";
        QTest::newRow("html: truncated") << "--export-html"
                                         << "cut.tlg" << truncated << "damaged at byte";
        QTest::newRow("json: a text file")
            << "--export-json"
            << "notes.txt" << QByteArray("Visited pages:\nhttp://example.org/\n")
            << "not a Tracelist history file";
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
        const QString strInput = input == u"<folder>" ? m_dir.path() : m_dir.filePath(input);
        if (!bytes.isEmpty())
            WriteAll(strInput, bytes);
        const QString strOut = m_dir.filePath(QStringLiteral("out.tlg"));
        QFile::remove(strOut);

        QStringList args{option, strInput};
        if (option == u"--import-json")
            args << strOut;
        const SRun run = RunTracelist(args);
        QCOMPARE(run.nExit, 1);
        QCOMPARE(run.out, QByteArray());
        const QString strErr = QString::fromUtf8(run.err);
        QVERIFY2(strErr.startsWith(QStringLiteral("tracelist: %1: ").arg(strInput)), qPrintable(strErr));
        QVERIFY2(strErr.contains(fault), qPrintable(strErr));
        QCOMPARE(strErr.count(u'\n'), 1);
        QVERIFY(strErr.endsWith(u'\n'));
        QVERIFY(!QFile::exists(strOut));
    }

    // An import that fails leaves an existing output file as it was; one that cannot write
    // its output says so.
    void importOutput()
    {
        const QString strJson = m_dir.filePath(QStringLiteral("bad-keep.json"));
        WriteAll(strJson, "{\"rootCount\": 0, \"links\": [1]}");
        const QString strOut = m_dir.filePath(QStringLiteral("keep.tlg"));
        WriteAll(strOut, "previous");
        SRun run = RunTracelist({QStringLiteral("--import-json"), strJson, strOut});
        QCOMPARE(run.nExit, 1);
        QCOMPARE(ReadAll(strOut), QByteArray("previous"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep.tlg*")}, QDir::Files | QDir::Hidden),
                 QStringList{u"keep.tlg"_s});

        const QString strGood = m_dir.filePath(QStringLiteral("good.json"));
        WriteAll(strGood, "{\"rootCount\": 0, \"links\": []}");
        const QString strNowhere = m_dir.filePath(QStringLiteral("no-such-folder/out.tlg"));
        run = RunTracelist({QStringLiteral("--import-json"), strGood, strNowhere});
        QCOMPARE(run.nExit, 1);
        QVERIFY2(
            run.err.startsWith(QStringLiteral("tracelist: %1: cannot write it").arg(strNowhere).toUtf8()),
            run.err.constData());

        run = RunTracelist({QStringLiteral("--import-json"), strGood, strOut});
        QCOMPARE(run.nExit, 0);
        QCOMPARE(ReadAll(strOut), QByteArray(4, '\0'));
    }

private:
    QTemporaryDir m_dir;
};

TWINORA_TEST_GUILESS_MAIN(CTracelistCliTest)
#include "tst_tracelist_cli.moc"
