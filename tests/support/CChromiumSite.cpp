/*
 * Brings up a local web server, a headless Chromium and a back end connected to it over a
 * WebSocket, in that order, then opens windows and runs scripts through that one connection.
 * Start() has to succeed before OpenWindow, Evaluate or Run, which use m_pHost without a check.
 * Waits spin the Qt event loop, so signals and timers keep firing while a call here blocks.
 */
#include "tests/support/CChromiumSite.h"

#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CCdpConnection.h"
#include "browser/cdp/CWebSocketTransport.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace Twinora::Test {

using namespace Twinora::Browser;

CChromiumSite::CChromiumSite() = default;

CChromiumSite::~CChromiumSite()
{
    // The back end lets go of the browser before it ends.
    m_pHost.reset();
    m_pChromium.reset();
}

bool CChromiumSite::Start(const QStringList& extraBrowserArguments)
{
    qRegisterMetaType<CWindowRef>();
    if (!m_server.Start()) {
        m_strError = m_server.ErrorString();
        return false;
    }
    m_pChromium = std::make_unique<CHeadlessChromium>();
    if (!m_pChromium->Start(extraBrowserArguments)) {
        m_strError = m_pChromium->errorString();
        return false;
    }
    const QUrl url = m_pChromium->WebSocketUrl();
    m_pHost =
        std::make_unique<CCdpBrowserHost>([url](bool) { return std::make_unique<CWebSocketTransport>(url); });
    // The spy exists before Start(), but wait() counts just the signals that arrive while it runs,
    // so Connected has to come from the event loop.
    QSignalSpy connected(m_pHost.get(), &IBrowserHost::Connected);
    m_pHost->Start();
    if (!connected.wait(kTimeoutMs)) {
        m_strError = QStringLiteral("the back end did not connect to the browser");
        return false;
    }
    // The page the browser started with is found without asking.
    if (!QTest::qWaitFor([this] { return !m_pHost->Windows().empty(); }, kTimeoutMs)) {
        m_strError = QStringLiteral("the browser's first page was not found");
        return false;
    }
    return true;
}

QString CChromiumSite::Page(const QString& strPath) const
{
    return m_server.Url(strPath.startsWith(u'/') ? strPath.mid(1) : strPath).toString();
}

std::shared_ptr<CCdpBrowserWindow> CChromiumSite::OpenWindow(const QString& strPath)
{
    QSignalSpy opened(m_pHost.get(), &IBrowserHost::WindowOpened);
    if (!m_pHost->CreateWindow({Page(strPath), {}, true}) || !opened.wait(kTimeoutMs))
        return nullptr;
    auto pWindow = std::static_pointer_cast<CCdpBrowserWindow>(opened.first().first().value<CWindowRef>());
    // Loaded as the page itself sees it, whatever the window has reported so far.
    const QString strLoaded = Page(strPath) + QStringLiteral(" complete");
    // If the time runs out the window is still returned. A page that redirects never matches
    // strLoaded, so it uses up the whole wait.
    QDeadlineTimer deadline(kTimeoutMs);
    while (Evaluate(*pWindow, QStringLiteral("location.href + ' ' + document.readyState")) != strLoaded &&
           !deadline.hasExpired())
        QTest::qWait(20);
    return pWindow;
}

// QJsonValue::toString() is empty for anything but a JSON string, so a script must produce text
// itself: String(1 + 1) gives "2", while 1 + 1 gives an empty string.
QString CChromiumSite::Evaluate(const CCdpBrowserWindow& window, const QString& strScript)
{
    // Shared with the reply's handler, which may come after a wait that gave up.
    const auto pResult = std::make_shared<std::optional<QString>>();
    m_pHost->Connection().Send(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), strScript}, {QStringLiteral("returnByValue"), true}},
        window.SessionId(), [pResult](const CCdpReply& reply) {
            *pResult = reply.m_result.value(QStringLiteral("result"))
                           .toObject()
                           .value(QStringLiteral("value"))
                           .toString();
        });
    // The optional tells "no reply yet" from a reply with empty text, which ends the wait at once.
    return QTest::qWaitFor([&] { return pResult->has_value(); }, kTimeoutMs) ? pResult->value_or(QString())
                                                                             : QString();
}

void CChromiumSite::Run(const CCdpBrowserWindow& window, const QString& strScript)
{
    // No reply handler is passed, so a script that throws goes unnoticed here.
    m_pHost->Connection().Send(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), strScript}, {QStringLiteral("userGesture"), true}},
        window.SessionId());
}

} // namespace Twinora::Test
