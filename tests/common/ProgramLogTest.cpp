/*
 * Opens, writes and closes the program log under a scratch root and checks the file's text, the
 * recorded beeps and the recorded message boxes. A fake clock gives every line the same time
 * stamp, so Line can build the expected text exactly. Log, speaker and recordings are shared by
 * the whole process, so the fixture resets them around each test. The last test closes and reopens
 * the log while other threads keep writing to it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ScratchRoot.h"
#include "common/LibGlobals.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "support/FakeClock.h"

namespace common {
namespace {

// Each pair is a frequency and a duration; making the speaker records {0, 0}.
const std::vector<platform::BeepRecord> kCreateBeep = {{0, 0}};
const std::vector<platform::BeepRecord> kWarningBeeps = {{800, 50}, {700, 50}};
const std::vector<platform::BeepRecord> kErrorBeeps = {{100, 50}, {250, 10}, {100, 50}, {250, 10}};

class ProgramLogTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        // The speaker goes before the recordings are cleared, because dropping it records a beep
        // too.
        DestroySpeaker();
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
    }
    void TearDown() override {
        // A test that stopped early may leave the log open; it is closed while its folder still
        // exists.
        if (ProgramLogIsOpen()) CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    // Opens the log as the program does at start-up.
    void OpenLog(const char* name = "Orvane") {
        // The name serves as the fallback too, so the file is called the same whether or not the
        // log folder exists.
        OpenProgramLog(false, "7.1", 0, name, "\\SYSTEM\\ERLOGS\\", name);
        // Tests then count just the beeps of their own calls.
        platform::ClearRecordedBeeps();
    }

    test::FakeClock clock_{{2024, 1, 1, 0, 0, 0, 0}};
};

// The text the log gives for the time in clock_; the two must be changed together.
constexpr const char* kStamp = "  001:00:00:00.000000  ";

// Builds a whole log line: code 3 with "hello" gives 000003, the stamp, hello and a CRLF.
std::string Line(const std::string& text, int code = 0) {
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    char codeText[16];
    std::snprintf(codeText, sizeof(codeText), "%06d", code);
    return codeText + std::string(kStamp) + text + "\r\n";
}

TEST_F(ProgramLogTest, BuildLogPathPrefersTheFolder) {
    std::string path;
    // With no name, folder or fallback there is nothing to build from, and the path stays empty.
    EXPECT_FALSE(BuildLogPath("", "", "", path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(BuildLogPath("Orvane", "\\SYSTEM\\ERLOGS\\", "Fallback", path));
    EXPECT_EQ(path, "Fallback.Log");  // folder missing
    EXPECT_TRUE(BuildLogPath("Orvane", "", "", path));
    EXPECT_EQ(path, "LogFile.Log");
    MakeFolder("system/erlogs");  // found ignoring case
    EXPECT_TRUE(BuildLogPath("Orvane", "\\SYSTEM\\ERLOGS\\", "Fallback", path));
    // The result carries the folder's spelling on disk, not the one asked for.
    EXPECT_EQ(path, Path("system/erlogs/Orvane.Log"));
}

TEST_F(ProgramLogTest, OpenAndCloseFrameTheFileWithBanners) {
    MakeFolder("SYSTEM/ERLOGS");
    OpenLog();
    EXPECT_TRUE(ProgramLogIsOpen());
    EXPECT_EQ(KelLibGlobals.rootDirectory, root_);
    LogInfo("hello", 3, false);
    CloseProgramLog(false);
    EXPECT_FALSE(ProgramLogIsOpen());
    // Comparing the whole file also proves that nothing else was written between the banners.
    EXPECT_EQ(ReadFile("SYSTEM/ERLOGS/Orvane.Log"),
              Line("------------------PROGRAM START--------------------") +
                  Line("Program Version 7.1") + Line("hello", 3) +
                  Line("------------------PROGRAM END--------------------"));
}

TEST_F(ProgramLogTest, MissingFolderPutsTheLogInTheRoot) {
    OpenLog();
    CloseProgramLog(false);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // file begins with the banner.
    EXPECT_EQ(ReadFile("Orvane.Log")
                  .rfind(Line("------------------PROGRAM START--------------------"), 0),
              0u);
}

TEST_F(ProgramLogTest, DriverLibraryBanners) {
    // The first argument selects the DLL wording, and closing needs the same flag to write the
    // matching end banner.
    OpenProgramLog(true, "3.08", 0, "Dll", "", "Dll");
    CloseProgramLog(true);
    EXPECT_EQ(ReadFile("Dll.Log"), Line("--------------------DLL START----------------------") +
                                       Line("DLL Version 3.08") +
                                       Line("--------------------DLL END----------------------"));
}

TEST_F(ProgramLogTest, SecondOpenReplacesTheLog) {
    OpenLog("First");
    LogInfo("in first", 0, false);
    // The first log is still open here; it must keep its lines and receive no more.
    OpenLog("Second");
    LogInfo("in second", 0, false);
    CloseProgramLog(false);
    const std::string first = ReadFile("First.Log");
    EXPECT_NE(first.find("in first"), std::string::npos);
    EXPECT_EQ(first.find("in second"), std::string::npos);
    EXPECT_NE(ReadFile("Second.Log").find("in second"), std::string::npos);
}

TEST_F(ProgramLogTest, LevelsBeepWriteAndShowBoxes) {
    OpenLog();
    LogInfo("info", 1, true);
    EXPECT_TRUE(platform::RecordedBeeps().empty());
    LogWarning("warn", 2, true);
    EXPECT_EQ(platform::RecordedBeeps(), kWarningBeeps);
    // Recorded beeps add up, so the warning's are cleared before the error's are compared. The
    // boxes are left to gather and are checked in order.
    platform::ClearRecordedBeeps();
    LogError("err", 3, true);
    EXPECT_EQ(platform::RecordedBeeps(), kErrorBeeps);
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "INFO");
    EXPECT_EQ(boxes[0].style, platform::kMbIconInformation);
    EXPECT_EQ(boxes[1].caption, "WARNING");
    EXPECT_EQ(boxes[1].style, platform::kMbIconExclamation);
    EXPECT_EQ(boxes[2].caption, "ERROR");
    EXPECT_EQ(boxes[2].text, "err");
    EXPECT_EQ(boxes[2].style, platform::kMbIconStop);
    CloseProgramLog(false);
    const std::string text = ReadFile("Orvane.Log");
    for (const auto& line : {Line("info", 1), Line("warn", 2), Line("err", 3)})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(ProgramLogTest, WithoutALogOnlySoundsAndWarningBoxesRemain) {
    // A line logged before opening is dropped, not held back: the last check of this test does not
    // find it in the file.
    LogError("before open", 7, false);
    auto expected = kCreateBeep;  // the speaker is made on first use
    expected.insert(expected.end(), kErrorBeeps.begin(), kErrorBeeps.end());
    EXPECT_EQ(platform::RecordedBeeps(), expected);
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
    OpenLog();
    CloseProgramLog(false);
    const std::string closed = ReadFile("Orvane.Log");
    platform::ClearUnattendedBoxes();
    LogInfo("after close", 0, true);
    // An information box needs an open log even when asked for, whereas a warning box appears
    // without one.
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
    LogWarning("after close", 0, true);
    EXPECT_EQ(platform::UnattendedBoxes().size(), 1u);
    EXPECT_EQ(ReadFile("Orvane.Log"), closed);
    EXPECT_EQ(closed.find("before open"), std::string::npos);
}

// The prefix keeps what follows the last slash, backslash or drive colon, so "C:Delta.cpp" becomes
// Delta.cpp, and a bare name stays whole.
TEST_F(ProgramLogTest, LocationPrefix) {
    OpenLog();
    LogWithLocation("X\\Y\\Alpha", 212, "DoDump", "abc", 0);
    LogWithLocation("/src/common/Beta.cpp", 5, "Go", "d", 0);
    LogWithLocation("Gamma", 1, "F", "e", 0);
    LogWithLocation("C:Delta.cpp", 2, "G", "f", 0);
    CloseProgramLog(false);
    const std::string text = ReadFile("Orvane.Log");
    for (const char* piece : {"  [Alpha:212 DoDump()] abc\r\n", "  [Beta.cpp:5 Go()] d\r\n",
                              "  [Gamma:1 F()] e\r\n", "  [Delta.cpp:2 G()] f\r\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST_F(ProgramLogTest, CloseAndReopenWhileOtherThreadsLog) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            while (!stop) LogInfo("busy", 0, false);
        });
    }
    for (int round = 0; round < 20; ++round) {
        OpenLog();
        CloseProgramLog(false);
    }
    // The writers are stopped after the last close, so some of their calls may meet a closed log;
    // nothing may follow its end banner.
    stop = true;
    for (auto& writer : writers) writer.join();
    const std::string text = ReadFile("Orvane.Log");
    // The banner has 49 characters and "x" has one, so adding 48 to that line's size gives the
    // length of the closing line.
    EXPECT_EQ(text.substr(text.size() - Line("x").size() - 48),
              Line("------------------PROGRAM END--------------------"));
}

}  // namespace
}  // namespace common
