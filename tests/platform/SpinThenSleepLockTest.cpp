#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "OtherThread.h"
#include "platform/SpinThenSleepLock.h"

namespace platform {
namespace {

using test::TryFromOtherThread;

TEST(SpinThenSleepLock, ExcludesOthersAndCountsNoContentionWhenAlone) {
    SpinThenSleepLock lock;
    {
        std::lock_guard hold(lock);
        EXPECT_FALSE(TryFromOtherThread(lock));
    }
    EXPECT_TRUE(TryFromOtherThread(lock));
    for (int i = 0; i < 100; ++i) std::lock_guard again(lock);
    EXPECT_EQ(lock.ContendedEntries(), 0u);
}

// Short sections entered from several threads at once, as the cards'
// transfers enter theirs: every increment survives, whether the entry
// spun or slept.
TEST(SpinThenSleepLock, ShortSectionsFromManyThreadsStayExclusive) {
    constexpr int kThreads = 4;
    constexpr int kEntries = 20'000;
    SpinThenSleepLock lock;
    long total = 0;  // guarded by the lock alone
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEntries; ++i) {
                std::lock_guard hold(lock);
                ++total;
            }
        });
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(total, long{kThreads} * kEntries);
    EXPECT_LE(lock.ContendedEntries(), std::uint64_t{kThreads} * kEntries);
}

// A holder that keeps the lock far longer than a spin: the waiter goes to
// sleep, is woken by the leave, and enters once.
TEST(SpinThenSleepLock, AWaiterOutlastingItsSpinSleepsUntilTheLeave) {
    SpinThenSleepLock lock;
    lock.lock();
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        std::lock_guard hold(lock);
        entered = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock.ContendedEntries() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(lock.ContendedEntries(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past any spin
    EXPECT_FALSE(entered.load());
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(TryFromOtherThread(lock)) << "left free";
}

}  // namespace
}  // namespace platform
