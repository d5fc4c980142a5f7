#include "browser/host/CBrowserCommandLine.h"

#include "browser/host/HostLogging.h"
#include "common/CSettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace Twinora::BrowserHost {

CBrowserCommandLine::SEnvironment CBrowserCommandLine::SEnvironment::Current()
{
    SEnvironment environment;
    environment.bRoot = ::geteuid() == 0;
    environment.bWayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1StringView("wayland") ||
                           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return environment;
}

QStringList CBrowserCommandLine::Candidates()
{
    return {QStringLiteral("chromium"),       QStringLiteral("chromium-browser"),
            QStringLiteral("google-chrome"),  QStringLiteral("google-chrome-stable"),
            QStringLiteral("microsoft-edge"), QStringLiteral("brave-browser")};
}

QString CBrowserCommandLine::FindExecutable(QString* pError)
{
    const QString strSetting = CSettingsStore().GetProfileString(Keys::Browser::Executable).trimmed();
    if (!strSetting.isEmpty()) {
        QString strFound;
        if (strSetting.contains(QLatin1Char('/'))) {
            const QFileInfo info(strSetting);
            if (info.isFile() && info.isExecutable())
                strFound = info.absoluteFilePath();
        } else {
            strFound = QStandardPaths::findExecutable(strSetting);
        }
        if (strFound.isEmpty())
            *pError = QStringLiteral("the browser set in %1 (Browser/Executable), %2, is not an executable")
                          .arg(CSettingsStore::FileName(), strSetting);
        return strFound;
    }
    const QStringList candidates = Candidates();
    for (const QString& strName : candidates) {
        const QString strFound = QStandardPaths::findExecutable(strName);
        if (!strFound.isEmpty())
            return strFound;
    }
    *pError = QStringLiteral("no browser found: looked on PATH for %1; install Chromium or set "
                             "Browser/Executable in %2")
                  .arg(candidates.join(QStringLiteral(", ")), CSettingsStore::FileName());
    return {};
}

QString CBrowserCommandLine::HomePage()
{
    const QString strSetting = CSettingsStore().GetProfileString(Keys::Browser::HomePage).trimmed();
    if (!strSetting.isEmpty()) {
        const QUrl url = QUrl::fromUserInput(strSetting);
        if (url.isValid() && !url.scheme().isEmpty())
            return url.toString(QUrl::FullyEncoded);
        qCWarning(lcBrowserHost, "The home page %s is not an address; using the start page",
                  qUtf8Printable(strSetting));
    }
    // The start page that comes with the suite: share/twinora/ beside the programs' bin/, in the
    // build tree as in an installation.
    const QString strStart =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/twinora/start.html");
    if (QFileInfo::exists(strStart))
        return QUrl::fromLocalFile(QFileInfo(strStart).canonicalFilePath()).toString(QUrl::FullyEncoded);
    return QStringLiteral("about:blank");
}

QStringList CBrowserCommandLine::Addresses(const QStringList& arguments, const QString& strWorkingFolder,
                                           QString* pError)
{
    QStringList addresses;
    for (const QString& strArgument : arguments) {
        // A file of the working folder is that file; otherwise a name without scheme is a host.
        const QUrl url = QUrl::fromUserInput(strArgument.trimmed(), strWorkingFolder);
        const QString strScheme = url.scheme().toLower();
        const bool bWeb = (strScheme == u"http" || strScheme == u"https") && !url.host().isEmpty();
        // A path names a file that is there; a file address is taken as it is.
        const bool bPath = !strArgument.trimmed().startsWith(QLatin1StringView("file:"), Qt::CaseInsensitive);
        const bool bFile =
            strScheme == u"file" && url.isLocalFile() && (!bPath || QFileInfo(url.toLocalFile()).isFile());
        if (!url.isValid() || !(bWeb || bFile)) {
            *pError = QStringLiteral("%1 is neither an address nor a file").arg(strArgument);
            return {};
        }
        addresses << url.toString(QUrl::FullyEncoded);
    }
    return addresses;
}

QStringList CBrowserCommandLine::Arguments(const QString& strProfile, bool bHeadless,
                                           const QStringList& startUrls, const SEnvironment& environment)
{
    QStringList arguments{
        QStringLiteral("--remote-debugging-pipe"), QStringLiteral("--user-data-dir=") + strProfile,
        QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"), QStringLiteral("--disable-quic"),
        // Back and forward then load afresh, so the programs see (and may stop) those
        // navigations; the feature's name is the switch newer versions go by.
        QStringLiteral("--disable-back-forward-cache"), QStringLiteral("--disable-features=BackForwardCache"),
        // A window behind others, or unfocused, goes on reporting its scrolling at once.
        QStringLiteral("--disable-renderer-backgrounding"),
        QStringLiteral("--disable-background-timer-throttling"),
        QStringLiteral("--disable-backgrounding-occluded-windows")};
    if (startUrls.isEmpty())
        arguments << QStringLiteral("--no-startup-window");
    if (environment.bRoot) {
        // Chromium refuses to run as root inside its sandbox; --test-type hides the warning bar
        // that would otherwise take height from every window.
        arguments << QStringLiteral("--no-sandbox") << QStringLiteral("--test-type");
    }
    if (environment.bWayland && !bHeadless) {
        // Windows can be placed only under X11.
        arguments << QStringLiteral("--ozone-platform=x11");
    }
    if (bHeadless)
        arguments << QStringLiteral("--headless=new") << QStringLiteral("--disable-gpu");
    // The addresses go last, after every flag; the browser opens them in its first window.
    arguments << startUrls;
    return arguments;
}

} // namespace Twinora::BrowserHost
