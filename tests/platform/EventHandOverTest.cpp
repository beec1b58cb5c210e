// Hand-overs with the waits spinning through, sleeping at once, or spinning
// as the process does by default: whichever way a set reaches a waiter, no
// set is lost, none is taken twice, and a manual-reset set releases every
// waiter even when a reset follows at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestNames.h"
#include "platform/Event.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

struct Spin {
    const char* name;
    std::uint32_t nanoseconds;
};

// Through: every wait in these tests spins until its set comes.
const Spin kSpins[] = {{"Sleeping", 0}, {"Default", EventSpinNanoseconds()},
                       {"Through", 200'000'000}};

class EventHandOver : public ::testing::TestWithParam<Spin> {
  protected:
    void SetUp() override { SetEventSpinNanoseconds(GetParam().nanoseconds); }
    void TearDown() override { SetEventSpinNanoseconds(saved_); }

  private:
    std::uint32_t saved_ = EventSpinNanoseconds();
};

bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// A set lost between a waiter's look and its sleep stalls the ping-pong; one
// taken twice leaves an event set at the end.
TEST_P(EventHandOver, PingPongLosesNoSetAndLeavesNoneOver) {
    constexpr int kTrips = 20000;
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        auto ping = Event::CreateNamed(named ? test::UniqueName("hand-over ping") : "", false,
                                       false).event;
        auto pong = Event::CreateNamed(named ? test::UniqueName("hand-over pong") : "", false,
                                       false).event;
        ASSERT_TRUE(ping && pong);
        std::atomic<int> answered{0};
        std::thread echo([&] {
            for (int i = 0; i < kTrips; ++i) {
                if (ping->Wait(5000) != WaitResult::Signalled) return;
                ++answered;
                pong->Set();
            }
        });
        int trips = 0;
        for (; trips < kTrips; ++trips) {
            ping->Set();
            if (pong->Wait(5000) != WaitResult::Signalled) break;
        }
        if (trips < kTrips) ping->Set();  // lets the echo end
        echo.join();
        EXPECT_EQ(trips, kTrips) << "answered " << answered;
        EXPECT_EQ(ping->Wait(0), WaitResult::Timeout);
        EXPECT_EQ(pong->Wait(0), WaitResult::Timeout);
    }
}

// Waiters that come and go (short time-outs) while sets arrive one at a
// time: each set releases exactly one of them.
TEST_P(EventHandOver, EachSetReleasesExactlyOneOfManyComingAndGoingWaiters) {
    constexpr int kWaiters = 4;
    constexpr int kSets = 2000;
    auto event = Event::Create(false, false);
    std::atomic<bool> stop{false};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            while (!stop) {
                if (event->Wait(1) == WaitResult::Signalled) ++released;
            }
        });
    }
    int sets = 0;
    for (; sets < kSets; ++sets) {
        event->Set();
        if (!WaitFor([&] { return released >= sets + 1; })) break;
    }
    std::this_thread::sleep_for(20ms);
    stop = true;
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(sets, kSets);
    EXPECT_EQ(released, sets);
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout);
}

TEST_P(EventHandOver, ManualSetThenResetReleasesEveryWaiterSpinningOrAsleep) {
    constexpr int kWaiters = 4;
    for (int round = 0; round < 5; ++round) {
        auto event = Event::Create(true, false);
        std::atomic<int> started{0};
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i) {
            waiters.emplace_back([&] {
                ++started;
                if (event->Wait(5000) == WaitResult::Signalled) ++released;
            });
        }
        ASSERT_TRUE(WaitFor([&] { return started == kWaiters; }));
        std::this_thread::sleep_for(20ms);  // in their waits: spinning (Through) or asleep
        event->Set();
        event->Reset();
        for (auto& waiter : waiters) waiter.join();
        ASSERT_EQ(released, kWaiters) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Spins, EventHandOver, ::testing::ValuesIn(kSpins),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
