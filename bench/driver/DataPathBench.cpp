// The frame data path on one virtual card with two channels: the card makes
// a block in each channel's frame window, interrupts, the dispatch reads the
// kernel plug-in's records, the transfer moves each block into its channel's
// buffer and sets the frame event, and one consumer thread per channel
// copies each announced block out, as a data-ready thread does. No block is
// lost: the card makes (or is given) the next block only once the interrupt
// thread has taken the last.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/bridge/CardEnumeration.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/card/FrameTransfer.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/kernel/PlugInRegistration.h"
#include "platform/Event.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "tests/support/PlainFormat.h"
#include "vcard/TestHooks.h"

using namespace driver;

namespace {

// Blocks of (words + 5) x 2 x frames bytes.
struct BlockShape {
    int words;
    int frames;
};
constexpr BlockShape kSmallBlock{256, 1};    // 522 bytes
constexpr BlockShape kLargeBlock{16379, 4};  // 131,072 bytes
constexpr std::uint32_t kFreeRunning = 0xFFFFFFFF;

constexpr auto Moved = ::test::BlocksMoved;

// The stand-in with one two-channel card, the plug-in open, the card object
// made and both channels started.
class CardBench {
  public:
    // blocksPerSecond: 0 injected blocks only; kFreeRunning as fast as the
    // interrupt thread takes them; otherwise each channel's rate.
    CardBench(const BlockShape& shape, bool dmaOff, std::uint32_t blocksPerSecond) {
        const bool freeRunning = blocksPerSecond == kFreeRunning;
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        savedRoot_ = platform::RootFolder();
        platform::SetRootFolder(root_);
        gForceDmaOff = dmaOff;
        module_ = platform::LoadModule("windrvr6");
        auto load = Hook<VcardLoadCardsFunction>("VcardLoadCards");
        inject_ = Hook<VcardInjectBlockFunction>("VcardInjectBlock");
        live_ = Hook<VcardLiveCountFunction>("VcardLiveCount");
        blockCount_ = Hook<VcardBlockCountFunction>("VcardBlockCount");
        auto freeRun = Hook<VcardSetFreeRunningFunction>("VcardSetFreeRunning");
        auto bitRate = Hook<VcardSetBitRateFunction>("VcardSetBitRate");
        if (load == nullptr || inject_ == nullptr || live_ == nullptr || freeRun == nullptr ||
            bitRate == nullptr || blockCount_ == nullptr || load("[card]\nchannels = 2\n") != 0)
            return;
        P9080_CountCards(0x10B5, 0x9056, 0x0500B00B, kMaxCards, Library().cardInfo.data());
        bool registered = false;
        OpenPlxLayerAndCheckDriver(Library().plugInBridge, "ORVANE", "ORVANU", Library().plugIn,
                                   registered, 9);
        if (!registered) return;
        card_ = std::make_unique<decomcardclass>(0, true);
        card_->CreateDecomChannels();
        Library().cards[0] = card_.get();
        for (int c = 0; c < 2; ++c) {
            decomchannelclass& channel = *card_->Channel(c);
            channel.Setup().WordsPerFrame = static_cast<std::int16_t>(shape.words);
            channel.Setup().WdArrayLength = static_cast<std::int16_t>(shape.words);
            channel.Setup().FramesPerInterrupt = static_cast<std::int16_t>(shape.frames);
            if (blocksPerSecond != 0) {
                if (freeRunning)
                    freeRun(0, c, 1);
                else
                    bitRate(0, c,
                            blocksPerSecond * 16u *
                                static_cast<std::uint32_t>(shape.words * shape.frames));
            }
        }
        // Both channels start together, so the card makes their blocks at the same moments.
        for (int c = 0; c < 2; ++c) card_->LoadSetupAndStart(c);
        // A free-running card makes its next block when a wait begins: end the
        // wait that began before the channels started.
        auto cutShort = Hook<VcardCutShortWaitsFunction>("VcardCutShortWaits");
        if (freeRunning && cutShort != nullptr) cutShort(0);
        if (blocksPerSecond == 0)
            while (live_(kVcardLivePendingWaits) != 1) std::this_thread::yield();
        ready_ = card_->Channel(0)->TransferSize().bytes ==
                 static_cast<std::uint32_t>((shape.words + 5) * 2 * shape.frames);
    }

    ~CardBench() {
        if (card_ != nullptr) {
            card_->Shutdown();
            Library().cards[0] = nullptr;
        }
        card_.reset();
        CloseKernelPlugIn(Library().plugInBridge, Library().plugIn);
        CloseDriverHandle();
        if (module_ != platform::kInvalidHandle) platform::FreeModule(module_);
        gForceDmaOff = false;
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    bool Ready() const { return ready_; }
    decomcardclass& Card() { return *card_; }
    std::int64_t BlocksMade() const { return blockCount_(0, 0) + blockCount_(0, 1); }
    bool Inject(int channel, const std::vector<std::uint8_t>& block) {
        return inject_(0, channel, block.data(), static_cast<std::uint32_t>(block.size())) == 1;
    }

  private:
    template <class F>
    F Hook(const char* name) {
        return reinterpret_cast<F>(platform::GetModuleSymbol(module_, name));
    }

    std::string root_;
    std::string savedRoot_;
    platform::Handle module_ = platform::kInvalidHandle;
    VcardInjectBlockFunction inject_ = nullptr;
    VcardLiveCountFunction live_ = nullptr;
    VcardBlockCountFunction blockCount_ = nullptr;
    std::unique_ptr<decomcardclass> card_;
    bool ready_ = false;
};

// Waits for the channel's frame event and copies each block out, as a
// data-ready thread does.
class Consumer {
  public:
    explicit Consumer(decomchannelclass& channel)
        : channel_(channel), copy_(kFrameBufferBytes), thread_([this] { Run(); }) {}
    ~Consumer() {
        stop_ = true;
        thread_.join();
    }
    std::uint64_t Blocks() const { return blocks_; }

  private:
    void Run() {
        const std::uint32_t bytes = channel_.TransferSize().bytes;
        while (!stop_) {
            if (platform::WaitForObject(channel_.FrameEvent(), 20) !=
                platform::WaitResult::Signalled)
                continue;
            std::memcpy(copy_.data(), channel_.FrameBuffer(), bytes);
            benchmark::DoNotOptimize(copy_.data());
            ++blocks_;
        }
    }

    decomchannelclass& channel_;
    std::vector<std::uint8_t> copy_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> blocks_{0};
    std::thread thread_;
};

// Closed loop: the next pair of blocks is injected once the last pair was
// moved, so each block also pays the injecting thread's wake-up.
void RunInjected(benchmark::State& state, const BlockShape& shape, bool dmaOff) {
    CardBench bench(shape, dmaOff, 0);
    if (!bench.Ready()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    decomchannelclass& channelA = *bench.Card().Channel(0);
    decomchannelclass& channelB = *bench.Card().Channel(1);
    const std::uint32_t bytes = channelA.TransferSize().bytes;
    const std::vector<std::uint8_t> block(bytes, 0x5A);
    Consumer consumerA(channelA);
    Consumer consumerB(channelB);

    std::uint64_t sent = 0;
    for (auto _ : state) {
        const std::uint32_t movedA = Moved(channelA);
        const std::uint32_t movedB = Moved(channelB);
        if (!bench.Inject(0, block) || !bench.Inject(1, block)) {
            state.SkipWithError("an interrupt was not raised");
            break;
        }
        while (Moved(channelA) == movedA || Moved(channelB) == movedB) std::this_thread::yield();
        sent += 2;
    }
    const double lost = static_cast<double>(channelA.Counted(TransferCount::kBlocksAnnounced) +
                                            channelB.Counted(TransferCount::kBlocksAnnounced)) -
                        static_cast<double>(consumerA.Blocks() + consumerB.Blocks());
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * bytes));
    ThreadStatsRecord stats{};
    bench.Card().GetThreadStats(0, stats);
    // Each injection raises its own interrupt, so a pair often reaches one
    // dispatch as one interrupt and one "lost": no block is lost here.
    state.counters["lost_interrupts"] = stats.LostInterrupts;
    state.counters["missed_by_consumers"] = lost;
    state.SetLabel(dmaOff ? "copy path" : "DMA path");
}

// Free-running, the card makes the next blocks of both channels as soon as
// the interrupt thread comes back to wait: the rate is the dispatch's and
// the transfer's. Paced, each channel makes its blocks at a fixed rate, and
// what the card made but the channel did not move is lost. Each iteration is
// a 10 ms stretch of the stream.
void RunStream(benchmark::State& state, const BlockShape& shape, bool dmaOff,
               std::uint32_t blocksPerSecond) {
    CardBench bench(shape, dmaOff, blocksPerSecond);
    if (!bench.Ready()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    decomchannelclass& channelA = *bench.Card().Channel(0);
    decomchannelclass& channelB = *bench.Card().Channel(1);
    const std::uint32_t bytes = channelA.TransferSize().bytes;
    Consumer consumerA(channelA);
    Consumer consumerB(channelB);
    auto moved = [&] { return Moved(channelA) + Moved(channelB); };
    auto announced = [&] {
        return channelA.Counted(TransferCount::kBlocksAnnounced) +
               channelB.Counted(TransferCount::kBlocksAnnounced);
    };
    ThreadStatsRecord before{};
    bench.Card().GetThreadStats(0, before);
    const std::uint32_t movedBefore = moved();
    const std::uint32_t announcedBefore = announced();
    const std::uint64_t consumedBefore = consumerA.Blocks() + consumerB.Blocks();
    const std::int64_t madeBefore = bench.BlocksMade();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint32_t blocks = moved() - movedBefore;
    const std::int64_t made = bench.BlocksMade() - madeBefore;
    const std::uint32_t announcedBlocks = announced() - announcedBefore;
    const std::uint64_t consumed = consumerA.Blocks() + consumerB.Blocks() - consumedBefore;
    ThreadStatsRecord after{};
    bench.Card().GetThreadStats(0, after);
    state.SetItemsProcessed(blocks);
    state.SetBytesProcessed(static_cast<std::int64_t>(blocks) * bytes);
    state.counters["lost_interrupts"] = after.LostInterrupts - before.LostInterrupts;
    // Blocks in flight at either end of the stretch make this +-2.
    state.counters["lost_blocks"] = static_cast<double>(made) - static_cast<double>(blocks);
    state.counters["missed_by_consumers"] =
        static_cast<double>(announcedBlocks) - static_cast<double>(consumed);
    state.SetLabel(dmaOff ? "copy path" : "DMA path");
}

void BM_DataPathSmallBlocks(benchmark::State& state) {
    RunStream(state, kSmallBlock, state.range(0) != 0, kFreeRunning);
}
BENCHMARK(BM_DataPathSmallBlocks)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

void BM_DataPathLargeBlocks(benchmark::State& state) {
    RunStream(state, kLargeBlock, state.range(0) != 0, kFreeRunning);
}
BENCHMARK(BM_DataPathLargeBlocks)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

// Blocks a second on each channel, with consumers. The stand-in's paced
// generator itself tops out near 20,000 blocks a second for the card.
void BM_DataPathPacedSmallBlocks(benchmark::State& state) {
    RunStream(state, kSmallBlock, false, static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_DataPathPacedSmallBlocks)->Arg(5000)->Arg(10000)->UseRealTime()->MinTime(2.0);

void BM_DataPathInjectedSmallBlocks(benchmark::State& state) {
    RunInjected(state, kSmallBlock, state.range(0) != 0);
}
BENCHMARK(BM_DataPathInjectedSmallBlocks)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

// One transfer of a block already in the window, called on this thread with
// the card's interrupt idle: the transfer's own cost per block (DMA through
// the stand-in's bridge, or the copy out of the window, then the event), with
// no interrupt, dispatch or wake-up around it.
void BM_FrameTransfer(benchmark::State& state) {
    const BlockShape shape = state.range(0) == 0 ? kSmallBlock : kLargeBlock;
    const bool dmaOff = state.range(1) != 0;
    CardBench bench(shape, dmaOff, 0);
    if (!bench.Ready()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    decomchannelclass& channel = *bench.Card().Channel(0);
    const std::uint32_t bytes = channel.TransferSize().bytes;
    for (auto _ : state) FrameTransfer(bench.Card(), 0);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.SetLabel(dmaOff ? "copy path" : "DMA path");
}
BENCHMARK(BM_FrameTransfer)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"large", "dma_off"});

// The copy itself: what moving one block costs with nothing around it.
void BM_BlockCopy(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BlockCopy)->Arg(522)->Arg(131072);

}  // namespace
