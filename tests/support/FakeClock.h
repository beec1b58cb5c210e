/*
 * Puts time under a test's control through two independent values, a wall time behind a mutex and
 * an atomic tick counter. Destruction passes null to common::SetClock rather than the clock set
 * before, so objects must not overlap.
 */
#pragma once

#include <atomic>
#include <mutex>

#include "common/Clock.h"

namespace test {

// A clock whose wall time and counter the test sets; installed for the life
// of the object. Readable from any thread.
class FakeClock final : public common::Clock {
  public:
    explicit FakeClock(common::LocalDateTime now = {2024, 1, 1, 0, 0, 0, 0}) : now_(now) {
        common::SetClock(this);
    }
    ~FakeClock() override { common::SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void SetLocalNow(common::LocalDateTime now) {
        std::lock_guard lock(nowLock_);
        now_ = now;
    }
    void SetCounter(std::int64_t ticks) { counter_.store(ticks); }
    // Moves the counter but not the wall time, and drops fractions of a tick: 0.5 s adds 500,000,
    // while 0.0000015 s adds 1.
    void Advance(double seconds) { counter_ += static_cast<std::int64_t>(seconds * kFrequency); }

    common::LocalDateTime LocalNow() const override {
        std::lock_guard lock(nowLock_);
        return now_;
    }
    std::int64_t Counter() const override { return counter_.load(); }
    std::int64_t CounterFrequency() const override { return kFrequency; }

    static constexpr std::int64_t kFrequency = 1'000'000;

  private:
    mutable std::mutex nowLock_;
    common::LocalDateTime now_;
    std::atomic<std::int64_t> counter_{1'000'000'000};
};

}  // namespace test
