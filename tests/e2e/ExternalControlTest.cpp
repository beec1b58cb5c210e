// The program on simulated cards driven by the stand-in controller: a
// stream's setups read and applied back, bad commands and records refused,
// and controllers that never read their acknowledgement or die mid-command.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRoot.h"
#include "support/ChildProcess.h"

namespace {

using test::kOffscreen;
constexpr std::size_t kDecomRecordBytes = 262'368;
constexpr std::size_t kIrigRecordBytes = 20;

class ExternalControlTest : public test::ProgramRoot {
  protected:
    // One command through the stand-in; its printed line ("CmdAck N").
    std::string Controller(std::vector<std::string> arguments) {
        // The first command may come before the program has started.
        arguments.insert(arguments.end(), {"--timeout", "20000"});
        test::ChildProcess controller("orvane_standin_controller", arguments, {}, {false, true});
        const std::string line = controller.ReadLine(30000);
        EXPECT_EQ(controller.Wait(5000), 0) << line;
        return line;
    }
};

TEST_F(ExternalControlTest, AStreamsSetupsAreReadAndAppliedBackAndBadOnesRefused) {
    test::ChildProcess program("Orvane", {}, kOffscreen);
    ASSERT_TRUE(program.Started());

    ASSERT_EQ(Controller({"0", "9", "--save", "decom.bin"}), "CmdAck 1");
    ASSERT_EQ(Controller({"0", "11", "--save", "irig.bin"}), "CmdAck 1");
    const std::string decom = ReadFile("decom.bin");
    ASSERT_EQ(decom.size(), kDecomRecordBytes);
    ASSERT_EQ(ReadFile("irig.bin").size(), kIrigRecordBytes);

    EXPECT_EQ(Controller({"0", "13", "--record", "decom.bin"}), "CmdAck 1");
    EXPECT_EQ(Controller({"0", "15", "--record", "irig.bin"}), "CmdAck 1");
    // The simulated streams have a bit synchronizer and no Wend.
    ASSERT_EQ(Controller({"0", "10", "--save", "bitsync.bin"}), "CmdAck 1");
    EXPECT_EQ(Controller({"0", "14", "--record", "bitsync.bin"}), "CmdAck 1");
    EXPECT_EQ(Controller({"0", "12"}), "CmdAck 3");

    // No words per frame: refused, and the stream keeps its setup.
    std::string bad = decom;
    bad[0] = bad[1] = 0;
    WriteFile("bad.bin", bad);
    EXPECT_EQ(Controller({"0", "13", "--record", "bad.bin"}), "CmdAck 5");
    EXPECT_EQ(Controller({"0", "9", "--save", "after.bin"}), "CmdAck 1");
    EXPECT_TRUE(ReadFile("after.bin") == decom);

    EXPECT_EQ(Controller({"8", "9"}), "CmdAck 4");
    EXPECT_EQ(Controller({"0", "-1"}), "CmdAck 3");
    EXPECT_EQ(Controller({"0", "17"}), "CmdAck 3");

    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(20000), 0);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_NE(log.find("Got Ext Ctrl Cmd : Stream 0  Cmd 9  CmdAck 1  "), std::string::npos);
    EXPECT_NE(log.find("Got Ext Ctrl Cmd : Stream 8  Cmd 9  CmdAck 4  "), std::string::npos);
    EXPECT_NE(log.find("Got Ext Ctrl Cmd : Stream 0  Cmd 13  CmdAck 5  "), std::string::npos);
}

TEST_F(ExternalControlTest,
       ControllersThatNeverReadTheirAcknowledgementOrDieLeaveTheProgramRunning) {
    test::ChildProcess program("Orvane", {}, kOffscreen);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(Controller({"0", "9"}), "CmdAck 1");  // the program has started

    test::ChildProcess leaves("orvane_standin_controller", {"0", "5", "--no-wait"});
    EXPECT_EQ(leaves.Wait(10000), 0);
    test::ChildProcess dies("orvane_standin_controller", {"0", "1", "--timeout", "20000"});
    dies.Kill();
    dies.Wait(10000);
    // Commands keep coming in behind them.
    EXPECT_EQ(Controller({"0", "11"}), "CmdAck 1");
    EXPECT_TRUE(program.Running());

    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(20000), 0);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_NE(log.find("Got Ext Ctrl Cmd : Stream 0  Cmd 5  CmdAck 1  "), std::string::npos);
    EXPECT_NE(log.find("At CloseProgram()"), std::string::npos);
}

}  // namespace
