#pragma once

// The time sources of the timers and log stamps: the local wall clock, read
// as calendar fields, and a monotonic counter for intervals. One clock serves
// the whole deliverable; tests install a fake one.

#include <cstdint>

namespace common {

struct LocalDateTime {
    std::int32_t year = 0;
    std::int32_t month = 0;  // 1..12
    std::int32_t day = 0;    // 1..31
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime LocalNow() const = 0;
    virtual std::int64_t Counter() const = 0;           // monotonic ticks
    virtual std::int64_t CounterFrequency() const = 0;  // ticks per second
};

// The clock in use: the system's unless a test installed another.
const Clock& CurrentClock();

// Installs `clock` (kept by the caller while installed); null restores the
// system clock.
void SetClock(const Clock* clock);

// The local time of year in seconds, counted from the start of day 1
// (1 January 00:00:00 is 86,400.0), with millisecond resolution; 0 when it
// falls outside 0 .. 31,708,800.
double LocalTimeOfYearSeconds();

}  // namespace common
