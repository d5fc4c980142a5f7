#pragma once

#include "browser/IBrowserHost.h"

#include <QHash>
#include <QStringList>

namespace Twinora::Browser {

class CFakeBrowserWindow;

// A scripted host: the test opens and closes windows, or lets the whole browser die, and reads
// back the windows the code under test asked to create.
class CFakeBrowserHost final : public IBrowserHost
{
    Q_OBJECT

public:
    CFakeBrowserHost() = default;

    QList<CWindowRef> Windows() const override;
    bool IsConnected() const override { return m_bConnected; }
    CCreateRequestId CreateWindow(const CCreateWindow& request) override;
    QString errorString() const override { return m_strError; }

    // A window opened by the user (or a page), reported at once.
    std::shared_ptr<CFakeBrowserWindow> OpenWindow(const QString& strUrl, const QString& strTitle = {});
    // The window a CreateWindow call asked for (its id), reported now rather than on the next
    // turn of the event loop; null when no such call waits.
    std::shared_ptr<CFakeBrowserWindow> OpenRequested(CCreateRequestId nRequest);
    // The browser turns a CreateWindow call down after all.
    void FailRequested(CCreateRequestId nRequest, const QString& strError);
    // Every window quits and the host reports the browser gone.
    void KillBrowser();
    // With false, CreateWindow fails with this error, as when no browser is installed.
    void SetCanCreate(bool bCanCreate, const QString& strError = {});
    // The windows the code asked for, in order.
    QList<CCreateWindow> CreateRequests() const { return m_createRequests; }
    // The id the last CreateWindow call returned.
    CCreateRequestId LastRequest() const { return m_nLastRequest; }

    std::shared_ptr<CFakeBrowserWindow> FakeWindow(const QString& strId) const;

private:
    friend class CFakeBrowserWindow;
    void WindowHasClosed(const QString& strId);

    QList<std::shared_ptr<CFakeBrowserWindow>> m_windows;
    QList<CCreateWindow> m_createRequests;
    QHash<CCreateRequestId, CCreateWindow> m_waiting;
    CCreateRequestId m_nLastRequest = 0;
    int m_nNextId = 1;
    bool m_bConnected = true;
    bool m_bCanCreate = true;
    QString m_strError;
};

} // namespace Twinora::Browser
