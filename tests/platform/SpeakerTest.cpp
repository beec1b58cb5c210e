/*
 * Checks Beep through the record it leaves rather than by sound: each call's frequency and
 * duration is read back with RecordedBeeps. The record and the waiting switch outlive a single
 * test, so the fixture resets both before and after. With waiting off, a beep of many seconds
 * returns at once; one test switches it on to see that the caller is held.
 */
#include "platform/Speaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

class SpeakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBeepWaiting(false);
        ClearRecordedBeeps();
    }
    void TearDown() override {
        SetBeepWaiting(true);
        ClearRecordedBeeps();
    }
};

TEST_F(SpeakerTest, RecordsEveryBeepInOrder) {
    EXPECT_TRUE(Beep(0, 0));
    EXPECT_TRUE(Beep(1000, 100));
    EXPECT_TRUE(Beep(440, 250));
    EXPECT_EQ(RecordedBeeps(), (std::vector<BeepRecord>{{0, 0}, {1000, 100}, {440, 250}}));

    ClearRecordedBeeps();
    EXPECT_TRUE(RecordedBeeps().empty());
    Beep(2000, 5);
    EXPECT_EQ(RecordedBeeps(), (std::vector<BeepRecord>{{2000, 5}}));
}

TEST_F(SpeakerTest, KeepsOnlyTheNewestBeeps) {
    // Beeps numbered by frequency, 904 more than fit: 0 to 903 are dropped and 904 becomes the
    // oldest one kept.
    const std::uint32_t total = kBeepRecordCapacity + 904;
    for (std::uint32_t i = 0; i < total; ++i) Beep(i, 1);
    const auto beeps = RecordedBeeps();
    ASSERT_EQ(beeps.size(), kBeepRecordCapacity);
    EXPECT_EQ(beeps.front().frequencyHz, 904u);
    EXPECT_EQ(beeps.back().frequencyHz, total - 1);
}

TEST_F(SpeakerTest, WaitingSwitchesOnAndOff) {
    // Off: a long beep comes back at once (loosely: well before its length).
    auto start = std::chrono::steady_clock::now();
    Beep(440, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // On: the caller is held at least for the beep.
    SetBeepWaiting(true);
    start = std::chrono::steady_clock::now();
    Beep(880, 30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(RecordedBeeps(), (std::vector<BeepRecord>{{440, 20000}, {880, 30}}));
}

TEST_F(SpeakerTest, BeepsFromManyThreadsAreAllRecordedInTheirOrder) {
    constexpr std::uint32_t kThreads = 4;
    // The 4 x 500 = 2000 beeps must fit in kBeepRecordCapacity, or the oldest would be dropped and
    // the size check would fail.
    constexpr std::uint32_t kBeeps = 500;
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (std::uint32_t i = 0; i < kBeeps; ++i) Beep(t, i);
        });
    }
    for (auto& thread : threads) thread.join();

    const auto beeps = RecordedBeeps();
    ASSERT_EQ(beeps.size(), kThreads * kBeeps);
    // Threads may interleave, but each one's beeps must stay in order: the frequency names the
    // thread, and next holds the duration due from it.
    std::vector<std::uint32_t> next(kThreads, 0);
    for (const BeepRecord& beep : beeps) {
        ASSERT_LT(beep.frequencyHz, kThreads);
        EXPECT_EQ(beep.durationMs, next[beep.frequencyHz]++);
    }
}

}  // namespace
}  // namespace platform
