/*
 * Merges several browser hosts into one by passing on their signals and joining their window
 * lists. Creating windows and reporting errors go to the first host alone, so the order of m_hosts
 * matters. ForPrograms builds the usual set: the suite's host first, then a watched browser if the
 * setting names one.
 */
#include "browser/cdp/CMultiBrowserHost.h"

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CLocalSocketTransport.h"
#include "browser/cdp/CWebSocketTransport.h"
#include "common/CSettingsStore.h"
#include "common/Logging.h"

namespace Twinora::Browser {

CMultiBrowserHost::CMultiBrowserHost(std::vector<std::unique_ptr<IBrowserHost>> hosts)
    : m_hosts(std::move(hosts))
{
    // Signals are chained directly to this object's own, so request ids and windows reach
    // listeners unchanged, whichever host they come from.
    for (const auto& pHost : m_hosts) {
        connect(pHost.get(), &IBrowserHost::WindowOpened, this, &IBrowserHost::WindowOpened);
        connect(pHost.get(), &IBrowserHost::WindowClosed, this, &IBrowserHost::WindowClosed);
        connect(pHost.get(), &IBrowserHost::CreateFailed, this, &IBrowserHost::CreateFailed);
        connect(pHost.get(), &IBrowserHost::Connected, this, &IBrowserHost::Connected);
        connect(pHost.get(), &IBrowserHost::Disconnected, this, &IBrowserHost::Disconnected);
    }
}

QList<CWindowRef> CMultiBrowserHost::Windows() const
{
    QList<CWindowRef> windows;
    for (const auto& pHost : m_hosts)
        windows += pHost->Windows();
    return windows;
}

bool CMultiBrowserHost::IsConnected() const
{
    return std::any_of(m_hosts.begin(), m_hosts.end(),
                       [](const auto& pHost) { return pHost->IsConnected(); });
}

// Returns 0, meaning no request was made, when there are no hosts.
CCreateRequestId CMultiBrowserHost::CreateWindow(const CCreateWindow& request)
{
    // The ids are unique across hosts: the suite's own answers with the one it gave.
    return m_hosts.empty() ? 0 : m_hosts.front()->CreateWindow(request);
}

QString CMultiBrowserHost::errorString() const
{
    return m_hosts.empty() ? QStringLiteral("no browser") : m_hosts.front()->errorString();
}

std::unique_ptr<CMultiBrowserHost> CMultiBrowserHost::ForPrograms(const QStringList& hostArguments)
{
    std::vector<std::unique_ptr<IBrowserHost>> hosts;
    // The arguments are captured by value, since the host keeps this function and can call it
    // after ForPrograms has returned.
    auto pSuite = std::make_unique<CCdpBrowserHost>([hostArguments](bool bStartBrowser) {
        return CLocalSocketTransport::ForSuiteHost(bStartBrowser, hostArguments);
    });
    pSuite->Start();
    // Must be the first one added: CreateWindow and errorString use the front of the list.
    hosts.push_back(std::move(pSuite));

    const QString strSetting = CSettingsStore().GetProfileString(Keys::Browser::RemoteDebugging).trimmed();
    // A setting that is empty or only blanks means there is no browser to watch.
    if (!strSetting.isEmpty()) {
        // The address is looked up at every attempt: a browser restarted on another port writes
        // a new DevToolsActivePort file.
        auto pWatched =
            std::make_unique<CCdpBrowserHost>([strSetting](bool) -> std::unique_ptr<ICdpTransport> {
                QString strError;
                const QUrl url = CWebSocketTransport::ResolveEndpoint(strSetting, strError);
                if (url.isEmpty())
                    qCDebug(lcBrowser, "The browser to watch is not reachable: %s", qUtf8Printable(strError));
                // A transport is made even when the address is empty: its Open then reports
                // Closed, so a failed lookup shows up as an ordinary failed connection.
                return std::make_unique<CWebSocketTransport>(url);
            });
        pWatched->Start();
        hosts.push_back(std::move(pWatched));
    }
    return std::make_unique<CMultiBrowserHost>(std::move(hosts));
}

} // namespace Twinora::Browser
