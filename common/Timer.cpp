/*
 * Keeps a time of year that advances with the monotonic counter, so later changes of the wall
 * clock do not move it until the next Restart. Restart fixes the base and the counter start,
 * Seconds adds the elapsed ticks under the mutex, and Update passes the sum to Set, which clamps
 * it.
 */
#include "common/Timer.h"

#include <cmath>

#include "common/Clock.h"
#include "common/Rounding.h"
#include "common/TimeText.h"
#include "platform/Mutex.h"

namespace common {

namespace {

constexpr std::uint32_t kReadingWaitMs = 30;

}  // namespace

Ctimeclass::Ctimeclass() : current_(LocalTimeOfYearSeconds()) {
    double seconds = 0.0;
    valid_ = SplitSecondsOfYear(current_, day_, hour_, minute_, seconds);
    second_ = FloorToInt(seconds);
    millisecond_ = RoundToInt((seconds - second_) * 1000.0);
    previous_ = current_;
}

void Ctimeclass::Set(double t) {
    previous_ = current_;
    // NaN is tested by name because every comparison with it is false; it would otherwise reach
    // the last branch and be stored as valid.
    if (std::isnan(t) || t < 0.0) {
        current_ = 0.0;
        valid_ = false;
    } else if (t > kMaxSecondsOfYear) {
        current_ = kMaxSecondsOfYear;
        valid_ = false;
    } else {
        current_ = t;
        valid_ = true;
    }
}

Ctimerclass::Ctimerclass()
    : mutexName_("TIMERCLASS_GETTIME_MUTEX_" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this))),
      mutex_(platform::Mutex::ProcessLocal(mutexName_)) {
    // Restart comes first: Update's reading needs the base, tick period and start count it sets.
    Restart();
    Update();
    startValue_ = current_;
}

Ctimerclass::~Ctimerclass() = default;

void Ctimerclass::Restart() {
    const Clock& clock = CurrentClock();
    tickPeriod_ = 1.0 / static_cast<double>(clock.CounterFrequency());
    startCount_ = clock.Counter();
    base_ = LocalTimeOfYearSeconds();
}

double Ctimerclass::ElapsedSeconds() const {
    const std::int64_t now = CurrentClock().Counter();
    const std::int64_t ticks = now >= startCount_ ? now - startCount_ : startCount_ - now;
    return static_cast<double>(ticks) * tickPeriod_;
}

double Ctimerclass::Seconds() {
    if (!mutex_) return -1.0;
    const platform::WaitResult wait = mutex_->Wait(kReadingWaitMs);
    // An abandoned mutex counts as obtained, so the reading goes on and releases it.
    if (wait != platform::WaitResult::Signalled && wait != platform::WaitResult::Abandoned)
        return -1.0;
    const double seconds = base_ + ElapsedSeconds();
    mutex_->Release();
    return seconds;
}

void Ctimerclass::Update() { Set(Seconds()); }

}  // namespace common
