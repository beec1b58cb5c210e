// Streams started again while they run, through the card client, the
// data-ready threads and the real driver library on virtual cards: the new
// reader starts on the first block the driver announces after the restart,
// never on a block from before it (one the old reader took, or the zeroes a
// flush left), and a restart of every stream costs none of the blocks the
// cards deliver after it.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CardLibrary.h"
#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThreads.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Module.h"
#include "setup/TimeTag.h"
#include "support/Eventually.h"

namespace {

using core::cards::progcardclass;
using core::dataready::DataReadyThreads;
using core::dataready::LostFrameCounter;
using test::Eventually;

constexpr int kFramesPerBlock = 4;
constexpr std::int32_t kBitsPerFrame = 256 * 16;  // the default setup's words

// Every block a stream's readers take, across restarts: the reader that
// took it (numbered as readers first feed it) and its first frame's time.
class TakenBlocks final : public core::dataready::BlockSink {
  public:
    struct Taken {
        int reader = 0;
        double time = 0.0;
        bool valid = false;  // status bit 14: a frame the card made
        std::uint32_t counter = 0;  // the first frame's minor-frame counter
    };

    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        thread_local int reader = 0;
        if (reader == 0) reader = ++readers_;
        const int n = count_.load();
        if (n >= static_cast<int>(taken_.size())) return;
        Taken& entry = taken_[static_cast<std::size_t>(n)];
        std::uint32_t flag13 = 0;
        std::uint32_t counter = 0;
        std::uint32_t flag14 = 0;
        setup::DecodeTimeTag(block.bytes, entry.time, flag13, counter, flag14);
        entry.counter = counter;
        std::uint16_t status = 0;
        std::memcpy(&status, block.bytes + 8, sizeof status);
        entry.valid = (status & 0x4000) != 0;
        entry.reader = reader;
        count_.store(n + 1);
    }

    std::vector<Taken> ByReader(int reader) const {
        std::vector<Taken> blocks;
        for (int i = 0; i < count_.load(); ++i) {
            if (taken_[static_cast<std::size_t>(i)].reader == reader)
                blocks.push_back(taken_[static_cast<std::size_t>(i)]);
        }
        return blocks;
    }
    int Readers() const { return readers_.load(); }

  private:
    std::array<Taken, 2048> taken_{};
    std::atomic<int> count_{0};
    std::atomic<int> readers_{0};
};

class StreamRestartLibraryTest : public test::CardLibraryTest {
  protected:
    // Virtual cards of one or two channels each, without daughter devices,
    // every channel making a block of four frames every `blockMs`.
    std::unique_ptr<progcardclass> Cards(DataReadyThreads& threads,
                                         std::initializer_list<int> channels, int blockMs) {
        const int bitRate = kBitsPerFrame * kFramesPerBlock * 1000 / blockMs;
        std::string text;
        for (int count : channels) {
            text += "[card]\nchannels = " + std::to_string(count) +
                    "\nbit-rate = " + std::to_string(bitRate) + "\n";
        }
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", text);
        core::cards::CardClientOptions options;
        options.simStart = true;
        auto client = std::make_unique<progcardclass>(options, &threads);
        threads.Bind(client.get());
        for (int stream = 0; stream < client->StreamCount(); ++stream)
            client->Stream(stream)->decom.FramesPerInterrupt = kFramesPerBlock;
        // The library's statistics export, to read the driver's count as
        // the test sees it (the stream block's copy is the reader's).
        library_ = platform::LoadModule("Orvane_V732.dll");
        stats_ = Symbol<StatsExport>("OrvaneDecomGetThreadStats");
        return client;
    }

    std::uint32_t DriverTotal(int card, int channel) const {
        driver::ThreadStatsRecord record{};
        EXPECT_EQ(stats_(card, static_cast<std::uint8_t>(channel), &record), 0);
        return record.FramesTotal;
    }

    static const LostFrameCounter& Counter(const DataReadyThreads& threads, int stream) {
        return threads.Thread(stream)->Counter();
    }

    static bool BlocksSeen(const DataReadyThreads& threads, int stream, std::uint32_t blocks) {
        return Eventually([&] { return Counter(threads, stream).BlocksSeen() >= blocks; },
                          std::chrono::seconds(30));
    }

    static void ExpectNoLoss(const LostFrameCounter& counter) {
        EXPECT_EQ(counter.MissedBlocks(), 0u);
        EXPECT_EQ(counter.LostFrames(), 0u);
        EXPECT_EQ(counter.FramesMissed(), 0u);
        EXPECT_EQ(counter.BlocksNotTaken(), 0u);
    }

  private:
    using StatsExport = std::int32_t (*)(std::int32_t, std::uint8_t, driver::ThreadStatsRecord*);
    StatsExport stats_ = nullptr;
};

// The three ways a running stream is started again. Before, the enable
// reset the frame event and the old reader's stop then set it again to wake
// that reader, which had mostly left its wait already: the new reader woke
// on it and took what the buffer held, the last block before the restart
// (a second time, into the archive and the windows) or the zeroes of a
// flush, and then counted the block the enable left unannounced as missed.
TEST_F(StreamRestartLibraryTest, ARestartedStreamStartsOnTheFirstBlockAfterTheEnable) {
    struct Way {
        const char* name;
        std::function<void(progcardclass&)> restart;
    };
    const Way ways[] = {
        {"enable alone (Restart After Dump)", [](progcardclass& cards) {
             cards.EnableStreamInterrupts(0);
         }},
        {"flush, then enable (Flush Frame Buffers)", [](progcardclass& cards) {
             cards.FlushDecomFrameBuffers(0);
             cards.EnableStreamInterrupts(0);
         }},
        {"disable, then enable", [](progcardclass& cards) {
             cards.DisableStreamInterrupts(0);
             cards.EnableStreamInterrupts(0);
         }},
    };
    DataReadyThreads threads;
    const auto cards = Cards(threads, {1}, 50);
    ASSERT_EQ(cards->StreamCount(), 1);
    TakenBlocks taken;
    ASSERT_TRUE(threads.AttachBlockSink(0, &taken));
    cards->LoadDecomSetupAndStart(0);

    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(BlocksSeen(threads, 0, 3));
        const int oldReader = taken.Readers();
        way.restart(*cards);
        ASSERT_TRUE(BlocksSeen(threads, 0, 4));
        ASSERT_EQ(taken.Readers(), oldReader + 1);

        const std::vector<TakenBlocks::Taken> before = taken.ByReader(oldReader);
        const std::vector<TakenBlocks::Taken> after = taken.ByReader(oldReader + 1);
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.front().valid) << "a zero block";
        EXPECT_GT(after.front().time, before.back().time) << "a block from before the restart";
        ExpectNoLoss(Counter(threads, 0));
    }
    cards->DisableStreamInterrupts(0);
    threads.DetachBlockSink(0, &taken);
}

// Every stream of two cards (a card's channel B load enables its channel A
// again) started together, three times in a row while they run. Each
// reader's first block is the first one the driver announces after the
// start, and it misses none after it. Before, each stream's interrupts
// were enabled once more after its load had enabled them: the driver left
// the next block unannounced, a block the card delivered after the reader
// had started, and the reader began on the one after it.
TEST_F(StreamRestartLibraryTest, RestartsOfEveryStreamCostNoBlockDeliveredAfterThem) {
    DataReadyThreads threads;
    const auto cards = Cards(threads, {2, 1}, 100);
    ASSERT_NE(library_, platform::kInvalidHandle);
    ASSERT_EQ(cards->StreamCount(), 3);
    const int streams[] = {0, 1, 2};
    const int cardOf[] = {0, 0, 1};
    const int channelOf[] = {0, 1, 0};

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("start " + std::to_string(round + 1));
        cards->LoadDecomSetupsAndStart(streams);
        std::array<std::uint32_t, 3> atStart{};
        for (int stream : streams) atStart[stream] = DriverTotal(cardOf[stream], channelOf[stream]);
        // The driver's count of each reader's first block: the count of the
        // last block taken, less a block's frames for every block after the
        // first (a gap fails the test below anyway). Read before the blocks
        // taken, the count is never of a later block than they say.
        std::array<std::uint32_t, 3> first{};
        ASSERT_TRUE(Eventually([&] {
            bool all = true;
            for (int stream : streams) {
                const LostFrameCounter& counter = Counter(threads, stream);
                const std::uint32_t last = counter.FramesTransferred();
                const std::uint32_t seen = counter.BlocksSeen();
                if (first[stream] == 0 && seen != 0 && last >= seen * kFramesPerBlock)
                    first[stream] = last - (seen - 1) * kFramesPerBlock;
                all = all && first[stream] != 0;
            }
            return all;
        }, std::chrono::seconds(30)));

        for (int stream : streams) {
            SCOPED_TRACE("stream " + std::to_string(stream));
            ASSERT_TRUE(BlocksSeen(threads, stream, 4));
            // The driver counts from each load; it never announces the
            // first block after it (docs/data-path.md), whenever that lands.
            const std::uint32_t announcedFrom =
                std::max<std::uint32_t>(atStart[stream], kFramesPerBlock);
            EXPECT_LE(first[stream], announcedFrom + kFramesPerBlock)
                << "the driver's count when the start returned: " << atStart[stream];
            ExpectNoLoss(Counter(threads, stream));
        }
    }
    for (int stream : streams) cards->DisableStreamInterrupts(stream);
}

// When each stream's reader went and when the next one came, around the
// program's data-ready threads.
class TimedHooks final : public core::cards::StreamThreadHooks {
  public:
    using Clock = std::chrono::steady_clock;
    struct Event {
        int stream;
        bool started;  // else: the old reader is gone
        Clock::time_point at;
    };

    explicit TimedHooks(DataReadyThreads& threads) : threads_(threads) {}

    void Start(int stream, core::cards::StreamBlock& block) override {
        events.push_back({stream, true, Clock::now()});
        threads_.Start(stream, block);
    }
    void RequestStop(int stream) override { threads_.RequestStop(stream); }
    void Join(int stream) override {
        threads_.Join(stream);
        events.push_back({stream, false, Clock::now()});
    }
    void SetMinorFrameRate(int stream, double rate) override {
        threads_.SetMinorFrameRate(stream, rate);
    }
    void ClearLostFrames(int stream) override { threads_.ClearLostFrames(stream); }

    // Card client calls only: one thread.
    std::vector<Event> events;

  private:
    DataReadyThreads& threads_;
};

enum class CardKind { kSimulated, kVirtual };

class StreamRestartTimeTagsTest : public StreamRestartLibraryTest,
                                  public ::testing::WithParamInterface<CardKind> {};

// Every way a running stream starts again, on simulated cards (the blocks
// come on one clock whatever the card is told) and virtual ones (a disable,
// a flush or a load stops the channel, and the enable starts it afresh; the
// first block after an enable is never announced). Judged by the blocks'
// own time tags and frame counters, never by counts that restart with the
// reader: between the last block the old reader took and the first the new
// one took, the card made only the blocks it forces, and those it made
// while the stream had no reader at all (only while it loaded, for a
// batch). Before, a reader asked to stop left without the block that woke
// it (a block landing in the stop's 10 ms wait), and a batch started every
// reader after the last stream's load (its first stream without a reader
// through the loads of all the others).
TEST_P(StreamRestartTimeTagsTest, ARestartLosesOnlyTheBlocksTheCardForces) {
    const bool simulated = GetParam() == CardKind::kSimulated;
    constexpr int kRounds = 3;
    // Blocks of about 50 ms (four frames of 4,096 bits at 327.68 kbit/s on
    // virtual cards, twelve frames of 4 ms on simulated ones): a block seldom
    // lands in a reader's 10 ms stop, but a host that holds up the card's
    // clock or a reader for a block's time seldom costs one either.
    const int framesPerBlock = simulated ? 12 : kFramesPerBlock;
    if (simulated) {
        Write("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
              "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
    } else {
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\nchannels = 2\nbit-rate = 327680\n[card]\nchannels = 1\nbit-rate = 327680\n");
    }
    DataReadyThreads threads;
    TimedHooks hooks(threads);
    core::cards::CardClientOptions options;
    options.simStart = true;
    progcardclass cards(options, &hooks);
    threads.Bind(&cards);
    ASSERT_EQ(cards.SimulateMode(), simulated);
    std::vector<int> streams;
    for (int stream = 0; stream < cards.StreamCount(); ++stream) streams.push_back(stream);
    ASSERT_EQ(streams.size(), simulated ? 2u : 3u);
    std::vector<std::unique_ptr<TakenBlocks>> taken;
    for (int stream : streams) {
        cards.Stream(stream)->decom.FramesPerInterrupt = static_cast<std::int16_t>(framesPerBlock);
        taken.push_back(std::make_unique<TakenBlocks>());
        ASSERT_TRUE(threads.AttachBlockSink(stream, taken.back().get()));
    }
    cards.LoadDecomSetupsAndStart(streams);

    struct Way {
        const char* name;
        bool batch;
        bool stopsTheCard;  // virtual cards: the enable starts the channel afresh
        std::function<void(progcardclass&, int)> restart;
    };
    const Way ways[] = {
        {"enable alone", false, false,
         [](progcardclass& c, int stream) { c.EnableStreamInterrupts(stream); }},
        {"flush, then enable", false, true,
         [](progcardclass& c, int stream) {
             c.FlushDecomFrameBuffers(stream);
             c.EnableStreamInterrupts(stream);
         }},
        {"disable, then enable", false, true,
         [](progcardclass& c, int stream) {
             c.DisableStreamInterrupts(stream);
             c.EnableStreamInterrupts(stream);
         }},
        {"a batch of every stream", true, true, nullptr},
    };
    const auto blocksSeen = [&](int stream) {
        return threads.Thread(stream)->Counter().BlocksSeen();
    };
    const auto readersRunning = [&] {
        for (int stream : streams) {
            if (blocksSeen(stream) < 3) return false;
        }
        return true;
    };
    for (const Way& way : ways) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round + 1));
            ASSERT_TRUE(Eventually(readersRunning, std::chrono::seconds(30)));
            std::vector<int> oldReader;
            for (int stream : streams) oldReader.push_back(taken[stream]->Readers());
            hooks.events.clear();
            if (way.batch) {
                cards.LoadDecomSetupsAndStart(streams);
            } else {
                for (int stream : streams) way.restart(cards, stream);
            }
            ASSERT_TRUE(Eventually(readersRunning, std::chrono::seconds(30)));

            // A stream goes without a reader only while it restarts itself:
            // no other stream's reader goes or comes meanwhile.
            for (std::size_t i = 0; i + 1 < hooks.events.size(); i += 2) {
                EXPECT_FALSE(hooks.events[i].started) << "event " << i;
                EXPECT_TRUE(hooks.events[i + 1].started) << "event " << i + 1;
                EXPECT_EQ(hooks.events[i].stream, hooks.events[i + 1].stream)
                    << "stream " << hooks.events[i].stream << " had no reader while stream "
                    << hooks.events[i + 1].stream << " restarted";
            }
            ASSERT_EQ(hooks.events.size(), 2 * streams.size());

            for (int stream : streams) {
                SCOPED_TRACE("stream " + std::to_string(stream));
                const auto before = taken[stream]->ByReader(oldReader[stream]);
                const auto after = taken[stream]->ByReader(oldReader[stream] + 1);
                ASSERT_GE(before.size(), 2u);
                ASSERT_FALSE(after.empty());
                EXPECT_TRUE(after.front().valid) << "a zero block";
                // The block time: the old reader's blocks follow one another
                // on it, but for the one a channel B load costs its channel A.
                double period = 0.0;
                for (std::size_t i = 1; i < before.size(); ++i) {
                    const double step = before[i].time - before[i - 1].time;
                    if (step > 0.0 && (period == 0.0 || step < period)) period = step;
                }
                ASSERT_GT(period, 0.0);
                // The readerless span: from the old reader's end to the new one's start.
                TimedHooks::Clock::duration readerless{};
                for (std::size_t i = 0; i + 1 < hooks.events.size(); i += 2) {
                    if (hooks.events[i].stream == stream)
                        readerless = hooks.events[i + 1].at - hooks.events[i].at;
                }
                const double spans = std::chrono::duration<double>(readerless).count() / period;
                // A block made while no reader ran is lost only when another
                // follows it before the reader starts, or when a load drops it.
                const long excused = way.batch ? static_cast<long>(std::ceil(spans)) + 1
                                               : static_cast<long>(std::floor(spans));
                long lost = 0;
                if (simulated || !way.stopsTheCard) {
                    // One clock on both sides: the time tags count the blocks
                    // between. The enable's first block lies between them
                    // unless the old reader, slow to leave, took the next.
                    const long between =
                        std::lround((after.front().time - before.back().time) / period) - 1;
                    const long forced = simulated ? 0 : 1;
                    lost = std::max(0L, between - forced);
                } else {
                    // The channel started afresh: its first block, never
                    // announced, is block 0 of the new run (the counters run
                    // 0-63 from 0, a block's frames at a time). Blocks 1 on
                    // are the readers' to take, the old one's too while it
                    // has not yet left; the run's blocks come a block time
                    // apart, the old run's ended at least two before block 1.
                    const long block = static_cast<long>(after.front().counter) / framesPerBlock;
                    const double firstOfRun = after.front().time - (block - 1) * period;
                    const long takenByTheOld = std::count_if(
                        before.begin(), before.end(),
                        [&](const TakenBlocks::Taken& b) { return b.time > firstOfRun - period / 2; });
                    lost = block - 1 - takenByTheOld;
                }
                EXPECT_LE(lost, excused) << "blocks the new reader began after: " << lost
                                         << ", readerless for " << spans << " blocks";
            }
        }
    }
    for (int stream : streams) {
        cards.DisableStreamInterrupts(stream);
        threads.DetachBlockSink(stream, taken[stream].get());
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, StreamRestartTimeTagsTest,
                         ::testing::Values(CardKind::kSimulated, CardKind::kVirtual),
                         [](const ::testing::TestParamInfo<CardKind>& info) {
                             return info.param == CardKind::kSimulated ? "Simulated" : "Virtual";
                         });

}  // namespace
