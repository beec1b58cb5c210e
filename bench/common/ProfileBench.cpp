// Reading and saving an options-sized profile file key by key, as the options
// object does at start-up and on save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OptionsFileFixture.h"
#include "common/IniDocument.h"
#include "common/Profile.h"
#include "platform/Paths.h"

namespace {

const std::string kOptionsFile = "\\SYSTEM\\OPTIONS\\Server8xOptions.Opt";

// The generated file under a scratch root, last changed an hour ago (as an
// options file usually is) unless a benchmark touches it.
class OptionsOnDisk {
  public:
    OptionsOnDisk() : options_(bench::MakeOptionsFile()) {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/SYSTEM/OPTIONS");
        path_ = root_ + "/SYSTEM/OPTIONS/Server8xOptions.Opt";
        std::ofstream(path_, std::ios::binary) << options_.text;
        SetModified(-3600);
        platform::SetRootFolder(root_);
    }
    ~OptionsOnDisk() {
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    // Modification time `secondsFromNow` away from now.
    void SetModified(long secondsFromNow) const {
        timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += secondsFromNow;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }

    const bench::OptionsFile& Options() const { return options_; }

  private:
    bench::OptionsFile options_;
    std::string savedRoot_;
    std::string root_;
    std::string path_;
};

void ReadEveryKey(const bench::OptionsFile& options) {
    std::string value;
    for (const auto& key : options.keys) {
        benchmark::DoNotOptimize(
            common::ReadProfileString(kOptionsFile, key.section, key.key, value));
    }
}

void BM_ReadOptionsKeyByKey(benchmark::State& state) {
    OptionsOnDisk disk;
    for (auto _ : state) ReadEveryKey(disk.Options());
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(disk.Options().keys.size()));
    state.counters["keys"] = static_cast<double>(disk.Options().keys.size());
}
BENCHMARK(BM_ReadOptionsKeyByKey)->Unit(benchmark::kMillisecond);

// Changed a moment ago: the first read parses it again, the others compare
// its bytes with the text held, as time stamps are too coarse to trust yet.
void BM_ReadOptionsKeyByKeyJustChanged(benchmark::State& state) {
    OptionsOnDisk disk;
    for (auto _ : state) {
        disk.SetModified(0);
        ReadEveryKey(disk.Options());
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(disk.Options().keys.size()));
}
BENCHMARK(BM_ReadOptionsKeyByKeyJustChanged)->Unit(benchmark::kMillisecond);

// What every read would cost without the cache: one parse of the whole file.
void BM_ParseOptionsText(benchmark::State& state) {
    const bench::OptionsFile options = bench::MakeOptionsFile();
    for (auto _ : state) benchmark::DoNotOptimize(common::IniDocument(options.text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(options.text.size()));
}
BENCHMARK(BM_ParseOptionsText)->Unit(benchmark::kMicrosecond);

// The options save: every key written; unchanged values leave the file alone.
void BM_SaveOptionsUnchanged(benchmark::State& state) {
    OptionsOnDisk disk;
    std::vector<std::string> values(disk.Options().keys.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& key = disk.Options().keys[i];
        common::ReadProfileString(kOptionsFile, key.section, key.key, values[i]);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& key = disk.Options().keys[i];
            common::WriteProfileString(kOptionsFile, key.section, key.key, values[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_SaveOptionsUnchanged)->Unit(benchmark::kMillisecond);

// Every key changed: each write replaces the whole file.
void BM_SaveOptionsChanged(benchmark::State& state) {
    OptionsOnDisk disk;
    int pass = 0;
    for (auto _ : state) {
        const std::string value = "changed " + std::to_string(pass++);
        for (const auto& key : disk.Options().keys) {
            common::WriteProfileString(kOptionsFile, key.section, key.key, value);
        }
        common::FlushProfileFile(kOptionsFile);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(disk.Options().keys.size()));
}
BENCHMARK(BM_SaveOptionsChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
