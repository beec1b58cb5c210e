#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "OtherThread.h"
#include "platform/CriticalSection.h"

namespace platform {
namespace {

using test::TryFromOtherThread;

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
