/*
 * Checks how a language number becomes the texts a program shows. A language gives each program an
 * offset, the string table loads the language files with their ids moved by that offset, and a
 * text is then found at its English id plus the offset. The parser is tested on bytes in memory,
 * the table on compiled-in and temporary folders, and the folder checker on complete folders with
 * one thing broken in each. The C locale and the machine-wide settings file outlast a test, so
 * cleanup() resets both.
 */
#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/Languages.h"
#include "tests/common/LanguageFileCheck.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <locale.h>

using namespace Twinora;

namespace {

// Creates the parent folders first, as the settings folder may not exist yet. The file is closed
// when the function returns, so its data is on disk before the caller loads it.
void WriteFile(const QString& strPath, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// newlocale() builds a separate locale object and leaves the process's current locale alone, which
// trying the name with setlocale() would not. The object has to be freed.
bool LocaleInstalled(const char* szName)
{
    locale_t locale = newlocale(LC_ALL_MASK, szName, static_cast<locale_t>(nullptr));
    if (!locale)
        return false;
    freelocale(locale);
    return true;
}

// A null name asks for the locale without changing it. The returned text belongs to the C library
// and a later call may overwrite it, hence the copy.
QString CurrentCLocale()
{
    return QString::fromLatin1(std::setlocale(LC_ALL, nullptr));
}

// A folder of string files for the checker: the English file and the eight translations.
using CFolder = QMap<QString, QByteArray>;

// The folder that passes the check: each translation has the English ids, one & where English has
// one, and the same key name after the tab. Each failing row of check_data() starts from a fresh
// copy, so that it has a single fault.
CFolder CompleteFolder()
{
    CFolder folder;
    folder[QStringLiteral("en")] = "5030 = &File\n5021 = &New\\tCtrl+N\n5048 = Delete all links?\n";
    for (const CLanguageInfo& language : AllLanguages()) {
        if (language.m_nId != kEnglish)
            folder[QLatin1StringView(language.m_szCode)] = "5030 = &Xx\n5021 = &Yy\\tCtrl+N\n5048 = Zz\n";
    }
    folder[QStringLiteral("untranslated")] = "100 = Tracelist\n";
    return folder;
}

} // namespace

class CTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The C locale belongs to the whole process, so what cLocale() selects would otherwise reach
    // the tests after it.
    void cleanup()
    {
        std::setlocale(LC_ALL, "C");
        QDir(Test::CTestHome::Instance().SystemConfig()).removeRecursively();
    }

    void offsets_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("tracelist"); // also Leapframe and Twinora Toolbar
        QTest::addColumn<int>("spreadpane");
        QTest::addColumn<int>("options");
        QTest::newRow("English") << 1033 << "en" << 0 << 0 << 0;
        QTest::newRow("French") << 1036 << "fr" << 100 << 3000 << 1000;
        QTest::newRow("Italian") << 1040 << "it" << 200 << 5000 << 2000;
        QTest::newRow("German") << 1031 << "de" << 300 << 4000 << 3000;
        QTest::newRow("Spanish") << 1034 << "es" << 400 << 8000 << 4000;
        QTest::newRow("Chinese, simplified") << 2052 << "zh_CN" << 500 << 1000 << 5000;
        QTest::newRow("Chinese, traditional") << 1028 << "zh_TW" << 600 << 2000 << 6000;
        QTest::newRow("Japanese") << 1041 << "ja" << 700 << 6000 << 7000;
        QTest::newRow("Korean") << 1042 << "ko" << 800 << 7000 << 8000;
        // A language the table does not know has no entry and offset 0, which leads to the English
        // texts. The two rows below follow the same rule.
        QTest::newRow("Dutch, unknown") << 1043 << "" << 0 << 0 << 0;
        QTest::newRow("zero") << 0 << "" << 0 << 0 << 0;
        QTest::newRow("negative") << -1 << "" << 0 << 0 << 0;
    }

    void offsets()
    {
        QFETCH(int, language);
        QFETCH(QString, code);
        QFETCH(int, tracelist);
        QFETCH(int, spreadpane);
        QFETCH(int, options);
        const CLanguageInfo* pInfo = FindLanguage(language);
        // FindLanguage() returns null for an unknown language. The null string used then equals
        // the empty code in the row.
        QCOMPARE(pInfo ? QString::fromLatin1(pInfo->m_szCode) : QString(), code);
        QCOMPARE(LanguageOffset(EProgram::Tracelist, language), tracelist);
        QCOMPARE(LanguageOffset(EProgram::Leapframe, language), tracelist);
        QCOMPARE(LanguageOffset(EProgram::Toolbar, language), tracelist);
        QCOMPARE(LanguageOffset(EProgram::Spreadpane, language), spreadpane);
        QCOMPARE(LanguageOffset(EProgram::Options, language), options);
    }

    // Only Tracelist switches the C locale, and only to a language it knows and a locale that
    // is installed.
    void cLocale()
    {
        if (!LocaleInstalled("fr_FR.UTF-8") || !LocaleInstalled("ja_JP.UTF-8"))
            QSKIP("the locales are not installed (scripts/setup installs locales-all)");
        const QString strSystem =
            Test::CTestHome::Instance().SystemConfig() + QStringLiteral("/Quenrow/Twinora.conf");

        WriteFile(strSystem, "[General]\nLanguage=1036\n");
        // Spreadpane comes first, while the locale is still "C". Once Tracelist has switched it,
        // the next line could not show that Spreadpane leaves it alone.
        QCOMPARE(SelectLanguage(EProgram::Spreadpane), 3000);
        QCOMPARE(CurrentCLocale(), QStringLiteral("C"));
        QCOMPARE(SelectLanguage(EProgram::Tracelist), 100);
        QCOMPARE(CurrentCLocale(), QStringLiteral("fr_FR.UTF-8"));

        // An unknown language is refused, and the locale selected before stays in force.
        QVERIFY(!SetCLocale(1043));
        QCOMPARE(CurrentCLocale(), QStringLiteral("fr_FR.UTF-8"));
        QVERIFY(SetCLocale(1041));
        QCOMPARE(CurrentCLocale(), QStringLiteral("ja_JP.UTF-8"));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A part of the expected message. Empty means that parsing must succeed, and only then are
        // the id and the text compared.
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("5030 = &File\n") << "" << 5030 << "&File";
        QTest::newRow("comments and blank lines")
            << QByteArray("# x\n\n  # y\n5030 = a\n") << "" << 5030 << "a";
        QTest::newRow("escapes") << QByteArray("1 = a\\tb\\nc\\rd\\\\e\n") << "" << 1 << "a\tb\nc\rd\\e";
        QTest::newRow("CRLF") << QByteArray("1 = a\r\n") << "" << 1 << "a";
        // One blank after the equals sign belongs to the syntax. The second one and the one at the
        // end are part of the text.
        QTest::newRow("one blank skipped") << QByteArray("1 =  two \n") << "" << 1 << " two ";
        QTest::newRow("no blank") << QByteArray("1=x") << "" << 1 << "x";
        QTest::newRow("empty text") << QByteArray("1 =\n") << "" << 1 << "";
        // The line is split at its first equals sign.
        QTest::newRow("equals in the text") << QByteArray("1 = a = b\n") << "" << 1 << "a = b";
        QTest::newRow("UTF-8") << QByteArray("1 = \xed\x8c\x8c\xec\x9d\xbc\n") << "" << 1
                               << QStringLiteral("파일");
        QTest::newRow("no equals") << QByteArray("5030 &File\n") << "line 1: expected" << 0 << "";
        QTest::newRow("no id") << QByteArray("\n= x\n") << "line 2: expected" << 0 << "";
        QTest::newRow("id not a number") << QByteArray("File = x\n") << "line 1: expected" << 0 << "";
        QTest::newRow("negative id") << QByteArray("-5 = x\n") << "line 1: expected" << 0 << "";
        QTest::newRow("twice") << QByteArray("1 = a\n1 = b\n") << "line 2: id 1 appears twice" << 0 << "";
        QTest::newRow("unknown escape") << QByteArray("1 = a\\qb\n") << "line 1: a backslash" << 0 << "";
        QTest::newRow("backslash at the end") << QByteArray("1 = a\\\n") << "line 1: a backslash" << 0 << "";
        // The bytes FF FE never occur in UTF-8. Unlike the other errors, the part expected here
        // names no line.
        QTest::newRow("not UTF-8") << QByteArray("1 = \xff\xfe\n") << "not valid UTF-8" << 0 << "";
    }

    void parse()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QFETCH(int, id);
        QFETCH(QString, text);
        CStringTable::CEntries entries;
        QString strError;
        QCOMPARE(CStringTable::ParseFile(data, entries, strError), error.isEmpty());
        // A successful parse must also leave the error text empty.
        QVERIFY2(error.isEmpty() ? strError.isEmpty() : strError.contains(error), qPrintable(strError));
        if (error.isEmpty())
            QCOMPARE(entries.value(id), text);
    }

    // The sample table is compiled in as a program's texts are; each language lands at its
    // English id plus the program's offset.
    void compiledInTable()
    {
        CStringTable tracelist;
        QVERIFY2(tracelist.Load(CStringTable::ResourceFolder(EProgram::Tracelist), EProgram::Tracelist),
                 qPrintable(tracelist.errorString()));
        QCOMPARE(tracelist.LoadString(5030), QStringLiteral("&File"));
        // 5030 + 100, the French offset for Tracelist. Likewise 5121 is 5021 + 100 and 5530 is
        // 5030 + 500, simplified Chinese.
        QCOMPARE(tracelist.LoadString(5130), QStringLiteral("&Fichier"));
        QCOMPARE(tracelist.LoadString(5121), QStringLiteral("&Nouveau\tCtrl+N"));
        QCOMPARE(tracelist.LoadString(5530), QStringLiteral("文件(&F)"));
        QCOMPARE(tracelist.LoadString(58700), QStringLiteral("Crée une nouvelle liste\nNouveau"));
        // No Italian file: its ids are empty, as is any id no file has.
        QCOMPARE(tracelist.LoadString(5230), QString());
        QCOMPARE(tracelist.LoadString(4242), QString());
        // An untranslated text is at offset 0 only.
        QCOMPARE(tracelist.LoadString(100), QStringLiteral("Tracelist"));
        // 100 + 100 is where a French version of this text would be.
        QCOMPARE(tracelist.LoadString(200), QString());

        CStringTable spreadpane;
        // The same folder loaded with Spreadpane's offsets: French moves from 5130 to 8030 and
        // simplified Chinese from 5530 to 6030.
        QVERIFY(spreadpane.Load(CStringTable::ResourceFolder(EProgram::Tracelist), EProgram::Spreadpane));
        QCOMPARE(spreadpane.LoadString(5030 + 3000), QStringLiteral("&Fichier"));
        QCOMPARE(spreadpane.LoadString(5030 + 1000), QStringLiteral("文件(&F)"));
    }

    void damagedTable()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("en.txt")), "1 = one\n2 = two\n");
        WriteFile(dir.filePath(QStringLiteral("fr.txt")), "1 = un\n2 un\n");
        CStringTable table;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fr.txt: line 2: expected")));
        // One bad file makes Load() return false, yet the English texts stay available, as the
        // last check shows.
        QVERIFY(!table.Load(dir.path(), EProgram::Tracelist));
        QVERIFY(table.errorString().contains(QStringLiteral("fr.txt: line 2")));
        QCOMPARE(table.LoadString(1), QStringLiteral("one"));
    }

    void check_data()
    {
        QTest::addColumn<CFolder>("folder");
        QTest::addColumn<QString>("problem");
        CFolder folder = CompleteFolder();
        QTest::newRow("complete") << folder << "";

        folder = CompleteFolder();
        // Id 5048 is left out altogether, while the Spanish row below has the id with nothing
        // after the equals sign. The checker tells the two apart.
        folder[QStringLiteral("de")] = "5030 = &Datei\n5021 = &Neu\\tCtrl+N\n";
        QTest::newRow("missing id") << folder << "de.txt: id 5048 is missing";

        folder = CompleteFolder();
        folder[QStringLiteral("it")] += "5049 = Extra\n";
        QTest::newRow("extra id") << folder << "it.txt: id 5049 is not in en.txt";

        folder = CompleteFolder();
        folder[QStringLiteral("es")] = "5030 = &Archivo\n5021 = &Nuevo\\tCtrl+N\n5048 =\n";
        QTest::newRow("empty translation") << folder << "es.txt: id 5048 is empty";

        folder = CompleteFolder();
        // A doubled & stands for the character itself, so this text has no mnemonic although it
        // contains two of them.
        folder[QStringLiteral("ja")] = "5030 = File && more\n5021 = &Y\\tCtrl+N\n5048 = Z\n";
        QTest::newRow("mnemonic lost")
            << folder << "ja.txt: id 5030 has 0 \"&\" mnemonics, the English text 1";

        folder = CompleteFolder();
        folder[QStringLiteral("ko")] = "5030 = &X\n5021 = &Y\\tStrg+N\n5048 = Z\n";
        QTest::newRow("key name changed") << folder << "ko.txt: id 5021 has the key name \"Strg+N\"";

        folder = CompleteFolder();
        folder.remove(QStringLiteral("zh_TW"));
        QTest::newRow("language missing") << folder << "zh_TW.txt: missing";

        folder = CompleteFolder();
        folder[QStringLiteral("untranslated")] = "5048 = Twice\n";
        QTest::newRow("untranslated id also translated")
            << folder << "untranslated.txt: id 5048 is also in en.txt";

        folder = CompleteFolder();
        // French texts move by 100 in Tracelist, so the French 5030 lands on 5130, the new English
        // id. The id is added to the translations too, as otherwise they would be reported for
        // lacking it.
        folder[QStringLiteral("en")] += "5130 = Too close\n";
        for (const CLanguageInfo& language : AllLanguages()) {
            if (language.m_nId != kEnglish)
                folder[QLatin1StringView(language.m_szCode)] += "5130 = Zz\n";
        }
        QTest::newRow("ids collide") << folder << "fr.txt: id 5030 falls on id 5130";
    }

    void check()
    {
        QFETCH(CFolder, folder);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        for (auto it = folder.cbegin(); it != folder.cend(); ++it)
            WriteFile(dir.filePath(it.key() + QStringLiteral(".txt")), it.value());
        // Announced for this row only, because Qt Test fails a test whose announced message never
        // comes.
        if (problem.contains(QStringLiteral("falls on")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("falls on")));
        const QStringList problems = Test::CheckLanguageFolder(dir.path(), EProgram::Tracelist);
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        } else {
            // Exactly one problem: a single fault must not set off further reports.
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
        }
    }
};

TWINORA_TEST_GUILESS_MAIN(CTextsTest)
#include "tst_texts.moc"
