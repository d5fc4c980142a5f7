/*
 * Gives tests a window that does nothing: commands return false, and queries give an empty or
 * false answer, except that it calls itself resizable. Its one piece of state is the id, set at
 * construction and constant afterwards. Code that asks IsOpen first takes it for a closed window.
 */
#pragma once

#include "browser/IBrowserWindow.h"

#include <atomic>

namespace Twinora::Test {

// A browser window that only has an identity, for tests of the forest that keep window
// references on links but never talk to a browser. Every instance is a window of its own.
class CTestWindow final : public Browser::IBrowserWindow
{
public:
    CTestWindow() : m_strId(QStringLiteral("test-window-%1").arg(NextId())) {}

    QString Id() const override { return m_strId; }
    QString LocationUrl() const override { return {}; }
    QString LocationName() const override { return {}; }
    bool IsBusy() const override { return false; }
    bool IsVisible() const override { return false; }
    QRect Bounds() const override { return {}; }
    bool IsOpen() const override { return false; }
    bool Navigate(const Browser::CNavigateRequest&) override { return false; }
    bool GoHome() override { return false; }
    bool Quit() override { return false; }
    bool SetVisible(bool) override { return false; }
    bool SetBounds(const QRect&) override { return false; }
    bool BringToFront() override { return false; }
    bool MoveTo(const QPoint&) override { return false; }
    bool SetResizable(bool) override { return false; }
    bool IsResizable() const override { return true; }
    bool SetCaption(const QString&) override { return false; }
    QString Caption() const override { return {}; }
    QList<Browser::CFrame> Frames() const override { return {}; }
    Browser::CScrollMetrics Metrics(int) const override { return {}; }
    bool ScrollTo(int, int, int) override { return false; }
    bool SetInterceptNavigations(bool) override { return false; }
    bool IsInterceptingNavigations() const override { return false; }
    bool GoHistory(int) override { return false; }
    bool RecordResponses(qint64) override { return false; }
    bool ServeFrom(const Browser::CWindowRef&) override { return false; }

private:
    static int NextId()
    {
        // One counter serves the whole process, even when several source files include this
        // header, and being atomic it hands out distinct numbers across threads. The postfix
        // increment returns the old value, so the first window is test-window-1, the next
        // test-window-2.
        static std::atomic<int> s_nNext{1};
        return s_nNext++;
    }

    QString m_strId;
};

} // namespace Twinora::Test
