/*
 * Pins down the rules of auto-reset and manual-reset events, first on Event objects within one
 * process, then through handles, then by name. Waiters puts a number of threads into an endless
 * wait, the test sets or resets the event, and SettleThen gives the released threads time to count
 * themselves before the exact number is checked. A final poll with a zero time-out often follows,
 * to show whether a set was left over. The named tests cover sharing, lifetime, leftovers of a
 * dead process and the mapping of names.
 */
#include "platform/Event.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "TestNames.h"
#include "platform/SharedSegment.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using test::UniqueName;

// Starts n threads that each wait once (infinite) and count their release.
struct Waiters {
    // Each thread copies the shared pointer, so the event lives as long as any of them waits on
    // it.
    Waiters(std::shared_ptr<Event> event, int n) {
        for (int i = 0; i < n; ++i) {
            threads.emplace_back([this, event] {
                // Counted before the wait begins, so a full count shows only that the threads are
                // running; the pause after the loop is what lets them block.
                ++started;
                if (event->Wait(kInfinite) == WaitResult::Signalled) ++released;
            });
        }
        while (started < n) std::this_thread::yield();
        std::this_thread::sleep_for(50ms);  // let them block
    }
    // The waits have no time-out, so a test must set the event often enough to release every
    // thread before this runs, or the join hangs.
    ~Waiters() {
        for (auto& t : threads) t.join();
    }
    std::vector<std::thread> threads;
    std::atomic<int> started{0};
    std::atomic<int> released{0};
};

// Waits two seconds at most, 400 looks 5 ms apart, and returns without saying whether the
// condition came true, so callers check it again.
void SettleThen(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
}

TEST(AutoResetEvent, EachSetReleasesExactlyOneWaiter) {
    auto event = Event::Create(false, false);
    {
        Waiters waiters(event, 3);
        event->Set();
        SettleThen([&] { return waiters.released == 1; });
        // The count has already reached 1; the pause lets a second thread, released by mistake,
        // show itself.
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(waiters.released, 1);
        event->Set();
        event->Set();  // back to back: both count, as each finds a blocked waiter
        SettleThen([&] { return waiters.released == 3; });
        EXPECT_EQ(waiters.released, 3);
    }
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout) << "no set may be left over";
}

TEST(AutoResetEvent, OneWaiterTooManyFailsAndTheOthersStillGetTheirSets) {
    constexpr int kMostWaiters = 64;
    auto event = Event::Create(false, false);
    {
        Waiters waiters(event, kMostWaiters);
        // All 64 places are taken, so one more blocking wait is refused with Failed and does not
        // run into its time-out.
        EXPECT_EQ(event->Wait(10), WaitResult::Failed);
        EXPECT_EQ(event->Wait(0), WaitResult::Timeout) << "a poll needs no place";
        // None of these sets merge, although they follow one another directly, because there is a
        // blocked waiter for each. The refused wait must not have used one up, or a thread would
        // stay blocked.
        for (int i = 0; i < kMostWaiters; ++i) event->Set();
        SettleThen([&] { return waiters.released == kMostWaiters; });
        EXPECT_EQ(waiters.released, kMostWaiters);
    }
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout);
}

TEST(AutoResetEvent, SetWithNoWaiterStaysSetForOneWait) {
    auto event = Event::Create(false, false);
    event->Set();
    // Nobody is waiting, so this set finds the event already set and adds nothing: two sets, one
    // release.
    event->Set();
    EXPECT_EQ(event->Wait(0), WaitResult::Signalled);
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout);
    auto initially = Event::Create(false, true);
    EXPECT_EQ(initially->Wait(0), WaitResult::Signalled);
    EXPECT_EQ(initially->Wait(0), WaitResult::Timeout);
}

TEST(ManualResetEvent, SetReleasesAllUntilReset) {
    auto event = Event::Create(true, false);
    {
        Waiters waiters(event, 4);
        event->Set();
        SettleThen([&] { return waiters.released == 4; });
        EXPECT_EQ(waiters.released, 4);
    }
    EXPECT_EQ(event->Wait(0), WaitResult::Signalled);
    // The second poll succeeds as well, because a wait does not clear a manual-reset event; only
    // the reset does.
    EXPECT_EQ(event->Wait(0), WaitResult::Signalled);
    event->Reset();
    EXPECT_EQ(event->Wait(0), WaitResult::Timeout);
}

TEST(ManualResetEvent, SetFollowedAtOnceByResetStillReleasesBlockedWaiters) {
    auto event = Event::Create(true, false);
    Waiters waiters(event, 3);
    event->Set();
    // The reset may run before any waiter has woken. A waiter that only looked at the state again
    // on waking would find it cleared and go back to sleep, so the release has to be settled by
    // the set itself.
    event->Reset();
    SettleThen([&] { return waiters.released == 3; });
    EXPECT_EQ(waiters.released, 3);
}

TEST(EventHandles, SetResetAndWaitThroughHandles) {
    const Handle handle = CreateEventHandle(false, false);
    ASSERT_NE(handle, kInvalidHandle);
    EXPECT_EQ(WaitForObject(handle, 0), WaitResult::Timeout);
    EXPECT_TRUE(SetEvent(handle));
    EXPECT_EQ(WaitForObject(handle, 0), WaitResult::Signalled);
    EXPECT_TRUE(SetEvent(handle));
    // Takes back a set that no wait has used yet.
    EXPECT_TRUE(ResetEvent(handle));
    EXPECT_EQ(WaitForObject(handle, 0), WaitResult::Timeout);
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(SetEvent(handle));
}

TEST(NamedEvent, HandlesOfOneNameShareOneEvent) {
    const std::string name = UniqueName("shared event");
    bool existed = true;
    const Handle first = CreateEventHandle(false, false, name, &existed);
    ASSERT_NE(first, kInvalidHandle);
    EXPECT_FALSE(existed);
    // A second create keeps the first one's kind and state.
    const Handle second = CreateEventHandle(true, true, name, &existed);
    EXPECT_TRUE(existed);
    const Handle opened = OpenEventHandle(name);
    ASSERT_NE(opened, kInvalidHandle);
    // The second create asked for an event that is already set, so this time-out shows that its
    // request was ignored.
    EXPECT_EQ(WaitForObject(opened, 0), WaitResult::Timeout);
    // Set through one handle and taken through another. The third then times out, so the event is
    // still auto-reset although the second create asked for manual.
    SetEvent(second);
    EXPECT_EQ(WaitForObject(first, 0), WaitResult::Signalled);
    EXPECT_EQ(WaitForObject(opened, 0), WaitResult::Timeout) << "auto-reset: one release";
    for (Handle h : {first, second, opened}) CloseHandle(h);
}

TEST(NamedEvent, GoesAwayWithItsLastHandle) {
    const std::string name = UniqueName("last handle");
    EXPECT_EQ(OpenEventHandle(name), kInvalidHandle);
    // Manual-reset and set from the start, so the poll through the other handle does not clear it.
    // The time-out at the end can then come only from a new event.
    const Handle a = CreateEventHandle(true, true, name);
    const Handle b = OpenEventHandle(name);
    CloseHandle(a);
    // The state belongs to the event and not to the handle that made it, so closing the first
    // handle changes nothing.
    EXPECT_EQ(WaitForObject(b, 0), WaitResult::Signalled);
    CloseHandle(b);
    EXPECT_EQ(OpenEventHandle(name), kInvalidHandle);
    bool existed = true;
    const Handle again = CreateEventHandle(true, false, name, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(WaitForObject(again, 0), WaitResult::Timeout);
    CloseHandle(again);
}

TEST(NamedEvent, LeftoverSegmentOfADeadProcessDoesNotBlockANewOne) {
    // A segment nobody holds, with bytes that are not an event, stands for
    // what a killed process leaves behind.
    const std::string name = UniqueName("leftover");
    const std::string posix = PosixObjectName(name, ".event");
    const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 7), 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    // Closing the descriptor leaves the segment and its name in place, but now with no holder.
    close(fd);

    EXPECT_EQ(OpenEventHandle(name), kInvalidHandle);
    bool existed = true;
    // Asked to start set, so the Signalled below shows that the state was written anew and not
    // read from the seven old bytes.
    const Handle handle = CreateEventHandle(false, true, name, &existed);
    ASSERT_NE(handle, kInvalidHandle);
    EXPECT_FALSE(existed);
    EXPECT_EQ(WaitForObject(handle, 0), WaitResult::Signalled);
    CloseHandle(handle);
}

TEST(NamedEvent, NameWithSlashesMapsToOneObject) {
    // Test processes give their named objects a prefix of their own.
    const char* value = std::getenv(kObjectPrefixVariable);
    // Stops the test here, as building a string from a null pointer is undefined.
    ASSERT_NE(value, nullptr);
    const std::string prefix = value;
    // The inner slash becomes an underscore, because a portable POSIX object name has one slash,
    // at its start; the space is kept. The suffix separates an event from a mutex of the same
    // name.
    EXPECT_EQ(PosixObjectName("a/b c", ".event"), "/" + prefix + "a_b c.event");
    EXPECT_EQ(PosixObjectName("a/b c", ".mutex"), "/" + prefix + "a_b c.mutex");
    EXPECT_EQ(PosixObjectName("DATA ORVN SHARED MEMORY0", ""),
              "/" + prefix + "DATA ORVN SHARED MEMORY0");
}

}  // namespace
}  // namespace platform
