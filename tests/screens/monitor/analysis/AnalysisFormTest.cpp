// The PCM analysis window on the offscreen platform: its displays, the
// actions with their prompts, the log that the data-ready thread fills and
// the window shows (the box of a full log on the window's thread only), and
// the log saved to a file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <cstring>
#include <thread>
#include <vector>

#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "common/Speaker.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "setup/TimeTag.h"

namespace {

using namespace screens::analysis;

// Drives the analysis window over a PcmAnalysis engine: records built here are fed to the engine,
// and Refresh brings its counts and log entries into the window. Prompts are answered by a queued
// timer, the message box and the file dialog by handlers, so the tests run unattended. The engine
// is shared between the feeding thread and the window, which take turns: the thread is joined
// before each refresh.
constexpr std::int32_t kWords = 8;

// A record is 5 leading words and then the 8 data words, 13 words or 26 bytes; the time tag is
// packed at the front before word 4 is set. `lastWord` lands on data word 7, where the fixture's
// settings place the CRC.
std::vector<std::uint8_t> Record(double time, std::uint16_t lastWord) {
    std::vector<std::uint16_t> words(5 + kWords, 0x1234);
    setup::PackTimeTag(words.data(), time);
    words[4] = 0x4000;
    words.back() = lastWord;
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Answers the next input dialog with `text`, or cancels it when empty.
void AnswerNextPrompt(const QString& text) {
    // The prompt holds its caller in an event loop of its own, so the answer is queued first and
    // the timer fires inside that loop. Queue it before the call that opens the prompt.
    QTimer::singleShot(0, [text] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (text.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
}

class AnalysisFormTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("USER/SERVERFILES/MISCUSER");
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        settings_.wantCrc = true;
        settings_.crcWordStart = kWords - 1;
    }
    void TearDown() override {
        // The handlers capture locals of a test by reference, so they are removed before a later
        // test could call them; the log is closed before the scratch root is torn down.
        platform::SetMessageBoxHandler({});
        common::SetFileDialogHandler({});
        common::CloseProgramLog(false);
        ScratchRoot::TearDown();
    }
    void Feed(const std::vector<std::uint8_t>& record, int times = 1) {
        for (int i = 0; i < times; ++i) engine_.AnalyzePcmFrame(record.data(), 0, 100.0, 0, 1, 0, 1, kWords, 16);
    }

    PcmAnalysis engine_;
    CrcSettings settings_;
    int nestedLoops_ = 0;
};

TEST_F(AnalysisFormTest, DisplaysFollowTheEngine) {
    TPcmAnalysisForm form(nullptr, engine_, 4);
    form.Open({16, kWords, 1, 1, 0}, settings_);
    EXPECT_EQ(form.windowTitle().toStdString(), "PCM Analysis Info Stream 4");
    form.show();
    EXPECT_TRUE(form.RadioButtonCrc16->isChecked());
    // Three frames at exactly one day and one 2.5 s later, each with a failing CRC word: 4
    // processed, 4 errors, 2.50 elapsed and a frame time of 001:00:00:02.500000.
    Feed(Record(86'400.0, 0xBAD0), 3);
    Feed(Record(86'402.5, 0xBAD0));
    form.Refresh();
    EXPECT_EQ(form.LabelWpf->text().toStdString(), "8");
    EXPECT_EQ(form.LabelProcessed->text().toStdString(), "4");
    EXPECT_EQ(form.LabelCrcErrors->text().toStdString(), "4");
    EXPECT_EQ(form.LabelFrameTime->text().toStdString(), "001:00:00:02.500000");
    EXPECT_EQ(form.LabelElapsed->text().toStdString(), "2.50");
    EXPECT_EQ(form.LabelMinorFrameRate->text().toStdString(), "100.0");
    EXPECT_EQ(form.LabelWordStart->text().toStdString(), "8");
    EXPECT_EQ(form.LabelFillValue->text().toStdString(), "N/A");
    EXPECT_FALSE(form.PanelCrcResult->isHidden());
    EXPECT_FALSE(form.ButtonCrcFillValue->isEnabled()) << "only with the CRC words included";
    form.RadioButtonNone->click();
    EXPECT_TRUE(form.PanelCrcResult->isHidden());
    EXPECT_TRUE(form.PanelCrcProperties->isHidden());
    form.CheckBoxPcmCrcWords->click();
    EXPECT_TRUE(form.ButtonCrcFillValue->isEnabled());
}

TEST_F(AnalysisFormTest, PromptsForTheStartAndTheFillValue) {
    TPcmAnalysisForm form(nullptr, engine_, 1, [&](bool runs) { nestedLoops_ += runs ? 1 : -1; });
    form.Open({16, kWords, 1, 1, 0}, settings_);
    form.show();
    // Typed positions count from 1 and are stored from 0: 3 becomes 2, just as the stored 7 is
    // displayed as 8.
    AnswerNextPrompt("3");
    form.ButtonCrcWordStartClick();
    EXPECT_EQ(engine_.Settings().crcWordStart, 2);
    EXPECT_EQ(engine_.View().crcWordStart, 2);
    // Cancel: the error beep, nothing changed.
    platform::ClearRecordedBeeps();
    AnswerNextPrompt("");
    form.ButtonCrcWordStartClick();
    EXPECT_EQ(engine_.Settings().crcWordStart, 2);
    // Kept aside so that it can be compared with a fresh recording of SpeakerErrorBeep, without
    // writing out the tones here.
    const std::vector<platform::BeepRecord> cancelled = platform::RecordedBeeps();
    platform::ClearRecordedBeeps();
    common::SpeakerErrorBeep();
    EXPECT_EQ(cancelled, platform::RecordedBeeps());
    // The fill value: CRC-16 keeps 16 bits.
    form.CheckBoxPcmCrcWords->click();
    // Typed in decimal and shown in hexadecimal: 4660 is 0x1234.
    AnswerNextPrompt("4660");
    form.ButtonCrcFillValueClick();
    EXPECT_EQ(engine_.Settings().crcWordFillValue, 4660u);
    form.Refresh();
    EXPECT_EQ(form.LabelFillValue->text().toStdString(), "1234");
}

// The frame entry only fills a ring; the window takes the entries into its
// memo and shows the box of a full log, on its own thread, once.
TEST_F(AnalysisFormTest, TheLogAndItsFullBoxStayOnTheWindowsThread) {
    std::vector<std::thread::id> boxThreads;
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, std::uint32_t) {
        EXPECT_EQ(text, kLogFullMessage);
        boxThreads.push_back(std::this_thread::get_id());
        return platform::kIdOk;
    });
    TPcmAnalysisForm form(nullptr, engine_, 1, [&](bool runs) { nestedLoops_ += runs ? 1 : -1; });
    form.Open({16, kWords, 1, 1, 0}, settings_);
    form.show();
    form.SpeedButtonLogging->click();
    const std::vector<std::uint8_t> bad = Record(86'400.0, 0xBAD0);
    // Batches on a thread of their own, each taken in by a refresh.
    for (int batch = 0; batch < 9; ++batch) {
        // Nine batches of 4,000 failing frames, 36,000 in all, take the log past its limit; the
        // memo then stops at one line more than kMemoLineLimit and the box has come up once.
        std::thread dataReady([&] { Feed(bad, 4000); });
        dataReady.join();
        form.Refresh();
    }
    EXPECT_EQ(form.Memo().LineCount(), kMemoLineLimit + 1);
    EXPECT_EQ(form.MemoLog->document()->blockCount(), static_cast<int>(kMemoLineLimit + 1));
    ASSERT_EQ(boxThreads.size(), 1u);
    EXPECT_EQ(boxThreads[0], std::this_thread::get_id());
    EXPECT_NE(form.Memo().Lines()[0].find("CRC FAIL, Value = "), std::string::npos);

    // Saved as CR LF lines in the chosen file.
    form.ButtonClearLogClick();
    // Logging is still on after the clear, and each failing frame adds one line: two frames give
    // two lines, which saving leaves in the memo.
    Feed(bad, 2);
    form.Refresh();
    common::SetFileDialogHandler([&](const common::FileDialogRequest& request) {
        EXPECT_EQ(request.defaultExtension, "Anl");
        return std::optional<std::string>(Path("USER/SERVERFILES/MISCUSER/run.Anl"));
    });
    form.ButtonSaveToFileClick();
    EXPECT_EQ(ReadFile("USER/SERVERFILES/MISCUSER/run.Anl"), form.Memo().FileText());
    EXPECT_EQ(form.Memo().LineCount(), 2u);
}

}  // namespace
