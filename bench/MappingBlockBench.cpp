// One 128 KB frame block written into a named mapping and read back by
// another process: write, set, the peer copies and sums it, sets back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "BenchNames.h"
#include "PeerLauncher.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

using namespace platform;

namespace {

void BM_BlockThroughNamedMappingToProcess(benchmark::State& state) {
    const std::string mappingName = bench::UniqueName("block");
    const std::string requestName = bench::UniqueName("block req");
    const std::string ackName = bench::UniqueName("block ack");
    // The 8 bytes behind the block take the peer's sum, so the answer does not overwrite the data.
    const Handle mapping = CreateFileMapping(mappingName, bench::kBlockBytes + 8);
    const Handle request = CreateEventHandle(false, false, requestName);
    const Handle ack = CreateEventHandle(false, false, ackName);
    auto* shared = static_cast<std::uint8_t*>(MapViewOfFile(mapping));

    std::vector<std::uint64_t> block(bench::kBlockBytes / 8);
    // The words run from 1 to 16384, so the sum to expect is 16384 * 16385 / 2 = 134225920.
    std::iota(block.begin(), block.end(), 1);
    const std::uint64_t expected = std::accumulate(block.begin(), block.end(), std::uint64_t{0});
    {
        bench::PeerLauncher peer({"block-echo", mappingName, requestName, ackName});
        // The sum of this round is not checked, as the block is not in the mapping yet. Taking the
        // ack here also keeps it from answering the first timed round.
        SetEvent(request);  // warm-up round, also waits for the peer to start
        if (!peer.Started() || WaitForObject(ack, 5000) != WaitResult::Signalled) {
            state.SkipWithError("bench_peer did not start");
        }
        // After a skip above this loop runs no iteration; a skip inside it does not end it, hence
        // each break.
        for (auto _ : state) {
            std::memcpy(shared, block.data(), bench::kBlockBytes);
            SetEvent(request);
            if (WaitForObject(ack, 5000) != WaitResult::Signalled) {
                state.SkipWithError("the peer did not answer");
                break;
            }
            std::uint64_t sum;
            std::memcpy(&sum, shared + bench::kBlockBytes, sizeof(sum));
            if (sum != expected) {
                state.SkipWithError("the peer read a different block");
                break;
            }
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::kBlockBytes));
    }
    // The peer was killed and reaped at the end of the scope above, before its objects are closed
    // here.
    UnmapViewOfFile(shared);
    for (Handle h : {mapping, request, ack}) CloseHandle(h);
}
// Wall time, because the peer's copying and summing is not in this process's CPU time.
BENCHMARK(BM_BlockThroughNamedMappingToProcess)->UseRealTime();

}  // namespace
