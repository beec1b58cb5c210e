// The data-ready threads' path from the driver's frame event to the
// status-area copy, the count and the archive write: 8 streams, each on a
// buffer and event of its own, all signalled at once per iteration.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/cards/StreamBlock.h"
#include "core/dataready/DataReadyThread.h"
#include "platform/Event.h"
#include "platform/Paths.h"
#include "setup/TimeTag.h"

namespace {

using core::dataready::dlldrdyclass;

constexpr int kStreams = 8;
constexpr int kWordsPerFrame = 507;  // + 5 header words: 1,024 bytes a frame

// Stands in for the driver: the benchmark raises a stream's frame total itself, and a data-ready
// thread reads it back through the statistics fetch. The time and data-ready hooks do nothing, so
// they add no work to the measured path.
struct CountingPort : core::dataready::DataReadyPort {
    bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) override {
        stats.FramesTotal = totals[stream].load(std::memory_order_relaxed);
        return true;
    }
    void PublishIrigTime(int) override {}
    void SignalDataReady(int, double) override {}
    // Written by the benchmark's thread and read through FetchThreadStats by the data-ready
    // threads, hence atomic.
    std::array<std::atomic<std::uint32_t>, kStreams> totals{};
};

// Args: frames per block, archive on (1) or off (0).
void BM_EightStreamsBlockToCopyAndArchive(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const bool archive = state.range(1) != 0;
    char pattern[] = "/tmp/orvane-bench-dataready-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    // The root folder outlives this run, so the old one is kept and put back at the end; the
    // scratch folder is deleted then.
    const std::string savedRoot = platform::RootFolder();
    platform::SetRootFolder(pattern);
    std::filesystem::create_directories(std::string(pattern) + "/USER/SERVERFILES/MISCUSER");
    {
        // Declared ahead of the threads built on them, so both are destroyed after those threads.
        CountingPort port;
        core::dataready::DataReadyFlags flags;
        flags.archivingOn = archive;
        // Two bytes a word: 4 frames give 4 * 512 * 2 = 4,096 bytes, 128 frames 131,072.
        const std::uint32_t blockBytes = frames * (kWordsPerFrame + 5) * 2;
        std::vector<std::vector<std::uint8_t>> buffers(kStreams,
                                                       std::vector<std::uint8_t>(blockBytes));
        // One byte longer than the block, because the copy starts at the second byte and so lands
        // on an odd address.
        std::vector<std::vector<std::uint8_t>> copies(kStreams,
                                                      std::vector<std::uint8_t>(blockBytes + 1));
        std::vector<std::unique_ptr<core::cards::StreamBlock>> blocks;
        std::vector<std::unique_ptr<dlldrdyclass>> threads;
        for (int s = 0; s < kStreams; ++s) {
            auto block = std::make_unique<core::cards::StreamBlock>();
            block->frameBuffer = buffers[s].data();
            block->frameCopy = copies[s].data() + 1;
            block->frameEvent = platform::CreateEventHandle(false, false);
            block->bufferBytes = core::dataready::kDriverBufferBytes;
            block->decom.WordsPerFrame = kWordsPerFrame;
            block->decom.FramesPerInterrupt = static_cast<std::int16_t>(frames);
            block->decom.FirstFrame = 0;
            block->decom.LastFrame = 63;
            block->decom.NumSubframes = 64;
            block->decom.BlockLength = blockBytes;
            auto thread = std::make_unique<dlldrdyclass>(port, flags);
            thread->InitStream(s, *block, 0);
            if (archive) thread->OpenRawArchive(core::dataready::ArchiveOpen::Empty);
            thread->Start();
            // Moving the pointer leaves the StreamBlock where it is, so what InitStream was given
            // stays valid.
            blocks.push_back(std::move(block));
            threads.push_back(std::move(thread));
        }
        std::uint32_t counter = 0;
        std::uint32_t sent = 0;
        for (auto _ : state) {
            for (int s = 0; s < kStreams; ++s) {
                auto* words = reinterpret_cast<std::uint16_t*>(buffers[s].data());
                for (int f = 0; f < frames; ++f) {
                    // The fifth header word carries the frame's number in its low six bits,
                    // matching the 0 to 63 range set above. It runs on across blocks: with 4
                    // frames a block the second block holds 4 to 7, its first word being 0x4004,
                    // and after 63 comes 0.
                    words[f * (kWordsPerFrame + 5) + 4] =
                        static_cast<std::uint16_t>(0x4000 | ((counter + f) % 64));
                }
                // Raised before the event is set, so the thread woken by it finds this block's
                // frames already in the total.
                port.totals[s].fetch_add(frames, std::memory_order_relaxed);
                platform::SetEvent(blocks[s]->frameEvent);
            }
            counter += frames;
            // Blocks sent to each stream so far, the count every thread has to reach before the
            // buffers are filled again; otherwise a block could change while it is being copied.
            ++sent;
            // The next block waits for every copy, as the card's pace would.
            for (auto& thread : threads) {
                while (thread->Counter().BlocksSeen() < sent) std::this_thread::yield();
            }
        }
        std::uint32_t missed = 0;
        for (auto& thread : threads) missed += thread->Counter().MissedBlocks();
        state.counters["missed"] = missed;
        state.SetBytesProcessed(state.iterations() * kStreams * std::int64_t{blockBytes});
        for (int s = 0; s < kStreams; ++s) {
            // The thread goes before its event is closed, since it waits on that handle.
            threads[s].reset();
            platform::CloseHandle(blocks[s]->frameEvent);
        }
    }
    platform::SetRootFolder(savedRoot);
    std::filesystem::remove_all(pattern);
}
// Six runs, three block sizes with and without the archive. Real time is used because the work is
// on the data-ready threads, while this thread mostly yields.
BENCHMARK(BM_EightStreamsBlockToCopyAndArchive)
    ->ArgsProduct({{4, 32, 128}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
