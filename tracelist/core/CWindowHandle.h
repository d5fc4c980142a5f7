#pragma once

#include <memory>

namespace Twinora {

// What a browser back end hands out for one of its windows. The link forest only keeps and
// compares these; the back end that made one gets its own type back with CWindowHandle::As.
class CWindowObject
{
public:
    virtual ~CWindowObject() = default;

protected:
    CWindowObject() = default;
    CWindowObject(const CWindowObject&) = default;
    CWindowObject& operator=(const CWindowObject&) = default;
};

// A counted reference to a browser window, as a link keeps it for the window that showed its
// page: every copy holds one reference, and the window object lives as long as some handle (or
// its back end) refers to it. An empty handle refers to no window. Two handles are equal when
// they refer to the same window object. Never stored in a history file.
class CWindowHandle final
{
public:
    CWindowHandle() = default;
    explicit CWindowHandle(std::shared_ptr<CWindowObject> spWindow) : m_spWindow(std::move(spWindow)) {}

    bool IsEmpty() const { return m_spWindow == nullptr; }
    explicit operator bool() const { return !IsEmpty(); }
    void Reset() { m_spWindow.reset(); }

    // The back end's own window type, or null when the handle is empty or refers to a window of
    // another type.
    template <typename T> std::shared_ptr<T> As() const { return std::dynamic_pointer_cast<T>(m_spWindow); }

    // The number of handles (and back-end references) that keep the window alive.
    long UseCount() const { return m_spWindow.use_count(); }

    friend bool operator==(const CWindowHandle& a, const CWindowHandle& b)
    {
        return a.m_spWindow == b.m_spWindow;
    }

private:
    std::shared_ptr<CWindowObject> m_spWindow;
};

} // namespace Twinora
