// A stream's complete setup saved and loaded in the record form, and the
// INI-style export and import of a word table where every word is a change
// of its own (the worst case: seven keys per word).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Paths.h"
#include "setup/files/AsciiSetupFile.h"
#include "setup/files/SetupRecordFile.h"

namespace {

struct ScratchRoot {
    ScratchRoot() {
        char pattern[] = "/tmp/orvane-setupbench-XXXXXX";
        folder = ::mkdtemp(pattern);
        platform::SetRootFolder(folder);
    }
    ~ScratchRoot() { std::filesystem::remove_all(folder); }
    std::string folder;
};

// Defaults, with `words` words each unlike the one before.
std::unique_ptr<setup::StreamSetup> SetupOf(int words) {
    auto setup = std::make_unique<setup::StreamSetup>();
    setup::SetStreamSetupDefaults(*setup);
    setup->decom.WordsPerFrame = static_cast<std::int16_t>(words);
    setup->simulator.WordsPerMinorFrame = static_cast<std::uint32_t>(words);
    for (int w = 0; w < words; ++w) {
        setup->decom.Words[w].WordLen = 8 + w % 2 * 8;
        setup->simulator.Words[w].SimValue = static_cast<std::uint16_t>(w);
    }
    return setup;
}

void BM_RecordFileSaveLoad(benchmark::State& state) {
    ScratchRoot root;
    const auto setup = SetupOf(256);
    auto read = SetupOf(256);
    const std::string name = root.folder + "/STREAM.BOV";
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup::WriteSetupFile(name, {}, *setup));
        benchmark::DoNotOptimize(setup::ReadSetupFile(name, *read));
    }
    state.SetBytesProcessed(state.iterations() * 2 *
                            static_cast<std::int64_t>(setup::kSetupRecordFileSize));
}
BENCHMARK(BM_RecordFileSaveLoad)->Unit(benchmark::kMillisecond);

// The export alone, over table sizes: the time per word stays flat.
void BM_AsciiExport(benchmark::State& state) {
    ScratchRoot root;
    const auto setup = SetupOf(static_cast<int>(state.range(0)));
    const std::string name = root.folder + "/STREAM.AOV";
    for (auto _ : state) {
        std::filesystem::remove(name);
        benchmark::DoNotOptimize(setup::WriteAsciiSetupFile(false, name, {}, *setup));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AsciiExport)->Arg(1024)->Arg(4096)->Arg(16383)->Unit(benchmark::kMillisecond);

void BM_AsciiImport(benchmark::State& state) {
    ScratchRoot root;
    const auto setup = SetupOf(static_cast<int>(state.range(0)));
    auto read = SetupOf(static_cast<int>(state.range(0)));
    const std::string name = root.folder + "/STREAM.AOV";
    setup::WriteAsciiSetupFile(false, name, {}, *setup);
    for (auto _ : state) benchmark::DoNotOptimize(setup::ReadAsciiSetupFile(false, name, *read));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AsciiImport)->Arg(1024)->Arg(4096)->Arg(16383)->Unit(benchmark::kMillisecond);

}  // namespace
