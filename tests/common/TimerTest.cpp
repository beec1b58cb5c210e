/*
 * Checks the rounding helpers, the local time as seconds of the year, and the two time classes
 * built on such seconds. A fake clock replaces the wall clock and the counter, so elapsed times
 * are set by the test and no test has to sleep. Ctimerclass adds the counter's progress to the
 * wall time taken at its last restart and reads under a mutex. The last test holds that mutex on a
 * second thread to make a reading fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "common/Clock.h"
#include "common/Rounding.h"
#include "common/Timer.h"
#include "platform/Mutex.h"
#include "support/FakeClock.h"

namespace common {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Rounding, LimitsAndWrap) {
    struct Case {
        double x;
        std::int32_t floor, ceil, round;
    };
    // Halves go down: 2.5 gives 2 and -2.5 gives -3. Large values are limited before they wrap:
    // 5e9 gives -1, which is 4294967295 in 32 bits, and not the remainder of 5e9. One past the
    // highest int wraps to the lowest.
    const Case cases[] = {
        {2.5, 2, 3, 2},
        {-2.5, -3, -2, -3},
        {2.51, 2, 3, 3},
        {-0.5, -1, 0, -1},
        {5e9, -1, -1, -1},
        {-3e9, -2147483647, -2147483647, -2147483647},
        {2147483648.0, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
        {2147483647.5, 2147483647, -2147483647 - 1, 2147483647},  // half down before the wrap
        {kNaN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
        EXPECT_EQ(CeilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    }
}

TEST(Rounding, SafeLog10) {
    EXPECT_EQ(SafeLog10(1000.0), 3.0);
    EXPECT_EQ(SafeLog10(0.0), 0.0);
    EXPECT_EQ(SafeLog10(-5.0), 0.0);
    EXPECT_EQ(SafeLog10(kNaN), 0.0);
}

TEST(LocalTimeOfYearSeconds, CountsFromDayOne) {
    test::FakeClock clock({2024, 1, 1, 0, 0, 0, 0});
    // 1 January is day 1, so its midnight is 86,400 and not 0.
    EXPECT_EQ(LocalTimeOfYearSeconds(), 86'400.0);
    clock.SetLocalNow({2024, 3, 1, 13, 7, 9, 250});
    // 1 March 2024 is day 31 + 29 + 1 = 61, and the last field, 250, adds a quarter of a second.
    EXPECT_DOUBLE_EQ(LocalTimeOfYearSeconds(), 61 * 86'400.0 + 13 * 3'600 + 7 * 60 + 9.25);
    clock.SetLocalNow({2023, 12, 31, 23, 59, 59, 999});
    EXPECT_DOUBLE_EQ(LocalTimeOfYearSeconds(), 365 * 86'400.0 + 86'399.999);
}

TEST(Ctimeclass, SetClampsAndKeepsThePreviousValue) {
    test::FakeClock clock;
    Ctimeclass time;
    EXPECT_EQ(time.Current(), 86'400.0);
    EXPECT_TRUE(time.Valid());
    struct Case {
        double t, stored;
        bool valid;
    };
    // The cases run in this order on one object. A value out of range is stored as the nearest
    // limit and NaN as 0, both marked invalid, and the next case must find that stored value as
    // the previous one, not the raw input.
    const Case cases[] = {{-5.0, 0.0, false},
                          {4e7, 31'708'800.0, false},
                          {100.0, 100.0, true},
                          {kNaN, 0.0, false},
                          {31'708'800.0, 31'708'800.0, true}};
    for (const auto& c : cases) {
        const double before = time.Current();
        time.Set(c.t);
        EXPECT_EQ(time.Current(), c.stored) << c.t;
        EXPECT_EQ(time.Valid(), c.valid) << c.t;
        EXPECT_EQ(time.Previous(), before) << c.t;
    }
}

TEST(Ctimerclass, ReadsTheRestartTimePlusTheCounter) {
    test::FakeClock clock({2024, 1, 2, 0, 0, 1, 0});
    Ctimerclass timer;
    EXPECT_EQ(timer.StartValue(), 2 * 86'400.0 + 1.0);
    clock.Advance(2.5);
    EXPECT_DOUBLE_EQ(timer.Seconds(), 2 * 86'400.0 + 3.5);
    // The wall clock is read only at a restart.
    clock.SetLocalNow({2024, 1, 5, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(timer.Seconds(), 2 * 86'400.0 + 3.5);
    // A restart takes the new wall time and also begins counting afresh: the 2.5 seconds from
    // before are not added to 5 January.
    timer.Restart();
    EXPECT_DOUBLE_EQ(timer.Seconds(), 5 * 86'400.0);
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.Current(), 5 * 86'400.0);
}

TEST(Ctimerclass, CounterGoingBackwardsGivesThePositiveDifference) {
    test::FakeClock clock;
    Ctimerclass timer;
    clock.Advance(-4.0);
    // The counter moved by -4, and its size without the sign is what counts.
    EXPECT_DOUBLE_EQ(timer.ElapsedSeconds(), 4.0);
}

TEST(Ctimerclass, ReadingFailsWhileAnotherThreadHoldsItsMutex) {
    test::FakeClock clock;
    Ctimerclass timer;
    // The object's address is part of the name, so two timers alive at the same time do not share
    // a mutex.
    EXPECT_EQ(timer.MutexName(), "TIMERCLASS_GETTIME_MUTEX_" +
                                     std::to_string(reinterpret_cast<std::uintptr_t>(&timer)));
    EXPECT_EQ(platform::Mutex::OpenNamed(timer.MutexName()), nullptr)
        << "known in this process only: nothing in shared memory";
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        auto mutex = platform::Mutex::ProcessLocal(timer.MutexName());
        ASSERT_TRUE(mutex);
        mutex->Wait(platform::kInfinite);
        // Set only once the mutex is held. The main thread waits for it, so the reading below is
        // sure to meet a taken mutex.
        held = true;
        while (!done) std::this_thread::yield();
        mutex->Release();
    });
    while (!held) std::this_thread::yield();
    // A failed reading is -1, which no valid time can be. Update then leaves 0 marked invalid,
    // just as Set does with a negative time, so callers must check Valid.
    EXPECT_EQ(timer.Seconds(), -1.0);
    timer.Update();
    EXPECT_EQ(timer.Current(), 0.0);
    EXPECT_FALSE(timer.Valid());
    done = true;
    holder.join();
    // After the join the mutex is free, and the next reading is right again without a restart.
    EXPECT_EQ(timer.Seconds(), 86'400.0);
}

}  // namespace
}  // namespace common
