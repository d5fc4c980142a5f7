/*
 * Imitates a browser in memory, with windows that are plain objects and events raised on demand.
 * Windows come from OpenWindow directly, or from CreateWindow, which parks the request in
 * m_waiting until OpenRequested or FailRequested takes it out. Listeners are told after m_windows
 * has been updated, so Windows() already agrees with the signal they receive.
 */
#include "browser/fake/CFakeBrowserHost.h"

#include "browser/fake/CFakeBrowserWindow.h"

#include <QTimer>

namespace Twinora::Browser {

QList<CWindowRef> CFakeBrowserHost::Windows() const
{
    QList<CWindowRef> windows;
    for (const auto& pWindow : m_windows)
        windows.append(pWindow);
    return windows;
}

// The first window also connects the browser, and Connected is emitted before WindowOpened. The
// request id 0 marks a window nobody asked for through CreateWindow.
std::shared_ptr<CFakeBrowserWindow> CFakeBrowserHost::OpenWindow(const QString& strUrl,
                                                                 const QString& strTitle)
{
    if (!m_bConnected) {
        m_bConnected = true;
        Q_EMIT Connected();
    }
    auto pWindow = std::make_shared<CFakeBrowserWindow>(*this, QStringLiteral("fake-%1").arg(m_nNextId++),
                                                        strUrl, strTitle);
    m_windows.append(pWindow);
    Q_EMIT WindowOpened(pWindow, 0);
    return pWindow;
}

CCreateRequestId CFakeBrowserHost::CreateWindow(const CCreateWindow& request)
{
    if (!m_bCanCreate)
        return 0;
    m_createRequests.append(request);
    const CCreateRequestId nRequest = m_nLastRequest = NextRequestId();
    m_waiting.insert(nRequest, request);
    // A real browser reports the new window a little later, never inside the call.
    QTimer::singleShot(0, this, [this, nRequest] { OpenRequested(nRequest); });
    return nRequest;
}

// Can be called before the timer of CreateWindow fires, to open the window at once; the timer then
// finds the request gone and does nothing. An unknown id gives null.
std::shared_ptr<CFakeBrowserWindow> CFakeBrowserHost::OpenRequested(CCreateRequestId nRequest)
{
    const auto it = m_waiting.constFind(nRequest);
    if (it == m_waiting.cend())
        return nullptr;
    // Copied, as the erase below destroys the stored request.
    const CCreateWindow request = it.value();
    m_waiting.erase(it);
    const QString strUrl = request.m_strUrl.isEmpty() ? QStringLiteral("about:home") : request.m_strUrl;
    auto pWindow = std::make_shared<CFakeBrowserWindow>(*this, QStringLiteral("fake-%1").arg(m_nNextId++),
                                                        strUrl, QString());
    // Set before the signal, so that listeners find the request on the window.
    pWindow->SetRequested(request);
    m_windows.append(pWindow);
    Q_EMIT WindowOpened(pWindow, nRequest);
    return pWindow;
}

void CFakeBrowserHost::FailRequested(CCreateRequestId nRequest, const QString& strError)
{
    // Once removed, the request can no longer open a window, and failing it a second time emits
    // nothing.
    if (m_waiting.remove(nRequest))
        Q_EMIT CreateFailed(strError, nRequest);
}

void CFakeBrowserHost::KillBrowser()
{
    // Walks a copy, because WindowHasClosed takes windows out of m_windows while they are being
    // closed.
    const QList<std::shared_ptr<CFakeBrowserWindow>> windows = m_windows;
    for (const auto& pWindow : windows)
        pWindow->RaiseClosed();
    if (m_bConnected) {
        m_bConnected = false;
        Q_EMIT Disconnected();
    }
}

void CFakeBrowserHost::SetCanCreate(bool bCanCreate, const QString& strError)
{
    m_bCanCreate = bCanCreate;
    m_strError = strError;
}

std::shared_ptr<CFakeBrowserWindow> CFakeBrowserHost::FakeWindow(const QString& strId) const
{
    for (const auto& pWindow : m_windows) {
        if (pWindow->Id() == strId)
            return pWindow;
    }
    return nullptr;
}

// The local pointer keeps the window alive after it leaves the list, until listeners have been
// told. A second call for the same id finds no window and emits nothing.
void CFakeBrowserHost::WindowHasClosed(const QString& strId)
{
    const std::shared_ptr<CFakeBrowserWindow> pWindow = FakeWindow(strId);
    if (!pWindow)
        return;
    m_windows.removeOne(pWindow);
    Q_EMIT WindowClosed(pWindow);
}

} // namespace Twinora::Browser
