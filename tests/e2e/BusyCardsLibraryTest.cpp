// The driver library on two busy virtual cards, as a program runs it: a
// two-channel card at 2,000,000 bit/s and a one-channel card at 1,250,000
// bit/s, a different format in each of the three streams, and every block
// followed for a few seconds through the open record's events and, by other
// processes, through the shared-memory outputs. Per stream, the subframe
// counters of the blocks read advance frame by frame; the blocks a reader was
// too late for show in the output's block counter, the blocks the path lost
// in the lost interrupts of the channel's statistics, and no block ever comes
// twice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CardLibrary.h"
#include "driver/exports/CardOpenRecord.h"
#include "driver/card/SharedMemOutBlock.h"
#include "driver/card/ThreadStatsRecord.h"
#include "driver/reader/FollowedBlock.h"
#include "platform/Event.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "setup/DecomSetupRecord.h"
#include "support/ChildProcess.h"

namespace {

using DecomGetThreadStats = std::int32_t (*)(std::int32_t, std::uint8_t,
                                             driver::ThreadStatsRecord*);

// One stream's format: its card and channel, and the frames it makes.
struct Stream {
    int card;
    int channel;
    int wordsPerFrame;
    int wordBits;
    int framesPerBlock;
    int lastFrame;  // the counter runs 0 ... lastFrame

    int Range() const { return lastFrame + 1; }
};

// 2.0 ms, 1.4 ms and 3.8 ms a block.
constexpr std::array<Stream, 3> kStreams{
    {{0, 0, 32, 16, 8, 63}, {0, 1, 48, 12, 5, 119}, {1, 0, 100, 16, 3, 254}}};

// What a reader of one stream's shared-memory output saw.
struct OutputTally {
    int blocks = 0;   // blocks read
    int missed = 0;   // blocks written while the reader was busy (counter steps over them)
    int gaps = 0;     // counters that jumped beyond the blocks missed
    int repeats = 0;  // a block read again under a new block number
    int torn = 0;     // reads whose first and last frame are of different blocks
    ::test::FollowedBlock previous{};

    void Take(const Stream& stream, const ::test::FollowedBlock& block) {
        if ((block.first + stream.framesPerBlock - 1) % stream.Range() != block.last) {
            ++torn;
            return;
        }
        if (blocks++ > 0) {
            const std::uint32_t steps = block.number - previous.number;
            missed += static_cast<int>(steps - 1);
            const int expected =
                static_cast<int>((previous.last + 1 + (steps - 1) * stream.framesPerBlock) %
                                 static_cast<std::uint32_t>(stream.Range()));
            if (block.tag == previous.tag) {
                ++repeats;
            } else if (block.first != expected) {
                ++gaps;
            }
        }
        previous = block;
    }
};

// Counts the wake-ups of a channel's frame event. (The buffer behind it is
// rewritten in place, unlocked, by design; its contents are followed through
// the shared-memory output, in another process.)
void FollowFrameEvent(platform::Handle event, const std::atomic<bool>& stop, int& wakes) {
    while (!stop.load()) {
        if (platform::WaitForObject(event, 100) == platform::WaitResult::Signalled) ++wakes;
    }
}

using BusyCardsLibraryTest = test::CardLibraryTest;

void FillSetup(const Stream& stream, setup::DecomSetupRecord& setup) {
    setup::SetDecomSetupDefaults(setup);
    setup.WordsPerFrame = static_cast<std::int16_t>(stream.wordsPerFrame);
    setup.WdArrayLength = setup.WordsPerFrame;
    setup.CommonWordLength = static_cast<std::uint8_t>(stream.wordBits);
    for (auto& word : setup.Words) word.WordLen = static_cast<std::uint32_t>(stream.wordBits);
    setup.FramesPerInterrupt = static_cast<std::int16_t>(stream.framesPerBlock);
    setup.LastFrame = static_cast<std::int16_t>(stream.lastFrame);
    setup.NumSubframes = static_cast<std::uint32_t>(stream.Range());
    setup.SubFrameIdWord = 5;  // past the 32-bit sync pattern of 12-bit words too
    setup.SubFrameIdStartBit = static_cast<std::int16_t>(stream.wordBits - 1);
}

TEST_F(BusyCardsLibraryTest, EveryBlockOfThreeBusyStreamsArrivesOnce) {
    ASSERT_NO_FATAL_FAILURE(
        LoadOnCards("[card]\nchannels = 2\nbit-rate = 2000000\n\n[card]\nbit-rate = 1250000\n"));
    const auto threadStats = Symbol<DecomGetThreadStats>("OrvaneDecomGetThreadStats");
    ASSERT_NE(threadStats, nullptr);

    std::int32_t cards = 0;
    std::uint8_t needsReboot = 1;
    ASSERT_EQ(countPciCards_(&cards, &needsReboot), 0);
    ASSERT_EQ(cards, 2);
    auto record = std::make_unique<driver::CardOpenRecord>();
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(open_(record.get()), 0);

    std::array<std::unique_ptr<setup::DecomSetupRecord>, kStreams.size()> setups;
    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        setups[s] = std::make_unique<setup::DecomSetupRecord>();
        FillSetup(kStreams[s], *setups[s]);
        ASSERT_EQ(loadSetup_(kStreams[s].card, static_cast<std::uint8_t>(kStreams[s].channel),
                             setups[s].get()),
                  0)
            << "stream " << s;
    }

    // One process a stream follows its shared-memory output; this one
    // follows the frame events.
    constexpr int kMilliseconds = 3000;
    std::vector<std::unique_ptr<::test::ChildProcess>> outputReaders;
    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        const std::string n = std::to_string(s);
        outputReaders.push_back(std::make_unique<::test::ChildProcess>(
            "sharedmem_reader",
            std::vector<std::string>{"--follow", std::string(driver::kSharedMemMappingName) + n,
                                     std::string(driver::kSharedMemEventName) + n,
                                     std::to_string(kMilliseconds),
                                     (root_ / ("stream" + n + ".bin")).string()}));
        ASSERT_TRUE(outputReaders.back()->Started());
    }
    std::atomic<bool> stop{false};
    std::array<int, kStreams.size()> wakes{};
    std::vector<std::thread> eventReaders;
    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        const Stream& stream = kStreams[s];
        eventReaders.emplace_back(FollowFrameEvent,
                                  record->Channels[stream.card][stream.channel].Words.FrameEvent,
                                  std::cref(stop), std::ref(wakes[s]));
    }
    for (auto& reader : outputReaders) EXPECT_EQ(reader->Wait(kMilliseconds + 30000), 0);
    stop = true;
    for (std::thread& reader : eventReaders) reader.join();

    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        const Stream& stream = kStreams[s];
        driver::ThreadStatsRecord stats{};
        threadStats(stream.card, static_cast<std::uint8_t>(stream.channel), &stats);
        OutputTally out;
        std::ifstream in(root_ / ("stream" + std::to_string(s) + ".bin"), std::ios::binary);
        ::test::FollowedBlock block{};
        while (in.read(reinterpret_cast<char*>(&block), sizeof block)) out.Take(stream, block);
        SCOPED_TRACE("stream " + std::to_string(s) + ": " + std::to_string(out.blocks) +
                     " blocks read, " + std::to_string(out.missed) + " missed, " +
                     std::to_string(out.torn) + " torn, " + std::to_string(stats.LostInterrupts) +
                     " lost interrupts");
        EXPECT_GT(out.blocks, 100);
        EXPECT_EQ(out.repeats, 0);
        EXPECT_LE(out.gaps, static_cast<int>(stats.LostInterrupts))
            << "frames missing beyond what the lost interrupts account for";
        EXPECT_GT(wakes[s], 100);
    }
}

}  // namespace
