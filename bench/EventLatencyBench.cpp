// Event set -> wake latency: a ping-pong between two threads or two processes.
// Each iteration is one round trip (two set -> wake hand-overs).
#include <benchmark/benchmark.h>

#include <thread>

#include "BenchNames.h"
#include "PeerLauncher.h"
#include "platform/Event.h"
#include "platform/Thread.h"

using namespace platform;

namespace {

void PingPong(benchmark::State& state, Handle ping, Handle pong) {
    for (auto _ : state) {
        SetEvent(ping);
        if (WaitForObject(pong, 5000) != WaitResult::Signalled) {
            state.SkipWithError("the other side did not answer");
            break;
        }
    }
}

void BM_EventRoundTripBetweenThreads(benchmark::State& state) {
    const bool named = state.range(0) != 0;
    const Handle ping = CreateEventHandle(false, false, named ? bench::UniqueName("ping") : "");
    const Handle pong = CreateEventHandle(false, false, named ? bench::UniqueName("pong") : "");
    auto echo = Thread::Create([&](Thread& self) {
        while (!self.StopRequested()) {
            if (WaitForObject(ping, 100) == WaitResult::Signalled) SetEvent(pong);
        }
    });
    PingPong(state, ping, pong);
    echo->RequestStop();
    echo->Join();
    CloseHandle(ping);
    CloseHandle(pong);
    state.SetLabel(named ? "named events" : "unnamed events");
}
BENCHMARK(BM_EventRoundTripBetweenThreads)->Arg(0)->Arg(1)->UseRealTime();

void BM_EventRoundTripBetweenProcesses(benchmark::State& state) {
    const std::string pingName = bench::UniqueName("xping");
    const std::string pongName = bench::UniqueName("xpong");
    const Handle ping = CreateEventHandle(false, false, pingName);
    const Handle pong = CreateEventHandle(false, false, pongName);
    {
        bench::PeerLauncher peer({"pingpong", pingName, pongName});
        // The first round trip also waits for the peer to start.
        SetEvent(ping);
        if (!peer.Started() || WaitForObject(pong, 5000) != WaitResult::Signalled) {
            state.SkipWithError("bench_peer did not start");
        } else {
            PingPong(state, ping, pong);
        }
    }
    CloseHandle(ping);
    CloseHandle(pong);
}
BENCHMARK(BM_EventRoundTripBetweenProcesses)->UseRealTime();

}  // namespace
