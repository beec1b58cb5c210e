// The simulator data threads' pace: simulated streams run side by side for
// a while, a consumer per stream notes when each block is announced, and
// the delivered block rate is set beside the nominal one, a block each
// block's time (the whole-millisecond period names the case). Blocks
// are built from the default 256-word format; the bit rate and frames per
// block give each stream its period.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/format/CompleteSetup.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/sim/SimDataThread.h"
#include "platform/Handles.h"

using namespace driver;

namespace {

using Clock = std::chrono::steady_clock;

struct StreamShape {
    std::uint32_t periodMs;
    std::uint32_t bitRate;  // 256 words of 16 bits: 4,096 bits a frame
    std::int16_t frames;
};

struct Stream {
    decomcardclass* card = nullptr;
    std::unique_ptr<simdatathread> thread;
    std::vector<Clock::time_point> announced;
    std::thread consumer;
};

void RunStreams(benchmark::State& state, const std::vector<StreamShape>& shapes, double seconds) {
    gSimulateMode = true;
    std::vector<Stream> streams(shapes.size());
    std::atomic<bool> stop{false};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Stream& stream = streams[i];
        stream.card = new decomcardclass(static_cast<int>(i), false);
        stream.card->CreateDecomChannels();
        decomchannelclass& channel = *stream.card->Channel(0);
        SetDecomSetupDefaultsDriver(channel.Setup());
        channel.Setup().FramesPerInterrupt = shapes[i].frames;
        channel.CheckBufferSizes();
        stream.thread = std::make_unique<simdatathread>(static_cast<int>(i), channel);
        auto format = std::make_unique<setup::SimSetupRecord>();
        std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords> waves{};
        setup::SetSimSetupDefaults(*format, waves);
        format->SimBitRate = shapes[i].bitRate;
        stream.thread->Reload(format.get(), nullptr);
        if (stream.thread->PeriodMs() != shapes[i].periodMs) {
            state.SkipWithError("period not as planned");
            return;
        }
        stream.announced.reserve(static_cast<std::size_t>(seconds * 1000.0 / shapes[i].periodMs) +
                                 16);
        stream.consumer = std::thread([&stream, &stop, &channel] {
            while (!stop.load()) {
                if (platform::WaitForObject(channel.FrameEvent(), 50) ==
                        platform::WaitResult::Signalled &&
                    stream.announced.size() < stream.announced.capacity())
                    stream.announced.push_back(Clock::now());
            }
        });
        stream.thread->SetRunning(true);
        stream.thread->Start();
    }
    // Built blocks counted over the run, after the first block of each stream.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    std::vector<std::uint32_t> builtBefore;
    for (const Stream& stream : streams) builtBefore.push_back(stream.thread->BlocksBuilt());
    const Clock::time_point start = Clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<std::int64_t> blockNs;
    for (const Stream& stream : streams) blockNs.push_back(stream.thread->BlockNs());
    std::vector<std::uint32_t> builtAfter;
    for (const Stream& stream : streams) builtAfter.push_back(stream.thread->BlocksBuilt());
    stop = true;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        Stream& stream = streams[i];
        stream.consumer.join();
        stream.thread.reset();
        char label[32];
        std::snprintf(label, sizeof label, "p%ums#%zu", shapes[i].periodMs, i);
        const std::string name = label;
        const double nominal = 1e9 / static_cast<double>(blockNs[i]);
        const double built = (builtAfter[i] - builtBefore[i]) / elapsed;
        // The consumer's view: announcements seen, first to last.
        double seen = 0;
        if (stream.announced.size() >= 2) {
            const double span =
                std::chrono::duration<double>(stream.announced.back() - stream.announced.front())
                    .count();
            seen = static_cast<double>(stream.announced.size() - 1) / span;
        }
        state.counters[name + "_nominal"] = nominal;
        state.counters[name + "_built"] = built;
        state.counters[name + "_seen"] = seen;
        stream.card->Shutdown();
        delete stream.card;
    }
    gSimulateMode = false;
}

// The long periods build few blocks in a run: their figure is whole blocks
// over the run's length, so the seen rate (first to last announcement) is
// the finer one there.
// The period table side by side: 4 ms (the defaults), the 1 ms floor, 800,
// 1,499 and 2,999 ms.
void BM_SimPeriodTable(benchmark::State& state) {
    RunStreams(state,
               {{4, 1024000, 1}, {1, 4096000, 1}, {800, 5120, 1}, {1499, 8192, 3}, {2999, 4096, 5}},
               static_cast<double>(state.range(0)));
}
BENCHMARK(BM_SimPeriodTable)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Eight streams at the 1 ms floor at once.
void BM_SimEightStreamsAt1ms(benchmark::State& state) {
    RunStreams(state, std::vector<StreamShape>(8, {1, 4096000, 1}),
               static_cast<double>(state.range(0)));
}
BENCHMARK(BM_SimEightStreamsAt1ms)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
