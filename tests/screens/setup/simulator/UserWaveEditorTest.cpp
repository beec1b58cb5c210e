/*
 * Runs the wave editor without its dialog: grid cells go in and out as lists of strings, and
 * prompts and file choices are answered from scripts. Effects are checked in the fixture's wave
 * record, in the editor's caption and names, and in the recorded beeps and message boxes. Files
 * that are meant to be written go into the scratch folder, which has to be made before the save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/ScratchRoot.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/simulator/UserWaveEditor.h"
#include "setup/files/UserWaveFile.h"
#include "support/Beeps.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using Answer = panels::SetupPrompts::Answer;
using simulator::UserWaveEditor;

// File choices from a script: each answer a name, or empty for Cancel.
class ScriptedChooser : public simulator::WaveFileChooser {
  public:
    bool ChooseSave(std::string& fileName) override { return Next(fileName); }
    bool ChooseOpen(std::string& fileName) override { return Next(fileName); }
    std::vector<std::string> answers;

  private:
    // A used-up script counts as Cancel, just like an empty answer. The caller's name is written
    // on success alone, so a cancelled choice leaves it as it was.
    bool Next(std::string& fileName) {
        if (answers.empty()) return false;
        // This has to be a copy, since the erase below destroys the front element.
        const std::string next = answers.front();
        answers.erase(answers.begin());
        if (next.empty()) return false;
        fileName = next;
        return true;
    }
};

class UserWaveEditorTest : public ::test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        // One test counts the recorded boxes, so those of earlier tests must be gone.
        platform::ClearUnattendedBoxes();
        wave = {};
        wave.NumWords = 3;
        wave.DefaultValue = 0x20;
        for (int i = 0; i < 3; ++i) wave.Values[i] = static_cast<std::uint16_t>(0x10 * (i + 1));
        std::strcpy(wave.Name, "Steps");
    }
    void TearDown() override {
        platform::SetBeepWaiting(true);
        // A test's handler refers to that test's local variables, so it must not stay installed
        // after the test.
        platform::SetMessageBoxHandler({});
        ScratchRoot::TearDown();
    }

    // The editor is bound to the fixture's wave and gets pointers to both scripts, so answers
    // queued after this call still reach it.
    UserWaveEditor Editor(int length, const std::string& file = "") {
        return UserWaveEditor(wave, file, length, &prompts, &files);
    }
    static std::vector<std::string> Cells(const UserWaveEditor& editor) {
        std::vector<std::string> cells;
        for (int i = 0; i < editor.Length(); ++i) cells.push_back(editor.CellText(i));
        return cells;
    }

    setup::UserDefWaveRecord wave{};
    ScriptedPrompts prompts;
    ScriptedChooser files;
};

TEST_F(UserWaveEditorTest, TheGridHasSixteenPositionsARowLabelledByTheirRange) {
    struct Case {
        int length;
        std::vector<std::string> labels;
    };
    // The last label ends at the last position and not at a full row: length 33 ends with 32 - 32.
    // Length 0 still gives one row, labelled as for length 1.
    const Case cases[] = {
        {64, {"0 - 15", "16 - 31", "32 - 47", "48 - 63"}},
        {33, {"0 - 15", "16 - 31", "32 - 32"}},
        {1, {"0 - 0"}},
        {0, {"0 - 0"}},
    };
    for (const Case& c : cases) {
        const UserWaveEditor editor = Editor(c.length);
        std::vector<std::string> labels;
        for (int r = 0; r < editor.Rows(); ++r) labels.push_back(editor.RowLabel(r));
        EXPECT_EQ(labels, c.labels) << c.length;
    }
}

TEST_F(UserWaveEditorTest, CellsPastTheCountAreEmptyAndReadBackAsZero) {
    UserWaveEditor editor = Editor(5);
    EXPECT_EQ(Cells(editor), (std::vector<std::string>{"0010", "0020", "0030", "", ""}));
    EXPECT_EQ(editor.Label(), "Steps");
    EXPECT_EQ(editor.DefaultValue(), "0020");
    EXPECT_EQ(editor.WordCount(), "3");
    // Position 3 lies past the count of three, so its 99 is not shown; the empty cell then
    // overwrites it with 0.
    wave.Values[3] = 99;
    editor.ReadBack(Cells(editor));
    EXPECT_EQ(wave.Values[3], 0);
    EXPECT_EQ(wave.Values[2], 0x30);
}

TEST_F(UserWaveEditorTest, ACellThatDoesNotReadKeepsItsValueWithTheErrorBeep) {
    UserWaveEditor editor = Editor(3);
    // A bad cell does not stop the ones after it: XYZ leaves 0x20 in place, and 1ffff is still
    // read, in lower case, and cut to 0xFFFF.
    editor.ReadBack({"FFFF", "XYZ", "1ffff"});
    EXPECT_EQ(wave.Values[0], 0xFFFF);
    EXPECT_EQ(wave.Values[1], 0x20);
    EXPECT_EQ(wave.Values[2], 0xFFFF);  // the low 16 bits
    EXPECT_TRUE(ErrorBeeped());
}

// The cells still show the old base when the box changes: they are read in
// it, so the values stay what they were.
TEST_F(UserWaveEditorTest, ChangingTheBaseKeepsTheValues) {
    UserWaveEditor editor = Editor(3);
    const std::vector<std::string> hexCells = Cells(editor);
    // The cells passed in must be texts in the base being left. Read as decimal, 0010 would turn
    // 0x10 into ten.
    editor.ClickHex(false, hexCells);
    EXPECT_EQ(Cells(editor), (std::vector<std::string>{"16", "32", "48"}));
    editor.ReadBack(Cells(editor));
    editor.ClickHex(true, Cells(editor));
    EXPECT_EQ(Cells(editor), hexCells);
    EXPECT_EQ(wave.Values[0], 0x10);
    EXPECT_FALSE(ErrorBeeped());
}

TEST_F(UserWaveEditorTest, PromptsEditTheLabelDefaultAndCount) {
    UserWaveEditor editor = Editor(64);
    // The label is cut to 64 characters, which leaves the name's end mark in place for the
    // comparison below.
    prompts.texts = {{true, std::string(70, 'w')}};
    ASSERT_TRUE(editor.EditLabel());
    EXPECT_EQ(std::string(wave.Name), std::string(64, 'w'));
    // One queue serves both number prompts in call order: the default takes 0xABCD, the first
    // count 100, and the second count is refused.
    prompts.numbers = {{Answer::Taken, 0xABCD}, {Answer::Taken, 100}, {Answer::Refused, 0}};
    ASSERT_TRUE(editor.EditDefaultValue());
    EXPECT_EQ(wave.DefaultValue, 0xABCD);
    ASSERT_TRUE(editor.EditWordCount());
    EXPECT_EQ(wave.NumWords, 64u);  // held to the wave's length
    EXPECT_FALSE(editor.EditWordCount());
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_EQ(wave.NumWords, 64u);
    EXPECT_TRUE(editor.Edited());
    EXPECT_EQ(editor.Caption(), "UserDef Wave Editor : *");
}

TEST_F(UserWaveEditorTest, AWaveSavedAndRecalledComesBackWhole) {
    MakeFolder("USER/SERVERFILES/DDBASE");
    UserWaveEditor editor = Editor(8);
    prompts.numbers = {{Answer::Taken, 6}};
    editor.EditWordCount();
    // The wave is 8 long but counts 6 words, so the last two cells lie past the count. After the
    // recall, position 6 holds the default value and not the 8 typed here.
    editor.ReadBack({"1", "2", "FFFF", "10000", "", "7", "8", "9"});
    files.answers = {Path("USER/SERVERFILES/DDBASE/ramp.ORVNSimUserWave")};
    ASSERT_TRUE(editor.Save());  // no name yet: Save As
    EXPECT_FALSE(editor.Edited());
    EXPECT_EQ(editor.Caption(), "UserDef Wave Editor : RAMP");
    const setup::UserDefWaveRecord saved = wave;

    // Clearing the record makes sure that what is compared below was read from the file.
    std::memset(&wave, 0, sizeof(wave));
    files.answers = {editor.WorkingName()};
    ASSERT_TRUE(editor.Recall());
    EXPECT_EQ(wave.NumWords, 6u);
    EXPECT_EQ(std::memcmp(wave.Values, saved.Values, 6 * sizeof(std::uint16_t)), 0);
    EXPECT_EQ(wave.Values[3], 0);  // 0x10000 kept its low 16 bits
    EXPECT_EQ(wave.Values[6], saved.DefaultValue);
    EXPECT_STREQ(wave.Name, "Steps");
}

TEST_F(UserWaveEditorTest, AFailedSaveSaysSoAndKeepsTheWaveEditedUnderItsName) {
    UserWaveEditor editor = Editor(8, "/NO/SUCH/FOLDER/W.ORVNSIMUSERWAVE");
    // Typing alone marks the wave as edited, without a value having changed.
    editor.KeyTyped();
    EXPECT_FALSE(editor.Save());
    EXPECT_TRUE(editor.Edited());
    EXPECT_EQ(editor.Caption(), "UserDef Wave Editor : W*");
    files.answers = {"/NO/SUCH/FOLDER/OTHER.ORVNSimUserWave"};
    // The new name may become the working name only once the file is written. Here it appears in
    // the message box alone, with its extension in upper case.
    EXPECT_FALSE(editor.SaveAs());
    EXPECT_EQ(editor.WorkingName(), "/NO/SUCH/FOLDER/W.ORVNSIMUSERWAVE");
    EXPECT_TRUE(editor.Edited());
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("/NO/SUCH/FOLDER/W.ORVNSIMUSERWAVE"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("/NO/SUCH/FOLDER/OTHER.ORVNSIMUSERWAVE"), std::string::npos);
}

TEST_F(UserWaveEditorTest, AFailedRecallBeepsAndLeavesTheWave) {
    UserWaveEditor editor = Editor(8, "W1");
    // No such file was made in the scratch folder, so the read fails. The wave and the working
    // name must then both stay.
    files.answers = {Path("NONE.ORVNSimUserWave")};
    EXPECT_FALSE(editor.Recall());
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_EQ(wave.NumWords, 3u);
    EXPECT_EQ(editor.WorkingName(), "W1");
}

TEST_F(UserWaveEditorTest, CancelRestoresTheWaveAndTheFirstName) {
    UserWaveEditor editor = Editor(8, "FIRST");
    prompts.numbers = {{Answer::Taken, 0}};
    editor.EditDefaultValue();
    editor.ReadBack({"FFFF", "FFFF", "FFFF"});
    MakeFolder("USER/SERVERFILES/DDBASE");
    files.answers = {Path("USER/SERVERFILES/DDBASE/second.ORVNSimUserWave")};
    ASSERT_TRUE(editor.SaveAs());
    // Cancel goes back to the state at opening, even past a successful save under another name.
    editor.Cancel();
    EXPECT_TRUE(editor.Cancelled());
    EXPECT_EQ(editor.ResultFileName(), "FIRST");
    EXPECT_EQ(wave.DefaultValue, 0x20);
    EXPECT_EQ(wave.Values[0], 0x10);
}

TEST_F(UserWaveEditorTest, AcceptingAnEditedWaveOffersToSaveFirst) {
    std::vector<std::string> asked;
    // The handler reads this variable by reference, so changing it between the two calls changes
    // the reply.
    int answer = platform::kIdCancel;
    platform::SetMessageBoxHandler(
        [&](const std::string& text, const std::string& caption, std::uint32_t) {
            asked.push_back(caption + ": " + text);
            return answer;
        });
    UserWaveEditor editor = Editor(8, "KEPT");
    editor.KeyTyped();
    EXPECT_FALSE(editor.Accept());  // Cancel: the editor stays open
    answer = platform::kIdNo;
    // No closes the editor without saving and keeps the file name. The wave is still marked as
    // edited, so the question comes a second time.
    EXPECT_TRUE(editor.Accept());
    EXPECT_EQ(editor.ResultFileName(), "KEPT");
    EXPECT_EQ(asked,
              (std::vector<std::string>(2, "SAVE: Setup Edited Without Saving.  Save First?")));
}

}  // namespace
}  // namespace screens::test
