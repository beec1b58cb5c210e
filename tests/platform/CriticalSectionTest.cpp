#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace platform {
namespace {

bool TryFromOtherThread(CriticalSection& section) {
    bool entered = false;
    std::thread([&] {
        entered = section.TryEnter();
        if (entered) section.Leave();
    }).join();
    return entered;
}

// The system enters a section again from code that already holds it.
TEST(CriticalSection, RecursiveForItsOwnerExclusiveForOthers) {
    CriticalSection section;
    section.Enter();
    {
        std::lock_guard again(section);
        EXPECT_FALSE(TryFromOtherThread(section));
    }
    EXPECT_FALSE(TryFromOtherThread(section)) << "still held once";
    section.Leave();
    EXPECT_TRUE(TryFromOtherThread(section));
}

}  // namespace
}  // namespace platform
