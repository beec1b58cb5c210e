// The program as a user starts it: its window opens, it stays up, and it
// closes in order when asked to.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

TEST(Program, OpensItsWindowAndClosesWhenAsked) {
    test::ChildProcess program("Orvane", {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(1500), test::ChildProcess::kStillRunning)
        << "the program ended on its own";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10000), 0);
}

}  // namespace
