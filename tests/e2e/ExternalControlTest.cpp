// The program on simulated cards driven by the stand-in controller: a
// stream's setups read and applied back, bad commands and records refused,
// and controllers that never read their acknowledgement or die mid-command.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRoot.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "support/ChildProcess.h"

namespace {

using test::kOffscreen;
constexpr std::size_t kDecomRecordBytes = 262'368;
constexpr std::size_t kIrigRecordBytes = 20;

class ExternalControlTest : public test::ProgramRoot {
  protected:
    // One command through the stand-in; its printed line ("CmdAck N").
    std::string Controller(std::vector<std::string> arguments, int timeoutMs = 20000) {
        // The first command may come before the program has started.
        arguments.insert(arguments.end(), {"--timeout", std::to_string(timeoutMs)});
        test::ChildProcess controller("orvane_standin_controller", arguments, {}, {false, true});
        const std::string line = controller.ReadLine(timeoutMs + 10000);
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

template <class Record>
std::string Bytes(const Record& record) {
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

template <class Record>
void FromBytes(const std::string& bytes, Record& record) {
    ASSERT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), sizeof record);
}

// A record the stream could not run is refused (5) before anything reaches
// the card: a major frame that fits no block (the load takes the frames per
// interrupt from the subframe count), a code the stream's Tarn has no row
// for. The stream keeps its setup and runs on.
TEST_F(ExternalControlTest, RecordsTheStreamCouldNotRunAreRefusedAndChangeNothing) {
    std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\ndaughter-a = tarn\r\nbit-rate = 2000000\r\n");
    test::ChildProcess program("Orvane", {}, kOffscreen);
    ASSERT_TRUE(program.Started());
    // The virtual card's attach takes a while.
    ASSERT_EQ(Controller({"0", "9", "--save", "decom.bin"}, 120000), "CmdAck 1");
    ASSERT_EQ(Controller({"0", "10", "--save", "bitsync.bin"}), "CmdAck 1");
    const std::string decom = ReadFile("decom.bin");
    const std::string bitsync = ReadFile("bitsync.bin");

    struct Case {
        const char* name;
        const char* write;
        const char* read;
        std::function<void(setup::DecomSetupRecord&, setup::BitsyncSetupRecord&)> spoil;
    };
    const Case cases[] = {
        {"major frame mode without subframes", "13", "9",
         [](auto& d, auto&) {
             d.bMajorFrameModeEnable = 1;
             d.NumSubframes = 0;
         }},
        {"a major frame of 1024 minor frames of 256 words", "13", "9",
         [](auto& d, auto&) {
             d.bMajorFrameModeEnable = 1;
             d.NumSubframes = 1024;
             d.WordsPerFrame = 256;
         }},
        {"output code RNRZ9 at 1.2 Mbit/s", "14", "10",
         [](auto&, auto& b) {
             b.OutputCode = 18;
             b.BitRate = 1'200'000;
         }},
        {"input code RNRZ9", "14", "10", [](auto&, auto& b) { b.InputCode = 30; }},
    };
    auto decomRecord = std::make_unique<setup::DecomSetupRecord>();
    setup::BitsyncSetupRecord bitsyncRecord{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FromBytes(decom, *decomRecord));
        ASSERT_NO_FATAL_FAILURE(FromBytes(bitsync, bitsyncRecord));
        c.spoil(*decomRecord, bitsyncRecord);
        WriteFile("bad.bin", std::string(c.write) == "13" ? Bytes(*decomRecord)
                                                           : Bytes(bitsyncRecord));
        EXPECT_EQ(Controller({"0", c.write, "--record", "bad.bin"}), "CmdAck 5");
        EXPECT_EQ(Controller({"0", c.read, "--save", "after.bin"}), "CmdAck 1");
        EXPECT_TRUE(ReadFile("after.bin") == (std::string(c.write) == "13" ? decom : bitsync));
    }
    // The stream's setups, applied again, load as they did.
    EXPECT_EQ(Controller({"0", "5"}), "CmdAck 1");
    EXPECT_EQ(Controller({"0", "9"}), "CmdAck 1");  // after command 5 has run

    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(30000), 0);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_EQ(log.find("Load Decom Setup Failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Load Bitsync Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Ext Ctrl setup refused : Bitsync output code 18 is not one the Tarn takes"),
              std::string::npos)
        << log;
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
