// The frame data path on virtual cards with two channels each: the card
// makes a block in each channel's frame window, interrupts, the dispatch
// reads the kernel plug-in's records, the transfer moves each block into its
// channel's buffer and sets the frame event, and one consumer thread per
// channel copies each announced block out, as a data-ready thread does. No
// block is lost: the card makes (or is given) the next block only once the
// interrupt thread has taken the last.
//
// Every figure comes with its anchor, timed in the same run before the cards
// start (on a quiet process): `memcpy_ns`, a bare copy of the same block
// (cache-warm), and `x_memcpy`, the wall time per block of all cards
// together over it. `anchor_strayed` is 1 when that anchor is off the
// process's copy reference (BM_BlockCopy's loop, timed once) by more than
// half: the run's ratios are then not to be trusted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WakeUpAnchor.h"
#include "driver/bridge/CardEnumeration.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/card/FrameTransfer.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/kernel/PlugInRegistration.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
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
    CardBench(const BlockShape& shape, bool dmaOff, std::uint32_t blocksPerSecond, int cards = 1)
        : cardCount_(cards) {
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
        freeRun_ = Hook<VcardSetFreeRunningFunction>("VcardSetFreeRunning");
        auto freeRun = freeRun_;
        auto bitRate = Hook<VcardSetBitRateFunction>("VcardSetBitRate");
        std::string cardText;
        for (int card = 0; card < cards; ++card) cardText += "[card]\nchannels = 2\n";
        if (load == nullptr || inject_ == nullptr || live_ == nullptr || freeRun == nullptr ||
            bitRate == nullptr || blockCount_ == nullptr || load(cardText.c_str()) != 0)
            return;
        P9080_CountCards(0x10B5, 0x9056, 0x0500B00B, kMaxCards, Library().cardInfo.data());
        bool registered = false;
        OpenPlxLayerAndCheckDriver(Library().plugInBridge, "ORVANE", "ORVANU", Library().plugIn,
                                   registered, 9);
        if (!registered) return;
        auto cutShort = Hook<VcardCutShortWaitsFunction>("VcardCutShortWaits");
        for (int card = 0; card < cards; ++card) {
            cards_.push_back(std::make_unique<decomcardclass>(card, true));
            decomcardclass& made = *cards_.back();
            made.CreateDecomChannels();
            Library().cards[card] = &made;
            for (int c = 0; c < 2; ++c) {
                decomchannelclass& channel = *made.Channel(c);
                channel.Setup().WordsPerFrame = static_cast<std::int16_t>(shape.words);
                channel.Setup().WdArrayLength = static_cast<std::int16_t>(shape.words);
                channel.Setup().FramesPerInterrupt = static_cast<std::int16_t>(shape.frames);
                if (blocksPerSecond != 0) {
                    if (freeRunning)
                        freeRun(card, c, 1);
                    else
                        bitRate(card, c,
                                blocksPerSecond * 16u *
                                    static_cast<std::uint32_t>(shape.words * shape.frames));
                }
            }
            // Both channels start together, so the card makes their blocks at the same moments.
            for (int c = 0; c < 2; ++c) made.LoadSetupAndStart(c);
            // A free-running card makes its next block when a wait begins: end the
            // wait that began before the channels started.
            if (freeRunning && cutShort != nullptr) cutShort(card);
            if (made.Channel(0)->TransferSize().bytes !=
                static_cast<std::uint32_t>((shape.words + 5) * 2 * shape.frames))
                return;
        }
        if (blocksPerSecond == 0)
            while (live_(kVcardLivePendingWaits) != static_cast<std::uint32_t>(cards))
                std::this_thread::yield();
        ready_ = true;
    }

    ~CardBench() {
        for (std::size_t card = 0; card < cards_.size(); ++card) {
            cards_[card]->Shutdown();
            Library().cards[card] = nullptr;
        }
        cards_.clear();
        CloseKernelPlugIn(Library().plugInBridge, Library().plugIn);
        CloseDriverHandle();
        if (module_ != platform::kInvalidHandle) platform::FreeModule(module_);
        gForceDmaOff = false;
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    bool Ready() const { return ready_; }
    int Cards() const { return cardCount_; }
    decomcardclass& Card(int card = 0) { return *cards_[static_cast<std::size_t>(card)]; }
    std::int64_t BlocksMade() const {
        std::int64_t made = 0;
        for (int card = 0; card < cardCount_; ++card)
            made += blockCount_(card, 0) + blockCount_(card, 1);
        return made;
    }
    // Free-running cards make no more blocks; those made are still delivered.
    void StopFreeRunning() {
        for (int card = 0; card < cardCount_; ++card)
            for (int c = 0; c < 2; ++c) freeRun_(card, c, 0);
    }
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
    VcardSetFreeRunningFunction freeRun_ = nullptr;
    int cardCount_;
    std::vector<std::unique_ptr<decomcardclass>> cards_;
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

// Nanoseconds one memcpy of `bytes` takes, cache-warm: the anchor of a
// block. The fastest of several batches, so a preemption does not count.
double MemcpyNs(std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    constexpr int kBatches = 20;
    constexpr int kCopies = 100;
    double fastest = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        if (batch == 0 || took.count() < fastest) fastest = took.count();
    }
    return fastest / kCopies;
}

// BM_BlockCopy's loop on the quiet process, once per size: what a run's
// anchor is checked against. The median of 11 batches, so a preemption
// does not make it.
double ReferenceCopyNs(std::size_t bytes) {
    static std::map<std::size_t, double> timed;
    const auto known = timed.find(bytes);
    if (known != timed.end()) return known->second;
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    const long copies = std::max<long>(100, static_cast<long>(20'000'000 / (bytes + 64)));
    std::vector<double> batches;
    for (int batch = 0; batch < 11; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        batches.push_back(took.count() / static_cast<double>(copies));
    }
    std::nth_element(batches.begin(), batches.begin() + 5, batches.end());
    return timed[bytes] = batches[5];
}

// The anchor of a run of blocks of `bytes`, timed before anything of the run
// starts, and its check against the reference.
struct CopyAnchor {
    explicit CopyAnchor(std::size_t bytes)
        : referenceNs(ReferenceCopyNs(bytes)), ns(MemcpyNs(bytes)) {}
    void Report(benchmark::State& state, double wallNsPerBlock) const {
        state.counters["memcpy_ns"] = ns;
        state.counters["reference_ns"] = referenceNs;
        state.counters["anchor_strayed"] = ns < 0.5 * referenceNs || ns > 1.5 * referenceNs;
        state.counters["x_memcpy"] = wallNsPerBlock > 0 ? wallNsPerBlock / ns : 0;
    }
    double referenceNs;
    double ns;
};

std::size_t BlockBytes(const BlockShape& shape) {
    return static_cast<std::size_t>((shape.words + 5) * 2 * shape.frames);
}

// Contended entries of both transfer locks so far.
std::uint64_t TransferLockContention() {
    std::uint64_t total = 0;
    for (auto& lock : Library().transferLocks) total += lock.ContendedEntries();
    return total;
}

// A busy thread on every processor while it lives: the loaded host.
class BackgroundLoad {
  public:
    explicit BackgroundLoad(bool on) {
        if (!on) return;
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            threads_.emplace_back([this] {
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++spins);
            });
    }
    ~BackgroundLoad() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Closed loop: the next pair of blocks is injected once the last pair was
// moved, so each block also pays the injecting thread's wake-up.
void RunInjected(benchmark::State& state, const BlockShape& shape, bool dmaOff) {
    const CopyAnchor anchor(BlockBytes(shape));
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
    const auto start = std::chrono::steady_clock::now();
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
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    anchor.Report(state, sent > 0 ? elapsed.count() / static_cast<double>(sent) : 0);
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

// Blocks the cards made and the library never moved, counted once the
// free-running cards stopped and every block made was delivered: made and
// moved are then read at one moment. (Read while the cards run, the made
// count waits for the stand-in's exclusive lock and blocks made meanwhile
// would count as lost.)
template <class Moved>
std::int64_t LostOnceStill(CardBench& bench, Moved&& moved) {
    bench.StopFreeRunning();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uint32_t last = moved();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::uint32_t now = moved();
        if (now == last) break;
        last = now;
    } while (std::chrono::steady_clock::now() < until);
    return bench.BlocksMade() - static_cast<std::int64_t>(moved());
}

// Free-running, each card makes the next blocks of both channels as soon as
// its interrupt thread comes back to wait: the rate is the dispatch's and
// the transfer's. Paced, each channel makes its blocks at a fixed rate, and
// what the card made but the channel did not move is lost. Each iteration is
// a 10 ms stretch of the stream of all cards.
void RunStream(benchmark::State& state, const BlockShape& shape, bool dmaOff,
               std::uint32_t blocksPerSecond, int cards = 1, bool loaded = false) {
    const CopyAnchor copyAnchor(BlockBytes(shape));
    CardBench bench(shape, dmaOff, blocksPerSecond, cards);
    if (!bench.Ready()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    std::vector<decomchannelclass*> channels;
    for (int card = 0; card < cards; ++card)
        for (int c = 0; c < 2; ++c) channels.push_back(bench.Card(card).Channel(c));
    const std::uint32_t bytes = channels[0]->TransferSize().bytes;
    std::vector<std::unique_ptr<Consumer>> consumers;
    for (decomchannelclass* channel : channels)
        consumers.push_back(std::make_unique<Consumer>(*channel));
    auto moved = [&] {
        std::uint32_t total = 0;
        for (decomchannelclass* channel : channels) total += Moved(*channel);
        return total;
    };
    auto announced = [&] {
        std::uint32_t total = 0;
        for (decomchannelclass* channel : channels)
            total += channel->Counted(TransferCount::kBlocksAnnounced);
        return total;
    };
    auto consumed = [&] {
        std::uint64_t total = 0;
        for (const auto& consumer : consumers) total += consumer->Blocks();
        return total;
    };
    auto lostInterrupts = [&] {
        double total = 0;
        for (int card = 0; card < cards; ++card) {
            ThreadStatsRecord stats{};
            bench.Card(card).GetThreadStats(0, stats);
            total += stats.LostInterrupts;
        }
        return total;
    };
    const BackgroundLoad load(loaded);
    std::optional<bench::WakeUpAnchor> anchor;
    if (blocksPerSecond != kFreeRunning) anchor.emplace();
    const double lostBefore = lostInterrupts();
    const std::uint32_t movedBefore = moved();
    const std::uint32_t announcedBefore = announced();
    const std::uint64_t consumedBefore = consumed();
    const std::int64_t madeBefore = bench.BlocksMade();
    const std::uint64_t contendedBefore = TransferLockContention();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    if (anchor) {
        anchor->Stop();
        // The anchor: blocks the card made while the host held a due thread
        // back (no data path can take those), and the longest such stall.
        state.counters["blocks_in_host_stalls"] = static_cast<double>(
            anchor->PeriodsInStalls(1'000'000'000 / static_cast<std::int64_t>(blocksPerSecond)) *
            static_cast<std::int64_t>(channels.size()));
        state.counters["host_stall_max_ms"] = anchor->MaxLateMilliseconds();
    }
    const std::uint32_t blocks = moved() - movedBefore;
    const std::uint64_t contended = TransferLockContention() - contendedBefore;
    state.SetItemsProcessed(blocks);
    state.SetBytesProcessed(static_cast<std::int64_t>(blocks) * bytes);
    state.counters["lost_interrupts"] = lostInterrupts() - lostBefore;
    state.counters["lost_blocks"] =
        static_cast<double>(blocksPerSecond == kFreeRunning
                                ? LostOnceStill(bench, moved)
                                : bench.BlocksMade() - madeBefore - (moved() - movedBefore));
    state.counters["lock_contended_per_block"] =
        blocks > 0 ? static_cast<double>(contended) / blocks : 0;
    state.counters["missed_by_consumers"] = static_cast<double>(announced() - announcedBefore) -
                                            static_cast<double>(consumed() - consumedBefore);
    copyAnchor.Report(state, blocks > 0 ? elapsed.count() / blocks : 0);
    state.SetLabel(std::string(dmaOff ? "copy path" : "DMA path") + (loaded ? ", loaded host" : ""));
}

// 1, 2, 4 and 8 cards free-running side by side, a consumer on every
// channel: aggregate blocks a second of all cards.
void BM_DataPathCards(benchmark::State& state) {
    RunStream(state, state.range(1) != 0 ? kLargeBlock : kSmallBlock, state.range(2) != 0,
              kFreeRunning, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DataPathCards)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}, {0, 1}})
    ->ArgNames({"cards", "large", "dma_off"})
    ->UseRealTime()
    ->Iterations(150);  // 1.5 s; a fixed count spares the cards' set-up a ramp of runs

// Small blocks by DMA with the transfer locks spinning (spin:1, as the
// library runs) or sleeping at once (spin:0, as a plain mutex does), in
// one run: what the spin changes, with the contended entries of the
// transfer locks per block.
void BM_DataPathCardsTransferLock(benchmark::State& state) {
    const std::uint32_t saved = platform::SpinThenSleepLock::SpinNanoseconds();
    if (state.range(1) == 0) platform::SpinThenSleepLock::SetSpinNanoseconds(0);
    RunStream(state, kSmallBlock, false, kFreeRunning, static_cast<int>(state.range(0)));
    platform::SpinThenSleepLock::SetSpinNanoseconds(saved);
}
BENCHMARK(BM_DataPathCardsTransferLock)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"cards", "spin"})
    ->UseRealTime()
    ->Iterations(150);

// Blocks a second on each channel, with consumers; "loaded": a busy thread
// on every processor meanwhile. The stand-in's paced generator itself tops
// out near 20,000 blocks a second for the card.
void BM_DataPathPacedSmallBlocks(benchmark::State& state) {
    RunStream(state, kSmallBlock, false, static_cast<std::uint32_t>(state.range(0)), 1,
              state.range(1) != 0);
}
BENCHMARK(BM_DataPathPacedSmallBlocks)
    ->ArgsProduct({{5000, 10000}, {0, 1}})
    ->ArgNames({"rate", "loaded"})
    ->UseRealTime()
    ->Iterations(300);  // 3 s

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
    const CopyAnchor anchor(BlockBytes(shape));
    CardBench bench(shape, dmaOff, 0);
    if (!bench.Ready()) {
        state.SkipWithError("the virtual card did not start");
        return;
    }
    decomchannelclass& channel = *bench.Card().Channel(0);
    const std::uint32_t bytes = channel.TransferSize().bytes;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) FrameTransfer(bench.Card(), 0);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    anchor.Report(state, elapsed.count() / static_cast<double>(state.iterations()));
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
