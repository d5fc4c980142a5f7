#pragma once

namespace Twinora::Options {

// The Tracelist page offers the colour steps and the fading time as lists; the store keeps the
// values. An index names an entry of the list, -1 none.

// Steps: "5", "10", "15", "20" and "Maximum" (255). An index outside the list gives 0.
int IndexToSteps(int nIndex);
// The entry holding exactly nSteps, or -1 (a stored 7 is no entry, not the "5" below it).
int StepsToIndex(int nSteps);
inline constexpr int kStepsEntries = 5;

// Time in seconds: 1, 5 and 15 minutes, 1, 2, 4, 6, 8 and 12 hours, 1 and 2 days, 1 week. An
// index outside the list gives 0 seconds; seconds that are no entry give -1.
int IndexToTime(int nIndex);
int TimeToIndex(int nSeconds);
inline constexpr int kTimeEntries = 12;

// With one minute to fade in, only "5" and "10" steps are offered.
int StepsEntryCount(int nTimeIndex);
// The steps entry selected when the user picks another time: "5" stays "5", anything else
// (no entry too) becomes "10", which every time offers.
int StepsIndexAfterTimeChange(int nStepsIndex);

// What is written for a value shown as a list: the entry the user picked, else the stored value
// as it was, so that a value the list lacks survives an OK that never touched it.
struct SListChoice
{
    int m_nStored = 0;
    int m_nIndex = -1;
    bool m_bPicked = false;

    static SListChoice FromStored(int nStored, int (*toIndex)(int))
    {
        return {nStored, toIndex(nStored), false};
    }
    void Pick(int nIndex)
    {
        m_nIndex = nIndex;
        m_bPicked = true;
    }
    int ValueToSave(int (*toValue)(int)) const { return m_bPicked ? toValue(m_nIndex) : m_nStored; }
};

} // namespace Twinora::Options
