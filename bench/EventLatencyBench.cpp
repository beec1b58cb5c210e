// Event set -> wake latency: a ping-pong between two threads or two
// processes, each iteration one round trip (two set -> wake hand-overs).
// In the same run the same two parties make as many round trips of the
// anchor, a bare futex ping-pong (PingPong.h): the time shown is the
// event's alone, `futex_ns` the anchor's, `x_futex` the one over the other.
// Argument "spin": 1 with the events' spin before sleeping (as the system
// runs), 0 with every wait going to sleep.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>

#include "BenchNames.h"
#include "PeerLauncher.h"
#include "PingPong.h"
#include "platform/Mapping.h"
#include "platform/Thread.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::duration<double, std::nano>;

// The asking side. `done`: round trips made before (the peer's start).
void PingPong(benchmark::State& state, const bench::Parties& p, long done) {
    const long switchesBefore = bench::ContextSwitches();
    double eventNs = 0, futexNs = 0;
    long futexTrips = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        p.ping->Set();
        if (p.pong->Wait(5000) != WaitResult::Signalled) {
            state.SkipWithError("the other side did not answer");
            return;
        }
        const Nanoseconds event = Clock::now() - start;
        eventNs += event.count();
        state.SetIterationTime(event.count() / 1e9);
        if (++done % bench::kTurn != 0) continue;
        const auto anchorStart = Clock::now();
        for (long n = 0; n < bench::kTurn; ++n) {
            bench::FutexSet(*p.futexPing, p.shared);
            bench::FutexTake(*p.futexPong, p.shared);
        }
        futexNs += Nanoseconds(Clock::now() - anchorStart).count();
        futexTrips += bench::kTurn;
    }
    const auto trips = static_cast<double>(state.iterations());
    if (futexTrips == 0) return;
    state.counters["futex_ns"] = futexNs / static_cast<double>(futexTrips);
    state.counters["x_futex"] = (eventNs / trips) / (futexNs / static_cast<double>(futexTrips));
    // Both parties, event and anchor round trips together, per event round
    // trip: a side that sleeps at every hand-over adds 1 for each kind.
    state.counters["switches_per_trip"] =
        static_cast<double>(bench::ContextSwitches() - switchesBefore) / trips;
}

// Sets the process's spin for the benchmark and puts the default back after.
class SpinSetting {
  public:
    explicit SpinSetting(bool spin) : saved_(EventSpinNanoseconds()) {
        if (!spin) SetEventSpinNanoseconds(0);
    }
    ~SpinSetting() { SetEventSpinNanoseconds(saved_); }

  private:
    std::uint32_t saved_;
};

void BM_EventRoundTripBetweenThreads(benchmark::State& state) {
    const bool named = state.range(0) != 0;
    const SpinSetting spin(state.range(1) != 0);
    std::atomic<std::uint32_t> words[2] = {0, 0};
    const bench::Parties parties{
        Event::CreateNamed(named ? bench::UniqueName("ping") : "", false, false).event,
        Event::CreateNamed(named ? bench::UniqueName("pong") : "", false, false).event,
        &words[0], &words[1], false};
    auto echo = Thread::Create(
        [&](Thread& self) { bench::Answer(parties, [&] { return self.StopRequested(); }); });
    PingPong(state, parties, 0);
    echo->RequestStop();
    bench::FutexSet(words[0], false);  // out of an anchor's wait
    echo->Join();
    state.SetLabel(named ? "named events" : "unnamed events");
}
BENCHMARK(BM_EventRoundTripBetweenThreads)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"named", "spin"})
    ->UseManualTime();

void BM_EventRoundTripBetweenProcesses(benchmark::State& state) {
    const bool spin = state.range(0) != 0;
    const SpinSetting spinSetting(spin);
    const std::string pingName = bench::UniqueName("xping");
    const std::string pongName = bench::UniqueName("xpong");
    const std::string wordsName = bench::UniqueName("futex words");
    const Handle mapping = CreateFileMapping(wordsName, 8);
    auto* words = static_cast<std::atomic<std::uint32_t>*>(MapViewOfFile(mapping));
    {
        const bench::Parties parties{Event::CreateNamed(pingName, false, false).event,
                                     Event::CreateNamed(pongName, false, false).event, &words[0],
                                     &words[1], true};
        bench::PeerLauncher peer(
            {"pingpong", pingName, pongName, wordsName, spin ? "spin" : "sleep"});
        // The first round trip also waits for the peer to start.
        parties.ping->Set();
        if (!peer.Started() || parties.pong->Wait(5000) != WaitResult::Signalled) {
            state.SkipWithError("bench_peer did not start");
        } else {
            PingPong(state, parties, 1);
        }
    }
    UnmapViewOfFile(words);
    CloseHandle(mapping);
}
BENCHMARK(BM_EventRoundTripBetweenProcesses)->ArgName("spin")->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
