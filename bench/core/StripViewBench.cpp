// The quick-status strips' views as the update thread computes them every
// 250 ms: 8 streams live and 8 from published values, with the heap
// allocations they make counted (the refresh should make none once the bit
// rates are steady).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "core/mainwindow/StripViews.h"

namespace {

thread_local std::size_t tAllocations = 0;

using namespace core::mainwindow;

// Args: 0 steady bit rates, 1 every rate changes every refresh.
void BM_EightLiveStripViews(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    StripViews views{};
    LiveStripInputs in;
    in.hasBitsync = in.hasConfidence = in.hasIrig = true;
    in.bitsyncStatus = 2;
    in.confidence = 93;
    in.minorPerMajor = 16;
    in.minorLock = in.majorLock = 2;
    in.irigStatus = 1;
    std::uint32_t rate = 1'024'000;
    std::size_t allocations = 0;
    for (auto _ : state) {
        if (changing) ++rate;
        const std::size_t before = tAllocations;
        for (StripView& view : views) {
            in.bitRate = rate;
            in.irigTime += 0.25;
            LiveStripView(in, view);
        }
        allocations += tAllocations - before;
        benchmark::DoNotOptimize(views);
    }
    state.counters["allocs/refresh"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EightLiveStripViews)->Arg(0)->Arg(1);

void BM_EightPlaybackStripViews(benchmark::State& state) {
    StripViews views{};
    double values[core::cards::kStatusFieldCount] = {3,      2, 2,  1000.5, 1'024'000, 0,
                                                     1000.5, 2, 93, 1,      0,         0};
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = tAllocations;
        for (StripView& view : views) {
            values[6] += 0.25;
            PlaybackStripView(values, 16, view);
        }
        allocations += tAllocations - before;
        benchmark::DoNotOptimize(views);
    }
    state.counters["allocs/refresh"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EightPlaybackStripViews);

}  // namespace

// Counts this thread's allocations; the other benchmarks of the binary pay
// one thread-local increment each.
// The replacement pairs malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
