// The stand-in's lock on its own: readers side by side, a writer alone, and
// a writer that gets in while readers overlap without a gap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "vcard/DriverLock.h"

namespace {

using vcard::DriverLock;

// Writers change two plain values together; readers must never see them
// apart, nor a reader and a writer inside at once. Under the thread
// sanitizer this also checks that the lock orders the plain accesses.
TEST(DriverLockTest, ReadersNeverMeetAWriterAndSeeWholeWrites) {
    DriverLock lock;
    std::uint64_t first = 0, second = 0;  // plain: the lock guards them
    std::atomic<int> readersInside{0};
    std::atomic<bool> writerInside{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < 6; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 20'000; ++i) {
                std::shared_lock shared(lock);
                readersInside.fetch_add(1);
                if (writerInside.load() || first != second) faults.fetch_add(1);
                readersInside.fetch_sub(1);
            }
        });
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2'000; ++i) {
                std::unique_lock alone(lock);
                writerInside.store(true);
                if (readersInside.load() != 0) faults.fetch_add(1);
                ++first;
                ++second;
                writerInside.store(false);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(first, 4'000u);
    EXPECT_EQ(second, 4'000u);
}

// Readers that overlap so that the lock is never free of them: a lock that
// let readers in while a writer waits would keep the writer out for good.
TEST(DriverLockTest, AWriterGetsInWhileReadersOverlapWithoutAGap) {
    DriverLock lock;
    std::atomic<bool> stop{false};
    std::atomic<int> readersInside{0};
    std::atomic<bool> overlapping{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::shared_lock shared(lock);
                if (readersInside.fetch_add(1) > 0) overlapping.store(true);
                std::this_thread::yield();
                readersInside.fetch_sub(1);
            }
        });
    while (!overlapping.load()) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) {
        std::unique_lock alone(lock);
        EXPECT_EQ(readersInside.load(), 0);
    }
    stop.store(true);
    for (auto& reader : readers) reader.join();
}

}  // namespace
