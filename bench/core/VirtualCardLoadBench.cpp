// Virtual cards delivering while another card loads: the virtual-card demo
// (demo-root-virtual-cards/: card 1 a Tarn and a Pell, card 2 a Wend, card 3
// a Pell) through the card client, the real driver library and the data-ready
// threads. One card's streams are loaded and started again and again, each
// load with its daughter devices, for ORVANE_BENCH_SECONDS (default 30);
// the other cards' streams run on, and each block they take is timed against
// its own time tag: the tag of a block's last frame is the moment the card
// made it, so its arrival at the data-ready thread less that tag is how late
// the card's clock, the interrupt thread and the reader together brought it.
//
// Arg: the card whose streams are loaded again (0 none, 1 card 1's Tarn and
// Pell streams, 2 card 2's Wend stream). Reports the blocks the other streams
// took and missed, how many came late by more than 2, 5 and 10 ms and the
// latest, beside the anchor of bench/WakeUpAnchor.h, a bare thread at the
// data path's priority timed in the same moments, whose late wake-ups show
// what the host alone holds up.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LibraryReaders.h"
#include "WakeUpAnchor.h"
#include "common/ProgramLog.h"
#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThread.h"
#include "platform/Paths.h"
#include "setup/TimeTag.h"

namespace {

namespace fs = std::filesystem;
constexpr int kStreams = 4;

// The local time of year, as the stand-in tags its frames.
double SecondsOfYearNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return (local.tm_yday + 1) * 86400.0 + local.tm_hour * 3600.0 + local.tm_min * 60.0 +
           local.tm_sec + now.tv_nsec / 1e9;
}

// Each block a stream's reader takes, timed against its last frame's tag.
class BlockLateness final : public core::dataready::BlockSink {
  public:
    static constexpr int kBuckets = 64;  // whole milliseconds; the last takes the rest

    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        if (block.frames <= 0) return;
        const std::size_t frameBytes = (static_cast<std::size_t>(block.wordsPerFrame) + 5) * 2;
        double tag = 0;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        setup::DecodeTimeTag(block.bytes + frameBytes * static_cast<std::size_t>(block.frames - 1),
                             tag, flag13, counter, flag14);
        const double late = SecondsOfYearNow() - tag;
        if (lastTag_ > 0 && tag > lastTag_ && (period_ == 0 || tag - lastTag_ < period_))
            period_ = tag - lastTag_;
        lastTag_ = tag;
        const auto ms = static_cast<int>(std::clamp(late * 1e3, 0.0, double(kBuckets - 1)));
        buckets_[static_cast<std::size_t>(ms)].fetch_add(1, std::memory_order_relaxed);
        blocks_.fetch_add(1, std::memory_order_relaxed);
        double worst = worst_.load(std::memory_order_relaxed);
        while (late > worst && !worst_.compare_exchange_weak(worst, late)) {
        }
    }
    std::int64_t Blocks() const { return blocks_.load(); }
    std::int64_t LateBy(int ms) const {
        std::int64_t count = 0;
        for (int b = ms; b < kBuckets; ++b) count += buckets_[static_cast<std::size_t>(b)].load();
        return count;
    }
    double WorstMilliseconds() const { return worst_.load() * 1e3; }
    // The shortest time between two blocks taken: the card's block period.
    double PeriodMilliseconds() const { return period_ * 1e3; }

  private:
    std::array<std::atomic<std::int64_t>, kBuckets> buckets_{};
    std::atomic<std::int64_t> blocks_{0};
    std::atomic<double> worst_{0.0};
    double lastTag_ = 0, period_ = 0;  // the data-ready thread's own; read after its detach
};

using Readers = bench::LibraryReaders<kStreams>;

int BenchSeconds() {
    const char* text = ::getenv("ORVANE_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 30;
}

// The streams of the demo's cards: card 1 has streams 1 and 2, cards 2 and 3 one each.
std::vector<int> StreamsOfCard(int card) {
    if (card == 1) return {0, 1};
    if (card == 2) return {2};
    if (card == 3) return {3};
    return {};
}

void BM_VirtualCardsWhileAnotherLoads(benchmark::State& state) {
    const int loadedCard = static_cast<int>(state.range(0));
    const fs::path demo = ORVANE_VCARD_DEMO_ROOT;
    char pattern[] = "/tmp/orvane-bench-vcardload-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path root = pattern;
    fs::copy(demo, root, fs::copy_options::recursive);
    const std::string savedRoot = platform::RootFolder();
    platform::SetRootFolder(root.string());
    common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    for (auto _ : state) {
        Readers readers;
        core::cards::progcardclass cards({}, &readers);
        readers.Bind(&cards);
        if (cards.StreamCount() != kStreams) {
            state.SkipWithError("the demo's cards did not open (4 streams)");
            break;
        }
        for (int s = 0; s < kStreams; ++s) {
            const fs::path file = root / "USER/SERVERFILES/DDBASE" /
                                  ("VCARD_STREAM_" + std::to_string(s + 1) + ".BOV");
            cards.LoadStreamSetupFile(s, file.string());
        }
        const int all[] = {0, 1, 2, 3};
        cards.LoadDecomSetupsAndStart(all);
        const std::vector<int> loaded = StreamsOfCard(loadedCard);
        std::array<BlockLateness, kStreams> lateness;
        std::array<std::uint32_t, kStreams> missedBefore{};
        for (int s = 0; s < kStreams; ++s) {
            if (std::find(loaded.begin(), loaded.end(), s) != loaded.end()) continue;
            readers.MutableThread(s).AttachSink(&lateness[static_cast<std::size_t>(s)]);
            missedBefore[static_cast<std::size_t>(s)] = readers.Thread(s).Counter().MissedBlocks();
        }

        bench::WakeUpAnchor anchor;
        int loads = 0;
        const auto started = std::chrono::steady_clock::now();
        const auto end = started + std::chrono::seconds(BenchSeconds());
        while (std::chrono::steady_clock::now() < end) {
            if (loaded.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            } else {
                cards.LoadDecomSetupsAndStart(loaded);
                ++loads;
            }
            cards.PollCardStatus();  // as the update thread does
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        anchor.Stop();

        double blocks = 0, missed = 0, late2 = 0, late5 = 0, late10 = 0, worst = 0, period = 0;
        for (int s = 0; s < kStreams; ++s) {
            const BlockLateness& measured = lateness[static_cast<std::size_t>(s)];
            if (std::find(loaded.begin(), loaded.end(), s) == loaded.end()) {
                readers.MutableThread(s).DetachSink(&lateness[static_cast<std::size_t>(s)]);
                missed += readers.Thread(s).Counter().MissedBlocks() -
                          missedBefore[static_cast<std::size_t>(s)];
            }
            blocks += measured.Blocks();
            late2 += measured.LateBy(2);
            late5 += measured.LateBy(5);
            late10 += measured.LateBy(10);
            worst = std::max(worst, measured.WorstMilliseconds());
            if (measured.PeriodMilliseconds() > 0)
                period = period == 0 ? measured.PeriodMilliseconds()
                                     : std::min(period, measured.PeriodMilliseconds());
        }
        for (int s = 0; s < kStreams; ++s) cards.DisableStreamInterrupts(s);
        state.counters["loads"] = loads;
        state.counters["loads_per_s"] = loads / seconds;
        state.counters["blocks"] = blocks;
        state.counters["missed"] = missed;
        state.counters["late_2ms"] = late2;
        state.counters["late_5ms"] = late5;
        state.counters["late_10ms"] = late10;
        state.counters["latest_ms"] = worst;
        state.counters["shortest_period_ms"] = period;
        // The anchor: a bare thread's wake-ups late by more than 5 ms, and its latest.
        state.counters["anchor_late_5ms"] = static_cast<double>(anchor.WaitsLateBy(5'000'000));
        state.counters["anchor_latest_ms"] = anchor.MaxLateMilliseconds();
    }
    common::CloseProgramLog(false);
    platform::SetRootFolder(savedRoot);
    fs::remove_all(root);
}
BENCHMARK(BM_VirtualCardsWhileAnotherLoads)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
