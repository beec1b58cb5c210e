// Streams started again while they run, every way the program does it,
// through the card client, the data-ready threads and the real driver
// library, on simulated and on virtual cards, with short and long blocks.
// Judged by each stream's ledger, which holds however the host stalls:
// from a load or an enable to the next stop (a run), every block the driver
// moves is taken by a reader or counted missed, by the driver's running
// count of frames, and the driver never counts more blocks than the card
// made. No block is handed on twice, and none is the zeroes of a flush.

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CardLibrary.h"
#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThreads.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Module.h"
#include "setup/TimeTag.h"
#include "support/Eventually.h"
#include "vcard/TestHooks.h"

namespace {

using core::cards::progcardclass;
using core::dataready::DataReadyThreads;
using test::Eventually;

constexpr int kRounds = 3;
constexpr std::int32_t kBitsPerFrame = 256 * 16;  // the default setup's words
constexpr int kVirtualFramesPerBlock = 4;
constexpr int kSimulatedFrameMs = 4;  // 4,096 bits at the simulator's 1,024,000 bit/s

// Every block a stream's readers hand on, in the order taken.
class TakenBlocks final : public core::dataready::BlockSink {
  public:
    struct Taken {
        double time = 0.0;   // the first frame's
        bool valid = false;  // status bit 14 set and not all zero: a block the card made
    };

    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        const int n = count_.load();
        if (n >= static_cast<int>(taken_.size())) return;
        Taken& entry = taken_[static_cast<std::size_t>(n)];
        std::uint32_t flag13 = 0;
        std::uint32_t counter = 0;
        std::uint32_t flag14 = 0;
        setup::DecodeTimeTag(block.bytes, entry.time, flag13, counter, flag14);
        std::uint16_t status = 0;
        std::memcpy(&status, block.bytes + 8, sizeof status);
        bool anyByte = false;
        for (std::uint32_t i = 0; i < block.byteCount && !anyByte; ++i)
            anyByte = block.bytes[i] != 0;
        entry.valid = (status & 0x4000) != 0 && anyByte;
        count_.store(n + 1);
    }

    std::vector<Taken> All() const { return {taken_.begin(), taken_.begin() + count_.load()}; }

  private:
    std::array<Taken, 4096> taken_{};
    std::atomic<int> count_{0};
};

// A stream's run as its readers counted it, and the driver's count around
// its end.
struct StreamRun {
    std::optional<std::uint32_t> from;  // where the first reader began
    std::uint64_t blocksTaken = 0;
    std::uint64_t framesMissed = 0;
    int readers = 0;
    std::uint32_t driverBeforeEnd = 0;  // read as the run ends, before its last count
    std::uint32_t driverAfterEnd = 0;   // and after it
    std::int64_t cardMadeBefore = 0;    // the card's blocks made when the run before ended
    std::int64_t cardMadeAfter = 0;     // and when this one did
};

// The program's data-ready threads behind the card client, keeping each
// stream's ledger as its readers come and go.
class LedgerHooks final : public core::cards::StreamThreadHooks {
  public:
    using Count = std::function<std::uint32_t(int stream)>;
    using Made = std::function<std::int64_t(int stream)>;

    LedgerHooks(DataReadyThreads& threads, Count driverTotal, Made cardMade)
        : threads_(threads), driverTotal_(std::move(driverTotal)), cardMade_(std::move(cardMade)) {}

    void Start(int stream, core::cards::StreamBlock& block,
               std::optional<std::uint32_t> runFrom) override {
        Streams& s = streams_[stream];
        if (!s.open) {
            s.runs.push_back(StreamRun{runFrom});
            s.runs.back().cardMadeBefore = s.madeAtLastEnd;
            s.open = true;
        } else {
            // A reader taking the run over goes on from the last block the
            // old one took.
            EXPECT_EQ(runFrom, s.lastPosition) << "stream " << stream << ": a hand-over";
        }
        ++s.runs.back().readers;
        events.push_back({stream, true});
        threads_.Start(stream, block, runFrom);
    }
    void RequestStop(int stream) override { threads_.RequestStop(stream); }
    void Join(int stream) override {
        threads_.Join(stream);
        events.push_back({stream, false});
        Streams& s = streams_[stream];
        const auto& counter = Counter(stream);
        StreamRun& run = s.runs.back();
        run.blocksTaken += counter.BlocksSeen();
        run.framesMissed += counter.FramesMissed();
        s.missedAtJoin = counter.FramesMissed();
        s.lastPosition = counter.RunPosition();
    }
    std::optional<std::uint32_t> RunPosition(int stream) override {
        return threads_.RunPosition(stream);
    }
    void EndRun(int stream) override {
        Streams& s = streams_[stream];
        StreamRun& run = s.runs.back();
        run.driverBeforeEnd = driverTotal_(stream);
        threads_.EndRun(stream);
        run.driverAfterEnd = driverTotal_(stream);
        run.framesMissed += Counter(stream).FramesMissed() - s.missedAtJoin;
        s.lastPosition = Counter(stream).RunPosition();
        s.madeAtLastEnd = run.cardMadeAfter = cardMade_(stream);
        s.open = false;
    }
    void SetMinorFrameRate(int stream, double rate) override {
        threads_.SetMinorFrameRate(stream, rate);
    }

    const std::vector<StreamRun>& Runs(int stream) const { return streams_[stream].runs; }
    std::optional<std::uint32_t> LastPosition(int stream) const {
        return streams_[stream].lastPosition;
    }

    struct Event {
        int stream;
        bool started;  // else: a reader ended
    };
    // Card client calls only: one thread.
    std::vector<Event> events;

  private:
    struct Streams {
        std::vector<StreamRun> runs;
        bool open = false;
        std::uint32_t missedAtJoin = 0;
        std::optional<std::uint32_t> lastPosition;
        std::int64_t madeAtLastEnd = 0;
    };
    const core::dataready::LostFrameCounter& Counter(int stream) const {
        return threads_.Thread(stream)->Counter();
    }

    DataReadyThreads& threads_;
    Count driverTotal_;
    Made cardMade_;
    std::array<Streams, core::cards::kMaxStreams> streams_{};
};

enum class CardKind { kSimulated, kVirtual };
enum class Way { kEnable, kFlushThenEnable, kDisableThenEnable, kBatch };

struct LedgerCase {
    CardKind kind;
    int blockMs;
    Way way;
};

std::string CaseName(const ::testing::TestParamInfo<LedgerCase>& info) {
    static const char* const kWays[] = {"EnableAlone", "FlushThenEnable", "DisableThenEnable",
                                        "Batch"};
    const LedgerCase& c = info.param;
    return std::string(c.kind == CardKind::kSimulated ? "Simulated" : "Virtual") +
           std::to_string(c.blockMs) + "ms" + kWays[static_cast<int>(c.way)];
}

class StreamRestartLedgerTest : public test::CardLibraryTest,
                                public ::testing::WithParamInterface<LedgerCase> {
  protected:
    bool Simulated() const { return GetParam().kind == CardKind::kSimulated; }
    int FramesPerBlock() const {
        return Simulated() ? GetParam().blockMs / kSimulatedFrameMs : kVirtualFramesPerBlock;
    }

    // Two simulated cards, or a two-channel and a one-channel virtual card
    // making a block every `blockMs`.
    void WriteCards() {
        if (Simulated()) {
            Write("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
                  "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
            return;
        }
        const int bitRate = kBitsPerFrame * kVirtualFramesPerBlock * 1000 / GetParam().blockMs;
        const std::string rate = "bit-rate = " + std::to_string(bitRate) + "\n";
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\nchannels = 2\n" + rate + "[card]\nchannels = 1\n" + rate);
    }

    // The library and stand-in exports the test reads the counts with.
    void BindCounts() {
        library_ = platform::LoadModule("Orvane_V732.dll");
        ASSERT_NE(library_, platform::kInvalidHandle);
        stats_ = Symbol<StatsExport>("OrvaneDecomGetThreadStats");
        ASSERT_NE(stats_, nullptr);
        if (Simulated()) return;
        standIn_ = platform::LoadModule("windrvr6");
        ASSERT_NE(standIn_, platform::kInvalidHandle);
        blockCount_ = reinterpret_cast<VcardBlockCountFunction>(
            platform::GetModuleSymbol(standIn_, "VcardBlockCount"));
        setBitRate_ = reinterpret_cast<VcardSetBitRateFunction>(
            platform::GetModuleSymbol(standIn_, "VcardSetBitRate"));
        ASSERT_NE(blockCount_, nullptr);
        ASSERT_NE(setBitRate_, nullptr);
    }

    void TearDown() override {
        if (standIn_ != platform::kInvalidHandle) platform::FreeModule(standIn_);
        CardLibraryTest::TearDown();
    }

    driver::ThreadStatsRecord Stats(int stream) const {
        driver::ThreadStatsRecord record{};
        const core::cards::StreamBlock& block = *cards_->Stream(stream);
        EXPECT_EQ(stats_(static_cast<std::int32_t>(block.cardIndex), block.secondChannel, &record),
                  0);
        return record;
    }
    std::uint32_t DriverTotal(int stream) const { return Stats(stream).FramesTotal; }
    // The blocks the card made: the stand-in's count, or the simulator's.
    std::int64_t CardMade(int stream) const {
        if (Simulated()) return Stats(stream).PlugInValue;
        const core::cards::StreamBlock& block = *cards_->Stream(stream);
        return blockCount_(static_cast<int>(block.cardIndex), block.secondChannel);
    }

    progcardclass* cards_ = nullptr;
    platform::Handle standIn_ = platform::kInvalidHandle;

  private:
    using StatsExport = std::int32_t (*)(std::int32_t, std::uint8_t, driver::ThreadStatsRecord*);
    StatsExport stats_ = nullptr;
    VcardBlockCountFunction blockCount_ = nullptr;

  protected:
    VcardSetBitRateFunction setBitRate_ = nullptr;
};

TEST_P(StreamRestartLedgerTest, EveryBlockMadeIsTakenOrCountedOnceAndNoneIsZeroes) {
    const LedgerCase& c = GetParam();
    WriteCards();
    DataReadyThreads threads;
    LedgerHooks hooks(
        threads, [&](int stream) { return DriverTotal(stream); },
        [&](int stream) { return CardMade(stream); });
    core::cards::CardClientOptions options;
    options.simStart = true;
    // Gone before the hooks and threads it reaches.
    const auto cards = std::make_unique<progcardclass>(options, &hooks);
    cards_ = cards.get();
    threads.Bind(cards_);
    ASSERT_NO_FATAL_FAILURE(BindCounts());
    ASSERT_EQ(cards_->SimulateMode(), Simulated());
    std::vector<int> streams;
    for (int stream = 0; stream < cards_->StreamCount(); ++stream) streams.push_back(stream);
    ASSERT_EQ(streams.size(), Simulated() ? 2u : 3u);
    const int frames = FramesPerBlock();
    std::vector<std::unique_ptr<TakenBlocks>> taken;
    for (int stream : streams) {
        cards_->Stream(stream)->decom.FramesPerInterrupt = static_cast<std::int16_t>(frames);
        taken.push_back(std::make_unique<TakenBlocks>());
        ASSERT_TRUE(threads.AttachBlockSink(stream, taken.back().get()));
    }
    cards_->LoadDecomSetupsAndStart(streams);

    // Each stream's current reader has taken a few blocks.
    const auto readersRunning = [&] {
        for (int stream : streams) {
            if (threads.Thread(stream)->Counter().BlocksSeen() < 3) return false;
        }
        return true;
    };
    // Where a stopped stream's channel stands, around its enable.
    std::vector<std::uint32_t> beforeEnable(streams.size());
    std::vector<std::uint32_t> afterEnable(streams.size());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_TRUE(Eventually(readersRunning, std::chrono::seconds(30)));
        hooks.events.clear();
        switch (c.way) {
            case Way::kEnable:
                for (int stream : streams) EXPECT_TRUE(cards_->EnableStreamInterrupts(stream));
                break;
            case Way::kFlushThenEnable:
                for (int stream : streams) {
                    EXPECT_TRUE(cards_->FlushDecomFrameBuffers(stream));
                    EXPECT_TRUE(cards_->EnableStreamInterrupts(stream));
                }
                break;
            case Way::kDisableThenEnable:
                for (int stream : streams) {
                    cards_->DisableStreamInterrupts(stream);
                    beforeEnable[stream] = DriverTotal(stream);
                    EXPECT_TRUE(cards_->EnableStreamInterrupts(stream));
                    afterEnable[stream] = DriverTotal(stream);
                    // Its run began where the channel stood at the enable.
                    const std::optional<std::uint32_t> from = hooks.Runs(stream).back().from;
                    ASSERT_TRUE(from.has_value());
                    EXPECT_GE(*from, beforeEnable[stream]);
                    EXPECT_LE(*from, afterEnable[stream]);
                }
                break;
            case Way::kBatch:
                cards_->LoadDecomSetupsAndStart(streams);
                // A stream goes without a reader only while it loads itself.
                ASSERT_EQ(hooks.events.size(), 2 * streams.size());
                for (std::size_t i = 0; i + 1 < hooks.events.size(); i += 2) {
                    EXPECT_FALSE(hooks.events[i].started) << "event " << i;
                    EXPECT_TRUE(hooks.events[i + 1].started) << "event " << i + 1;
                    EXPECT_EQ(hooks.events[i].stream, hooks.events[i + 1].stream);
                }
                for (int stream : streams) {
                    // The driver counts each load's frames from 0.
                    EXPECT_EQ(hooks.Runs(stream).back().from, std::optional<std::uint32_t>(0));
                }
                break;
        }
    }
    ASSERT_TRUE(Eventually(readersRunning, std::chrono::seconds(30)));
    if (!Simulated()) {
        // The cards stop making blocks, and the readers take what is left:
        // every block the card made is then the driver's too.
        for (int stream : streams) {
            const core::cards::StreamBlock& block = *cards_->Stream(stream);
            ASSERT_EQ(setBitRate_(static_cast<int>(block.cardIndex), block.secondChannel, 0), 1);
        }
        ASSERT_TRUE(Eventually(
            [&] {
                for (int stream : streams) {
                    if (threads.Thread(stream)->Counter().FramesTransferred() !=
                        DriverTotal(stream))
                        return false;
                }
                return true;
            },
            std::chrono::seconds(30)));
    }
    for (int stream : streams) cards_->DisableStreamInterrupts(stream);

    for (int stream : streams) {
        SCOPED_TRACE("stream " + std::to_string(stream));
        threads.DetachBlockSink(stream, taken[stream].get());
        const std::vector<StreamRun>& runs = hooks.Runs(stream);
        const std::size_t expectedRuns =
            c.way == Way::kDisableThenEnable || c.way == Way::kBatch ? kRounds + 1 : 1;
        ASSERT_EQ(runs.size(), expectedRuns);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            SCOPED_TRACE("run " + std::to_string(r + 1));
            const StreamRun& run = runs[r];
            ASSERT_TRUE(run.from.has_value());
            // Taken and missed come to the frames the driver moved between
            // the run's start and its end.
            const std::uint64_t accounted = *run.from + run.blocksTaken * frames + run.framesMissed;
            EXPECT_GE(accounted, run.driverBeforeEnd)
                << run.blocksTaken << " taken, " << run.framesMissed << " frames missed from "
                << *run.from;
            EXPECT_LE(accounted, run.driverAfterEnd)
                << run.blocksTaken << " taken, " << run.framesMissed << " frames missed from "
                << *run.from;
            // The driver moved no more than the card made meanwhile.
            EXPECT_LE(static_cast<std::int64_t>(run.driverAfterEnd - *run.from) / frames,
                      run.cardMadeAfter - run.cardMadeBefore);
        }
        if (!Simulated() && c.way == Way::kEnable) {
            // Nothing stopped the card between the start and the end: every
            // block it made is in the ledger.
            const StreamRun& run = runs.front();
            EXPECT_EQ(static_cast<std::int64_t>(run.blocksTaken + run.framesMissed / frames),
                      run.cardMadeAfter - run.cardMadeBefore);
        }

        const std::vector<TakenBlocks::Taken> blocks = taken[stream]->All();
        std::uint64_t takenInRuns = 0;
        for (const StreamRun& run : runs) takenInRuns += run.blocksTaken;
        EXPECT_EQ(blocks.size(), takenInRuns);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(blocks[i].valid) << "block " << i << " is zeroes";
            if (i > 0) EXPECT_GT(blocks[i].time, blocks[i - 1].time) << "block " << i << " again";
        }
    }
}

std::vector<LedgerCase> LedgerCases() {
    std::vector<LedgerCase> cases;
    for (CardKind kind : {CardKind::kSimulated, CardKind::kVirtual}) {
        for (int blockMs : {8, 48}) {
            for (Way way :
                 {Way::kEnable, Way::kFlushThenEnable, Way::kDisableThenEnable, Way::kBatch})
                cases.push_back({kind, blockMs, way});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, StreamRestartLedgerTest, ::testing::ValuesIn(LedgerCases()),
                         CaseName);

}  // namespace
