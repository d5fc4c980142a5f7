#pragma once

#include "tests/support/CFixtureServer.h"
#include "tests/support/CHeadlessChromium.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Twinora::Browser {
class CCdpBrowserHost;
class CCdpBrowserWindow;
} // namespace Twinora::Browser

namespace Twinora::Test {

// What the browser tests browse with: the fixture site on loopback, a headless Chromium of its
// own, and the Chromium back end connected to it. Windows opened here are loaded as the page
// itself sees it; scripts run in a window's page through the same connection.
class CChromiumSite final
{
public:
    static constexpr int kTimeoutMs = 15000;

    CChromiumSite();
    ~CChromiumSite();
    CChromiumSite(const CChromiumSite&) = delete;
    CChromiumSite& operator=(const CChromiumSite&) = delete;

    // Starts the server, the browser and the back end, and waits until the back end knows the
    // page the browser started with. False, with errorString(), when one of them cannot start.
    bool Start(const QStringList& extraBrowserArguments = {});
    QString errorString() const { return m_strError; }

    CFixtureServer& Server() { return m_server; }
    const CFixtureServer& Server() const { return m_server; }
    CHeadlessChromium& Chromium() { return *m_pChromium; }
    Browser::CCdpBrowserHost& Host() { return *m_pHost; }

    // The address of a page of the site.
    QString Page(const QString& strPath) const;

    // A new window on a page of the site, loaded; null when it could not be made in time.
    std::shared_ptr<Browser::CCdpBrowserWindow> OpenWindow(const QString& strPath);
    // The value of a script in a window's page, as text (empty on failure or after kTimeoutMs).
    QString Evaluate(const Browser::CCdpBrowserWindow& window, const QString& strScript);
    // Runs a script in a window's page as if the user did it (a click counts as a gesture),
    // without waiting.
    void Run(const Browser::CCdpBrowserWindow& window, const QString& strScript);

private:
    CFixtureServer m_server{CFixtureServer::SiteFolder()};
    std::unique_ptr<CHeadlessChromium> m_pChromium;
    std::unique_ptr<Browser::CCdpBrowserHost> m_pHost;
    QString m_strError;
};

} // namespace Twinora::Test
