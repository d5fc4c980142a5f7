// The toolbar's rules without a window: the start option, where a program is found, and which
// help page opens.

#include "common/Languages.h"
#include "tests/support/TestMain.h"
#include "toolbar/core/Applications.h"
#include "toolbar/core/CHelpResolver.h"
#include "toolbar/core/CToolbarCommandLine.h"
#include "toolbar/core/ToolbarIds.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Twinora::Toolbar;

namespace {

// Creates the parent folders too, and returns false when the file cannot be opened, fully written
// or given its mode. The mode is set outright, so a file written with bExecutable false surely has
// no execute bit, which the search tests depend on.
bool WriteFile(const QString& strPath, const QByteArray& data, bool bExecutable)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (bExecutable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// Plain QString order, the same as QDir::Name gives entryList(), so the two lists can be compared
// directly. It works on its own copy.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Checks the toolbar's decisions through static and free functions. Qt Test pairs each function
// with the one of the same name ending in _data and runs it once for each row; rows that need
// files get a fresh temporary folder, so none depends on what another left behind.
class CToolbarRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each list is laid out like QCoreApplication::arguments(), program path first. The option
    // counts only as a whole later argument: one or two hyphens, then the exact name in the same
    // case.
    void startOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("bExpected");
        const QString strProgram = QStringLiteral("/usr/bin/twinora-toolbar");
        QTest::newRow("none") << QStringList{strProgram} << false;
        QTest::newRow("one hyphen") << QStringList{strProgram, QStringLiteral("-useLastState")} << true;
        QTest::newRow("two hyphens") << QStringList{strProgram, QStringLiteral("--useLastState")} << true;
        QTest::newRow("after another")
            << QStringList{strProgram, QStringLiteral("-x"), QStringLiteral("-useLastState")} << true;
        // The program's own path is never read as options, hyphens and all.
        QTest::newRow("hyphen in the path")
            << QStringList{QStringLiteral("/opt/my-tools/twinora-toolbar")} << false;
        // A search for the text in the joined command line would wrongly find the option here.
        QTest::newRow("option in the path")
            << QStringList{QStringLiteral("/home/u/-useLastState/twinora-toolbar")} << false;
        // A second argument is present, so this also fails code that looks at the path whenever
        // options follow it.
        QTest::newRow("path with option after hyphen")
            << QStringList{QStringLiteral("/opt/x-useLastState-y/twinora-toolbar"), QStringLiteral("-other")}
            << false;
        // The hyphen and the name are both there, but the argument does not begin with them.
        QTest::newRow("argument with the option inside")
            << QStringList{strProgram, QStringLiteral("/tmp/a-useLastState")} << false;
        QTest::newRow("other case") << QStringList{strProgram, QStringLiteral("-uselaststate")} << false;
        QTest::newRow("without hyphen") << QStringList{strProgram, QStringLiteral("useLastState")} << false;
        QTest::newRow("longer") << QStringList{strProgram, QStringLiteral("-useLastStateX")} << false;
        QTest::newRow("three hyphens") << QStringList{strProgram, QStringLiteral("---useLastState")} << false;
        // Without even a program path, skipping the first entry must not run past the end.
        QTest::newRow("empty") << QStringList{} << false;
    }

    void startOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, bExpected);
        QCOMPARE(CToolbarCommandLine::HasStartOption(arguments), bExpected);
    }

    // Help has no program of its own, so its name is empty; the "empty name" row below shows that
    // such a name finds nothing.
    void applicationFileNames()
    {
        QCOMPARE(ApplicationFileName(kIdLeapframe), QStringLiteral("leapframe"));
        QCOMPARE(ApplicationFileName(kIdTracelist), QStringLiteral("tracelist"));
        QCOMPARE(ApplicationFileName(kIdSpreadpane), QStringLiteral("spreadpane"));
        QCOMPARE(ApplicationFileName(kIdOptions), QStringLiteral("twinora-options"));
        QVERIFY(ApplicationFileName(kIdHelp).isEmpty());
    }

    // One folder beside the toolbar, folders of PATH and a relative entry, with files that can
    // and cannot be run.
    void findApplication_data()
    {
        // In strPath "@" stands for the temporary folder, which does not exist yet when the rows
        // are made. The files the rows speak of are written in findApplication().
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strPath");
        QTest::addColumn<QString>("strExpected"); // relative to the fixture, empty for none
        // An executable leapframe lies both beside the toolbar and in path1.
        QTest::newRow("beside wins over PATH") << "leapframe"
                                               << "@/path1:@/path2"
                                               << "beside/leapframe";
        // Both PATH folders hold an executable spreadpane, so only their order decides.
        QTest::newRow("first PATH folder") << "spreadpane"
                                           << "@/path1:@/path2"
                                           << "path1/spreadpane";
        // The copy in path1 has no execute bit; the search must go on to path2 instead of stopping
        // at the first file of that name.
        QTest::newRow("not executable skipped") << "tracelist"
                                                << "@/path1:@/path2"
                                                << "path2/tracelist";
        QTest::newRow("not executable only") << "tracelist"
                                             << "@/path1"
                                             << "";
        // An unusable file beside the toolbar must not hide the usable one on PATH.
        QTest::newRow("not executable beside") << "twinora-options"
                                               << "@/path2"
                                               << "path2/twinora-options";
        // rel/relonly exists, can be run and is reachable from the current folder, so only the
        // rule against relative entries explains the empty result.
        QTest::newRow("relative entry ignored") << "relonly"
                                                << "rel:@/path1"
                                                << "";
        // Shells read an empty PATH entry as the current folder, and an executable relonly lies
        // there during the test.
        QTest::newRow("empty entries ignored") << "relonly"
                                               << "::"
                                               << "";
        // Both entries lead to the fixture's root, where relonly lies, one of them by a detour.
        QTest::newRow("dot entry ignored") << "relonly"
                                           << ".:rel/.."
                                           << "";
        // path1/folder is a directory. Directories normally carry the execute bit, so a check of
        // permissions alone would accept it.
        QTest::newRow("a folder of that name") << "folder"
                                               << "@/path1:@/path2"
                                               << "path2/folder";
        QTest::newRow("no such program") << "missing"
                                         << "@/path1:@/path2"
                                         << "";
        // Joined to the root, this would name an executable that exists; a name with a slash has
        // to be refused before joining.
        QTest::newRow("a path is no name") << "path1/spreadpane"
                                           << "@"
                                           << "";
        // An empty name joined to a folder would give the folder itself.
        QTest::newRow("empty name") << ""
                                    << "@/path1"
                                    << "";
    }

    // Builds the same tree for every row, so a row differs only in the name and the PATH it
    // searches with.
    void findApplication()
    {
        QFETCH(QString, strName);
        QFETCH(QString, strPath);
        QFETCH(QString, strExpected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strRoot = dir.path();
        const QByteArray script = "#!/bin/sh\nexit 0\n";
        QVERIFY(WriteFile(strRoot + QStringLiteral("/beside/leapframe"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/beside/twinora-options"), script, false));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path1/leapframe"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path1/spreadpane"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path1/tracelist"), script, false));
        QVERIFY(QDir().mkpath(strRoot + QStringLiteral("/path1/folder")));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path2/tracelist"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path2/spreadpane"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path2/twinora-options"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/path2/folder"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/rel/relonly"), script, true));
        QVERIFY(WriteFile(strRoot + QStringLiteral("/relonly"), script, true));
        // Relative entries would name the fixture's folders from here.
        const QString strOldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(strRoot));
        // With the root /tmp/t, "@/path1:@/path2" becomes "/tmp/t/path1:/tmp/t/path2". The
        // replacement is made on a copy because replace() changes the string in place.
        const QString strFound = FindApplication(strName, strRoot + QStringLiteral("/beside"),
                                                 QString(strPath).replace(u'@', strRoot));
        // Goes back before the comparison, since a failing QCOMPARE returns at once and would
        // leave the process in a folder that is about to be deleted.
        QDir::setCurrent(strOldCurrent);
        QCOMPARE(strFound, strExpected.isEmpty() ? QString() : strRoot + u'/' + strExpected);
    }

    // The help lies in share, next to the folder of the program. The texts are compared, not the
    // folders, so a result that still held ".." would fail.
    void helpFolder()
    {
        QCOMPARE(CHelpResolver::HelpFolder(QStringLiteral("/usr/bin")),
                 QStringLiteral("/usr/share/twinora/help"));
        QCOMPARE(CHelpResolver::HelpFolder(QStringLiteral("/home/u/build/bin")),
                 QStringLiteral("/home/u/build/share/twinora/help"));
    }

    // The language is tried first and English after it, page by page. The files behind the rows
    // are written in resolveHelp().
    void resolveHelp_data()
    {
        QTest::addColumn<QString>("strLanguage");
        QTest::addColumn<QString>("strPage");
        QTest::addColumn<bool>("bFound");
        QTest::addColumn<QString>("strExpected"); // relative to the help folder
        QTest::newRow("own language") << "fr"
                                      << "index.html" << true << "fr/index.html";
        QTest::newRow("English") << "en"
                                 << "index.html" << true << "en/index.html";
        // The fixture has no ko folder at all.
        QTest::newRow("language without help") << "ko"
                                               << "index.html" << true << "en/index.html";
        // The fr folder exists but lacks this page, so falling back is decided for the page and
        // not for the whole language.
        QTest::newRow("page not translated") << "fr"
                                             << "tracelist.html" << true << "en/tracelist.html";
        QTest::newRow("no language") << ""
                                     << "index.html" << true << "en/index.html";
        // The message names the English page, which every installation has.
        QTest::newRow("missing page") << "fr"
                                      << "leapframe.html" << false << "en/leapframe.html";
        // en/folder.html is made as a directory, so a test of mere existence would report it as
        // found.
        QTest::newRow("a folder, not a page") << "en"
                                              << "folder.html" << false << "en/folder.html";
        // An index.html is put just above the help folder, where ".." would lead; the English page
        // must be chosen all the same.
        QTest::newRow("language outside") << ".."
                                          << "index.html" << true << "en/index.html";
        // secret.html does exist in the help folder, one level above en. Here the path is empty as
        // well, unlike for a page that is merely missing.
        QTest::newRow("page outside") << "en"
                                      << "../secret.html" << false << "";
    }

    void resolveHelp()
    {
        QFETCH(QString, strLanguage);
        QFETCH(QString, strPage);
        QFETCH(bool, bFound);
        QFETCH(QString, strExpected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strHelp = dir.filePath(QStringLiteral("help"));
        QVERIFY(WriteFile(strHelp + QStringLiteral("/en/index.html"), "<html/>", false));
        QVERIFY(WriteFile(strHelp + QStringLiteral("/en/tracelist.html"), "<html/>", false));
        QVERIFY(WriteFile(strHelp + QStringLiteral("/fr/index.html"), "<html/>", false));
        QVERIFY(WriteFile(strHelp + QStringLiteral("/secret.html"), "<html/>", false));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("index.html")), "<html/>", false));
        QVERIFY(QDir().mkpath(strHelp + QStringLiteral("/en/folder.html")));
        const CHelpResolver::SHelpFile file = CHelpResolver::Resolve(strHelp, strLanguage, strPage);
        QCOMPARE(file.m_bFound, bFound);
        // The path is checked even when nothing was found, because a missing page still has to be
        // named in the message.
        QCOMPARE(file.m_strPath, strExpected.isEmpty() ? QString() : strHelp + u'/' + strExpected);
    }

    // The suite's help as it is shipped: an index and a page for each program in every language
    // of the suite, each page marked with its language, and every link between the pages leads to
    // a page in the same folder.
    void shippedHelp()
    {
        // Reads the real resources, from a folder fixed when the test is compiled, and no
        // temporary fixture.
        const QDir help(QStringLiteral(TWINORA_RESOURCES) + QStringLiteral("/help"));
        const QStringList pages{QStringLiteral("index.html"),      QStringLiteral("tracelist.html"),
                                QStringLiteral("spreadpane.html"), QStringLiteral("leapframe.html"),
                                QStringLiteral("options.html"),    QStringLiteral("toolbar.html")};
        // Captures the target without its fragment: href="options.html#tray" gives "options.html".
        // The class excludes the colon, so addresses with a scheme do not match, and it needs at
        // least one character, so a bare "#top" is passed over too.
        const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)(?:#[^\"]*)?\""));
        QStringList languages;
        for (const Twinora::CLanguageInfo& language : Twinora::AllLanguages())
            languages.append(QString::fromLatin1(language.m_szCode));
        // Equality works both ways: a language without a folder fails, and so does a folder that
        // belongs to no language.
        QCOMPARE(help.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), Sorted(languages));
        for (const QString& strLanguage : languages) {
            const QDir folder(help.filePath(strLanguage));
            QCOMPARE(folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name), Sorted(pages));
            // Folder names use the suite's code with an underscore, while HTML wants a hyphen: a
            // code pt_BR is looked for as lang="pt-BR". The tag is matched as literal text, so a
            // further attribute in it would fail the test.
            const QString strLang =
                QStringLiteral("<html lang=\"%1\">").arg(QString(strLanguage).replace(u'_', u'-'));
            for (const QString& strPage : pages) {
                QFile file(folder.filePath(strPage));
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString strText = QString::fromUtf8(file.readAll());
                // A failure ends the whole test at once, so the message carries the file name to
                // tell which page it was.
                QVERIFY2(strText.contains(QStringLiteral("charset=\"utf-8\"")), qPrintable(file.fileName()));
                QVERIFY2(strText.contains(strLang), qPrintable(file.fileName()));
                for (auto it = link.globalMatch(strText); it.hasNext();) {
                    const QString strTarget = it.next().captured(1);
                    // The slash is refused before the file is looked up, so a link to another
                    // language's folder fails even when its target exists.
                    QVERIFY2(!strTarget.contains(u'/') && QFile::exists(folder.filePath(strTarget)),
                             qPrintable(file.fileName() + QStringLiteral(": ") + strTarget));
                }
            }
        }
    }
};

// A QCoreApplication is enough, as these tests handle only strings and files.
TWINORA_TEST_GUILESS_MAIN(CToolbarRulesTest)
#include "tst_toolbar_rules.moc"
