#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/sim/SimSchedule.h"

namespace driver::test {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct Stall {
    std::int64_t at = 0;  // the host stops running the thread here...
    std::int64_t length = 0;  // ...for this long
};

// The blocks a run built: when each was built, and its place on the grid
// (the time its frames carry).
struct Built {
    std::vector<std::int64_t> wakes;
    std::vector<std::int64_t> dues;
};

// The simulator thread's loop on a clock of the test's own: it sleeps until
// the schedule's time (or the end of a stall that covers it), builds for
// `buildNs` and asks for the next time.
Built RunThread(std::int64_t periodNs, std::int64_t buildNs, Stall stall, std::int64_t untilNs) {
    SimSchedule schedule;
    Built run;
    std::int64_t now = 0;
    for (;;) {
        std::int64_t wake = schedule.BuildAt(now, periodNs);
        if (wake >= untilNs) return run;
        if (wake >= stall.at && wake < stall.at + stall.length) wake = stall.at + stall.length;
        wake = std::max(wake, now);
        schedule.Built(wake);
        run.wakes.push_back(wake);
        run.dues.push_back(schedule.Due());
        now = wake + buildNs;
    }
}

// How many blocks' times lie further apart than one period.
int TimeGaps(const Built& run, std::int64_t periodNs) {
    int gaps = 0;
    for (std::size_t k = 1; k < run.dues.size(); ++k) gaps += run.dues[k] - run.dues[k - 1] != periodNs;
    return gaps;
}

std::int64_t ClosestPair(const std::vector<std::int64_t>& wakes) {
    std::int64_t closest = INT64_MAX;
    for (std::size_t k = 1; k < wakes.size(); ++k) closest = std::min(closest, wakes[k] - wakes[k - 1]);
    return closest;
}

// A late thread used to build the blocks it missed back to back, a build's
// time apart: each overwrote the last in the channel's one-block buffer
// before a consumer woken by the same stall could copy it.
TEST(SimScheduleTest, KeepsTheRateWithoutBunchingBlocksAfterTheHostStallsTheThread) {
    struct Case {
        const char* what;
        std::int64_t period;
        std::int64_t build;
        Stall stall;
        std::int64_t blocks;  // in 3 s
    };
    const Case cases[] = {
        {"never late", 31 * kMs, 1 * kMs, {}, 96},
        {"late by less than half a period", 31 * kMs, 1 * kMs, {500 * kMs, 40 * kMs}, 96},
        {"stalled for five periods", 31 * kMs, 1 * kMs, {500 * kMs, 150 * kMs}, 96},
        {"builds taking most of a period", 31 * kMs, 20 * kMs, {500 * kMs, 150 * kMs}, 96},
        {"the shortest period", 1 * kMs, 100'000, {500 * kMs, 90 * kMs}, 3000},
        // Behind by more than a second, the grid starts afresh after the stall.
        {"stalled for two seconds", 100 * kMs, 1 * kMs, {500 * kMs, 2000 * kMs}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Built run = RunThread(c.period, c.build, c.stall, 3000 * kMs);
        EXPECT_NEAR(static_cast<double>(run.wakes.size()), static_cast<double>(c.blocks), 1.0);
        EXPECT_GE(ClosestPair(run.wakes), c.period / 2);
        // The frames' times run on from block to block however late the
        // blocks were built; only a grid laid afresh leaves a gap.
        EXPECT_EQ(TimeGaps(run, c.period), c.stall.length > SimSchedule::kMaxCatchUpNs ? 1 : 0);
    }
}

// On time, the thread wakes exactly on its grid: slow builds do not add up.
TEST(SimScheduleTest, WakesOnTheGridWhateverTheBuildTakes) {
    for (const std::int64_t build : {std::int64_t{0}, 5 * kMs, 29 * kMs}) {
        const Built run = RunThread(30 * kMs, build, {}, 1000 * kMs);
        ASSERT_FALSE(run.wakes.empty());
        for (std::size_t k = 0; k < run.wakes.size(); ++k) {
            EXPECT_EQ(run.wakes[k], static_cast<std::int64_t>(k + 1) * 30 * kMs) << "block " << k;
            EXPECT_EQ(run.dues[k], run.wakes[k]) << "block " << k;
        }
    }
}

// A stopped stream lays a new grid one period after it goes on; a block
// not built (cut short by a hold) keeps its place and is asked for again,
// at once when its time has passed.
TEST(SimScheduleTest, ARestartLaysANewGridFromNowAndABlockNotBuiltKeepsItsPlace) {
    SimSchedule schedule;
    EXPECT_EQ(schedule.BuildAt(0, 10 * kMs), 10 * kMs);
    schedule.Built(10 * kMs);
    EXPECT_EQ(schedule.BuildAt(11 * kMs, 10 * kMs), 20 * kMs);
    // Not built: the hold ends at 43 ms.
    EXPECT_EQ(schedule.BuildAt(43 * kMs, 10 * kMs), 20 * kMs);
    EXPECT_EQ(schedule.Due(), 20 * kMs);
    schedule.Built(43 * kMs);
    EXPECT_EQ(schedule.BuildAt(44 * kMs, 10 * kMs), 48 * kMs) << "half a period after the last";
    EXPECT_EQ(schedule.Due(), 30 * kMs);
    schedule.Restart();
    EXPECT_EQ(schedule.BuildAt(57 * kMs, 10 * kMs), 67 * kMs);
    EXPECT_EQ(schedule.Due(), 67 * kMs);
}

// Frame times follow the monotonic clock from one reading of the library
// clock (whose milliseconds would make them jitter), and take it again
// when the two part: a step of the host's clock, or the year's end.
TEST(SimTimeBaseTest, StepsWithTheMonotonicClockAndFollowsAStepOfTheLibraryClock) {
    constexpr double kDay = 86'400.0;
    SimTimeBase base;
    EXPECT_DOUBLE_EQ(base.SecondsOfYear(5 * kMs, 0, 100 * kDay + 0.001), 100 * kDay + 0.006);
    // The library clock read 0.4 ms off, in its whole milliseconds: kept.
    EXPECT_DOUBLE_EQ(base.SecondsOfYear(8'192'000, 8'192'000, 100 * kDay + 0.009),
                     100 * kDay + 0.001 + 0.008192);
    // Set back by an hour.
    EXPECT_DOUBLE_EQ(base.SecondsOfYear(20 * kMs, 10 * kMs, 100 * kDay - 3600.0),
                     100 * kDay - 3600.0 + 0.010);
    // New Year: day 1 again.
    EXPECT_DOUBLE_EQ(base.SecondsOfYear(30 * kMs, 30 * kMs, kDay + 0.5), kDay + 0.5);
}

}  // namespace
}  // namespace driver::test
