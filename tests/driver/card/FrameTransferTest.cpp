// The data path end to end on virtual cards: a block injected into a
// channel's frame window raises the card interrupt, the interrupt thread
// dispatches through the kernel plug-in's records, and the transfer moves
// the block into the channel's buffer and announces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "CardFixture.h"
#include "platform/Speaker.h"
#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"
#include "support/Eventually.h"

namespace driver::test {
namespace {

constexpr int kWords = 11;  // 128-byte blocks of 4 frames
constexpr int kFrames = 4;
constexpr std::uint32_t kBlockBytes = (kWords + 5) * 2 * kFrames;
constexpr std::uint32_t kWait = 10000;

class TransferTest : public CardTest {
  protected:
    // Injects the block and waits until the channel has moved `moved` blocks
    // and the card's interrupt thread waits again (which orders its writes to
    // the buffer before the test's reads).
    void Deliver(int card, int channel, const std::vector<std::uint8_t>& block,
                 const decomchannelclass& target, std::uint32_t moved) {
        ASSERT_EQ(standIn_->injectBlock(card, channel, block.data(),
                                        static_cast<std::uint32_t>(block.size())),
                  1);
        ASSERT_TRUE(Eventually([&] {
            return BlocksMoved(target) == moved && standIn_->liveCount(kVcardLivePendingWaits) == 1;
        }));
    }

    PlugInInterruptRecord Record(int card, int channel) {
        KernelBlock<PlugInInterruptRecords> records;
        PlugInReadInterruptRecords(Library().plugIn, records);
        return records.data[static_cast<std::size_t>(card * 2 + channel)];
    }

    // One card of one channel, A started and its interrupt thread waiting.
    decomcardclass& OneChannelCardRunning() {
        Install("[card]\n");
        decomcardclass& card = MakeCard(0, false);
        Start(card, 0, kWords, kFrames);
        WaitForInterruptThreads(1);
        return card;
    }

    // One card of two channels, both started alike and its interrupt thread waiting.
    decomcardclass& TwoChannelCardRunning() {
        Install("[card]\nchannels = 2\n");
        decomcardclass& card = MakeCard(0, true);
        Start(card, 0, kWords, kFrames);
        Start(card, 1, kWords, kFrames);
        WaitForInterruptThreads(1);
        return card;
    }

    static ThreadStatsRecord Stats(decomcardclass& card, int channel) {
        ThreadStatsRecord stats{};
        EXPECT_TRUE(card.GetThreadStats(channel, stats));
        return stats;
    }
};

TEST_F(TransferTest, BlocksArriveWholeAndAreAnnouncedFromTheSecondOn) {
    Install("[card]\nchannels = 2\n");
    decomcardclass& card = MakeCard(0, true);
    Start(card, 0, kWords, kFrames);
    Start(card, 1, 251, 2);  // 1,024 bytes
    WaitForInterruptThreads(1);

    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        decomchannelclass& channel = *card.Channel(c);
        const std::uint32_t bytes = channel.TransferSize().bytes;
        const auto first = Block(bytes, 1 + c);
        Deliver(0, c, first, channel, 1);
        EXPECT_TRUE(BufferHolds(channel, first));
        EXPECT_FALSE(EventSet(channel, 0)) << "the first block after an enable is not announced";

        const auto second = Block(bytes, 10 + c);
        ASSERT_EQ(standIn_->injectBlock(0, c, second.data(), bytes), 1);
        ASSERT_TRUE(EventSet(channel, kWait));
        EXPECT_TRUE(BufferHolds(channel, second));

        const ThreadStatsRecord stats = Stats(card, c);
        EXPECT_EQ(stats.FramesTotal,
                  2u * static_cast<std::uint32_t>(channel.TransferSize().framesPerInterrupt));
        EXPECT_EQ(stats.PlugInValue, 2u) << "the plug-in counts the channel's blocks";
        EXPECT_EQ(stats.LostInterrupts, 0u);
        EXPECT_EQ(stats.LostFlag, 0u);
        EXPECT_EQ(channel.Counted(TransferCount::kBlocksByDma), 2u);
        EXPECT_EQ(Record(0, c).pending, 0u) << "acknowledged";
    }

    // Every enable starts the count again.
    decomchannelclass& channelA = *card.Channel(0);
    ASSERT_TRUE(card.EnableChannelInterrupts(0));
    Deliver(0, 0, Block(kBlockBytes, 20), channelA, 3);
    EXPECT_FALSE(EventSet(channelA, 0));
    ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, 21).data(), kBlockBytes), 1);
    EXPECT_TRUE(EventSet(channelA, kWait));
}

// Holding channel A's transfer lock stalls the interrupt thread inside a
// transfer, so the interrupts that follow pile up as the kernel's lost count.
TEST_F(TransferTest, LostInterruptsCountOnTheChannelsThatLostThem) {
    decomcardclass& card = TwoChannelCardRunning();
    decomchannelclass& channelA = *card.Channel(0);
    decomchannelclass& channelB = *card.Channel(1);
    const auto block = Block(kBlockBytes, 3);
    // The transfer of the plug-in's `interrupts`-th interrupt of A waits for
    // the lock (the plug-in value is taken before the block is moved).
    auto stalled = [&](std::uint32_t interrupts) {
        return Eventually([&] { return channelA.PlugInValue() == interrupts; });
    };

    {
        std::unique_lock hold(Library().transferLocks[0]);
        ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
        ASSERT_TRUE(stalled(1));
        standIn_->injectBlock(0, 0, block.data(), kBlockBytes);
        standIn_->injectBlock(0, 0, block.data(), kBlockBytes);
    }
    ASSERT_TRUE(Eventually([&] { return BlocksMoved(channelA) == 2; }));
    EXPECT_EQ(Stats(card, 0).LostInterrupts, 1u);
    EXPECT_EQ(Stats(card, 0).LostFlag, 1u);
    EXPECT_EQ(Stats(card, 1).LostInterrupts, 0u) << "channel B had nothing pending";
    EXPECT_EQ(Stats(card, 1).LostFlag, 0u);

    // Both records pending at a dispatch with a loss: both channels count it.
    {
        std::unique_lock hold(Library().transferLocks[0]);
        ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
        ASSERT_TRUE(stalled(4));
        standIn_->injectBlock(0, 1, block.data(), kBlockBytes);
        standIn_->injectBlock(0, 0, block.data(), kBlockBytes);
    }
    ASSERT_TRUE(
        Eventually([&] { return BlocksMoved(channelA) == 4 && BlocksMoved(channelB) == 1; }));
    EXPECT_EQ(Stats(card, 0).LostInterrupts, 2u);
    EXPECT_EQ(Stats(card, 1).LostInterrupts, 1u);
    EXPECT_EQ(Stats(card, 1).LostFlag, 1u);

    // A clean interrupt of A clears A's flag; B was not pending and keeps its own.
    ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
    ASSERT_TRUE(Eventually([&] { return BlocksMoved(channelA) == 5; }));
    EXPECT_EQ(Stats(card, 0).LostFlag, 0u);
    EXPECT_EQ(Stats(card, 0).LostInterrupts, 2u);
    EXPECT_EQ(Stats(card, 1).LostFlag, 1u);
    EXPECT_EQ(channelA.LostInterrupts(), 2u) << "the statistics store the count in the channel";
}

// A reader takes its copy as the block the count names when no block began
// before or during the copy: the count begun must rise before the buffer is
// touched, the count only once the block is in it. Holding the transfer lock
// keeps the interrupt thread inside the transfer, before the move.
TEST_F(TransferTest, ABlockCountsAsBegunBeforeItMovesAndAsWholeOnceInTheBuffer) {
    decomcardclass& card = OneChannelCardRunning();
    decomchannelclass& channel = *card.Channel(0);
    const auto first = Block(kBlockBytes, 12);
    Deliver(0, 0, first, channel, 1);
    ASSERT_EQ(Stats(card, 0).FramesTotal, std::uint32_t{kFrames});

    const auto second = Block(kBlockBytes, 13);
    {
        std::unique_lock hold(Library().transferLocks[0]);
        ASSERT_EQ(standIn_->injectBlock(0, 0, second.data(), kBlockBytes), 1);
        ASSERT_TRUE(Eventually([&] { return channel.PlugInValue() == 2; }));
        EXPECT_TRUE(BufferHolds(channel, first));
        const ThreadStatsRecord held = Stats(card, 0);
        EXPECT_EQ(held.FramesTotal, std::uint32_t{kFrames}) << "counted before it was moved";
        EXPECT_EQ(held.FramesBegun, 2u * kFrames) << "not told begun before it is moved";
    }
    ASSERT_TRUE(EventSet(channel, kWait));
    EXPECT_TRUE(BufferHolds(channel, second));
    EXPECT_EQ(Stats(card, 0).FramesTotal, 2u * kFrames);
    EXPECT_EQ(Stats(card, 0).FramesBegun, 2u * kFrames);
}

// A load of one channel marks the whole card as reprogramming while the
// other channel goes on delivering. Its reader must still see the counts:
// answered unfilled, they named the last block read, so it took none of the
// blocks delivered meanwhile and missed them all.
TEST_F(TransferTest, CountsStayReadableWhileTheCardReprograms) {
    decomcardclass& card = TwoChannelCardRunning();
    decomchannelclass& channelA = *card.Channel(0);
    Deliver(0, 0, Block(kBlockBytes, 1), channelA, 1);

    card.SetReprogramming(true);
    Deliver(0, 0, Block(kBlockBytes, 2), channelA, 2);
    ASSERT_TRUE(EventSet(channelA, kWait));
    ThreadStatsRecord stats{};
    EXPECT_TRUE(card.GetThreadStats(0, stats));
    card.SetReprogramming(false);
    EXPECT_EQ(stats.FramesTotal, 2u * kFrames);
    EXPECT_EQ(stats.FramesBegun, 2u * kFrames);
    EXPECT_EQ(stats.PlugInValue, 2u);
}

TEST_F(TransferTest, TwoDmaFailuresSwitchToCopyingUntilTheNextEnable) {
    decomcardclass& card = OneChannelCardRunning();
    decomchannelclass& channel = *card.Channel(0);
    platform::ClearRecordedBeeps();

    ASSERT_EQ(standIn_->failDmaTransfers(0, 2), 1);
    const auto first = Block(kBlockBytes, 4);
    Deliver(0, 0, first, channel, 1);
    EXPECT_TRUE(BufferHolds(channel, first)) << "the block at hand is copied";
    EXPECT_EQ(channel.Counted(TransferCount::kDmaFailures), 2u);
    EXPECT_EQ(channel.Counted(TransferCount::kBlocksByCopy), 1u);
    EXPECT_TRUE(card.NoDma());
    EXPECT_EQ(LogCount("DMA XFER NOT WORKING....RETRY"), 1);
    EXPECT_TRUE(Logged("DMA XFER NOT WORKING....RETRY FAILED.  SWITCHING TO NON-DMA MODE", 0));
    EXPECT_FALSE(platform::RecordedBeeps().empty()) << "the error beep";

    const auto second = Block(kBlockBytes, 5);
    ASSERT_EQ(standIn_->injectBlock(0, 0, second.data(), kBlockBytes), 1);
    ASSERT_TRUE(EventSet(channel, kWait));
    EXPECT_TRUE(BufferHolds(channel, second));
    EXPECT_EQ(channel.Counted(TransferCount::kBlocksByCopy), 2u);
    EXPECT_EQ(channel.Counted(TransferCount::kBlocksByDma), 0u);

    ASSERT_TRUE(card.EnableChannelInterrupts(0));
    EXPECT_FALSE(card.NoDma());
    const auto third = Block(kBlockBytes, 6);
    Deliver(0, 0, third, channel, 3);
    EXPECT_TRUE(BufferHolds(channel, third));
    EXPECT_EQ(channel.Counted(TransferCount::kBlocksByDma), 1u);
}

TEST_F(TransferTest, WithDmaOffBlocksAreCopiedWithoutTheTransferLock) {
    gForceDmaOff = true;
    Install("[card]\nchannels = 2\n");
    decomcardclass& card = MakeCard(0, true);
    Start(card, 1, kWords, kFrames);
    WaitForInterruptThreads(1);
    decomchannelclass& channel = *card.Channel(1);
    EXPECT_TRUE(card.NoDma());
    standIn_->resetRequestCounts();

    std::unique_lock hold(Library().transferLocks[1]);
    const auto first = Block(kBlockBytes, 7);
    Deliver(0, 1, first, channel, 1);
    EXPECT_TRUE(BufferHolds(channel, first));
    const auto second = Block(kBlockBytes, 8);
    ASSERT_EQ(standIn_->injectBlock(0, 1, second.data(), kBlockBytes), 1);
    ASSERT_TRUE(EventSet(channel, kWait));
    EXPECT_TRUE(BufferHolds(channel, second));
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaLock), 0u);
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaSyncCpu), 0u);
    EXPECT_EQ(channel.Counted(TransferCount::kDmaFailures), 0u);
}

struct UnmovableCase {
    const char* name;
    int words;
    int frames;
    bool detaching;
};

const UnmovableCase kUnmovable[] = {
    {"NoFramesPerInterrupt", kWords, 0, false},
    {"NegativeFramesPerInterrupt", kWords, -3, false},
    {"NoWords", 0, kFrames, false},
    {"NegativeWords", -5, kFrames, false},
    {"LibraryDetaching", kWords, kFrames, true},
};

class UnmovableTest : public TransferTest, public ::testing::WithParamInterface<UnmovableCase> {};

// The interrupt is still acknowledged; nothing is moved, counted or announced.
TEST_P(UnmovableTest, BlockIsNeverMoved) {
    const UnmovableCase& c = GetParam();
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    decomchannelclass& channel = *card.Channel(0);
    channel.Setup().WordsPerFrame = static_cast<std::int16_t>(c.words);
    channel.Setup().FramesPerInterrupt = static_cast<std::int16_t>(c.frames);
    ASSERT_TRUE(card.LoadSetupAndStart(0));
    WaitForInterruptThreads(1);
    gDetaching = c.detaching;
    std::fill_n(channel.FrameBuffer(), kFrameBufferBytes, std::uint8_t{0x5A});

    const auto block = Block(kFrameBufferBytes, 9);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kFrameBufferBytes), 1);
        ASSERT_TRUE(Eventually([&] {
            return Record(0, 0).value == static_cast<std::uint32_t>(i + 1) &&
                   Record(0, 0).pending == 0;
        }));
    }
    gDetaching = false;
    EXPECT_EQ(BlocksMoved(channel), 0u);
    EXPECT_EQ(channel.FramesTotal(), 0u);
    EXPECT_FALSE(EventSet(channel, 0));
    EXPECT_TRUE(std::all_of(channel.FrameBuffer(), channel.FrameBuffer() + kFrameBufferBytes,
                            [](std::uint8_t b) { return b == 0x5A; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnmovableTest, ::testing::ValuesIn(kUnmovable),
                         [](const auto& info) { return std::string(info.param.name); });

// A block that comes while the channel is held is never moved into its
// buffer or announced: for a load it is not counted either (the load counts
// the channel's frames afresh), for a flush it is counted, so that the
// reader counts the block the flush discards.
TEST_F(TransferTest, ABlockOfAHeldChannelIsCountedOnlyWhenAFlushHoldsIt) {
    struct Row {
        const char* name;
        TransferHold hold;
        std::uint32_t framesCounted;
    };
    const Row rows[] = {
        {"held for a load", TransferHold::kSkip, 0},
        {"held for a flush", TransferHold::kCount, kFrames},
    };
    decomcardclass& card = OneChannelCardRunning();
    decomchannelclass& channel = *card.Channel(0);
    std::uint32_t moved = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = Block(kBlockBytes, 30);
        Deliver(0, 0, before, channel, ++moved);
        platform::WaitForObject(channel.FrameEvent(), 0);
        const std::uint32_t total = channel.FramesTotal();
        channel.HoldTransfers(row.hold);
        const std::uint32_t value = Record(0, 0).value;
        ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, 31).data(), kBlockBytes), 1);
        ASSERT_TRUE(Eventually([&] {
            return Record(0, 0).value == value + 1 && Record(0, 0).pending == 0 &&
                   standIn_->liveCount(kVcardLivePendingWaits) == 1;
        }));
        channel.HoldTransfers(TransferHold::kNone);
        EXPECT_EQ(channel.FramesTotal(), total + row.framesCounted);
        EXPECT_EQ(channel.FramesBegun(), channel.FramesTotal());
        EXPECT_EQ(BlocksMoved(channel), moved);
        EXPECT_TRUE(BufferHolds(channel, before));
        EXPECT_FALSE(EventSet(channel, 0));
    }
}

// A block announced before a load is of the old setup, and one announced
// before a flush is zeroes once the flush is done: both take back the
// announcement, so a reader started after them waits for a new block.
TEST_F(TransferTest, ALoadOrAFlushTakesBackTheBlockAnnouncedBefore) {
    struct Row {
        const char* name;
        std::function<bool(decomcardclass&)> step;
    };
    const Row rows[] = {
        {"load", [](decomcardclass& card) { return card.LoadSetupAndStart(0); }},
        {"flush", [](decomcardclass& card) { return card.FlushFrameBuffers(0); }},
    };
    decomcardclass& card = OneChannelCardRunning();
    decomchannelclass& channel = *card.Channel(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(card.EnableChannelInterrupts(0));
        const std::uint32_t moved = BlocksMoved(channel);
        Deliver(0, 0, Block(kBlockBytes, 50), channel, moved + 1);
        Deliver(0, 0, Block(kBlockBytes, 51), channel, moved + 2);
        ASSERT_TRUE(row.step(card));
        EXPECT_FALSE(EventSet(channel, 0));
    }
}

// The flush empties the buffer with no transfer running into it and takes
// back the announcement of the block it held: here a transfer is held inside
// its move as the flush comes. Before, the flush zeroed the buffer under the
// transfer, which then put its block over the zeroes and announced it: a
// reader then took a block part zeroes, or the zeroes as a block.
TEST_F(TransferTest, AFlushWaitsForTheTransferInHandAndTakesBackItsBlock) {
    decomcardclass& card = OneChannelCardRunning();
    decomchannelclass& channel = *card.Channel(0);
    Deliver(0, 0, Block(kBlockBytes, 40), channel, 1);
    std::atomic<bool> flushed{false};
    std::thread flush;
    {
        std::unique_lock hold(Library().transferLocks[0]);
        ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, 41).data(), kBlockBytes), 1);
        ASSERT_TRUE(Eventually([&] { return channel.PlugInValue() == 2; }));
        flush = std::thread([&] {
            card.FlushFrameBuffers(0);
            flushed = true;
        });
        // The flush waits for the transfer; a flush that did not would be
        // done by now.
        ::test::Eventually([&] { return flushed.load(); }, std::chrono::milliseconds(200));
    }
    flush.join();
    EXPECT_EQ(channel.FramesTotal(), 2u * kFrames) << "the block moved counts";
    EXPECT_TRUE(std::all_of(channel.FrameBuffer(), channel.FrameBuffer() + kBlockBytes,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(EventSet(channel, 0)) << "its announcement taken back";
}

// Both cards' channel A share one transfer lock: each block must still land
// whole in its own card's buffer.
TEST_F(TransferTest, TwoCardsTransferOnOnePositionAtOnce) {
    Install("[card]\n[card]\n");
    decomcardclass& first = MakeCard(0, false);
    decomcardclass& second = MakeCard(1, false);
    Start(first, 0, 251, 16);  // 8 KB blocks
    Start(second, 0, 251, 16);
    WaitForInterruptThreads(2);

    constexpr int kBlocks = 150;
    std::atomic<int> wrong{0};
    auto feed = [&](int cardIndex, decomchannelclass& channel) {
        const std::uint32_t bytes = channel.TransferSize().bytes;
        for (int i = 0; i < kBlocks; ++i) {
            const auto block = Block(bytes, static_cast<std::uint32_t>(cardIndex * 1000 + i));
            if (standIn_->injectBlock(cardIndex, 0, block.data(), bytes) != 1) {
                ++wrong;
                return;
            }
            // The first block is not announced: only its arrival is seen.
            if (i == 0) {
                if (!Eventually([&] { return BlocksMoved(channel) == 1; })) ++wrong;
            } else if (!EventSet(channel, kWait) || !BufferHolds(channel, block)) {
                ++wrong;
            }
        }
    };
    std::thread one(feed, 0, std::ref(*first.Channel(0)));
    std::thread two(feed, 1, std::ref(*second.Channel(0)));
    one.join();
    two.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(first.Channel(0)->Counted(TransferCount::kBlocksByDma), kBlocks);
    EXPECT_EQ(second.Channel(0)->Counted(TransferCount::kBlocksByDma), kBlocks);
}

// Re-creating the channels while blocks keep coming must never leave the
// interrupt thread with a freed channel.
TEST_F(TransferTest, ChannelsAreReplacedWhileInterruptsArrive) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    Start(card, 0, kWords, kFrames);
    WaitForInterruptThreads(1);

    std::atomic<bool> stop{false};
    std::thread producer([&] {
        const auto block = Block(kBlockBytes, 11);
        while (!stop) standIn_->injectBlock(0, 0, block.data(), kBlockBytes);
    });
    for (int i = 0; i < 300; ++i) {
        card.CreateDecomChannels();
        std::this_thread::yield();
    }
    stop = true;
    producer.join();

    Start(card, 0, kWords, kFrames);
    // The producer's last interrupts are all handled: none pending and the thread
    // back in its wait. A late one would land while the buffer is compared.
    ASSERT_TRUE(Eventually([&] {
        return Record(0, 0).pending == 0 && standIn_->liveCount(kVcardLivePendingWaits) == 1;
    }));
    decomchannelclass& channel = *card.Channel(0);
    const auto block = Block(kBlockBytes, 12);
    const std::uint32_t before = BlocksMoved(channel);
    Deliver(0, 0, block, channel, before + 1);
    ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
    EXPECT_TRUE(EventSet(channel, kWait));
    EXPECT_TRUE(BufferHolds(channel, block));
}

// A dispatch whose read of the plug-in's records fails must not act on the
// records of the dispatch before it; the channel's record waits for the next.
TEST_F(TransferTest, FailedRecordReadDispatchesNothing) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    Start(card, 0, kWords, kFrames);
    WaitForInterruptThreads(1);
    decomchannelclass& channel = *card.Channel(0);
    Deliver(0, 0, Block(kBlockBytes, 13), channel, 1);

    standIn_->resetRequestCounts();
    standIn_->failRequests(kIoctlPlugInCall, kStatusKernelPlugInFailure, 1);
    ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, 14).data(), kBlockBytes), 1);
    ASSERT_TRUE(Eventually([&] {
        return standIn_->requestCount(kIoctlPlugInCall) >= 1 &&
               standIn_->liveCount(kVcardLivePendingWaits) == 1;
    }));
    EXPECT_EQ(BlocksMoved(channel), 1u);
    EXPECT_EQ(Record(0, 0).pending, 1u) << "not acknowledged";

    const auto third = Block(kBlockBytes, 15);
    ASSERT_EQ(standIn_->injectBlock(0, 0, third.data(), kBlockBytes), 1);
    ASSERT_TRUE(EventSet(channel, kWait));
    EXPECT_TRUE(BufferHolds(channel, third));
    EXPECT_EQ(BlocksMoved(channel), 2u);
}

// A card whose channels run on their own makes the next blocks of both as
// soon as the interrupt thread waits again: every block it makes arrives.
TEST_F(TransferTest, StartedChannelsDeliverEveryBlockTheCardMakes) {
    Install("[card]\nchannels = 2\n");
    decomcardclass& card = MakeCard(0, true);
    for (int c = 0; c < 2; ++c) {
        decomchannelclass& channel = *card.Channel(c);
        channel.Setup().WordsPerFrame = kWords;
        channel.Setup().WdArrayLength = kWords;
        channel.Setup().FramesPerInterrupt = kFrames;
        ASSERT_EQ(standIn_->setFreeRunning(0, c, 1), 1);
    }
    for (int c = 0; c < 2; ++c) ASSERT_TRUE(card.LoadSetupAndStart(c));
    standIn_->cutShortWaits(0);  // the next wait starts the stream

    for (int c = 0; c < 2; ++c) {
        for (int announced = 0; announced < 50; ++announced)
            ASSERT_TRUE(EventSet(*card.Channel(c), kWait)) << "block " << announced;
    }
    for (int c = 0; c < 2; ++c) card.Channel(c)->DisableInterrupts();
    WaitForInterruptThreads(1);

    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const decomchannelclass& channel = *card.Channel(c);
        EXPECT_EQ(BlocksMoved(channel), static_cast<std::uint32_t>(standIn_->blockCount(0, c)));
        EXPECT_EQ(Stats(card, c).LostInterrupts, 0u);
        // The last block: frames of a header, the default sync pattern
        // FE6B2840 leading, then the words' own numbers.
        const auto* words = reinterpret_cast<const std::uint16_t*>(channel.FrameBuffer());
        for (int frame = 0; frame < kFrames; ++frame) {
            const std::uint16_t* header = words + frame * (kWords + setup::kFrameHeaderWords);
            double seconds = -1;
            std::uint32_t flag13 = 0, counter = 99, flag14 = 0;
            setup::DecodeTimeTag(header, seconds, flag13, counter, flag14);
            EXPECT_GE(seconds, 0.0);
            EXPECT_LT(seconds, 367 * 86400.0);
            EXPECT_EQ(header[4] & 0x7000, 0x7000) << "a locked frame";
            EXPECT_EQ(header[setup::kFrameHeaderWords], 0xFE6B);
            EXPECT_EQ(header[setup::kFrameHeaderWords + 1], 0x2840);
            for (int word = 2; word < kWords; ++word)
                EXPECT_EQ(header[setup::kFrameHeaderWords + word], word + 1);
        }
    }
}

}  // namespace
}  // namespace driver::test
