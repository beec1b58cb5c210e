#include "core/dataready/LostFrameCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using core::dataready::BlockShape;
using core::dataready::LostFrameCounter;

constexpr int kLost = -1;  // a frame whose status has bit 14 clear
constexpr double kDay = 86'400.0;

struct Block {
    std::vector<int> counters;  // one per frame, or kLost
    double time = -1.0;
    std::uint32_t framesTotal = 0;
};

struct Case {
    std::string name;
    BlockShape shape;
    double rate;  // minor frames per second; 0 leaves the timing check off
    std::vector<Block> blocks;
    std::uint32_t lostFrames;
    std::uint32_t missedBlocks;
};

// Three data words after the five header words.
constexpr std::int32_t kFrameWords = 8;

std::vector<std::uint16_t> MakeBlock(const std::vector<int>& counters) {
    std::vector<std::uint16_t> words(counters.size() * kFrameWords, 0xAAAA);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        const int c = counters[i];
        words[4 + i * kFrameWords] =
            c == kLost ? 0x0123 : static_cast<std::uint16_t>(0x4000 | (c & 0x3FF));
    }
    return words;
}

BlockShape Shape(std::int16_t first, std::int16_t last, std::uint32_t minors, std::int16_t fpi) {
    return BlockShape{first, last, minors, kFrameWords, fpi};
}

// Counters 0..63 in blocks of four frames at 1,000 frames a second, with a
// driver count that rises by four per block.
std::vector<Block> Blocks(std::vector<std::vector<int>> counters, double start = 100.0) {
    std::vector<Block> blocks;
    std::uint32_t total = 5000;
    double time = start;
    for (auto& frames : counters) {
        blocks.push_back({frames, time, total});
        total += 4;
        time += 0.004;
    }
    return blocks;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"frame marked lost", Shape(0, 63, 64, 4), 0.0, Blocks({{0, 1, kLost, 3}}), 1, 0},
        {"marked lost frame keeps its counter slot", Shape(0, 63, 64, 4), 0.0,
         Blocks({{4, 5, kLost, 7}, {8, 9, 10, 11}}), 1, 0},
        {"counter gap of one", Shape(0, 63, 64, 4), 0.0, Blocks({{8, 9, 10, 12}}), 1, 0},
        {"counter gap across blocks counts each frame", Shape(0, 63, 64, 4), 0.0,
         Blocks({{0, 1, 2, 3}, {7, 8, 9, 10}}), 3, 0},
        {"counter wraps from last to first frame", Shape(0, 63, 64, 4), 0.0,
         Blocks({{60, 61, 62, 63}, {0, 1, 2, 3}}), 0, 0},
        {"counter wraps with first frame 1", Shape(1, 16, 16, 4), 0.0,
         Blocks({{13, 14, 15, 16}, {1, 2, 3, 4}}), 0, 0},
        {"gap over the wrap", Shape(0, 63, 64, 4), 0.0, Blocks({{60, 61, 62, 63}, {2, 3, 4, 5}}),
         2, 0},
        {"counter outside the frame range", Shape(0, 15, 16, 4), 0.0,
         Blocks({{0, 1, 2, 3}, {4, 40, 6, 7}}), 1, 0},
        {"one minor frame per major frame: counters not checked", Shape(0, 63, 1, 4), 0.0,
         Blocks({{0, 9, 3, kLost}}), 1, 0},
        {"first block after the start is the reference", Shape(0, 63, 64, 4), 1000.0,
         Blocks({{37, 38, 39, 40}, {41, 42, 43, 44}}), 0, 0},
        {"driver count from before the start is no missed block", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, 1.0, 123'456}, {{4, 5, 6, 7}, 1.004, 123'460}}, 0, 0},
        {"missed block: one per gap whatever its size", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, -1, 4}, {{4, 5, 6, 7}, -1, 8}, {{36, 37, 38, 39}, -1, 40},
          {{40, 41, 42, 43}, -1, 44}},
         28, 1},
        // The counters come round to where they were and no rate is known
        // yet: only the driver's count sees the cycle's frames.
        {"missed blocks a whole counter cycle long", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, 10.000, 4}, {{4, 5, 6, 7}, 10.068, 72}}, 64, 1},
        {"a frame marked lost beside a missed block", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, -1, 4}, {{8, kLost, 10, 11}, -1, 12}}, 5, 1},
        {"a driver that keeps no count misses no block", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, -1, 0}, {{4, 5, 6, 7}, -1, 0}, {{8, 9, 10, 11}, -1, 0}}, 0, 0},
        {"driver count wraps", Shape(0, 63, 64, 4), 0.0,
         {{{0, 1, 2, 3}, -1, 0xFFFFFFFEu}, {{4, 5, 6, 7}, -1, 2}}, 0, 0},
        {"time gap of four periods with one frame a block", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 10.000, 1}, {{0}, 10.004, 2}}, 3, 0},
        {"time gap replaces the counters' count", Shape(0, 63, 64, 4), 1000.0,
         {{{0, 1, 2, 3}, 10.000, 4}, {{6, 7, 8, 9}, 10.006, 8}}, 2, 0},
        {"no rate: no timing check", Shape(0, 0, 1, 1), 0.0,
         {{{0}, 10.000, 1}, {{0}, 10.004, 2}}, 0, 0},
        {"tags early or late by under half a frame are jitter", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 10.0000, 1}, {{0}, 10.0014, 2}, {{0}, 10.0018, 3}, {{0}, 10.0032, 4}}, 0, 0},
        {"a block early by more than half a frame loses nothing", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 10.000, 1}, {{0}, 10.0003, 2}}, 0, 0},
        {"year end", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 365 * kDay + 86'399.9995, 1}, {{0}, kDay + 0.0005, 2}, {{0}, kDay + 0.0015, 3}},
         0, 0},
        {"leap year end", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 366 * kDay + 86'399.9995, 1}, {{0}, kDay + 0.0025, 2}}, 2, 0},
        {"midnight inside the year", Shape(0, 0, 1, 1), 1000.0,
         {{{0}, 41 * kDay + 86'399.9995, 1}, {{0}, 42 * kDay + 0.0005, 2}}, 0, 0},
    };
    return cases;
}

TEST(LostFrameCounterTest, CountsBlockSequences) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        LostFrameCounter counter;
        counter.Start(c.shape, std::nullopt);
        counter.SetFrameRate(c.rate);
        for (const Block& block : c.blocks) {
            const auto words = MakeBlock(block.counters);
            counter.CountBlock(words.data(), static_cast<int>(block.counters.size()), block.time,
                               block.framesTotal);
        }
        EXPECT_EQ(counter.LostFrames(), c.lostFrames);
        EXPECT_EQ(counter.MissedBlocks(), c.missedBlocks);
        EXPECT_EQ(counter.FramesTransferred(), c.blocks.back().framesTotal);
    }
}

// The frames of the blocks missed, from the driver's count: what the lost
// frames come to when every loss is a block the thread missed.
TEST(LostFrameCounterTest, FramesMissedAreTheFramesOfTheBlocksTheDriverMadeBetween) {
    struct Sequence {
        const char* name;
        std::vector<std::uint32_t> totals;  // blocks of four frames
        std::uint32_t framesMissed;
    };
    const Sequence sequences[] = {
        {"none missed", {4, 8, 12}, 0},
        {"seven blocks in one gap, one in another", {4, 8, 40, 44, 52}, 32},
        {"across the count's wrap", {0xFFFFFFFCu, 4}, 4},
        {"a count that went back tells no number", {400, 8, 12}, 0},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        LostFrameCounter counter;
        counter.Start(Shape(0, 0, 1, 4), std::nullopt);
        const auto words = MakeBlock({0, 0, 0, 0});
        for (const std::uint32_t total : sequence.totals) counter.CountBlock(words.data(), 4, -1.0, total);
        EXPECT_EQ(counter.FramesMissed(), sequence.framesMissed);
        // Nothing else was lost, and neither counters nor times tell a gap
        // here: the lost frames are the missed blocks' frames.
        EXPECT_EQ(counter.LostFrames(), sequence.framesMissed);
    }
}

// A wake-up for a block that was read with the one before it: the driver's
// count has not moved, so the block is not read (archived, counted) again.
TEST(LostFrameCounterTest, ABlockIsReadOnceByTheDriversCount) {
    LostFrameCounter counter;
    counter.Start(Shape(0, 63, 64, 4), std::nullopt);
    EXPECT_FALSE(counter.AlreadyRead(44)) << "nothing read since the start";
    const auto words = MakeBlock({0, 1, 2, 3});
    counter.CountBlock(words.data(), 4, -1, 44);
    EXPECT_TRUE(counter.AlreadyRead(44));
    EXPECT_FALSE(counter.AlreadyRead(48));
    EXPECT_FALSE(counter.AlreadyRead(0)) << "a driver that keeps no count";
    counter.Start(Shape(0, 63, 64, 4), std::nullopt);
    EXPECT_FALSE(counter.AlreadyRead(44)) << "a start forgets the count";
}

// A run counted from where the driver's count stood at its start, and
// closed at its end: blocks taken and frames counted missed come to the
// frames the driver moved between the two. Before, the first block taken
// was the reference and a run was never closed: the blocks before the
// first one taken (the enable's, never announced; those made while the
// reader started) and those after the last one taken were counted nowhere.
TEST(LostFrameCounterTest, ARunCountsEveryFrameFromItsStartToItsEnd) {
    struct Run {
        const char* name;
        std::optional<std::uint32_t> from;
        std::vector<std::uint32_t> taken;  // the driver's count of each block taken
        std::optional<std::uint32_t> end;  // the driver's count when the stream stops
        std::uint32_t missedBlocks;
        std::uint32_t framesMissed;
        std::optional<std::uint32_t> position;
    };
    const Run runs[] = {
        {"after a load: the enable's block, never announced", 0, {8, 12}, 12, 1, 4, 12},
        {"blocks made before the reader started", 0, {20, 24}, std::nullopt, 1, 16, 24},
        {"taken over at the old reader's last block", 40, {44, 48}, 48, 0, 0, 48},
        {"blocks moved after the last one taken", 40, {44}, 56, 1, 12, 56},
        {"a stop before any block", 40, {}, 52, 1, 12, 52},
        {"a count that went back at the stop tells nothing", 40, {44}, 8, 0, 0, 44},
        {"a driver that keeps no count", 0, {0, 0}, 0, 0, 0, 0},
        {"no start known: the first block is the reference",
         std::nullopt,
         {100, 104},
         112,
         1,
         8,
         112},
        {"nothing known at all", std::nullopt, {}, 52, 0, 0, std::nullopt},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        LostFrameCounter counter;
        counter.Start(Shape(0, 0, 1, 4), run.from);
        const auto words = MakeBlock({0, 0, 0, 0});
        for (const std::uint32_t total : run.taken)
            counter.CountBlock(words.data(), 4, -1.0, total);
        if (run.end) counter.EndRun(*run.end);
        EXPECT_EQ(counter.MissedBlocks(), run.missedBlocks);
        EXPECT_EQ(counter.FramesMissed(), run.framesMissed);
        EXPECT_EQ(counter.LostFrames(), run.framesMissed);
        EXPECT_EQ(counter.RunPosition(), run.position);
    }
}

// The last block an earlier reader of the run took is read already: a
// reader taking the run over never takes it again.
TEST(LostFrameCounterTest, ARunTakenOverKnowsTheLastBlockTaken) {
    LostFrameCounter counter;
    counter.Start(Shape(0, 63, 64, 4), 44);
    EXPECT_TRUE(counter.AlreadyRead(44));
    EXPECT_FALSE(counter.AlreadyRead(48));
}

TEST(LostFrameCounterTest, RestartForgetsCountersTimesAndDriverCount) {
    LostFrameCounter counter;
    counter.Start(Shape(0, 63, 64, 4), std::nullopt);
    counter.SetFrameRate(1000.0);
    for (const Block& block : Blocks({{0, 1, 2, 3}, {4, 5, 6, 7}})) {
        const auto words = MakeBlock(block.counters);
        counter.CountBlock(words.data(), 4, block.time, block.framesTotal);
    }
    // The stream is stopped and started again: the card resumes at another
    // counter, a later time and a driver count that went on meanwhile.
    counter.Start(Shape(0, 63, 64, 4), std::nullopt);
    for (const Block& block : Blocks({{50, 51, 52, 53}, {54, 55, 56, 57}}, 900.0)) {
        const auto words = MakeBlock(block.counters);
        counter.CountBlock(words.data(), 4, block.time, block.framesTotal + 777);
    }
    EXPECT_EQ(counter.LostFrames(), 0u);
    EXPECT_EQ(counter.MissedBlocks(), 0u);
}

TEST(LostFrameCounterTest, FramesPastTheShapeAndShortFramesAreNotRead) {
    LostFrameCounter counter;
    counter.Start(Shape(0, 63, 64, 2), std::nullopt);
    // Only two of the four frames given belong to the block.
    const auto words = MakeBlock({kLost, kLost, kLost, kLost});
    counter.CountBlock(words.data(), 4, -1.0, 2);
    EXPECT_EQ(counter.LostFrames(), 2u);

    // A frame too short to hold its status word counts nothing.
    counter.Start(BlockShape{0, 63, 64, 3, 2}, std::nullopt);
    counter.CountBlock(words.data(), 2, -1.0, 2);
    EXPECT_EQ(counter.LostFrames(), 0u);
}

TEST(LostFrameCounterTest, ResetClearsOnlyLostFrames) {
    LostFrameCounter counter;
    counter.Start(Shape(0, 63, 1, 4), std::nullopt);
    const auto words = MakeBlock({kLost, 0, kLost, 0});
    counter.CountBlock(words.data(), 4, -1.0, 4);
    counter.CountBlock(words.data(), 4, -1.0, 40);
    // Two marked lost, then the 32 frames of the blocks missed.
    ASSERT_EQ(counter.LostFrames(), 34u);
    counter.ResetLostFrames();
    EXPECT_EQ(counter.LostFrames(), 0u);
    EXPECT_EQ(counter.MissedBlocks(), 1u);
    EXPECT_EQ(counter.FramesTransferred(), 40u);
    counter.CountBlock(words.data(), 4, -1.0, 44);
    EXPECT_EQ(counter.LostFrames(), 2u);
    EXPECT_EQ(counter.MissedBlocks(), 1u);
}

}  // namespace
