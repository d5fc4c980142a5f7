#pragma once

#include "tracelist/core/forest/CLinkInfo.h"

namespace Twinora::Tracelist {

// Where the rules get the time from, so that tests can fix it: the times a new link is given
// decide its age colour and when it expires.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual LinkTime Now() const = 0;

protected:
    IClock() = default;
    IClock(const IClock&) = default;
    IClock& operator=(const IClock&) = default;
};

// The wall clock, in the history file's 32-bit seconds.
class CSystemClock final : public IClock
{
public:
    LinkTime Now() const override { return CurrentLinkTime(); }
};

} // namespace Twinora::Tracelist
