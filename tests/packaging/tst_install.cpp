/*
 * Checks that what the build installs is complete and would work on a desktop. The first slot runs
 * the CMake install into a temporary folder, and the tests of entries, programs and help then look
 * at that folder, so they depend on its success. Run() starts the outside tools and hands back
 * exit code and output, the output mostly serving as the failure message. The last test builds a
 * Debian package from the same build folder and inspects its listing, contents and dependencies.
 */
#include "tests/support/TestMain.h"
#include "toolbar/core/CHelpResolver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Installs the build into a temporary prefix, as the package does, and looks at the result the
// way a desktop does: the menu's entries, their programs and icons, the autostart entry.
class CInstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    // Runs a program to its end and returns its standard output and error as one text. The exit
    // code is -1 when the program cannot be started, crashes or takes longer than 60 seconds, so a
    // caller that compares with 0 catches these cases too.
    static QString Run(const QString& strProgram, const QStringList& arguments, int* pExitCode)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(strProgram, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            *pExitCode = -1;
        } else {
            *pExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
        return QString::fromUtf8(process.readAll());
    }

    // The path must be relative: QTemporaryDir::filePath() returns an empty string for an absolute
    // one.
    QString Installed(const QString& strPath) const { return m_prefix.filePath(strPath); }

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them when it fails, so they can count on
    // a finished install.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        int nExitCode = 0;
        const QString strOutput = Run(qEnvironmentVariable("TWINORA_CMAKE"),
                                      {QStringLiteral("--install"), qEnvironmentVariable("TWINORA_BUILD_DIR"),
                                       QStringLiteral("--prefix"), m_prefix.path()},
                                      &nExitCode);
        QVERIFY2(nExitCode == 0, qPrintable(strOutput));
    }

    // Nothing lands outside the prefix (the autostart entry included).
    void everythingUnderThePrefix()
    {
        // CMake writes this list of installed files into the build folder, not the prefix, so it
        // describes the install made by initTestCase().
        QFile manifest(
            QDir(qEnvironmentVariable("TWINORA_BUILD_DIR")).filePath(QStringLiteral("install_manifest.txt")));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QStringList files =
            QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With an empty list the loop would check nothing and the test would pass.
        QVERIFY(!files.isEmpty());
        // The slash belongs to the comparison: for a prefix /tmp/a, the file /tmp/ab/x begins with
        // the prefix but not with /tmp/a/, and is refused.
        for (const QString& strFile : files)
            QVERIFY2(strFile.startsWith(m_prefix.path() + QLatin1Char('/')), qPrintable(strFile));
    }

    // Every program in the menu: the entry validates, its program is installed and runs, its icon
    // is in the theme.
    void desktopEntries()
    {
        const QString strValidator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!strValidator.isEmpty(), "desktop-file-validate (desktop-file-utils) is missing");
        QDir applications(Installed(QStringLiteral("share/applications")));
        QStringList entries = applications.entryList({QStringLiteral("*.desktop")});
        QVERIFY2(entries.contains(QStringLiteral("tracelist.desktop")), qPrintable(entries.join(u' ')));
        QVERIFY(entries.contains(QStringLiteral("twinora-browser.desktop")));
        // The autostart entry is checked only if the install put one under the prefix. It joins
        // the list as an absolute path, which absoluteFilePath() below returns unchanged, while
        // plain file names are completed with the applications folder.
        const QString strAutostart = Installed(QStringLiteral("etc/xdg/autostart/twinora-toolbar.desktop"));
        if (QFileInfo::exists(strAutostart))
            entries << strAutostart;
        for (const QString& strEntry : std::as_const(entries)) {
            const QString strPath = applications.absoluteFilePath(strEntry);
            int nExitCode = 0;
            const QString strOutput = Run(strValidator, {strPath}, &nExitCode);
            QVERIFY2(nExitCode == 0, qPrintable(strPath + QStringLiteral(": ") + strOutput));

            QSettings entry(strPath, QSettings::IniFormat);
            entry.beginGroup(QStringLiteral("Desktop Entry"));
            // Only the first word is the program: "tracelist %f" would give "tracelist", looked up
            // as bin/tracelist. The entry must therefore name its program without a folder.
            const QString strExec = entry.value(QStringLiteral("Exec")).toString().section(u' ', 0, 0);
            QVERIFY2(QFileInfo(Installed(QStringLiteral("bin/") + strExec)).isExecutable(),
                     qPrintable(strEntry));
            // The icon must be a bare theme name, since the folder and .svg are added here:
            // "tracelist" becomes share/icons/hicolor/scalable/apps/tracelist.svg.
            const QString strIcon = entry.value(QStringLiteral("Icon")).toString();
            QVERIFY2(!strIcon.isEmpty(), qPrintable(strEntry));
            QVERIFY2(QFileInfo::exists(
                         Installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(strIcon))),
                     qPrintable(strIcon));
        }
    }

    void installedProgramsRun()
    {
        int nExitCode = 0;
        QString strOutput =
            Run(Installed(QStringLiteral("bin/tracelist")), {QStringLiteral("--version")}, &nExitCode);
        // Run() merges both channels, so a warning printed ahead of the version text would also
        // fail this check.
        QVERIFY2(nExitCode == 0 && strOutput.startsWith(QStringLiteral("tracelist ")), qPrintable(strOutput));
        strOutput =
            Run(Installed(QStringLiteral("bin/twinora-browser")), {QStringLiteral("--help")}, &nExitCode);
        QVERIFY2(nExitCode == 0, qPrintable(strOutput));
        QVERIFY(QFileInfo::exists(Installed(QStringLiteral("share/twinora/start.html"))));
        QVERIFY(QFileInfo::exists(Installed(QStringLiteral("share/mime/packages/tracelist.xml"))));
        // The bus starts Leapframe for an automation client from where it is installed.
        QSettings service(Installed(QStringLiteral("share/dbus-1/services/Volleo.Application.service")),
                          QSettings::IniFormat);
        service.beginGroup(QStringLiteral("D-BUS Service"));
        QCOMPARE(service.value(QStringLiteral("Name")).toString(), QStringLiteral("Volleo.Application"));
        // The prefix is a temporary folder whose name is known only when the install runs, so this
        // path has to be filled in then and not when the build is configured.
        QCOMPARE(service.value(QStringLiteral("Exec")).toString(),
                 Installed(QStringLiteral("bin/leapframe")));
        QVERIFY(QFileInfo(Installed(QStringLiteral("bin/leapframe"))).isExecutable());
        // The help the installed toolbar opens, in every language it is written in.
        using Twinora::Toolbar::CHelpResolver;
        const QString strHelp = CHelpResolver::HelpFolder(Installed(QStringLiteral("bin")));
        for (const char* szLanguage : {"en", "fr", "ja"}) {
            const CHelpResolver::SHelpFile page =
                CHelpResolver::Resolve(strHelp, QLatin1StringView(szLanguage));
            QVERIFY2(page.m_bFound && page.m_strPath.startsWith(m_prefix.path()), qPrintable(page.m_strPath));
        }
        // TWINORA_SOURCE_HELP is a string literal defined by the build. Every file directly in a
        // language folder there must have an installed counterpart; subfolders are not entered.
        const QDir help(QStringLiteral(TWINORA_SOURCE_HELP));
        for (const QString& strLanguage : help.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& strPage : QDir(help.filePath(strLanguage)).entryList(QDir::Files))
                QVERIFY2(QFileInfo::exists(
                             Installed(QStringLiteral("share/twinora/help/%1/%2").arg(strLanguage, strPage))),
                         qPrintable(strLanguage + u'/' + strPage));
        }
    }

    // The Debian package, made from the same rules with the prefix /usr: the autostart entry in
    // /etc, and the bus service naming /usr/bin/leapframe.
    void debianPackage()
    {
        // cpack is taken from the folder of the cmake that ran the install, so both belong to the
        // same CMake.
        const QString strCpack =
            QFileInfo(qEnvironmentVariable("TWINORA_CMAKE")).absolutePath() + QStringLiteral("/cpack");
        const QString strDpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        QVERIFY(!strDpkgDeb.isEmpty());
        QTemporaryDir out;
        int nExitCode = 0;
        QString strOutput = Run(
            strCpack,
            {QStringLiteral("--config"),
             QDir(qEnvironmentVariable("TWINORA_BUILD_DIR")).filePath(QStringLiteral("CPackConfig.cmake")),
             QStringLiteral("-B"), out.path()},
            &nExitCode);
        QVERIFY2(nExitCode == 0, qPrintable(strOutput));
        const QStringList packages = QDir(out.path()).entryList({QStringLiteral("twinora_*.deb")});
        // A failed QCOMPARE leaves the function, so constFirst() is never called on an empty list.
        QCOMPARE(packages.size(), 1);
        const QString strPackage = QDir(out.path()).filePath(packages.constFirst());
        strOutput = Run(strDpkgDeb, {QStringLiteral("-c"), strPackage}, &nExitCode);
        QCOMPARE(nExitCode, 0);
        // A listing line ends with the path, so the line break pins the end of the name:
        // ./usr/bin/tracelist does not match a longer name that starts the same way, nor a
        // symbolic link, which is listed with its target after it.
        for (const char* szFile :
             {"./usr/bin/tracelist", "./usr/bin/spreadpane", "./usr/bin/leapframe",
              "./usr/bin/twinora-options", "./usr/bin/twinora-toolbar", "./usr/bin/twinora-browser",
              "./etc/xdg/autostart/twinora-toolbar.desktop",
              "./usr/share/applications/twinora-toolbar.desktop", "./usr/share/twinora/help/en/index.html",
              "./usr/share/dbus-1/services/Volleo.Application.service"})
            QVERIFY2(strOutput.contains(QLatin1StringView(szFile) + u'\n'), szFile);
        // Run() would mix in error output and convert to text; a tar stream has to stay raw bytes.
        // Files lie uncompressed in it, so a line of the service file can be found by a plain
        // search.
        QProcess extract;
        extract.start(strDpkgDeb, {QStringLiteral("--fsys-tarfile"), strPackage});
        QVERIFY(extract.waitForFinished(60000));
        const QByteArray tar = extract.readAllStandardOutput();
        QVERIFY(tar.contains("Exec=/usr/bin/leapframe\n"));
        strOutput =
            Run(strDpkgDeb, {QStringLiteral("-f"), strPackage, QStringLiteral("Depends")}, &nExitCode);
        for (const char* szPackage : {"chromium", "dbus", "libqt6svg6", "libqt6widgets6"})
            QVERIFY2(strOutput.contains(QLatin1StringView(szPackage)), qPrintable(strOutput));
    }
};

TWINORA_TEST_GUILESS_MAIN(CInstallTest)
#include "tst_install.moc"
