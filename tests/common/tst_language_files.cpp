/*
 * Runs the shared folder check over the string files in the source tree, and looks the other way
 * round for folders that no program owns. Both tests work from kPrograms and take a folder for one
 * of string files only when it holds en.txt.
 */
#include "tests/common/LanguageFileCheck.h"
#include "tests/support/TestMain.h"

#include <QDir>

using namespace Twinora;

namespace {
// A program missing here would go unchecked by the first test, and the second would report its
// folder as a stray.
constexpr EProgram kPrograms[] = {EProgram::Tracelist, EProgram::Spreadpane, EProgram::Leapframe,
                                  EProgram::Options, EProgram::Toolbar};
}

// Every program's string files, as they are in the source tree.
class CLanguageFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyProgram()
    {
        const QDir resources(QStringLiteral(TWINORA_RESOURCES));
        int nChecked = 0;
        for (EProgram program : kPrograms) {
            const QString strFolder = resources.filePath(ProgramResourceName(program));
            if (!QFile::exists(strFolder + QStringLiteral("/en.txt")))
                continue;
            // One line per problem, joined so that a failure shows the whole list for that program
            // at once.
            const QStringList problems = Test::CheckLanguageFolder(strFolder, program);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            ++nChecked;
        }
        // Without this a wrong resource path would pass with nothing checked.
        if (nChecked == 0)
            QSKIP("no program has string files yet");
    }

    // No folder of string files that belongs to no program.
    void noStrayFolders()
    {
        const QDir resources(QStringLiteral(TWINORA_RESOURCES));
        const QStringList folders = resources.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& strFolder : folders) {
            if (!QFile::exists(resources.filePath(strFolder + QStringLiteral("/en.txt"))))
                continue;
            const bool bKnown =
                std::any_of(std::begin(kPrograms), std::end(kPrograms),
                            [&](EProgram program) { return strFolder == ProgramResourceName(program); });
            QVERIFY2(bKnown, qPrintable(strFolder));
        }
    }
};

TWINORA_TEST_GUILESS_MAIN(CLanguageFilesTest)
#include "tst_language_files.moc"
