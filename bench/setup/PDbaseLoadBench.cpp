// Loading a stream's parameter database from its record file and from its
// text file, as the popup and start-up do: time, and the memory the loaded
// database holds. Run each benchmark in a process of its own for a clean
// peak_rss_MB (build/bin/setup_bench --benchmark_filter=...).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/LibGlobals.h"
#include "platform/Handles.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "setup/RecordText.h"
#include "setup/pdbase/ParamDatabase.h"

namespace {

// Files of `records` parameters under a scratch root: DB<n>.PDB and REC<n>.PBIN.
class DatabaseFiles {
  public:
    // The root folder is process-wide, so the old one is kept for the destructor, and the new one
    // is set before any load because the loads are given only root-relative names.
    explicit DatabaseFiles(int records) {
        savedRoot_ = platform::RootFolder();
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        platform::SetRootFolder(root_);
        WriteText(records);
        WriteRecords(records);
    }
    // The root is put back first, so that it does not name the folder being deleted.
    ~DatabaseFiles() {
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }
    static std::string TextName() { return "\\DB.PDB"; }
    static std::string RecordName() { return "\\REC.PBIN"; }

  private:
    void WriteText(int records) const {
        std::ofstream out(root_ + "/DB.PDB", std::ios::binary);
        // Seven lines here, 120 zero lines and the "*.*" line put 128 lines ahead of the first
        // record; the 26.0 and 128 are the values WriteRecords puts in its header.
        out << "Benchmark database\r\n***\r\n26.0\r\n1\r\n128\r\n0\r\nPCM\r\n";
        for (int i = 0; i < 120; ++i) out << "0\r\n";  // the rest of the header
        out << "*.*\r\n";
        for (int i = 0; i < records; ++i) {
            // Word names repeat every 128 records while parameter names stay unique: record 130 is
            // WORD2 but TEMPERATURE130. The third field would repeat only beyond 65,536 records.
            out << "WORD" << i % 128 << "\tTEMPERATURE" << i << '\t' << i % 65536 << '\t' << i
                << "\t0\tDEGC\tTemperature of sensor " << i
                << "\t1\t50\t1\t15\t0\t16\t16\t0\t1\t0\t \t1048575\t0\t0\t \t1048575\t \t1048575"
                   "\t0\t0.01\t-40\t0\t"
                << i % 128 + 1
                << "\t1\t0\t1\t128\t0\t0\tAND 0xFFF;SHR 2\t1\t150\t-40\tTEMP\t0\t0\t0\t0\t0"
                   "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        }
    }

    void WriteRecords(int records) const {
        // Header and records are zeroed and written as raw structs, so the file's layout follows
        // this build's own definitions and fields not set below read as zero.
        setup::PdbaseHeader header{};
        header.FileVersion = 26.0;
        header.NumPcmWordsPerSf = 128;
        std::ofstream out(root_ + "/REC.PBIN", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (int i = 0; i < records; ++i) {
            setup::ParamRecord record{};
            setup::SetRecordText(record.ParamName, "TEMPERATURE" + std::to_string(i));
            setup::SetRecordText(record.PreprocessedFormula, "AND 0xFFF;SHR 2");
            record.CvtLocation = static_cast<std::uint32_t>(i % 65536);
            record.UpdateRateHz = 50;
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }

    std::string savedRoot_;
    std::string root_;
};

// With a main window, each 100th record sends the progress message to a
// handler that only counts it.
class ProgressWindow {
  public:
    // When off, window_ stays 0, which also tells the destructor that there is nothing to undo.
    explicit ProgressWindow(bool on) {
        if (!on) return;
        window_ = platform::RegisterWindow(&sent_);
        platform::SetSendMessageHandler(
            [this](void*, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t {
                ++sent_;
                return 0;
            });
        common::KelLibGlobals.mainWindow = window_;
    }
    // The handler holds `this`, so it has to be removed before the object goes; the global window
    // is cleared ahead of it and the handle closed last.
    ~ProgressWindow() {
        if (window_ == 0) return;
        common::KelLibGlobals.mainWindow = 0;
        platform::SetSendMessageHandler({});
        platform::CloseHandle(window_);
    }
    long Sent() const { return sent_; }

  private:
    platform::Handle window_ = 0;
    long sent_ = 0;
};

double PeakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204,800 becomes 200 MB. It is a high-water mark that
    // never falls, and writing the files counts towards it.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LoadBenchmark(benchmark::State& state, const std::string& name) {
    const int records = static_cast<int>(state.range(0));
    DatabaseFiles files(records);
    ProgressWindow progress(state.range(1) != 0);
    // Declared last, so the database is destroyed while the progress handler and the scratch root
    // are still in place.
    auto database = std::make_unique<setup::pdbaseclass>(0);
    double heldMb = 0.0;
    for (auto _ : state) {
        // Emptying the database before the heap reading keeps the previous pass out of the
        // difference; the clearing itself is inside the timed loop.
        database->Clear();
        const std::size_t before = ::mallinfo2().uordblks;
        database->LoadFromFile(0, name);
        // Overwritten on each pass, so the counter reports the last load, not a sum.
        heldMb = static_cast<double>(::mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        if (database->ParamCount() != records) state.SkipWithError("not every record loaded");
    }
    // Gives records per second, which stays level between the two sizes if loading is linear.
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["held_MB"] = heldMb;
    state.counters["peak_rss_MB"] = PeakRssMb();
    state.counters["progress_msgs"] =
        static_cast<double>(progress.Sent()) / static_cast<double>(state.iterations());
}

void BM_LoadRecordFile(benchmark::State& state) {
    LoadBenchmark(state, DatabaseFiles::RecordName());
}
void BM_LoadTextFile(benchmark::State& state) { LoadBenchmark(state, DatabaseFiles::TextName()); }

// Records 8,192 and 65,536 (linear?), without and with progress messages.
BENCHMARK(BM_LoadRecordFile)->ArgsProduct({{8192, 65536}, {0, 1}})->Unit(benchmark::kMillisecond);
// Four cases: the first argument is the record count, the second turns the progress window on. The
// larger count is eight times the smaller, so a linear load takes about eight times as long.
BENCHMARK(BM_LoadTextFile)->ArgsProduct({{8192, 65536}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
