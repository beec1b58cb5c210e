// The program as a user starts it, in a root folder of its own on simulated
// cards: its streams run, a second copy is refused, and SIGTERM or SIGINT
// closes it in order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "ProgramRoot.h"
#include "support/ChildProcess.h"

namespace {

using test::kOffscreen;

class ProgramTest : public test::ProgramRoot {};

TEST_F(ProgramTest, RunsItsStreamsRefusesASecondCopyAndClosesOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        test::ChildProcess program("Orvane", {}, kOffscreen);
        ASSERT_TRUE(program.Started());
        ASSERT_EQ(program.Wait(3000), test::ChildProcess::kStillRunning)
            << "the program ended on its own";

        test::ChildProcess second("Orvane", {}, kOffscreen);
        EXPECT_EQ(second.Wait(20000), 3) << "a second copy runs";

        program.Signal(signal);
        ASSERT_EQ(program.Wait(20000), 0);

        const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
        EXPECT_NE(log.find("---- Setup Done Successfully"), std::string::npos);
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos);
        // Both simulated cards' streams ran. (Their losses depend on the
        // machine's load and the simulated tags; the archive test checks them.)
        const std::regex counts(R"(Stream (\d) blocks (\d+), lost frames (\d+), missed blocks (\d+))");
        int streams = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), counts);
             it != std::sregex_iterator(); ++it, ++streams) {
            SCOPED_TRACE(it->str());
            EXPECT_GT(std::stoul((*it)[2]), 0u);
        }
        EXPECT_GE(streams, 2);
        EXPECT_TRUE(std::filesystem::exists(Path("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last")));
        EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos").find("[ORVANE Position Area Main]"),
                  std::string::npos);
    }
}

}  // namespace
