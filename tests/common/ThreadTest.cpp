/*
 * Follows a Thread through its life: a start, a stop request, waiting on its handle and
 * destruction, also when Run ends early or deletes its own object. The small subclasses report
 * what Run saw through atomics, and the tests wait for those before they check anything. Each
 * subclass calls StopAndJoin in its own destructor, because Run uses members that are gone once
 * the base destructor runs. Handle counts taken before and after show that nothing stays open.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/Thread.h"
#include "platform/Handles.h"

namespace common {
namespace {

using namespace std::chrono_literals;

// Polls the stop flag as the library's worker loops do; its destructor ends
// the thread before its own members go.
class PollingThread : public Thread {
  public:
    explicit PollingThread(std::int32_t priority = kThreadPriorityNormal,
                           std::atomic<bool>* returned = nullptr)
        : returned_(returned) {
        // Set before Start, so that the new thread can have its priority by the time Run begins.
        SetPriority(priority);
    }
    ~PollingThread() override { StopAndJoin(); }

    std::atomic<int> runs{0};
    std::atomic<bool> sawStopAtStart{false};
    // Lies outside the nice range of -20 to 19, so a value never written cannot pass for a real
    // one.
    std::atomic<int> niceAtStart{-100};

  protected:
    void Run() override {
        // Linux keeps a nice value for each thread, so the thread id is passed here; the process
        // id would give the main thread's value.
        niceAtStart = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        sawStopAtStart = StopRequested();
        // Raised after the two values above are stored: a test that sees runs above 0 may read
        // both.
        ++runs;
        while (!StopRequested()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);  // still busy when the owner lets go
        // Written last, after the delay, so true means that Run had nothing left to do but return.
        if (returned_ != nullptr) *returned_ = true;
    }

  private:
    std::atomic<bool>* returned_;
};

TEST(ThreadTest, StartsOnceAndClearsAnEarlierStop) {
    PollingThread thread;
    EXPECT_EQ(thread.ThreadHandle(), 0u);
    // A stop asked for before Start must not carry over, or Run would see it in its first check
    // and leave its loop at once.
    thread.RequestStop();
    thread.Start();
    thread.Start();
    EXPECT_TRUE(thread.Created());
    EXPECT_TRUE(thread.Resumed());
    EXPECT_NE(thread.ThreadHandle(), 0u);
    while (thread.runs == 0) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(thread.sawStopAtStart);
    thread.RequestStop();
    EXPECT_EQ(platform::WaitForObject(thread.ThreadHandle(), 5000),
              platform::WaitResult::Signalled);
    // Checked after the handle is signalled; the second Start must not have caused another run.
    EXPECT_EQ(thread.runs, 1);
}

TEST(ThreadTest, DestructionWaitsForRunToReturnAndClosesTheHandle) {
    // Counted before the thread exists, so an equal count after the delete means its handle was
    // closed.
    const std::size_t handlesBefore = platform::OpenHandleCount();
    std::atomic<bool> returned{false};
    auto* thread = new PollingThread(kThreadPriorityNormal, &returned);
    thread->Start();
    while (thread->runs == 0) std::this_thread::sleep_for(1ms);
    // The owner's order: set stop, then destroy without waiting itself.
    thread->RequestStop();
    // Run sleeps 20 ms after it sees the stop, so it is still busy here and the delete below has
    // something to wait for.
    EXPECT_FALSE(returned);
    delete thread;
    EXPECT_TRUE(returned);
    EXPECT_EQ(platform::OpenHandleCount(), handlesBefore);
}

// A Run that returns at once: the thread ends by itself and destruction
// closes the handle.
class QuickThread : public Thread {
  public:
    ~QuickThread() override { StopAndJoin(); }
    std::atomic<bool> finished{false};

  protected:
    void Run() override { finished = true; }
};

TEST(ThreadTest, ARunThatReturnsAtOnceEndsTheThread) {
    const std::size_t handlesBefore = platform::OpenHandleCount();
    {
        // The inner block destroys the thread before the handles are counted again.
        QuickThread thread;
        thread.Start();
        EXPECT_EQ(platform::WaitForObject(thread.ThreadHandle(), 5000),
                  platform::WaitResult::Signalled);
        EXPECT_TRUE(thread.finished);
    }
    EXPECT_EQ(platform::OpenHandleCount(), handlesBefore);
}

// Destroyed before Start: there is no thread to end.
TEST(ThreadTest, NeverStartedHasNoThread) {
    QuickThread thread;
    EXPECT_FALSE(thread.Created());
    EXPECT_EQ(thread.ThreadHandle(), 0u);
}

TEST(ThreadTest, RunMayDestroyItsOwnObject) {
    class SelfDeleting : public Thread {
      public:
        explicit SelfDeleting(std::atomic<bool>& done) : done_(done) {}
        ~SelfDeleting() override { StopAndJoin(); }  // on its own thread: no wait

      protected:
        void Run() override {
            // The reference must be taken before the delete, since done_ goes with the object. The
            // flag itself belongs to the test and outlives it, so it can still be set afterwards.
            std::atomic<bool>& done = done_;
            delete this;
            done = true;
        }

      private:
        std::atomic<bool>& done_;
    };
    std::atomic<bool> done{false};
    (new SelfDeleting(done))->Start();
    // The wait is bounded, so a destructor that waits for its own thread fails the test instead of
    // hanging it. The object is not touched after Start, as it may already be gone.
    for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(done);
}

TEST(ThreadTest, PriorityHoldsFromRunsFirstLine) {
    // Lowering needs no privilege, so this holds for every user.
    PollingThread thread(kThreadPriorityLowest);
    thread.Start();
    while (thread.runs == 0) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(thread.niceAtStart, platform::NiceValueFor(platform::ThreadPriority::Lowest));
}

TEST(ThreadTest, MapsWindowsPriorityValues) {
    using platform::ThreadPriority;
    // Values without a level of their own, such as 7 and -3, fall back to Normal and are not
    // rounded to a neighbour.
    const struct {
        std::int32_t windows;
        ThreadPriority expected;
    } cases[] = {
        {-15, ThreadPriority::Idle},        {-2, ThreadPriority::Lowest},
        {-1, ThreadPriority::BelowNormal},  {0, ThreadPriority::Normal},
        {1, ThreadPriority::AboveNormal},   {2, ThreadPriority::Highest},
        {15, ThreadPriority::TimeCritical}, {7, ThreadPriority::Normal},
        {-3, ThreadPriority::Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatformThreadPriority(c.windows), c.expected) << c.windows;
}

}  // namespace
}  // namespace common
