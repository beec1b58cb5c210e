// The interrupt wait thread end to end on a virtual card: interrupts call
// the handler, cut-short waits do not, a disable ends the thread, and
// nothing (thread, kernel object, handle) is left behind. Threads are
// counted by id, so only those a test starts count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "DriverFixture.h"
#include "driver/kernel/DriverInterrupts.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/bridge/P9080Bridge.h"
#include "support/ThreadCount.h"

namespace driver::test {
namespace {

using ::test::StartedThreads;

struct Calls {
    std::atomic<int> count{0};
    static void Handler(void* argument) { ++static_cast<Calls*>(argument)->count; }
};

class DriverInterruptTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        Cards("[card]\n");
        ASSERT_TRUE(P9080_GetJungoHandle(bridge_, kOpenUseInterrupt, standIn_->Scan().at(0)));
        // The card passes its channel A interrupt to the bridge, the bridge to the kernel.
        P9080_WriteRegByte(*bridge_, kCardRegisterSpace, 13, 0x80);
        P9080_WriteRegDword(*bridge_, kBridgeRegisterSpace, 0x68, 0x900);
        record_.interruptHandle = bridge_->interrupt.interruptHandle;
        // A sanitizer starts a thread of its own with the process's first
        // thread: let that happen before counting.
        std::thread([] {}).join();
        started_.emplace();
    }
    void TearDown() override {
        object_.reset();
        P9080_Close(bridge_);
        EXPECT_TRUE(ThreadsGone()) << "a wait thread was left running";
        DriverTest::TearDown();
    }

    std::uint32_t Enable() {
        return EnableDriverInterrupt(object_, OpenDriverDevice(), &record_, Calls::Handler,
                                     &calls_);
    }
    // A joined thread leaves the process's task list a moment after the
    // join returns (the kernel wakes the joiner before it unlists the task).
    bool ThreadsGone() {
        return Eventually([this] { return started_->Count() == 0; });
    }
    bool Waiting() {
        return Eventually([this] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; });
    }
    void Inject() {
        const std::uint8_t block[16] = {1, 2, 3};
        standIn_->injectBlock(0, 0, block, sizeof block);
    }

    std::unique_ptr<P9080Bridge> bridge_;
    InterruptRecord record_{};
    std::unique_ptr<InterruptThreadObject> object_;
    Calls calls_;
    // Only the threads a test starts count: another test's may end meanwhile.
    std::optional<StartedThreads> started_;
};

// The count the tests here rely on: a thread that was already running (as
// another test's may be) and ends meanwhile does not hide one just started.
TEST(StartedThreadsTest, AThreadEndingThatWasThereBeforeIsNotCounted) {
    std::promise<void> endOlder, endNewer;
    std::thread older([ending = endOlder.get_future()]() mutable { ending.wait(); });
    const StartedThreads started;
    EXPECT_EQ(started.Count(), 0u);
    std::thread newer([ending = endNewer.get_future()]() mutable { ending.wait(); });
    endOlder.set_value();
    older.join();
    EXPECT_EQ(started.Count(), 1u);
    endNewer.set_value();
    newer.join();
    // A joined thread leaves the task list a moment after the join returns.
    EXPECT_TRUE(started.WaitUntilEnded(std::chrono::seconds(10)));
}

TEST_F(DriverInterruptTest, InterruptsCallTheHandlerCutShortWaitsDoNot) {
    ASSERT_EQ(Enable(), kStatusSuccess);
    ASSERT_NE(object_, nullptr);
    EXPECT_EQ(started_->Count(), 1u);
    ASSERT_TRUE(Waiting());

    Inject();
    ASSERT_TRUE(Eventually([this] { return calls_.count == 1; }));
    ASSERT_TRUE(Waiting()) << "waits again after the handler";
    EXPECT_EQ(record_.interruptCount, 1u);
    EXPECT_EQ(record_.lostCount, 0u);

    standIn_->resetRequestCounts();
    EXPECT_EQ(standIn_->cutShortWaits(0), 1);
    ASSERT_TRUE(Eventually([this] { return standIn_->requestCount(kIoctlInterruptWait) == 1; }));
    ASSERT_TRUE(Waiting()) << "a cut-short wait is waited again";
    EXPECT_EQ(calls_.count, 1) << "stop state 2 calls no handler";

    // Disabled during a wait: stop state 1 ends the thread without a call.
    EXPECT_EQ(DisableDriverInterrupt(std::move(object_)), kStatusSuccess);
    EXPECT_EQ(calls_.count, 1);
    EXPECT_TRUE(ThreadsGone());
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);
    EXPECT_EQ(standIn_->liveCount(kVcardLivePendingWaits), 0u);
}

TEST_F(DriverInterruptTest, FailedEnablesLeaveNothingBehind) {
    EXPECT_EQ(
        EnableDriverInterrupt(object_, platform::kInvalidHandle, &record_, Calls::Handler, &calls_),
        kStatusInvalidDriverHandle);
    EXPECT_EQ(object_, nullptr);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);

    // Copied before the enable: the wait thread writes the record from then on.
    InterruptRecord again = record_;
    ASSERT_EQ(Enable(), kStatusSuccess);
    std::unique_ptr<InterruptThreadObject> second;
    EXPECT_EQ(EnableDriverInterrupt(second, OpenDriverDevice(), &again, Calls::Handler, &calls_),
              kStatusOperationAlreadyDone);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(started_->Count(), 1u) << "the refused enable started no thread";
    EXPECT_EQ(DisableDriverInterrupt(std::move(object_)), kStatusSuccess);
    EXPECT_EQ(DisableDriverInterrupt(nullptr), kStatusInvalidHandle);
}

// A wait thread whose device does not open never waits in the kernel, never
// takes its record for an interrupt, and still ends at the disable.
TEST_F(DriverInterruptTest, ThreadWithoutDeviceNeitherCallsNorHangs) {
    SetDriverDeviceName("nosuchdriver");
    ASSERT_EQ(Enable(), kStatusSuccess) << "enabled through the library's open handle";
    Inject();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(calls_.count, 0);
    EXPECT_EQ(standIn_->requestCount(kIoctlInterruptWait), 0u);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DisableDriverInterrupt(std::move(object_)), kStatusSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);
}

// With the invalid handle in the object the disable reaches the kernel on
// the thread's own device, so the pending wait ends.
TEST_F(DriverInterruptTest, DisableWithTheInvalidHandleEndsTheWait) {
    ASSERT_EQ(Enable(), kStatusSuccess);
    ASSERT_TRUE(Waiting());
    object_->driverHandle = platform::kInvalidHandle;
    EXPECT_EQ(DisableDriverInterrupt(std::move(object_)), kStatusInvalidDriverHandle);
    EXPECT_TRUE(ThreadsGone());
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);
    EXPECT_EQ(calls_.count, 0);
}

// A wait the device refuses is not an interrupt: no handler, no busy loop.
TEST_F(DriverInterruptTest, RefusedWaitIsRetriedWithoutACall) {
    standIn_->failRequests(kIoctlInterruptWait, kStatusError, 3);
    ASSERT_EQ(Enable(), kStatusSuccess);
    ASSERT_TRUE(Waiting()) << "the fourth wait blocks";
    EXPECT_EQ(calls_.count, 0);
    EXPECT_EQ(standIn_->requestCount(kIoctlInterruptWait), 4u);
    EXPECT_EQ(DisableDriverInterrupt(std::move(object_)), kStatusSuccess);
}

}  // namespace
}  // namespace driver::test
