#pragma once

#include "browser/BrowserTypes.h"

#include <QList>
#include <QObject>

#include <atomic>

namespace Twinora::Browser {

// The browser windows a program can reach (the suite's own browser, and a browser the user
// started with remote debugging when a setting names it): the list of open windows, a window
// reported the moment it opens and when it closes, and the creation of windows.
class IBrowserHost : public QObject
{
    Q_OBJECT

public:
    ~IBrowserHost() override = default;

    // The open windows, in the order they were reported.
    virtual QList<CWindowRef> Windows() const = 0;
    virtual bool IsConnected() const = 0;

    // Opens a window; WindowOpened reports it with the id returned here, so that the caller
    // knows its own window among those others open meanwhile. Starts the suite's browser when
    // none runs. Returns 0 at once when that is impossible, with the reason in errorString(); a
    // failure found later (no browser installed, say) is reported by CreateFailed with the id.
    virtual CCreateRequestId CreateWindow(const CCreateWindow& request) = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    // nRequest: the CreateWindow call that asked for the window, 0 for any other window.
    void WindowOpened(const Twinora::Browser::CWindowRef& window,
                      Twinora::Browser::CCreateRequestId nRequest);
    // After the window's own Closed.
    void WindowClosed(const Twinora::Browser::CWindowRef& window);
    void Connected();
    void CreateFailed(const QString& strError, Twinora::Browser::CCreateRequestId nRequest);
    // The browser ended or the connection broke: every window has quit. The host reconnects
    // when the browser comes back.
    void Disconnected();

protected:
    IBrowserHost() = default;
    // Unique within the process, so that ids of several hosts seen as one never clash.
    static CCreateRequestId NextRequestId()
    {
        static std::atomic<CCreateRequestId> s_nLast{0};
        return ++s_nLast;
    }

private:
    Q_DISABLE_COPY_MOVE(IBrowserHost)
};

} // namespace Twinora::Browser
