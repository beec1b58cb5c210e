/*
 * Checks two things that must hold around a program copy's lifetime. The update thread stays idle
 * until resumed, and once Stop returns, its callback is neither running nor called again. The
 * instance check refuses a second copy for as long as the first one's handle is open.
 */
#include "core/app/UpdateThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/app/SingleInstance.h"
#include "platform/Handles.h"

namespace {

TEST(UpdateThreadTest, StopWaitsForAnUpdateInProgress) {
    std::atomic<int> updates{0};
    std::atomic<bool> inUpdate{false};
    core::app::upddatathread thread([&] {
        inUpdate = true;
        ++updates;
        // As long as a slow bit-sync library call.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Cleared last, so a Stop that returned during the sleep would leave the flag true for the
        // check after it.
        inUpdate = false;
    });
    EXPECT_EQ(updates.load(), 0) << "runs before it is resumed";
    thread.Resume();
    while (!inUpdate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.Stop();
    // What the update used may now go.
    EXPECT_FALSE(inUpdate.load());
    const int after = updates.load();
    // As long as one whole update, time enough for a stray extra run to show in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(updates.load(), after);
}

TEST(UpdateThreadTest, NeverResumedStopsAtOnce) {
    std::atomic<int> updates{0};
    {
        core::app::upddatathread thread([&] { ++updates; });
        thread.Stop();
    }
    EXPECT_EQ(updates.load(), 0);
}

TEST(SingleInstanceTest, SecondCheckFindsTheFirst) {
    platform::Handle first = platform::kInvalidHandle;
    ASSERT_FALSE(core::app::CheckAlreadyRunning("OrvaneTest", first));
    EXPECT_NE(first, platform::kInvalidHandle);
    platform::Handle second = platform::kInvalidHandle;
    EXPECT_TRUE(core::app::CheckAlreadyRunning("OrvaneTest", second));
    EXPECT_EQ(second, platform::kInvalidHandle);
    // The handle is what marks the name as taken, so closing it frees the name.
    platform::CloseHandle(first);
    // Once the first is gone, a new copy may run.
    EXPECT_FALSE(core::app::CheckAlreadyRunning("OrvaneTest", second));
    platform::CloseHandle(second);
}

}  // namespace
