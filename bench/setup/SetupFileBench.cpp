// A stream's complete setup saved and loaded in the record form, and the
// INI-style export and import of a word table where every word is a change
// of its own (the worst case: seven keys per word). Export and import carry
// their anchors, timed in the same run on the same file: `anchor_ms`, the
// export's bytes written to a new file, flushed and renamed into place, or
// the file read and split into lines; `x_anchor` the one over the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

using Milliseconds = std::chrono::duration<double, std::milli>;

std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The least an export can cost: its bytes to a new file, flushed, renamed
// over the old one and the folder flushed.
double WriteFlushRenameMs(const std::string& folder, const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    const std::string temporary = folder + "/anchor.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::fsync(fd);
    ::close(fd);
    std::rename(temporary.c_str(), (folder + "/ANCHOR.AOV").c_str());
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    benchmark::DoNotOptimize(written);
    return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

// The least an import can cost: the file read and split into its lines.
double ReadAndSplitMs(const std::string& name) {
    const auto start = std::chrono::steady_clock::now();
    const std::string text = FileText(name);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == text.npos) end = text.size();
        lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
    return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

// The anchor is timed after each run of the figure, in turns, so both meet
// the same load; the time shown is the figure's alone.
void ReportAnchor(benchmark::State& state, double figureMs, double anchorMs) {
    const auto runs = static_cast<double>(state.iterations());
    state.counters["anchor_ms"] = anchorMs / runs;
    state.counters["x_anchor"] = anchorMs > 0 ? figureMs / anchorMs : 0;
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
    setup::WriteAsciiSetupFile(false, name, {}, *setup);
    const std::string text = FileText(name);
    double figureMs = 0, anchorMs = 0;
    for (auto _ : state) {
        std::filesystem::remove(name);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(setup::WriteAsciiSetupFile(false, name, {}, *setup));
        const Milliseconds took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1e3);
        figureMs += took.count();
        anchorMs += WriteFlushRenameMs(root.folder, text);
    }
    ReportAnchor(state, figureMs, anchorMs);
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AsciiExport)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_AsciiImport(benchmark::State& state) {
    ScratchRoot root;
    const auto setup = SetupOf(static_cast<int>(state.range(0)));
    auto read = SetupOf(static_cast<int>(state.range(0)));
    const std::string name = root.folder + "/STREAM.AOV";
    setup::WriteAsciiSetupFile(false, name, {}, *setup);
    double figureMs = 0, anchorMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(setup::ReadAsciiSetupFile(false, name, *read));
        const Milliseconds took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / 1e3);
        figureMs += took.count();
        anchorMs += ReadAndSplitMs(name);
    }
    ReportAnchor(state, figureMs, anchorMs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AsciiImport)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
