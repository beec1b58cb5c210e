/*
 * Drives the about box through its buttons and watches the log viewer process it starts. The
 * viewer leaves a report file beside the log, from which the tests take its process id, priority
 * and arguments and compare them with the handle the program keeps. That handle is shared by all
 * boxes, so each test ends the viewer before its scratch folder goes away.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "ModalAnswer.h"
#include "ScratchRoot.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/qt/KelvoAboutBoxUnit.h"
#include "platform/Process.h"
#include "platform/Speaker.h"

namespace {

// Signal 0 delivers nothing and only asks whether the process exists. Ids of 0 or below would
// address process groups, hence the first test. An ended child still exists until its parent has
// waited for it, so false also means that it was reaped.
bool Running(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// The box of a program whose log "Orvane.Log" lies in "\SYSTEM\ERLOGS\";
// the stand-in viewer "Ostrel" lies beside the test.
class AboutBoxTest : public test::ScratchRoot {
  protected:
    // The folder has to exist before the log is opened in it, and the records are cleared last so
    // that the tests count only their own beeps.
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        MakeFolder("SYSTEM/ERLOGS");
        common::OpenProgramLog(false, "1.0", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        common::Speaker();
        platform::ClearRecordedBeeps();
    }
    // Undoes the set-up in reverse: the viewer and the log both use files in the scratch folder,
    // so they are finished before the base class tears it down.
    void TearDown() override {
        EndLogViewer();
        common::CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    void Fill(TKelvoAboutBoxForm& box, const std::string& comments = "") {
        box.FillAboutInfo("Orvane", "1.0", comments, "\\SYSTEM\\ERLOGS\\", "Orvane");
    }

    // What the viewer was started with: its id, nice value and arguments.
    std::vector<std::string> ViewerReport() const {
        const std::string report = "SYSTEM/ERLOGS/Orvane.Log.viewer";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The viewer starts on its own time, so its report is polled every 5 ms for up to ten
        // seconds.
        while (!std::filesystem::exists(Path(report)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::istringstream text(ReadFile(report));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        // Removed so that the next call waits for a new viewer's report instead of reading this
        // one again.
        std::filesystem::remove(Path(report));
        return lines;
    }
};

TEST_F(AboutBoxTest, ShowsTheProgramsTexts) {
    TKelvoAboutBoxForm box(nullptr);
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(298, 213));
    EXPECT_EQ(box.ButtonViewLogs->text(), "View Logs");
    EXPECT_EQ(box.OKButton->text(), "OK");
    Fill(box);
    EXPECT_EQ(box.ProductName->text(), "Orvane");
    EXPECT_EQ(box.Version->text(), "Version 1.0");
    EXPECT_TRUE(box.LabelComments->isHidden());
    Fill(box, "Telemetry ground station");
    // The box is never shown here, so isVisible would be false either way; isHidden tells whether
    // the label itself was hidden.
    EXPECT_FALSE(box.LabelComments->isHidden());
    EXPECT_EQ(box.LabelComments->text(), "Comments : Telemetry ground station");
}

TEST_F(AboutBoxTest, ViewLogsStartsOneViewerOnTheLogAndClosingEndsIt) {
    TKelvoAboutBoxForm box(nullptr);
    Fill(box);
    box.ButtonViewLogs->click();
    const std::vector<std::string> first = ViewerReport();
    ASSERT_EQ(first.size(), 3u) << "id, nice value and one argument";
    // 19 is the weakest nice value on Linux, so the viewer yields to the program.
    EXPECT_EQ(first[1], "19") << "idle priority";
    EXPECT_EQ(first[2], Path("SYSTEM/ERLOGS/Orvane.Log")) << "the log's own path";
    const int firstPid = std::stoi(first[0]);
    EXPECT_EQ(platform::ProcessIdOf(LogViewerProcess()), firstPid);

    box.ButtonViewLogs->click();
    const std::vector<std::string> second = ViewerReport();
    ASSERT_EQ(second.size(), 3u);
    const int secondPid = std::stoi(second[0]);
    EXPECT_NE(secondPid, firstPid);
    EXPECT_FALSE(Running(firstPid)) << "the first viewer is ended before the second starts";
    EXPECT_TRUE(Running(secondPid));

    // The answer has to be arranged first, because SetAboutInfo does not return until the box is
    // closed.
    test::AnswerNextModal([&box](QWidget*) { box.OKButton->click(); });
    box.SetAboutInfo("Orvane", "1.0", "", "\\SYSTEM\\ERLOGS\\", "Orvane");
    EXPECT_FALSE(Running(secondPid)) << "closing the box ends the viewer";
    EXPECT_EQ(LogViewerProcess(), 0u);
    EXPECT_TRUE(platform::RecordedBeeps().empty());
}

TEST_F(AboutBoxTest, AViewerThatHasEndedIsClearedByTheNextStart) {
    TKelvoAboutBoxForm box(nullptr);
    Fill(box);
    box.ButtonViewLogs->click();
    const int pid = std::stoi(ViewerReport().at(0));
    ::kill(pid, SIGTERM);  // the operator closed it
    // The stored handle now belongs to a process that is gone. The click must replace it and start
    // a new viewer, not fail on it.
    box.ButtonViewLogs->click();
    const int next = std::stoi(ViewerReport().at(0));
    EXPECT_NE(next, pid);
    EXPECT_EQ(platform::ProcessIdOf(LogViewerProcess()), next);
}

TEST_F(AboutBoxTest, AMissingViewerBeepsAndIsLogged) {
    TKelvoAboutBoxForm box(nullptr);
    Fill(box);
    box.SetLogViewerProgram("NoSuchViewer.exe");
    box.ButtonViewLogs->click();
    EXPECT_EQ(LogViewerProcess(), 0u);
    EXPECT_EQ(platform::RecordedBeeps(),
              (std::vector<platform::BeepRecord>{{100, 50}, {250, 10}, {100, 50}, {250, 10}}));
    // Closed before reading, so that the whole log is in the file. TearDown closes it a second
    // time.
    common::CloseProgramLog(false);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_NE(log.find("000001  "), std::string::npos);
    const std::size_t line =
        log.find("Could Not Find NoSuchViewer.exe.  BUILD ERROR FOR INSTALL.\r\n");
    ASSERT_NE(line, std::string::npos) << log;
    // The entry must begin its line with the number. If it stands on the first line, rfind returns
    // npos, and npos + 1 wraps to 0, the start of the text.
    EXPECT_EQ(log.rfind("000001  ", line), log.rfind('\n', line) + 1);
}

}  // namespace
