#pragma once

#include "tracelist/core/forest/IClock.h"

namespace Twinora::Test {

// A clock that says what the test sets: 14 November 2023, 22:13:20 UTC, until moved.
class CFixedClock final : public Tracelist::IClock
{
public:
    static constexpr Tracelist::LinkTime kDefaultNow = 1700000000;

    Tracelist::LinkTime Now() const override { return m_tNow; }
    Tracelist::LinkTime m_tNow = kDefaultNow;
};

} // namespace Twinora::Test
