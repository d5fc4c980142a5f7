#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <vector>

// What the benchmarks share: a home of their own, waiting on the event loop, and percentiles.
namespace Twinora::Bench {

// Points every per-user folder at home (made private), so that a run neither meets a browser
// host the user runs nor touches the user's settings and profile. Before the application object.
inline void UsePrivateHome(const QTemporaryDir& home)
{
    for (const char* szVariable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(szVariable, home.path().toLocal8Bit());
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The value below which fPercent per cent of the values lie (0 for none).
inline double Percentile(std::vector<double> values, double fPercent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t nIndex = std::min(
        values.size() - 1, static_cast<std::size_t>(fPercent / 100.0 * static_cast<double>(values.size())));
    return values[nIndex];
}

inline double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until condition holds or nMs have passed; whether it holds.
template <typename TCondition> bool WaitFor(TCondition&& condition, int nMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < nMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

} // namespace Twinora::Bench
