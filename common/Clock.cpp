/*
 * Supplies wall-clock fields and monotonic ticks through one replaceable clock. CurrentClock
 * returns the installed clock or, while the pointer is null, the system one, and
 * LocalTimeOfYearSeconds reads through it, so a fake clock changes its result too.
 */
#include "common/Clock.h"

#include <atomic>
#include <ctime>

#include "common/Calendar.h"
#include "common/TimeText.h"

namespace common {

namespace {

class SystemClock final : public Clock {
  public:
    LocalDateTime LocalNow() const override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        // The C library counts years from 1900 and months from 0.
        return LocalDateTime{local.tm_year + 1900,
                             local.tm_mon + 1,
                             local.tm_mday,
                             local.tm_hour,
                             local.tm_min,
                             local.tm_sec,
                             static_cast<std::int32_t>(now.tv_nsec / 1'000'000)};
    }
    std::int64_t Counter() const override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Nanoseconds, which is why CounterFrequency must stay at 1,000,000,000.
        return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    std::int64_t CounterFrequency() const override { return 1'000'000'000; }
};

const SystemClock kSystemClock;
std::atomic<const Clock*> installedClock{nullptr};

}  // namespace

const Clock& CurrentClock() {
    // Pairs with the release store in SetClock, so a thread that sees the new pointer also sees
    // the clock fully built.
    const Clock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : kSystemClock;
}

void SetClock(const Clock* clock) { installedClock.store(clock, std::memory_order_release); }

double LocalTimeOfYearSeconds() {
    const LocalDateTime now = CurrentClock().LocalNow();
    const double t = DayOfYearChecked(now.year, now.month, now.day) * 86'400.0 +
                     now.hour * 3'600.0 + now.minute * 60.0 + now.second + now.millisecond * 0.001;
    // The last millisecond of a leap year, day 366, gives 31,708,799.999 and still fits.
    return t >= 0.0 && t <= kMaxSecondsOfYear ? t : 0.0;
}

}  // namespace common
