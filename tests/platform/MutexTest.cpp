/*
 * Checks mutexes whose ownership belongs to a thread, so nearly each test needs a second thread to
 * see whether the mutex is held. The tests use the Mutex class directly, by name or unnamed, and
 * then the handle calls on top of it. They cover repeated waits by the owner, an owner that ends
 * without releasing, and when a name disappears.
 */
#include "platform/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestNames.h"

namespace platform {
namespace {

// Runs the wait on a short-lived thread, because a wait by the owner itself would succeed again.
// The mutex is released there if the wait got it; otherwise the thread would end as owner and the
// next wait would report Abandoned.
WaitResult WaitFromOtherThread(const std::shared_ptr<Mutex>& mutex, std::uint32_t ms,
                               bool releaseAfter = true) {
    WaitResult result = WaitResult::Failed;
    std::thread([&] {
        result = mutex->Wait(ms);
        if (releaseAfter && (result == WaitResult::Signalled || result == WaitResult::Abandoned)) {
            mutex->Release();
        }
    }).join();
    return result;
}

TEST(Mutex, RecursiveForItsOwnerAndReleasedOnlyByIt) {
    auto mutex = Mutex::Create(false);
    ASSERT_EQ(mutex->Wait(0), WaitResult::Signalled);
    ASSERT_EQ(mutex->Wait(0), WaitResult::Signalled);
    EXPECT_EQ(WaitFromOtherThread(mutex, 20), WaitResult::Timeout);
    bool otherReleased = true;
    std::thread([&] { otherReleased = mutex->Release(); }).join();
    EXPECT_FALSE(otherReleased);
    // The owner waited twice, so the first release leaves one hold and the second frees the mutex.
    // A third has nothing to give back and returns false.
    EXPECT_TRUE(mutex->Release());
    EXPECT_EQ(WaitFromOtherThread(mutex, 20), WaitResult::Timeout) << "still held once";
    EXPECT_TRUE(mutex->Release());
    EXPECT_FALSE(mutex->Release());
    EXPECT_EQ(WaitFromOtherThread(mutex, 0), WaitResult::Signalled);
}

TEST(Mutex, InitialOwnerHoldsANewMutexOnly) {
    auto owned = Mutex::Create(true);
    EXPECT_EQ(WaitFromOtherThread(owned, 0), WaitResult::Timeout);
    EXPECT_TRUE(owned->Release());

    const std::string name = test::UniqueName("initial owner");
    auto first = Mutex::CreateNamed(name, false);
    std::thread([&] {
        auto second = Mutex::CreateNamed(name, true);  // exists: ownership not granted
        EXPECT_TRUE(second.alreadyExisted);
        // Asking for ownership of an existing mutex is ignored, so this thread has nothing to
        // release even though nobody else holds it.
        EXPECT_FALSE(second.mutex->Release());
    }).join();
    EXPECT_EQ(first.mutex->Wait(0), WaitResult::Signalled);
    first.mutex->Release();
}

TEST(Mutex, OwnerThreadEndingWithoutReleaseLeavesItAbandoned) {
    auto mutex = Mutex::Create(false);
    std::thread([&] { ASSERT_EQ(mutex->Wait(0), WaitResult::Signalled); }).join();
    EXPECT_EQ(mutex->Wait(1000), WaitResult::Abandoned);
    // The wait that reports Abandoned still makes this thread the owner. After its release the
    // mutex is normal again, and the next wait gives Signalled.
    EXPECT_TRUE(mutex->Release());
    EXPECT_EQ(WaitFromOtherThread(mutex, 0), WaitResult::Signalled);
}

TEST(Mutex, ClosingTheLastHandleWhileOwnedIsSafe) {
    // The owner's thread keeps the mutex on its robust list; closing must
    // not free that memory under it, but the name goes with the last handle.
    const std::string name = test::UniqueName("closed while owned");
    std::thread([&] {
        const Handle handle = CreateMutexHandle(true, name);
        ASSERT_NE(handle, kInvalidHandle);
        CloseHandle(handle);
        auto other = Mutex::Create(true);  // walks the same robust list
        other->Release();
    }).join();
    EXPECT_EQ(OpenMutexHandle(name), kInvalidHandle);
}

TEST(Mutex, ProcessLocalNameGivesOneMutexAndNoSharedObject) {
    const std::string name = test::UniqueName("process local");
    const auto mutex = Mutex::ProcessLocal(name);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(Mutex::ProcessLocal(name), mutex);
    EXPECT_NE(Mutex::ProcessLocal(name + " other"), mutex);
    // The name is known inside this process alone, so opening it as a shared mutex finds nothing.
    EXPECT_EQ(Mutex::OpenNamed(name), nullptr);
    ASSERT_EQ(mutex->Wait(0), WaitResult::Signalled);
    // Looks the mutex up by name again; the timeout shows that the hold taken above applies to it.
    EXPECT_EQ(WaitFromOtherThread(Mutex::ProcessLocal(name), 0), WaitResult::Timeout);
    EXPECT_TRUE(mutex->Release());
}

TEST(MutexHandles, NamedMutexThroughHandles) {
    const std::string name = test::UniqueName("handles");
    EXPECT_EQ(OpenMutexHandle(name), kInvalidHandle);
    bool existed = true;
    const Handle a = CreateMutexHandle(false, name, &existed);
    EXPECT_FALSE(existed);
    const Handle b = OpenMutexHandle(name);
    ASSERT_NE(b, kInvalidHandle);
    EXPECT_EQ(WaitForObject(a, 0), WaitResult::Signalled);
    WaitResult fromOther = WaitResult::Failed;
    std::thread([&] { fromOther = WaitForObject(b, 10); }).join();
    EXPECT_EQ(fromOther, WaitResult::Timeout);
    // The hold was taken through `a`, but it counts for the thread and the mutex, not the handle.
    // Releasing through `b` uses it up, so `a` has none left.
    EXPECT_TRUE(ReleaseMutex(b)) << "same mutex, same owner, other handle";
    EXPECT_FALSE(ReleaseMutex(a));
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(OpenMutexHandle(name), kInvalidHandle);
}

}  // namespace
}  // namespace platform
