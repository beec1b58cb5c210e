/*
 * Drives the wave editor's dialog through its widgets and compares what they show with the wave
 * record. The editor works on the fixture's record itself, so a changed cell can be checked in the
 * record at once, and a cancelled edit must be undone there.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "platform/Speaker.h"
#include "screens/setup/simulator/UserDefWaveUnit.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using simulator::TUserDefWaveDlg;
using simulator::UserWaveEditor;

class UserDefWaveDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        wave.NumWords = 20;
        wave.DefaultValue = 7;
        // Position i holds 0x100 + i, so a cell's text tells which position it shows.
        for (int i = 0; i < 20; ++i) wave.Values[i] = static_cast<std::uint16_t>(0x100 + i);
        std::strcpy(wave.Name, "Ramp");
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    setup::UserDefWaveRecord wave{};
    ScriptedPrompts prompts;
};

TEST_F(UserDefWaveDialogTest, TheGridShowsTheWaveSixteenPositionsARow) {
    UserWaveEditor editor(wave, "/W/RAMP.ORVNSIMUSERWAVE", 33, &prompts, nullptr);
    TUserDefWaveDlg dialog(nullptr, editor);
    EXPECT_EQ(dialog.windowTitle(), "UserDef Wave Editor : RAMP");
    EXPECT_EQ(dialog.Grid->rowCount(), 3);
    // Column 0 holds the row labels, so position p is in row p / 16, column p % 16 + 1: position
    // 19 is in row 1, column 4. Length 33 leaves position 32 alone in the third row.
    EXPECT_EQ(dialog.Grid->item(2, 0)->text(), "32 - 32");
    EXPECT_EQ(dialog.Grid->item(1, 4)->text(), "0113");  // position 19
    EXPECT_EQ(dialog.Grid->item(1, 5)->text(), "");      // past the count
    EXPECT_EQ(dialog.LabelWaveLabel->text(), "Ramp");
    EXPECT_EQ(dialog.LabelDefaultValue->text(), "0007");
}

TEST_F(UserDefWaveDialogTest, AnEditedCellIsReadBackAndMarksTheCaption) {
    UserWaveEditor editor(wave, "/W/RAMP.ORVNSIMUSERWAVE", 33, &prompts, nullptr);
    TUserDefWaveDlg dialog(nullptr, editor);
    dialog.Grid->item(0, 2)->setText("ABCD");
    EXPECT_EQ(wave.Values[1], 0xABCD);
    EXPECT_EQ(dialog.windowTitle(), "UserDef Wave Editor : RAMP*");
}

TEST_F(UserDefWaveDialogTest, TheHexBoxKeepsTheValuesItShows) {
    UserWaveEditor editor(wave, "", 20, &prompts, nullptr);
    TUserDefWaveDlg dialog(nullptr, editor);
    dialog.show();
    dialog.CheckBoxHex->click();
    EXPECT_EQ(dialog.Grid->item(0, 1)->text(), "256");
    EXPECT_EQ(dialog.LabelDefaultValue->text(), "7");
    // The cells must now be read as decimal; read as hex, the text 256 would store 0x256.
    dialog.GridReadBack();
    dialog.CheckBoxHex->click();
    EXPECT_EQ(dialog.Grid->item(0, 1)->text(), "0100");
    EXPECT_EQ(wave.Values[0], 0x100);
}

TEST_F(UserDefWaveDialogTest, CancelAndEscRestoreTheWave) {
    // Both rounds share one wave, so the second also relies on the first having restored it.
    for (bool esc : {false, true}) {
        UserWaveEditor editor(wave, "FIRST", 20, &prompts, nullptr);
        TUserDefWaveDlg dialog(nullptr, editor);
        dialog.show();
        dialog.Grid->item(0, 1)->setText("FFFF");
        // Without this check, an edit that never reached the wave would pass as a restored one.
        ASSERT_EQ(wave.Values[0], 0xFFFF);
        if (esc) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
        }
        EXPECT_EQ(wave.Values[0], 0x100) << esc;
        EXPECT_TRUE(editor.Cancelled());
        EXPECT_EQ(editor.ResultFileName(), "FIRST");
    }
}

}  // namespace
}  // namespace screens::test
