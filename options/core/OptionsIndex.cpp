/*
 * Maps list positions to stored numbers and back through two constant tables, searched for an
 * exact match. The order in a table is the order of the list's entries, so inserting a value
 * shifts the indexes after it.
 */
#include "options/core/OptionsIndex.h"

#include <array>
#include <cstddef>

namespace Twinora::Options {

namespace {

constexpr std::array<int, kStepsEntries> kSteps = {5, 10, 15, 20, 255};
constexpr std::array<int, kTimeEntries> kTimes = {60,    300,   900,   3600,  7200,   14400,
                                                  21600, 28800, 43200, 86400, 172800, 604800};

template <typename TArray> int IndexOf(const TArray& values, int nValue)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == nValue)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int IndexToSteps(int nIndex)
{
    return nIndex >= 0 && nIndex < kStepsEntries ? kSteps[static_cast<std::size_t>(nIndex)] : 0;
}

int StepsToIndex(int nSteps)
{
    return IndexOf(kSteps, nSteps);
}

int IndexToTime(int nIndex)
{
    return nIndex >= 0 && nIndex < kTimeEntries ? kTimes[static_cast<std::size_t>(nIndex)] : 0;
}

int TimeToIndex(int nSeconds)
{
    return IndexOf(kTimes, nSeconds);
}

int StepsEntryCount(int nTimeIndex)
{
    // Two entries are indexes 0 and 1, the same two that StepsIndexAfterTimeChange can return, so
    // its result fits the list for every time.
    return nTimeIndex == 0 ? 2 : kStepsEntries;
}

int StepsIndexAfterTimeChange(int nStepsIndex)
{
    return nStepsIndex == 0 ? 0 : 1;
}

} // namespace Twinora::Options
