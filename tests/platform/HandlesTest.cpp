/*
 * Exercises the handle table through its public calls: an address or an event gets a handle, which
 * is then resolved, waited on or closed, and the old value is tried again. The first tests run on
 * one thread and fix the rules for closed, reused and wrongly typed handles. The last two put
 * several threads on the same table, which the whole process shares, so each test closes what it
 * opened.
 */
#include "platform/Handles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace platform {
namespace {

TEST(Handles, ValuesAreNeverZeroOrInvalidAndCloseOnlyOnce) {
    int target = 0;
    const Handle handle = RegisterAddress(&target);
    ASSERT_NE(handle, 0u);
    ASSERT_NE(handle, kInvalidHandle);
    EXPECT_EQ(ResolveAddress(handle), &target);
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(ResolveAddress(handle), nullptr);
    EXPECT_FALSE(CloseHandle(kInvalidHandle));
    EXPECT_FALSE(CloseHandle(0));
}

TEST(Handles, StaleValueOfAReusedSlotDoesNotResolve) {
    int first = 1, second = 2;
    const Handle old = RegisterAddress(&first);
    ASSERT_TRUE(CloseHandle(old));
    // The new registration can land in the slot just freed. The two values must differ even then,
    // or the old handle would lead to `second`.
    const Handle reused = RegisterAddress(&second);
    EXPECT_NE(reused, old);
    EXPECT_EQ(ResolveAddress(old), nullptr);
    EXPECT_EQ(ResolveAddress(reused), &second);
    CloseHandle(reused);
}

TEST(Handles, WrongKindDoesNotResolveAndCannotBeWaitedOn) {
    int target = 0;
    const Handle address = RegisterAddress(&target);
    // The handle is open and valid here, so these refusals come from its kind alone: an address is
    // no event and has nothing to wait on.
    EXPECT_EQ(ResolveHandleAs<Event>(address), nullptr);
    EXPECT_FALSE(SetEvent(address));
    EXPECT_EQ(WaitForObject(address, 0), WaitResult::Failed);
    EXPECT_EQ(WaitForObject(0x12345678u, 0), WaitResult::Failed);
    CloseHandle(address);
}

TEST(Handles, ObjectOutlivesItsHandleWhileInUse) {
    const Handle handle = CreateEventHandle(true, true);
    // This reference, not the handle, keeps the event alive past the close. The event starts
    // signalled, so a wait of zero milliseconds succeeds at once.
    auto held = ResolveHandle(handle);
    ASSERT_TRUE(CloseHandle(handle));
    EXPECT_EQ(held->Wait(0), WaitResult::Signalled);
}

// Lookups take no table lock, so a lookup may meet its handle's close and the
// slot's reuse: it must see the old object or nothing, never the new one.
TEST(Handles, ALookupRacingACloseAndReuseNeverSeesTheNewObject) {
    // Two separate arrays let the resolver tell by address alone which object it got. In round 65
    // the closed handle stood for old[1] and its replacement stands for fresh[1], so a pointer
    // outside `old` counts as wrong.
    static int old[64], fresh[64];
    std::atomic<Handle> current{kInvalidHandle};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread resolver([&] {
        while (!done.load()) {
            const Handle h = current.load();
            void* seen = ResolveAddress(h);
            if (seen != nullptr && (seen < &old[0] || seen >= &old[64])) wrong.fetch_add(1);
        }
    });
    std::vector<Handle> reused;
    for (int round = 0; round < 2000; ++round) {
        const Handle h = RegisterAddress(&old[round % 64]);
        current.store(h);
        ASSERT_TRUE(CloseHandle(h));
        // Most likely the same slot again, under a new generation.
        reused.push_back(RegisterAddress(&fresh[round % 64]));
        if (reused.size() == 8) {
            for (Handle r : reused) CloseHandle(r);
            reused.clear();
        }
    }
    done.store(true);
    resolver.join();
    for (Handle r : reused) CloseHandle(r);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Handles, ManyThreadsAddResolveAndCloseConcurrently) {
    const std::size_t before = OpenHandleCount();
    std::vector<std::thread> threads;
    std::vector<std::vector<Handle>> made(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &made] {
            // One array serves all eight threads, but each writes handles only for its own row, so
            // a lookup that returns another thread's cell shows up as a mismatch.
            static int cells[8][500];
            for (int i = 0; i < 500; ++i) {
                const Handle h = RegisterAddress(&cells[t][i]);
                ASSERT_EQ(ResolveAddress(h), &cells[t][i]);
                if (i % 2) {
                    ASSERT_TRUE(CloseHandle(h));
                } else {
                    made[t].push_back(h);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<Handle> distinct;
    for (auto& list : made) distinct.insert(list.begin(), list.end());
    // Each thread closes its odd indices and keeps the 250 even ones. A value handed out twice
    // would collapse in the set and leave fewer than 2000.
    EXPECT_EQ(distinct.size(), 8u * 250u);
    for (Handle h : distinct) EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(OpenHandleCount(), before);
}

}  // namespace
}  // namespace platform
