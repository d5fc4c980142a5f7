#pragma once

#include <chrono>
#include <optional>

namespace Twinora::Tracelist {

// When a modified history is saved without being asked: no later than a fixed bound after its
// first unsaved change (later changes do not push the save back, so a steady stream of captures
// cannot keep it from ever happening), but never while the user is in the middle of something
// (a drag, a label edit); then it waits for that to end, looking again every postpone period.
// Pure arithmetic on the times it is given, so that every case is tested without waiting.
class CAutoSaveRule final
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = std::chrono::milliseconds;

    // How long a change may stay unsaved, and how often a save held back by the user's work is
    // tried again.
    static constexpr Duration kBound{60000};
    static constexpr Duration kPostponePeriod{500};

    explicit CAutoSaveRule(Duration bound = kBound, Duration postponePeriod = kPostponePeriod)
        : m_bound(bound), m_postponePeriod(postponePeriod)
    {}

    // The history has turned modified; the bound runs from the first change only.
    void Changed(TimePoint now)
    {
        if (!m_due)
            m_due = now + m_bound;
    }
    // A save that could not even start: the next try is a whole bound away.
    void Failed(TimePoint now) { m_due = now + m_bound; }
    // Saved, by whoever did it, or replaced by a history that is not modified.
    void Saved() { m_due.reset(); }

    bool IsPending() const { return m_due.has_value(); }

    // What to do at `now`: save (Save), nothing at all (Idle), or look again after Wait.
    enum class EAction
    {
        Idle,
        Wait,
        Save,
    };
    struct CDecision
    {
        EAction eAction = EAction::Idle;
        Duration wait{0};
    };
    CDecision Decide(TimePoint now, bool bBusy) const
    {
        if (!m_due)
            return {};
        if (now < *m_due)
            return {EAction::Wait, std::chrono::ceil<Duration>(*m_due - now)};
        if (bBusy)
            return {EAction::Wait, m_postponePeriod};
        return {EAction::Save, Duration{0}};
    }

private:
    Duration m_bound;
    Duration m_postponePeriod;
    std::optional<TimePoint> m_due;
};

} // namespace Twinora::Tracelist
