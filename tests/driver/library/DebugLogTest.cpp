/*
 * Runs the library's log, its error box and its beeps, and compares what they leave behind byte
 * for byte. The fixture gives each test a scratch root and a fixed clock, so the time in a line is
 * known beforehand. Log files are read back only after the log is closed. Beeps and boxes are read
 * from the platform's recordings instead. The last test goes through the loaded module, whose log
 * has to stay apart from the program's.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/ScratchRoot.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "platform/Module.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "support/FakeClock.h"

namespace driver {
namespace {

using Beeps = std::vector<platform::BeepRecord>;

constexpr const char* kStart = "--------------------DLL START----------------------";
constexpr const char* kEnd = "--------------------DLL END----------------------";

class DebugLogTest : public test::ScratchRoot {
  protected:
    // The beep list outlives a single test, so it is emptied here; otherwise a test that compares
    // the whole list would also see its predecessor's tones.
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
    }
    void TearDown() override {
        // A failed ASSERT leaves its test early with the log still open. It is closed here, before
        // the scratch root is torn down.
        if (common::ProgramLogIsOpen()) CloseDebugLog();
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    // 1 January at midnight gives the day of the year and the time in every expected line:
    // 001:00:00:00.000000.
    test::FakeClock clock_{{2024, 1, 1, 0, 0, 0, 0}};
};

// Builds a whole line for code 0 only. Lines with another code, such as 000255, are spelled out in
// their tests.
std::string Line(const std::string& text) {
    return "000000  001:00:00:00.000000  " + text + "\r\n";
}

TEST_F(DebugLogTest, OpensInTheLogFolderWithDllBanners) {
    MakeFolder("SYSTEM/ERLOGS");
    // Both flags start out true, so finding them false afterwards shows that opening the log
    // cleared them.
    gDetaching = true;
    gSimulateMode = true;
    OpenDebugLog(kLibraryVersion, "Orvane_Dll", kLogFolder, "Orvane_Dll");
    EXPECT_FALSE(gDetaching);
    EXPECT_FALSE(gSimulateMode);
    WriteLogText("line", 0);
    CloseDebugLog();
    EXPECT_EQ(ReadFile("SYSTEM/ERLOGS/Orvane_Dll.Log"),
              Line(kStart) + Line("DLL Version 3.08") + Line("line") + Line(kEnd));
}

TEST_F(DebugLogTest, WithoutTheFolderTheLogLiesInTheRoot) {
    OpenDebugLog("3.08", "Orvane_Dll", kLogFolder, "Orvane_Dll");
    CloseDebugLog();
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the banner.
    EXPECT_EQ(ReadFile("Orvane_Dll.Log").rfind(Line(kStart), 0), 0u);
}

TEST_F(DebugLogTest, LocatedLinesTakeTheirOwnPathsExtension) {
    OpenDebugLog("3.08", "Dbg", "", "Dbg");
    // Folders are dropped at either kind of slash. The last path's extension is cut to 15 letters,
    // verylongextensi.
    LogWithLocationStd("C:\\src\\Alpha.txt", 12, "F", "m", 0);
    LogWithLocationStd("X\\Beta", 5, "G", "n", 0);  // no extension: none borrowed
    LogWithLocationStd("/src/driver/Gamma.verylongextension", 7, "H", "o", 255);
    CloseDebugLog();
    const std::string text = ReadFile("Dbg.Log");
    for (const char* piece : {"000000  001:00:00:00.000000  [Alpha.txt:12 F()] m\r\n",
                              "000000  001:00:00:00.000000  [Beta:5 G()] n\r\n",
                              "000255  001:00:00:00.000000  [Gamma.verylongextensi:7 H()] o\r\n"}) {
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }
}

TEST_F(DebugLogTest, ErrorBoxBeepsWritesAndShowsItsBox) {
    OpenDebugLog("3.08", "Dbg", "", "Dbg");
    platform::ClearRecordedBeeps();
    platform::ClearUnattendedBoxes();
    LogErrorBox("card failed", 2, true);
    // The list was emptied after the log was opened, so these four tones come from the error box
    // alone.
    EXPECT_EQ(platform::RecordedBeeps(), (Beeps{{100, 50}, {250, 10}, {100, 50}, {250, 10}}));
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].style, platform::kMbIconStop);
    CloseDebugLog();
    EXPECT_NE(ReadFile("Dbg.Log").find("000002  001:00:00:00.000000  card failed\r\n"),
              std::string::npos);
}

TEST_F(DebugLogTest, RisingBeepAndMute) {
    BeepRising();
    // After a {0, 0} entry, four tones climb in steps of 440, from 880 to 2200.
    EXPECT_EQ(platform::RecordedBeeps(),
              (Beeps{{0, 0}, {880, 100}, {1320, 100}, {1760, 100}, {2200, 100}}));
    platform::ClearRecordedBeeps();
    // Mute is set on the shared speaker, which is destroyed at the end so that later tests do not
    // inherit it.
    common::Speaker()->SetMute(true);
    BeepRising();
    SpeakerClick();
    EXPECT_TRUE(platform::RecordedBeeps().empty());
    common::DestroySpeaker();
}

// The library loaded as the program loads it keeps a log of its own: its
// banners go to Orvane_Dll.Log, the program's log of this process is another.
TEST_F(DebugLogTest, LoadedLibraryKeepsItsOwnLog) {
    MakeFolder("SYSTEM/ERLOGS");
    common::OpenProgramLog(false, "1.0", 0, "Program", "", "Program");
    const platform::Handle library = platform::LoadModule("Orvane_V732.dll");
    ASSERT_NE(library, platform::kInvalidHandle) << platform::ModuleErrorText();
    common::WriteLogText("program line", 0);
    // The module is freed before its file is read, because the END banner is looked for there too.
    // Freeing it must leave the program's log open.
    EXPECT_TRUE(platform::FreeModule(library));
    EXPECT_TRUE(common::ProgramLogIsOpen());
    common::CloseProgramLog(false);

    const std::string dll = ReadFile("SYSTEM/ERLOGS/Orvane_Dll.Log");
    // The search starts at the two blanks before the text, so the time stamp is not compared.
    EXPECT_NE(dll.find(std::string("  ") + kStart + "\r\n"), std::string::npos);
    EXPECT_NE(dll.find("  DLL Version 3.08\r\n"), std::string::npos);
    EXPECT_NE(dll.find(std::string("  ") + kEnd + "\r\n"), std::string::npos);
    EXPECT_EQ(dll.find("program line"), std::string::npos);
    const std::string program = ReadFile("Program.Log");
    EXPECT_NE(program.find("program line"), std::string::npos);
    EXPECT_EQ(program.find("DLL"), std::string::npos);
}

}  // namespace
}  // namespace driver
