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

// The simulator thread's loop on a clock of the test's own: it sleeps until
// the schedule's time (or the end of a stall that covers it), builds for
// `buildNs` and asks for the next time. Returns the wake-up times.
std::vector<std::int64_t> RunThread(std::int64_t periodNs, std::int64_t buildNs, Stall stall,
                                    std::int64_t untilNs) {
    SimSchedule schedule;
    std::vector<std::int64_t> wakes;
    std::int64_t now = 0;
    for (;;) {
        std::int64_t wake = schedule.Next(now, periodNs);
        if (wake >= untilNs) return wakes;
        if (wake >= stall.at && wake < stall.at + stall.length) wake = stall.at + stall.length;
        wake = std::max(wake, now);
        schedule.Woke(wake);
        wakes.push_back(wake);
        now = wake + buildNs;
    }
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
        const std::vector<std::int64_t> wakes = RunThread(c.period, c.build, c.stall, 3000 * kMs);
        EXPECT_NEAR(static_cast<double>(wakes.size()), static_cast<double>(c.blocks), 1.0);
        EXPECT_GE(ClosestPair(wakes), c.period / 2);
    }
}

// On time, the thread wakes exactly on its grid: slow builds do not add up.
TEST(SimScheduleTest, WakesOnTheGridWhateverTheBuildTakes) {
    for (const std::int64_t build : {std::int64_t{0}, 5 * kMs, 29 * kMs}) {
        const std::vector<std::int64_t> wakes = RunThread(30 * kMs, build, {}, 1000 * kMs);
        ASSERT_FALSE(wakes.empty());
        for (std::size_t k = 0; k < wakes.size(); ++k)
            EXPECT_EQ(wakes[k], static_cast<std::int64_t>(k + 1) * 30 * kMs) << "block " << k;
    }
}

// A hold or a pause restarts the grid one period after the thread goes on.
TEST(SimScheduleTest, ARestartLaysANewGridFromNow) {
    SimSchedule schedule;
    EXPECT_EQ(schedule.Next(0, 10 * kMs), 10 * kMs);
    schedule.Woke(10 * kMs);
    EXPECT_EQ(schedule.Next(11 * kMs, 10 * kMs), 20 * kMs);
    schedule.Restart();
    EXPECT_EQ(schedule.Next(57 * kMs, 10 * kMs), 67 * kMs);
}

}  // namespace
}  // namespace driver::test
