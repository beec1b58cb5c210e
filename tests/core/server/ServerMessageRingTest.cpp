// The message ring between the server-event thread and the two dispatchers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/server/ServerMessageRing.h"

namespace {

using core::server::ServerMessageRing;

TEST(ServerMessageRingTest, TwoDispatchersTakeEveryCodeOnceInOrder) {
    constexpr std::uint32_t kCodes = 200'000;
    ServerMessageRing ring;
    std::vector<std::uint32_t> dispatched;  // written only inside the ring's dispatch
    dispatched.reserve(kCodes);
    std::atomic<bool> produced{false};

    std::thread producer([&] {
        // A ring that loses an entry stays full for good: give up rather than hang.
        auto stuckAfter = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (std::uint32_t code = 1; code <= kCodes;) {
            if (ring.Push(code)) {
                ++code;
                stuckAfter = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            } else if (std::chrono::steady_clock::now() > stuckAfter) {
                break;
            } else {
                std::this_thread::yield();  // full: the dispatchers catch up
            }
        }
        produced = true;
    });
    auto dispatcher = [&](std::uint32_t batch) {
        for (;;) {
            const bool last = produced.load();
            const auto taken = ring.Drain(batch, [&](std::uint32_t code) {
                dispatched.push_back(code);
                return true;
            });
            if (taken == 0 && last) return;
        }
    };
    std::thread small(dispatcher, 10u);
    std::thread large(dispatcher, 500u);
    producer.join();
    small.join();
    large.join();

    for (std::uint32_t i = 0; i < dispatched.size(); ++i) {
        ASSERT_EQ(dispatched[i], i + 1) << "at " << i;
    }
    EXPECT_EQ(dispatched.size(), kCodes);
}

TEST(ServerMessageRingTest, AFullRingRefusesAndAFilledRingGivesOnlyTheFillCode) {
    ServerMessageRing ring;
    for (std::uint32_t i = 0; i < ServerMessageRing::kEntries; ++i) ASSERT_TRUE(ring.Push(6));
    EXPECT_FALSE(ring.Push(7)) << "a full ring overwrote an entry not yet taken";
    EXPECT_FALSE(ring.Push(0));

    // A dispatcher that stops takes nothing after the code it stopped on.
    std::vector<std::uint32_t> taken;
    ring.Drain(3, [&](std::uint32_t code) {
        taken.push_back(code);
        return taken.size() < 2;
    });
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{6, 6}));

    ring.Fill(3);
    taken.clear();
    ring.Drain(ServerMessageRing::kEntries, [&](std::uint32_t code) {
        taken.push_back(code);
        return true;
    });
    EXPECT_EQ(taken, std::vector<std::uint32_t>(ServerMessageRing::kEntries, 3));
}

}  // namespace
