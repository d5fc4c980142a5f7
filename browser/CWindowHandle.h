#pragma once

#include "browser/BrowserTypes.h"
#include "browser/IBrowserWindow.h"

#include <memory>

namespace Twinora {

// A counted reference to a browser window, as a link keeps it for the window that showed its
// page: every copy holds one reference, and the window object lives as long as some handle (or
// the browser layer) refers to it. An empty handle refers to no window. Two handles are equal
// when both refer to a window and the windows are the same one (equal ids): the layer may hand
// out several objects for one window over time. An empty handle equals only an empty one. Never
// stored in a history file.
class CWindowHandle final
{
public:
    CWindowHandle() = default;
    explicit CWindowHandle(Browser::CWindowRef spWindow) : m_spWindow(std::move(spWindow)) {}

    bool IsEmpty() const { return m_spWindow == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }
    void Reset() { m_spWindow.reset(); }

    const Browser::CWindowRef& Get() const { return m_spWindow; }

    // The back end's own window type, or null when the handle is empty or refers to a window of
    // another type.
    template <typename T> std::shared_ptr<T> As() const { return std::dynamic_pointer_cast<T>(m_spWindow); }

    // The number of handles (and layer references) that keep the window alive.
    long UseCount() const { return m_spWindow.use_count(); }

    // Whether this handle refers to the same window as spWindow (never when either is empty).
    bool IsSameWindow(const Browser::CWindowRef& spWindow) const
    {
        return m_spWindow != nullptr && spWindow != nullptr && m_spWindow->IsSameWindow(*spWindow);
    }

    friend bool operator==(const CWindowHandle& a, const CWindowHandle& b)
    {
        if (a.IsEmpty() || b.IsEmpty())
            return a.IsEmpty() && b.IsEmpty();
        return a.IsSameWindow(b.m_spWindow);
    }

private:
    Browser::CWindowRef m_spWindow;
};

} // namespace Twinora
