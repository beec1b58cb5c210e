/*
 * Exercises the Thread wrapper over its whole life: creation (running or suspended), cooperative
 * stop, waiting directly or through a handle, destruction, and priority changes. Bodies get a
 * reference to their own Thread and poll StopRequested; events act as gates that hold a body in
 * place while the test works on its thread. Cases that depend on privilege branch on the effective
 * user, and those that must give up root run in a peer process whose exit code is the verdict. The
 * last test covers the per-thread ordinal.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PeerProcess.h"
#include "platform/Event.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(Thread, StopsCooperativelyAndIsWaitableByHandle) {
    std::atomic<int> loops{0};
    auto thread = Thread::Create([&](Thread& self) {
        while (!self.StopRequested()) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
    });
    const Handle handle = AddHandle(thread);
    // The timeout shows that the body is still looping, and gives it time to count at least once.
    EXPECT_EQ(WaitForObject(handle, 30), WaitResult::Timeout);
    thread->RequestStop();
    EXPECT_EQ(WaitForObject(handle, 5000), WaitResult::Signalled);
    EXPECT_TRUE(thread->Finished());
    EXPECT_GT(loops, 0);
    CloseHandle(handle);
}

TEST(Thread, SuspendedThreadRunsOnlyWhenResumed) {
    std::atomic<bool> ran{false};
    auto thread = Thread::Create([&](Thread&) { ran = true; }, true);
    EXPECT_EQ(thread->Wait(30), WaitResult::Timeout);
    EXPECT_FALSE(ran);
    thread->Resume();
    EXPECT_EQ(thread->Wait(5000), WaitResult::Signalled);
    EXPECT_TRUE(ran);

    std::atomic<bool> neverRan{true};
    // Dropping the only reference destroys a thread still suspended; the destructor must end it
    // without entering the body, which would clear the flag.
    Thread::Create([&](Thread&) { neverRan = false; }, true).reset();
    EXPECT_TRUE(neverRan) << "a thread never let run does not run at destruction";
}

TEST(Thread, DestructionAsksToStopAndJoins) {
    auto stopped = Event::Create(true, false);
    std::atomic<bool> bodyDone{false};
    // The event is not set by anyone: its Wait(1) is just a short pause, and the stop request made
    // by the destructor is what ends the loop.
    auto thread = Thread::Create([&](Thread& self) {
        while (!self.StopRequested()) stopped->Wait(1);
        std::this_thread::sleep_for(20ms);  // still working when the destructor starts
        bodyDone = true;
    });
    thread.reset();
    EXPECT_TRUE(bodyDone) << "the destructor returned before the body ended";
}

TEST(Thread, ReleasingTheLastReferenceFromItsOwnBodyIsSafe) {
    auto done = Event::Create(true, false);
    std::shared_ptr<Thread> onlyOwner;
    auto thread = Thread::Create(
        [&onlyOwner, done](Thread&) {
            onlyOwner.reset();  // destroys the object on its own thread
            done->Set();        // the body's own state must still be alive
        },
        true);
    // The thread was created suspended so that onlyOwner is filled before the body empties it.
    // Started earlier, the body could reset a pointer that is still null, or do so during this
    // assignment.
    onlyOwner = thread;
    thread->Resume();
    thread.reset();
    EXPECT_EQ(done->Wait(5000), WaitResult::Signalled);
}

TEST(Thread, PriorityIsAppliedOrItsRefusalReported) {
    auto gate = Event::Create(true, false);
    // The gate keeps the thread alive while its priority is changed; the 5 s limit lets the body
    // end even if the gate stays shut.
    auto thread = Thread::Create([&](Thread&) { gate->Wait(5000); });
    EXPECT_TRUE(thread->SetPriority(ThreadPriority::BelowNormal)) << thread->PriorityErrorText();
    EXPECT_EQ(thread->Priority(), ThreadPriority::BelowNormal);
    // Lowering priority needs no privilege, raising it to TimeCritical does, so the refusal is
    // checked only when not root.
    if (geteuid() != 0) {
        EXPECT_FALSE(thread->SetPriority(ThreadPriority::TimeCritical));
        EXPECT_FALSE(thread->PriorityErrorText().empty());
    }
    gate->Set();
}

TEST(Thread, RaisingPriorityWithoutPrivilegeIsRefusedNotFatal) {
    if (geteuid() != 0) GTEST_SKIP() << "covered in-process when not privileged";
    test::PeerProcess peer({"priority-unprivileged"});
    EXPECT_EQ(peer.Wait(), 0);
}

// Real-time where the process may (this test process is privileged when
// run as root); the refusal and its fallback are the peer's case.
TEST(Thread, DataPathThreadRunsRealTimeWherePermitted) {
    auto gate = Event::Create(true, false);
    int policy = -1;
    auto thread = Thread::Create([&](Thread&) {
        gate->Wait(5000);
        // An id of 0 asks about the calling thread, so this must run in the body, and after the
        // gate, when the raise has been tried. The test reads policy once the wait has signalled.
        policy = sched_getscheduler(0);
    });
    const bool realTime = thread->RaiseToHighestAllowed();
    gate->Set();
    ASSERT_EQ(thread->Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(policy, realTime ? SCHED_FIFO : SCHED_OTHER);
    if (geteuid() == 0) {
        EXPECT_TRUE(realTime) << thread->PriorityErrorText();
    }
}

TEST(Thread, DataPathPriorityRefusedFallsBackAndLogsOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to drop privilege in a peer";
    test::PeerProcess peer({"priority-fallback"});
    EXPECT_EQ(peer.Wait(), 0);
}

TEST(Thread, NiceValuesFollowWindowsOrder) {
    const ThreadPriority order[] = {ThreadPriority::Idle,        ThreadPriority::Lowest,
                                    ThreadPriority::BelowNormal, ThreadPriority::Normal,
                                    ThreadPriority::AboveNormal, ThreadPriority::Highest,
                                    ThreadPriority::TimeCritical};
    EXPECT_EQ(NiceValueFor(ThreadPriority::Normal), 0);
    // Nice values run against priority, a lower one meaning more processor time, so each step up
    // must give a strictly smaller value.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_LT(NiceValueFor(order[i]), NiceValueFor(order[i - 1]));
    }
}

}  // namespace
}  // namespace platform

// Each thread keeps one number for its life, and no two threads share one.
TEST(ThreadOrdinal, IsTheThreadsOwnAndStaysTheSame) {
    const std::uint32_t mine = platform::ThreadOrdinal();
    EXPECT_EQ(platform::ThreadOrdinal(), mine);
    // Both start as this thread's number, so a thread that failed to write its own would fail the
    // checks below.
    std::uint32_t first = mine, second = mine;
    std::thread a([&] { first = platform::ThreadOrdinal(); });
    // Joined before the second thread starts: the number of a thread that has ended must not be
    // given out again.
    a.join();
    std::thread b([&] { second = platform::ThreadOrdinal(); });
    b.join();
    EXPECT_NE(first, mine);
    EXPECT_NE(second, mine);
    EXPECT_NE(first, second);
    EXPECT_EQ(platform::ThreadOrdinal(), mine);
}
