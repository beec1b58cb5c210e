// The program on simulated cards driven by the stand-in controller: a
// stream's setups read and applied back, bad commands and records refused,
// and controllers that never read their acknowledgement or die mid-command.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRoot.h"
#include "driver/card/SharedMemOutBlock.h"
#include "driver/reader/FollowedBlock.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/SetupChecks.h"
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

    // The blocks the stream's card publishes in the next two seconds, as
    // another program reads them from the shared-memory output.
    std::size_t BlocksInTwoSeconds(int stream) {
        const std::string number = std::to_string(stream);
        test::ChildProcess reader(
            "sharedmem_reader",
            {"--follow", driver::kSharedMemMappingName + number,
             driver::kSharedMemEventName + number, "2000", Path("followed.bin")});
        EXPECT_EQ(reader.Wait(30000), 0);
        return ReadFile("followed.bin").size() / sizeof(test::FollowedBlock);
    }

    // The program's root is a copy of the virtual-card demo's, its streams'
    // blocks published to other programs too.
    void EnterVirtualCardDemo() {
        namespace fs = std::filesystem;
        fs::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
        fs::copy(fs::path(ORVANE_DEMO_ROOT).parent_path() / "demo-root-virtual-cards", root_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile("EnableOrvaneSharedMemMode.txt", "");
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
        WriteFile("bad.bin",
                  std::string(c.write) == "13" ? Bytes(*decomRecord) : Bytes(bitsyncRecord));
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

// Stream 1 of the virtual-card demo runs on the Tarn's channel, a card kind
// with the small frame memory: blocks of at most 32,768 bytes, at most 256
// subframes. Its record has 128 words a minor frame (266 bytes a frame), so
// at most 123 frames fit a block. A record that card cannot load as sent is
// refused (5) and the stream runs on with the record it had; before, such
// records were checked against the large card kind, acknowledged with 1,
// and then refused by the driver (the stream stopped until a good record
// came) or cut to 123 frames per interrupt.
TEST_F(ExternalControlTest, OnASmallMemoryCardARecordItCannotLoadAsSentIsRefused) {
    EnterVirtualCardDemo();
    test::ChildProcess program("Orvane", {}, kOffscreen);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(Controller({"0", "9", "--save", "decom.bin"}, 120000), "CmdAck 1");
    const std::string decom = ReadFile("decom.bin");
    auto record = std::make_unique<setup::DecomSetupRecord>();
    ASSERT_NO_FATAL_FAILURE(FromBytes(decom, *record));
    ASSERT_EQ(record->WordsPerFrame, 128);
    ASSERT_EQ(record->FramesPerInterrupt, 8);

    // Minor frames numbered 0 up, the counter in the subframe-ID word's top
    // bits: the load counts the subframes from the first and last frame.
    auto subframes = [](std::uint32_t count, bool majorFrameMode) {
        return [count, majorFrameMode](setup::DecomSetupRecord& d) {
            d.bMajorFrameModeEnable = majorFrameMode ? 1 : 0;
            d.NumSubframes = count;
            d.FirstFrame = 0;
            d.LastFrame = static_cast<std::int16_t>(count - 1);
            d.SubFrameIdStartBit = 15;
        };
    };
    auto majorFrame = [&](std::uint32_t count) { return subframes(count, true); };
    // Frames numbered up from 2: the card's load wants the subframe-ID word
    // clear of the first frame's number too, past the words the leading
    // pattern covers.
    ASSERT_NE(record->eSyncMethod, 0u);
    ASSERT_EQ(record->PatternLeads, 1u);
    ASSERT_EQ(record->SubframeDirection, 0u);
    const auto patternWords = static_cast<std::int16_t>(
        setup::SyncPatternWords(record->FspLength, record->CommonWordLength));
    auto fromFrame2 = [patternWords](std::int16_t wordsPastPattern) {
        return [patternWords, wordsPastPattern](setup::DecomSetupRecord& d) {
            d.FirstFrame = 2;
            d.NumSubframes = static_cast<std::uint32_t>(d.LastFrame - d.FirstFrame + 1);
            d.SubFrameIdWord = static_cast<std::int16_t>(patternWords + wordsPastPattern);
        };
    };
    struct Case {
        const char* name;
        std::function<void(setup::DecomSetupRecord&)> edit;
        const char* ack;
        std::int16_t framesPerInterrupt;  // read back when taken
    };
    const Case cases[] = {
        {"a major frame of 257 subframes", majorFrame(257), "CmdAck 5", 0},
        {"a major frame of 454 subframes", majorFrame(454), "CmdAck 5", 0},
        {"a major frame of 492 subframes", majorFrame(492), "CmdAck 5", 0},
        {"200 frames per interrupt", [](auto& d) { d.FramesPerInterrupt = 200; }, "CmdAck 5", 0},
        // The kind's most subframes, but a block of 68,096 bytes.
        {"a major frame of 256 subframes", majorFrame(256), "CmdAck 5", 0},
        // The kind's most subframes, 8 frames a block.
        {"256 subframes", subframes(256, false), "CmdAck 1", 8},
        // 32,718 bytes a block.
        {"a major frame of 123 subframes", majorFrame(123), "CmdAck 1", 123},
        {"frames from 2, the ID word right behind the pattern", fromFrame2(1), "CmdAck 5", 0},
        {"frames from 2, the ID word two past the pattern", fromFrame2(2), "CmdAck 1", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream runs on its own record first.
        ASSERT_EQ(Controller({"0", "13", "--record", "decom.bin"}), "CmdAck 1");
        ASSERT_EQ(Controller({"0", "9", "--save", "before.bin"}), "CmdAck 1");
        ASSERT_NO_FATAL_FAILURE(FromBytes(decom, *record));
        c.edit(*record);
        WriteFile("sent.bin", Bytes(*record));

        EXPECT_EQ(Controller({"0", "13", "--record", "sent.bin"}), c.ack);
        // The read-back answers once command 13 has run.
        ASSERT_EQ(Controller({"0", "9", "--save", "after.bin"}), "CmdAck 1");
        EXPECT_GT(BlocksInTwoSeconds(0), 0u) << "the stream stopped";
        const std::string after = ReadFile("after.bin");
        if (c.framesPerInterrupt == 0) {
            EXPECT_TRUE(after == ReadFile("before.bin")) << "the stream's record changed";
            continue;
        }
        auto taken = std::make_unique<setup::DecomSetupRecord>();
        ASSERT_NO_FATAL_FAILURE(FromBytes(after, *taken));
        EXPECT_EQ(taken->bMajorFrameModeEnable, record->bMajorFrameModeEnable);
        EXPECT_EQ(taken->NumSubframes, record->NumSubframes);
        EXPECT_EQ(taken->FramesPerInterrupt, c.framesPerInterrupt);
        EXPECT_EQ(taken->FirstFrame, record->FirstFrame);
        EXPECT_EQ(taken->SubFrameIdWord, record->SubFrameIdWord);
    }

    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(30000), 0);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_EQ(log.find("Load Decom Setup Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Ext Ctrl setup refused : Too Many Subframes, Max is 256"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Ext Ctrl setup refused : SfId Word Must be Greater than " +
                       std::to_string(patternWords + 1)),
              std::string::npos)
        << log;
    // Nor did the driver library have to refuse or cut a record it was given.
    const std::regex refusedLoad("Decom card \\S+ channel \\S+ has invalid setup");
    EXPECT_FALSE(std::regex_search(ReadFile("SYSTEM/ERLOGS/Orvane_Dll.Log"), refusedLoad));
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
