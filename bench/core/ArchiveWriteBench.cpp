// What fewer, larger archive writes would save. The archive writes each
// block as it comes, one write(2) into the page cache; batching would copy
// each block into a batch buffer and write eight at once. Blocks of about
// the eight-stream run's size (its 34 MB a second over 1,290 blocks: some
// 26 KB), a file of 8,192 blocks in /tmp; the time is a block's, copy
// included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockBytes = 26'350;
constexpr int kBlocksPerFile = 8'192;

void BM_ArchiveBlockWrites(benchmark::State& state) {
    const auto perWrite = static_cast<std::size_t>(state.range(0));
    char pattern[] = "/tmp/orvane-archive-bench-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    const std::vector<char> block(kBlockBytes, 0x5A);
    std::vector<char> batch(kBlockBytes * perWrite);
    std::size_t inBatch = 0;
    int blocksInFile = 0;
    for (auto _ : state) {
        if (blocksInFile == kBlocksPerFile) {  // the page cache stays this file's size
            state.PauseTiming();
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("truncate");
            blocksInFile = 0;
            state.ResumeTiming();
        }
        ++blocksInFile;
        const char* from = block.data();
        std::size_t bytes = kBlockBytes;
        if (perWrite > 1) {
            std::memcpy(batch.data() + inBatch * kBlockBytes, block.data(), kBlockBytes);
            if (++inBatch < perWrite) continue;
            inBatch = 0;
            from = batch.data();
            bytes = batch.size();
        }
        if (::write(fd, from, bytes) != static_cast<ssize_t>(bytes)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
    ::unlink(pattern);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlockBytes));
}
BENCHMARK(BM_ArchiveBlockWrites)->Arg(1)->Arg(8)->ArgName("blocks_per_write");

}  // namespace
