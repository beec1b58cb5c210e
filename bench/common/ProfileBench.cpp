// Reading and saving an options-sized profile file key by key, and the
// options object reading and saving the program's whole options file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OptionsFileFixture.h"
#include "common/IniDocument.h"
#include "common/Profile.h"
#include "common/options/OptionKeys.h"
#include "common/options/ServerOptions.h"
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

// The program's own options file, as the options object saves it: every key
// of both roles and the Morlan section, under a scratch root.
class FullOptionsOnDisk {
  public:
    FullOptionsOnDisk() {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/SYSTEM/OPTIONS");
        platform::SetRootFolder(root_);
        options_ = std::make_unique<common::options::serveroptionclass>(true);
        options_->SaveOptions(options_->OptionsRecord);
        options_->ServerRole = false;
        options_->SaveOptions(options_->OptionsRecord);
        options_->ServerRole = true;
        Age();
    }
    ~FullOptionsOnDisk() {
        options_.reset();
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    // Last changed an hour ago, as an options file usually is.
    void Age() const {
        timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, options_->FileName.c_str(), times, 0);
    }

    common::options::serveroptionclass& Options() { return *options_; }
    std::int64_t Bytes() const {
        return static_cast<std::int64_t>(std::filesystem::file_size(options_->FileName));
    }

  private:
    std::unique_ptr<common::options::serveroptionclass> options_;
    std::string savedRoot_;
    std::string root_;
};

// ReadOptions of the whole file: every key read, checked and stored.
void BM_OptionsFileRead(benchmark::State& state) {
    FullOptionsOnDisk disk;
    common::options::OptionsRecord record = disk.Options().OptionsRecord;
    for (auto _ : state) disk.Options().ReadOptions(record);
    state.SetBytesProcessed(state.iterations() * disk.Bytes());
    state.counters["file_bytes"] = static_cast<double>(disk.Bytes());
    state.counters["keys"] = static_cast<double>(common::options::OptionKeys().size());
}
BENCHMARK(BM_OptionsFileRead)->Unit(benchmark::kMillisecond);

// SaveOptions with nothing changed: the backup copy, one batch that finds
// every value in place, the flush.
void BM_OptionsFileSaveUnchanged(benchmark::State& state) {
    FullOptionsOnDisk disk;
    for (auto _ : state) disk.Options().SaveOptions(disk.Options().OptionsRecord);
    state.SetBytesProcessed(state.iterations() * disk.Bytes());
}
BENCHMARK(BM_OptionsFileSaveUnchanged)->Unit(benchmark::kMillisecond);

// SaveOptions with every server and Morlan value changed: one rewrite of the
// whole file (against one per key written key by key).
void BM_OptionsFileSaveChanged(benchmark::State& state) {
    FullOptionsOnDisk disk;
    common::options::OptionsRecord records[2] = {disk.Options().OptionsRecord,
                                                 disk.Options().OptionsRecord};
    for (const auto& key : common::options::OptionKeys()) {
        if (key.form == common::options::OptionForm::Text) {
            common::options::OptionField<std::string>(records[1], key) += " changed";
        }
    }
    records[1].RxStatusSampleRateHz = 11;
    int pass = 0;
    for (auto _ : state) disk.Options().SaveOptions(records[pass++ % 2]);
    state.SetBytesProcessed(state.iterations() * disk.Bytes());
}
BENCHMARK(BM_OptionsFileSaveChanged)->Unit(benchmark::kMillisecond);

// What start-up pays: the object built (defaults, the process's affinity and
// priority set from them) and the whole file read.
void BM_OptionsObjectStartUp(benchmark::State& state) {
    FullOptionsOnDisk disk;
    for (auto _ : state) {
        auto options = std::make_unique<common::options::serveroptionclass>(true);
        benchmark::DoNotOptimize(options->OptionsRecord.RxStatusSampleRateHz);
        state.PauseTiming();
        options.reset();  // saves; not part of start-up
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OptionsObjectStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
