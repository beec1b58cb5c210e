// What shared-memory output mode adds to each announced block on the
// interrupt thread: the block copied into the stream's named mapping, the
// setup's size fields refreshed, counter and length stored, the named event
// set and the time slice yielded. No reader waits, so the event's set is
// its cheapest; the hand-over to a reading process is
// BM_BlockThroughNamedMappingToProcess in platform_bench.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/card/SharedMemOutput.h"

using namespace driver;

namespace {

class OutputBench {
  public:
    OutputBench() : setup_(std::make_unique<setup::DecomSetupRecord>()) {
        const std::string tag = " " + std::to_string(getpid()) + " ";
        SharedMemNames names{std::string("OrvaneBench ") + kSharedMemMappingName + tag,
                             std::string("OrvaneBench ") + kSharedMemEventName + tag};
        created_ = CreateSharedMemOutput(0, names) && SharedMemOutput(0)->HasData();
        std::memset(setup_.get(), 0, sizeof(*setup_));
        setup_->WordsPerFrame = 256;
        setup_->FramesPerInterrupt = 1;
    }
    ~OutputBench() { FreeSharedMemOutputs(); }
    bool Created() const { return created_; }
    const setup::DecomSetupRecord& Setup() const { return *setup_; }

  private:
    std::unique_ptr<setup::DecomSetupRecord> setup_;
    bool created_ = false;
};

void BM_SharedMemFrameBlockWrite(benchmark::State& state) {
    OutputBench bench;
    if (!bench.Created()) {
        state.SkipWithError("the output mapping could not be made");
        return;
    }
    const auto bytes = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> block(bytes, 0x5A);
    for (auto _ : state) {
        if (!WriteSharedMemOutput(0, kSharedMemFrameMode, bench.Setup(), bytes, block.data())) {
            state.SkipWithError("write refused");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_SharedMemFrameBlockWrite)->Arg(522)->Arg(131072);

void BM_SharedMemSetupWrite(benchmark::State& state) {
    OutputBench bench;
    if (!bench.Created()) {
        state.SkipWithError("the output mapping could not be made");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WriteSharedMemOutput(0, kSharedMemSetupMode, bench.Setup(), 0, nullptr));
}
BENCHMARK(BM_SharedMemSetupWrite);

}  // namespace
