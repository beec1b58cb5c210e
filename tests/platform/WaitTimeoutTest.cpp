// Every kind of waitable object honours its time-out by sleeping, not polling.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "TestNames.h"
#include "platform/Event.h"
#include "platform/Mutex.h"
#include "platform/Thread.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Counts the calling thread's processor time only, so the helper threads in these tests add
// nothing. 1 s and 500,000,000 ns give 1500.0.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A mutex owned by another thread until the gate opens.
class MutexHeldElsewhere {
public:
    explicit MutexHeldElsewhere(std::shared_ptr<Mutex> mutex) : mutex_(std::move(mutex)) {
        // The constructor returns only after the new thread has signalled that it owns the mutex.
        // Without this handshake a test's wait could take the mutex itself and never time out.
        auto held = Event::Create(true, false);
        // The same thread takes and releases the mutex. It captures this, so the object must stay
        // in place until the join.
        owner_ = std::thread([this, held] {
            mutex_->Wait(kInfinite);
            held->Set();
            gate_->Wait(kInfinite);
            mutex_->Release();
        });
        held->Wait(kInfinite);
    }
    ~MutexHeldElsewhere() {
        // The gate must open before the join, since the owner waits on it without a limit.
        gate_->Set();
        owner_.join();
    }
    KernelObject& Object() { return *mutex_; }

private:
    std::shared_ptr<Mutex> mutex_;
    std::shared_ptr<Event> gate_ = Event::Create(true, false);
    std::thread owner_;
};

TEST(WaitTimeout, IsHonouredWithoutBurningCpu) {
    auto gate = Event::Create(true, false);
    // Runs until the gate is set after the loop, so the thread is still unfinished when its case
    // waits on it.
    auto busyThread = Thread::Create([gate](Thread&) { gate->Wait(kInfinite); });
    MutexHeldElsewhere unnamedMutex(Mutex::Create(false));
    MutexHeldElsewhere namedMutex(Mutex::CreateNamed(test::UniqueName("wait timeout"), false).mutex);
    auto autoReset = Event::Create(false, false);
    auto manualReset = Event::Create(true, false);
    auto named = Event::CreateNamed(test::UniqueName("wait timeout"), false, false).event;
    const struct {
        const char* what;
        KernelObject& object;
    } cases[] = {
        {"auto-reset event", *autoReset},
        {"manual-reset event", *manualReset},
        {"named event", *named},
        {"mutex owned by another thread", unnamedMutex.Object()},
        {"named mutex owned by another thread", namedMutex.Object()},
        {"thread still running", *busyThread},
    };
    for (const auto& c : cases) {
        const double cpuBefore = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        // The wait must last at least the full 200 ms while this thread uses under 40 ms of
        // processor time.
        EXPECT_EQ(c.object.Wait(200), WaitResult::Timeout) << c.what;
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << c.what;
        // A polling wait would spend most of the 200 ms on the processor.
        EXPECT_LT(ThreadCpuMs() - cpuBefore, 40.0) << c.what;
    }
    gate->Set();
}

}  // namespace
}  // namespace platform
