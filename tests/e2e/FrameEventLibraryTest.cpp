// A stream's data-ready thread behind the real driver library on a virtual
// card, the blocks injected one by one, and the two parties held at the
// crucial points through the stand-in's test interface and the thread's
// statistics call: the thread, late for block 3, copies the channel's
// buffer while the interrupt thread has moved block 4 into it but not yet
// counted or announced it. That copy once went out under block 3's count,
// and block 4 again as a new block when its count and event came.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CardLibrary.h"
#include "core/cards/CardClient.h"
#include "core/cards/StreamBlock.h"
#include "core/dataready/DataReadyThread.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Module.h"
#include "setup/DecomSetupRecord.h"
#include "support/Eventually.h"
#include "vcard/TestHooks.h"

namespace {

using DecomGetThreadStats = std::int32_t (*)(std::int32_t, std::uint8_t,
                                             driver::ThreadStatsRecord*);

constexpr int kWords = 11;
constexpr int kFrames = 4;
constexpr int kCounterRange = 64;
constexpr std::uint32_t kBlockBytes = (kWords + 5) * 2 * kFrames;

using test::Eventually;

// Block n: its frames' counters n x 4 ... n x 4 + 3, every frame valid.
std::vector<std::uint8_t> Block(int n) {
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    for (int f = 0; f < kFrames; ++f) {
        const auto status = static_cast<std::uint16_t>(0x4000 | ((n * kFrames + f) % kCounterRange));
        std::memcpy(block.data() + f * (kWords + 5) * 2 + 8, &status, sizeof status);
    }
    return block;
}

// The statistics through the library's export; the thread can be held in
// the fetch that hands it a chosen count.
class LibraryPort final : public core::dataready::DataReadyPort {
  public:
    explicit LibraryPort(DecomGetThreadStats stats) : stats_(stats) {}

    // Stream n is channel n of card 0.
    bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) override {
        const bool fetched = stats_(0, static_cast<std::uint8_t>(stream), &stats) == 0;
        fetches_.fetch_add(1);
        std::unique_lock lock(mutex_);
        if (holdArmed_ && stats.FramesTotal == holdAt_) {
            holdArmed_ = false;
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
        return fetched;
    }
    void PublishIrigTime(int) override {}
    void SignalDataReady(int, double) override {}

    // The next fetch that hands over `total` keeps the thread until Release.
    void HoldAt(std::uint32_t total) {
        std::lock_guard lock(mutex_);
        holdArmed_ = true;
        holdAt_ = total;
    }
    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    int Fetches() const { return fetches_.load(); }

  private:
    DecomGetThreadStats stats_;
    std::atomic<int> fetches_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdArmed_ = false;
    std::uint32_t holdAt_ = 0;
    bool holding_ = false;
};

// The first frame's counter of every block the thread takes.
class TakenBlocks final : public core::dataready::BlockSink {
  public:
    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        const int n = count_.load();
        if (n >= static_cast<int>(first_.size())) return;
        std::uint16_t status = 0;
        std::memcpy(&status, block.bytes + 8, sizeof status);
        first_[static_cast<std::size_t>(n)] = status & 0x3FF;
        count_.store(n + 1);
    }
    int Count() const { return count_.load(); }
    std::vector<int> Blocks() const {
        std::vector<int> blocks;
        for (int i = 0; i < count_.load(); ++i) blocks.push_back(first_[static_cast<std::size_t>(i)] / kFrames);
        return blocks;
    }

  private:
    std::array<std::uint16_t, 16> first_{};
    std::atomic<int> count_{0};
};

using FrameEventLibraryTest = test::CardLibraryTest;

TEST_F(FrameEventLibraryTest, ALateReaderNeverTakesABlockMovedButNotYetCountedTwice) {
    ASSERT_NO_FATAL_FAILURE(LoadOnCards("[card]\n"));
    const platform::Handle standIn = platform::LoadModule("windrvr6");
    ASSERT_NE(standIn, platform::kInvalidHandle);
    const auto inject = reinterpret_cast<VcardInjectBlockFunction>(
        platform::GetModuleSymbol(standIn, "VcardInjectBlock"));
    const auto holdDma =
        reinterpret_cast<VcardHoldDmaFunction>(platform::GetModuleSymbol(standIn, "VcardHoldDma"));
    const auto stats = Symbol<DecomGetThreadStats>("OrvaneDecomGetThreadStats");
    ASSERT_NE(inject, nullptr);
    ASSERT_NE(holdDma, nullptr);
    ASSERT_NE(stats, nullptr);

    std::int32_t cards = 0;
    std::uint8_t needsReboot = 0;
    ASSERT_EQ(countPciCards_(&cards, &needsReboot), 0);
    auto record = std::make_unique<driver::CardOpenRecord>();
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(open_(record.get()), 0);
    auto block = std::make_unique<core::cards::StreamBlock>();
    setup::SetDecomSetupDefaults(block->decom);
    block->decom.WordsPerFrame = kWords;
    block->decom.FramesPerInterrupt = kFrames;
    block->decom.FirstFrame = 0;
    block->decom.LastFrame = kCounterRange - 1;
    block->decom.NumSubframes = kCounterRange;
    ASSERT_EQ(loadSetup_(0, 0, &block->decom), 0);
    const driver::CardOpenChannelWords& words = record->Channels[0][0].Words;
    block->frameBuffer = platform::ResolveAddress(words.FrameBuffer);
    block->frameEvent = words.FrameEvent;
    block->bufferBytes = words.BufferBytes;
    std::vector<std::uint8_t> copyArea(kBlockBytes);
    block->frameCopy = copyArea.data();
    ASSERT_EQ(block->decom.BlockLength, kBlockBytes);

    LibraryPort port(stats);
    core::dataready::DataReadyFlags flags;
    TakenBlocks taken;
    core::dataready::dlldrdyclass thread(port, flags);
    // As after the stream's load: the driver counts its frames from 0.
    thread.InitStream(0, *block, 0);
    ASSERT_TRUE(thread.AttachSink(&taken));
    thread.Start();
    auto countIs = [&](std::uint32_t blocks) {
        return Eventually([&] {
            driver::ThreadStatsRecord now{};
            return stats(0, 0, &now) == 0 && now.FramesTotal == blocks * kFrames;
        });
    };

    // Block 1 primes the channel (moved, not announced); block 2 is taken.
    ASSERT_EQ(inject(0, 0, Block(1).data(), kBlockBytes), 1);
    ASSERT_TRUE(countIs(1));
    ASSERT_EQ(inject(0, 0, Block(2).data(), kBlockBytes), 1);
    ASSERT_TRUE(Eventually([&] { return taken.Count() == 1; }));

    // The thread wakes for block 3 and is held having read its count.
    port.HoldAt(3 * kFrames);
    ASSERT_EQ(inject(0, 0, Block(3).data(), kBlockBytes), 1);
    ASSERT_TRUE(port.WaitUntilHeld());
    // Block 4 goes into the buffer; its transfer is held before the count.
    ASSERT_EQ(holdDma(0, 1), 1);
    ASSERT_EQ(inject(0, 0, Block(4).data(), kBlockBytes), 1);
    ASSERT_TRUE(Eventually([&] { return holdDma(0, 2) == 1; }));
    // The thread copies now, and is done with the wake-up once it has
    // fetched twice more (its check after the copy or a 10 ms time-out).
    const int fetched = port.Fetches();
    port.Release();
    ASSERT_TRUE(Eventually([&] { return port.Fetches() >= fetched + 2; }));
    ASSERT_EQ(holdDma(0, 0), 0);
    ASSERT_TRUE(countIs(4));
    ASSERT_TRUE(Eventually([&] { return thread.Counter().FramesTransferred() == 4 * kFrames; }));
    ASSERT_EQ(inject(0, 0, Block(5).data(), kBlockBytes), 1);
    ASSERT_TRUE(countIs(5));
    ASSERT_TRUE(Eventually([&] { return thread.Counter().FramesTransferred() == 5 * kFrames; }));
    thread.Join();
    thread.DetachSink(&taken);

    // Block 3 was overwritten before it was read, and block 1 never
    // announced: both missed, their frames lost.
    EXPECT_EQ(taken.Blocks(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(thread.Counter().MissedBlocks(), 2u);
    EXPECT_EQ(thread.Counter().LostFrames(), std::uint32_t{2 * kFrames});
    EXPECT_EQ(thread.Counter().FramesMissed(), std::uint32_t{2 * kFrames});
    platform::FreeModule(standIn);
}

// The card client's streams 0 and 1 (channels A and B of card 0), each with
// a data-ready thread on the port above.
class Readers final : public core::cards::StreamThreadHooks {
  public:
    explicit Readers(core::dataready::DataReadyPort& port) {
        for (auto& thread : threads_)
            thread = std::make_unique<core::dataready::dlldrdyclass>(port, flags_);
    }
    void Start(int stream, core::cards::StreamBlock& block,
               std::optional<std::uint32_t> runFrom) override {
        Thread(stream).Join();
        Thread(stream).InitStream(stream, block, runFrom);
        Thread(stream).Start();
    }
    void RequestStop(int stream) override {
        stopAsked = true;
        Thread(stream).RequestStop();
    }
    void Join(int stream) override { Thread(stream).Join(); }
    std::optional<std::uint32_t> RunPosition(int stream) override {
        return Thread(stream).RunPosition();
    }
    void EndRun(int stream) override { Thread(stream).EndRun(); }

    core::dataready::dlldrdyclass& Thread(int stream) { return *threads_[stream]; }
    std::atomic<bool> stopAsked{false};

  private:
    core::dataready::DataReadyFlags flags_;
    std::array<std::unique_ptr<core::dataready::dlldrdyclass>, 2> threads_;
};

// The card client over the library on card 0 of the virtual cards, its
// streams shaped for the blocks above.
class CardClientFrameEventTest : public test::CardLibraryTest {
  protected:
    void Load(const std::string& cards) {
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", cards);
        library_ = platform::LoadModule("Orvane_V732.dll");
        ASSERT_NE(library_, platform::kInvalidHandle);
        standIn_ = platform::LoadModule("windrvr6");
        ASSERT_NE(standIn_, platform::kInvalidHandle);
        inject_ = reinterpret_cast<VcardInjectBlockFunction>(
            platform::GetModuleSymbol(standIn_, "VcardInjectBlock"));
        stats_ = Symbol<DecomGetThreadStats>("OrvaneDecomGetThreadStats");
        ASSERT_NE(inject_, nullptr);
        ASSERT_NE(stats_, nullptr);
    }
    void TearDown() override {
        if (standIn_ != platform::kInvalidHandle) platform::FreeModule(standIn_);
        CardLibraryTest::TearDown();
    }
    static void Shape(core::cards::progcardclass& cards) {
        for (int stream = 0; stream < cards.StreamCount(); ++stream) {
            setup::DecomSetupRecord& decom = cards.Stream(stream)->decom;
            decom.WordsPerFrame = kWords;
            decom.FramesPerInterrupt = kFrames;
            decom.FirstFrame = 0;
            decom.LastFrame = kCounterRange - 1;
            decom.NumSubframes = kCounterRange;
        }
    }
    // Block n into the channel, once the driver has moved the one before.
    bool Inject(int channel, int n) const {
        const std::uint32_t before = DriverTotal(channel);
        return inject_(0, channel, Block(n).data(), kBlockBytes) == 1 &&
               Eventually([&] { return DriverTotal(channel) == before + kFrames; });
    }
    std::uint32_t DriverTotal(int channel) const {
        driver::ThreadStatsRecord record{};
        EXPECT_EQ(stats_(0, static_cast<std::uint8_t>(channel), &record), 0);
        return record.FramesTotal;
    }

    platform::Handle standIn_ = platform::kInvalidHandle;
    VcardInjectBlockFunction inject_ = nullptr;
    DecomGetThreadStats stats_ = nullptr;
};

// "Flush Frame Buffers" (the external control's command 6 too) while the
// stream's reader is in the middle of taking block 3: it has read the
// block's count and not yet copied the buffer. The reader stops first and
// takes block 3 whole; then the flush zeroes the buffer, and the enable
// hands the run on. Before, the flush zeroed the buffer under the reader,
// which handed the zeroes on as block 3 (to the archive, the dump windows
// and the server), its count unchanged.
TEST_F(CardClientFrameEventTest, AFlushNeverHandsTheReaderItsZeroes) {
    ASSERT_NO_FATAL_FAILURE(Load("[card]\n"));
    LibraryPort port(stats_);
    Readers readers(port);
    core::dataready::dlldrdyclass& reader = readers.Thread(0);
    TakenBlocks taken;
    {
        core::cards::CardClientOptions options;
        options.simStart = true;
        core::cards::progcardclass cards(options, &readers);
        ASSERT_EQ(cards.StreamCount(), 1);
        Shape(cards);
        ASSERT_TRUE(reader.AttachSink(&taken));
        cards.LoadDecomSetupAndStart(0);
        ASSERT_TRUE(cards.Stream(0)->threadRunning);

        // Block 1 primes the channel (moved, not announced); block 2 is taken.
        ASSERT_TRUE(Inject(0, 1));
        ASSERT_TRUE(Inject(0, 2));
        ASSERT_TRUE(Eventually([&] { return taken.Count() == 1; }));
        port.HoldAt(3 * kFrames);
        ASSERT_TRUE(Inject(0, 3));
        ASSERT_TRUE(port.WaitUntilHeld());
        std::atomic<bool> flushed{false};
        std::thread flush([&] {
            cards.FlushDecomFrameBuffers(0);
            flushed = true;
        });
        // The flush either waits for the reader or is done.
        ASSERT_TRUE(Eventually([&] { return flushed.load() || readers.stopAsked.load(); }));
        port.Release();
        flush.join();
        ASSERT_TRUE(cards.EnableStreamInterrupts(0));
        // Block 4 is the enable's, never announced; block 5 is taken.
        ASSERT_TRUE(Inject(0, 4));
        ASSERT_TRUE(Inject(0, 5));
        ASSERT_TRUE(Eventually([&] { return taken.Count() == 3; }));
        cards.DisableStreamInterrupts(0);
    }
    reader.DetachSink(&taken);

    EXPECT_EQ(taken.Blocks(), (std::vector<int>{2, 3, 5}));
    // The run went on from block 3: block 4, which the card made and the
    // enable left unannounced, is counted missed.
    EXPECT_EQ(reader.Counter().MissedBlocks(), 1u);
    EXPECT_EQ(reader.Counter().FramesMissed(), std::uint32_t{kFrames});
}

// The last block before a stop moved but never announced: the one an enable
// leaves unannounced, on the stream itself or on channel A when channel B
// loads (a batch load stops A next). The stop counts it missed. Before, a
// stream's reader counted a gap only at a next block taken, so such a
// block was neither taken nor counted (channel A in 34 of 60 batches with
// blocks of 50 ms).
TEST_F(CardClientFrameEventTest, ABlockLeftUnannouncedBeforeAStopIsCounted) {
    struct Row {
        const char* name;
        std::function<void(core::cards::progcardclass&)> enableAgain;
        std::uint32_t missedBlocks;  // by the stream's last reader
    };
    const Row rows[] = {
        // Its new reader's run goes on from block 2: block 3 alone.
        {"the stream enabled again",
         [](core::cards::progcardclass& cards) { EXPECT_TRUE(cards.EnableStreamInterrupts(0)); },
         1},
        // Block 1 before the block taken, block 3 at the stop.
        {"channel B loaded",
         [](core::cards::progcardclass& cards) { cards.LoadDecomSetupAndStart(1); }, 2},
    };
    ASSERT_NO_FATAL_FAILURE(Load("[card]\nchannels = 2\n"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LibraryPort port(stats_);
        Readers readers(port);
        TakenBlocks taken;
        core::dataready::dlldrdyclass& reader = readers.Thread(0);
        ASSERT_TRUE(reader.AttachSink(&taken));
        {
            core::cards::CardClientOptions options;
            options.simStart = true;
            core::cards::progcardclass cards(options, &readers);
            ASSERT_EQ(cards.StreamCount(), 2);
            Shape(cards);
            cards.LoadDecomSetupAndStart(0);
            // Block 1 primes the channel; block 2 is taken.
            ASSERT_TRUE(Inject(0, 1));
            ASSERT_TRUE(Inject(0, 2));
            ASSERT_TRUE(Eventually([&] { return taken.Count() == 1; }));
            row.enableAgain(cards);
            // Block 3 is the enable's: moved, never announced.
            ASSERT_TRUE(Inject(0, 3));
            cards.DisableStreamInterrupts(0);
            cards.DisableStreamInterrupts(1);
        }
        reader.DetachSink(&taken);
        EXPECT_EQ(taken.Blocks(), (std::vector<int>{2}));
        EXPECT_EQ(reader.Counter().MissedBlocks(), row.missedBlocks);
        EXPECT_EQ(reader.Counter().FramesMissed(), row.missedBlocks * kFrames);
    }
}

}  // namespace
