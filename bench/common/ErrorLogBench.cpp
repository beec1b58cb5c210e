// Lines per second through one error log from several threads, as the
// driver library's interrupt, worker and caller threads write its debug log.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/ErrorLog.h"

namespace {

// A typical line of the driver's debug log (about 60 characters of text).
const std::string kText = " >>>>>>>>>>>>>>>>  ApiDecomGetFrameLockStatus    card 0 channel 1";

// The log and its scratch folder, made by the first thread before the timed
// loop and dropped by it afterwards (the loop's start and end are barriers).
struct SharedLog {
    SharedLog() {
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        log = std::make_unique<common::kelerrorlog>((folder + "/Bench.Log").c_str());
    }
    ~SharedLog() {
        log.reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::unique_ptr<common::kelerrorlog> log;
};
std::unique_ptr<SharedLog> shared;

// lines_per_second: the lines of all threads together over the wall time
// from the common start to the common end of the loop.
void BM_ErrorLogLines(benchmark::State& state) {
    if (state.thread_index() == 0) shared = std::make_unique<SharedLog>();
    const auto start = std::chrono::steady_clock::now();
    std::int32_t code = 0;
    for (auto _ : state) shared->log->Write(kText, code++);
    if (state.thread_index() != 0) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto bytes = std::filesystem::file_size(shared->folder + "/Bench.Log");
    const double lines = static_cast<double>(state.iterations()) * state.threads();
    state.counters["bytes_per_line"] = static_cast<double>(bytes) / lines;
    state.counters["lines_per_second"] = lines / elapsed.count();
    shared.reset();
}
BENCHMARK(BM_ErrorLogLines)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
