// The data path through the real driver library in simulation: 8 simulated
// streams at the simulator's highest bit rate with the most frames per
// interrupt that fit the 128 KB buffer, each block copied, counted and (arg
// 1) archived by its data-ready thread for ORVANE_BENCH_SECONDS (default 60),
// and (second arg 1 or 2) handed to a serial and an FPI dump window on every
// stream, the serial one feeding an active PCM analysis with a CRC-16 check
// (1) or none (2). The windows' captures are timed on the thread itself,
// beside their anchor in the same moments: the same block copied into the
// same buffer positions with memcpy (bench/DumpCopyAnchor.h), the two taking
// turns at going first.
// Reports blocks delivered against blocks the driver produced, lost frames
// against the frames of the blocks missed, and the
// data-ready threads' CPU time per second of data, beside its anchor: a bare
// thread at the same priority waiting 10 ms at a time in the same moments
// (bench/WakeUpAnchor.h), whose CPU time per wake-up and whose waits
// the host let run late by more than a block's period show what this host
// charges for a wake-up and how often it stalls a thread that is due.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/ProgramLog.h"
#include "core/cards/CardClient.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/dataready/DataReadyThread.h"
#include "platform/Paths.h"
#include "screens/monitor/analysis/PcmAnalysis.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "DumpCopyAnchor.h"
#include "LibraryReaders.h"
#include "WakeUpAnchor.h"

namespace {

using core::dataready::dlldrdyclass;
constexpr int kStreams = 8;
constexpr std::uint32_t kHighestSimBitRate = 33'000'000;

std::int64_t ThreadCpuNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The program's data-ready threads, with each thread's CPU time taken on the
// thread itself at every fetch of the driver's statistics (twice a block,
// before and after its copy, and once a 10 ms wait).
class TimedThreads final : public bench::LibraryReaders<kStreams> {
  public:
    bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) override {
        cpuNanoseconds_[stream].store(ThreadCpuNanoseconds(), std::memory_order_relaxed);
        wakeUps_[stream].fetch_add(1, std::memory_order_relaxed);
        return LibraryReaders::FetchThreadStats(stream, stats);
    }

    std::int64_t CpuNanoseconds(int stream) const {
        return cpuNanoseconds_[stream].load(std::memory_order_relaxed);
    }
    // One statistics fetch per wake-up: a block or a 10 ms time-out.
    std::int64_t WakeUps(int stream) const { return wakeUps_[stream].load(std::memory_order_relaxed); }

  private:
    std::array<std::atomic<std::int64_t>, kStreams> cpuNanoseconds_{};
    std::array<std::atomic<std::int64_t>, kStreams> wakeUps_{};
};

// A stream's two dump windows as the data-ready thread sees them: their
// captures, buffers and the serial window's analysis engine (the windows'
// widgets play no part on the thread), handed each block by one sink that
// times them and their anchor on the thread's CPU clock.
struct DumpWindowsOfAStream final : core::dataready::BlockSink {
    screens::dump::DumpFrameBuffer serialBuffer, fpiBuffer;
    screens::analysis::PcmAnalysis analysis;
    screens::dump::SerialFrameCapture serial{serialBuffer, &analysis};
    screens::dump::FpiFrameCapture fpi{fpiBuffer};
    bench::DumpCopyAnchor anchor;
    // Read once the thread has been joined.
    std::int64_t windowsNs = 0, anchorNs = 0, blocks = 0;

    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        const bool windowsFirst = (blocks++ & 1) == 0;
        const std::int64_t start = ThreadCpuNanoseconds();
        if (windowsFirst) Windows(block); else anchor.Take(block);
        const std::int64_t middle = ThreadCpuNanoseconds();
        if (windowsFirst) anchor.Take(block); else Windows(block);
        const std::int64_t end = ThreadCpuNanoseconds();
        windowsNs += windowsFirst ? middle - start : end - middle;
        anchorNs += windowsFirst ? end - middle : middle - start;
    }
    void Windows(const core::dataready::TakenBlock& block) {
        serial.TakeBlock(block);
        fpi.TakeBlock(block);
    }

    DumpWindowsOfAStream(const setup::DecomSetupRecord& decom, bool checkCrc) {
        screens::analysis::CrcSettings crc;
        crc.wantCrc = checkCrc;
        crc.crcWordStart = decom.WordsPerFrame - 1;
        analysis.Open({decom.CommonWordLength, decom.WordsPerFrame,
                       static_cast<std::int32_t>(decom.NumSubframes), decom.FramesPerInterrupt,
                       decom.FirstFrame},
                      crc);
        analysis.Activate();
        analysis.SetLogging(true);
    }
};

int BenchSeconds() {
    const char* text = ::getenv("ORVANE_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

// Args: archive on (1) or off (0); dump windows on every stream with a
// CRC-16 check (1), without a CRC check (2), or none (0).
void BM_EightSimulatedStreamsThroughTheDriverLibrary(benchmark::State& state) {
    namespace fs = std::filesystem;
    const bool archive = state.range(0) != 0;
    const bool dumpWindows = state.range(1) != 0;
    const bool checkCrc = state.range(1) == 1;
    char pattern[] = "/tmp/orvane-bench-datapath-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string savedRoot = platform::RootFolder();
    platform::SetRootFolder(pattern);
    const fs::path root = pattern;
    fs::create_directories(root / "SYSTEM/ERLOGS");
    fs::create_directories(root / "SYSTEM/HARDWARECONFIGURATION");
    fs::create_directories(root / "USER/SERVERFILES/MISCUSER");
    std::ofstream(root / "SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM")
        << "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=" << kStreams << "\r\n";
    common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    for (auto _ : state) {
        TimedThreads threads;
        core::cards::CardClientOptions options;
        options.simStart = true;  // the simulator at its own rate
        core::cards::progcardclass cards(options, &threads);
        threads.Bind(&cards);
        if (cards.StreamCount() != kStreams) {
            state.SkipWithError("the driver library gave fewer streams");
            break;
        }
        threads.SetArchiving(archive);
        std::array<std::unique_ptr<DumpWindowsOfAStream>, kStreams> dumps;
        std::array<std::uint32_t, kStreams> framesBefore{};
        for (int s = 0; s < kStreams; ++s) {
            core::cards::StreamBlock& block = *cards.Stream(s);
            block.simulator->Setup().SimBitRate = kHighestSimBitRate;
            block.decom.BitRate = static_cast<std::int32_t>(kHighestSimBitRate);
            const std::uint32_t frameBytes = (block.decom.WordsPerFrame + 5) * 2u;
            block.decom.FramesPerInterrupt =
                static_cast<std::int16_t>(core::dataready::kDriverBufferBytes / frameBytes);
            if (dumpWindows) {
                dumps[s] = std::make_unique<DumpWindowsOfAStream>(block.decom, checkCrc);
                threads.MutableThread(s).AttachSink(dumps[s].get());
            }
            cards.LoadDecomSetupAndStart(s);
            cards.GetThreadStats(s);
            framesBefore[s] = block.live.threadStats.FramesTotal;
        }
        bench::WakeUpAnchor anchor;
        const auto started = std::chrono::steady_clock::now();
        const auto end = started + std::chrono::seconds(BenchSeconds());
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            cards.PollCardStatus();  // as the update thread does
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        anchor.Stop();
        // Blocks produced up to the last one each thread read, so a block
        // still on its way at the end is neither produced nor lost.
        std::array<std::uint32_t, kStreams> framesProduced{};
        for (int s = 0; s < kStreams; ++s) {
            threads.Join(s);
            const auto& counter = threads.Thread(s).Counter();
            framesProduced[s] =
                counter.BlocksSeen() > 0 ? counter.FramesTransferred() - framesBefore[s] : 0;
            cards.DisableStreamInterrupts(s);
        }
        double analysed = 0, windowsCpu = 0, anchorCpu = 0;
        for (int s = 0; s < kStreams; ++s) {
            if (!dumps[s]) continue;
            threads.MutableThread(s).DetachSink(dumps[s].get());
            analysed += dumps[s]->analysis.View().framesProcessed;
            windowsCpu += dumps[s]->windowsNs * 1e-9;
            anchorCpu += dumps[s]->anchorNs * 1e-9;
        }
        double blocksSeen = 0, blocksProduced = 0, missed = 0, cpu = 0, bytes = 0, wakeUps = 0;
        double lostFrames = 0, framesMissed = 0;
        for (int s = 0; s < kStreams; ++s) {
            const auto& decom = cards.Stream(s)->decom;
            const dlldrdyclass& thread = threads.Thread(s);
            blocksSeen += thread.Counter().BlocksSeen();
            blocksProduced += framesProduced[s] / std::max<int>(decom.FramesPerInterrupt, 1);
            missed += thread.Counter().MissedBlocks();
            lostFrames += thread.Counter().LostFrames();
            framesMissed += thread.Counter().FramesMissed();
            cpu += threads.CpuNanoseconds(s) * 1e-9;
            bytes += double(thread.Counter().BlocksSeen()) * thread.BlockBytes();
            wakeUps += threads.WakeUps(s);
        }
        const double cpuPerWakeUpUs = wakeUps > 0 ? cpu * 1e6 / wakeUps : 0.0;
        const double blockPeriodNs = blocksProduced > 0 ? seconds * kStreams / blocksProduced * 1e9 : 0.0;
        state.counters["blocks_seen"] = blocksSeen;
        state.counters["blocks_produced"] = blocksProduced;
        state.counters["missed"] = missed;
        // Counts, not times: every lost frame lies in a missed block when
        // the two agree (the simulated cards make every frame).
        state.counters["lost_frames"] = lostFrames;
        state.counters["frames_in_missed_blocks"] = framesMissed;
        state.counters["lost"] = blocksProduced - blocksSeen;
        state.counters["frames_per_block"] = cards.Stream(0)->decom.FramesPerInterrupt;
        state.counters["MB_per_s"] = bytes / seconds / 1e6;
        // CPU seconds of all 8 threads per second of data, as % of one core.
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / seconds;
        state.counters["wakeups_per_s"] = wakeUps / seconds;
        state.counters["cpu_us_per_wakeup"] = cpuPerWakeUpUs;
        // The anchor: a bare 10 ms wait at the same priority, and its ratio.
        state.counters["bare_wait_cpu_us"] = anchor.CpuMicrosecondsPerWait();
        state.counters["x_bare_wait"] =
            anchor.CpuMicrosecondsPerWait() > 0 ? cpuPerWakeUpUs / anchor.CpuMicrosecondsPerWait() : 0;
        // How often the host kept a due thread from running for longer than
        // a block's period (a consumer late by that much can miss a block).
        state.counters["host_stalls_over_period"] =
            static_cast<double>(anchor.WaitsLateBy(static_cast<std::int64_t>(blockPeriodNs)));
        state.counters["host_stall_max_ms"] = anchor.MaxLateMilliseconds();
        state.counters["frames_analysed"] = analysed;
        // The windows' captures and their anchor, % of one core.
        state.counters["windows_cpu_pct"] = 100.0 * windowsCpu / seconds;
        state.counters["copy_cpu_pct"] = 100.0 * anchorCpu / seconds;
        state.counters["x_copy"] = anchorCpu > 0 ? windowsCpu / anchorCpu : 0;
    }
    common::CloseProgramLog(false);
    platform::SetRootFolder(savedRoot);
    fs::remove_all(root);
}
BENCHMARK(BM_EightSimulatedStreamsThroughTheDriverLibrary)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
