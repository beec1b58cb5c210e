/*
 * Works the simulator setup page through key presses, mouse clicks and its own handlers, and
 * compares the setup record, the recording simulator and the labels. Text typed into a grid stays
 * in the cell until the page collects it into the record, so many tests turn on the moment when
 * that happens. Where a test writes to Record() itself, it must refresh the page before the panels
 * can follow. Questions to the operator are answered from prompts, and the modal values dialog is
 * replaced by a runner function.
 */
#include <gtest/gtest.h>
#include "support/ClippedTexts.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>

#include "SimRulesFixture.h"
#include "screens/setup/simulator/SimSetupMMIUnit.h"
#include "screens/setup/simulator/SimValuesDialog.h"
#include "screens/setup/simulator/SimWordGrid.h"
#include "setup/PatternText.h"

namespace screens::test {
namespace {

using Answer = panels::SetupPrompts::Answer;
using simulator::TSimSetupMMIForm;

class SimFormTest : public SimRulesTest {
  protected:
    void SetUp() override {
        SimRulesTest::SetUp();
        // Cleared before the page is built, so that the format panels start out enabled and the
        // record's format is not replaced by the decommutator's.
        Record().TrackDecom = 0;
        form = std::make_unique<TSimSetupMMIForm>(nullptr, cards, Environment(), nullptr);
        // A fixed size keeps the layout the same for the tests that press on cell positions or
        // look for clipped texts.
        form->resize(731, 500);
        // Visibility checks, focus changes and cell positions have meaning only in a window that
        // is shown.
        form->show();
    }
    void TearDown() override {
        // The page was given the fixture's cards and environment, so it goes before the base class
        // takes them down.
        form.reset();
        SimRulesTest::TearDown();
    }

    // Types a text into a grid's cell as the operator would: the cell's editor
    // opened, the text typed, Enter not pressed.
    static void TypeInto(QTableWidget* grid, int row, int column, const QString& text) {
        grid->setCurrentCell(row, column);
        // Opens the cell's editor, which becomes a child of the grid and can then be found by its
        // type.
        grid->editItem(grid->item(row, column));
        auto* editor = grid->findChild<QLineEdit*>();
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_NE(editor, nullptr);
        // The old text is selected so that the first key replaces it and the new text is not added
        // to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    // Needs an editor left open by TypeInto, since it looks for one and does not open it.
    static void Enter(QTableWidget* grid) {
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes the editor from its event queue.
        QCoreApplication::processEvents();
    }
    // The point is in the viewport's coordinates, so presses must be sent to the viewport and not
    // to the grid.
    static QPoint CellCentre(QTableWidget* grid, int row, int column) {
        return grid->visualItemRect(grid->item(row, column)).center();
    }

    std::unique_ptr<TSimSetupMMIForm> form;
};

TEST_F(SimFormTest, ShowsTheSetupOnItsPanelsAndGrids) {
    EXPECT_EQ(form->Major.wordsPerMinorFrame->text(), "256");
    EXPECT_EQ(form->LabelPattern->text(), "FE6B2840");
    EXPECT_TRUE(form->RadioHex->isChecked());
    EXPECT_EQ(form->GridDynamic->item(0, 3)->text(), " Wave Form");
    EXPECT_EQ(form->GridDynamic->item(1, 0)->text(), "1   ");
    EXPECT_EQ(form->GridDynamic->item(1, 1)->text(), "4");
    EXPECT_EQ(form->GridDynamic->item(1, 3)->text(), "SINE");
    EXPECT_EQ(form->GridUnique->item(0, 5)->text(), " Value");
    EXPECT_EQ(form->GridUnique->item(1, 5)->text(), "48879");
    EXPECT_EQ(form->LabelRunState->text(), "Stopped");
    EXPECT_EQ(form->ButtonStartStop->text(), "Start");
    EXPECT_FALSE(form->LabelSettingsNotLoaded->isVisible());
    EXPECT_FALSE(form->Clock.bsStatus->isVisible());
    // 48879 is 0xBEEF, so the box changes how the value is written and not the value.
    QTest::mouseClick(form->CheckBoxUniqueHex, Qt::LeftButton);
    EXPECT_EQ(form->GridUnique->item(1, 5)->text(), "0xBEEF");
}

TEST_F(SimFormTest, TypedUniqueKeysAreUpperCasedButTheXAndMarkThePage) {
    TypeInto(form->GridUnique, 1, 5, "0x1fa");
    auto* editor = form->GridUnique->findChild<QLineEdit*>();
    EXPECT_EQ(editor->text(), "0x1FA");
    // Typing alone marks the page, before Enter has committed anything. The record takes the
    // value, 0x1FA or 506, only after that.
    EXPECT_TRUE(form->NotLoaded());
    EXPECT_GT(edited, 0);
    Enter(form->GridUnique);
    EXPECT_EQ(Record().UniqueWords[0].WordValue, 0x1FAu);
}

// Collect runs at the points the page names: Enter in either grid, a press
// in the dynamic grid, a cell selection in the unique grid, leaving a grid,
// "Word Attributes" and "Load Simulator".
TEST_F(SimFormTest, WhatIsTypedReachesTheSetupWhereCollectRuns) {
    struct Point {
        const char* what;
        std::function<void(TSimSetupMMIForm&)> act;
    };
    const Point points[] = {
        {"Enter in the dynamic grid", [](TSimSetupMMIForm& f) { Enter(f.GridDynamic); }},
        {"a press in the dynamic grid",
         [](TSimSetupMMIForm& f) {
             QTest::mousePress(f.GridDynamic->viewport(), Qt::LeftButton, {},
                               CellCentre(f.GridDynamic, 3, 3));
         }},
        {"leaving the grid", [](TSimSetupMMIForm& f) { f.ButtonWordAttributes->setFocus(); }},
        {"Load Simulator", [](TSimSetupMMIForm& f) { f.ButtonLoadSimulatorClick(); }},
        {"Word Attributes", [](TSimSetupMMIForm& f) { f.ButtonWordAttributesClick(); }},
    };
    // The real dialog would wait for an operator. The empty runner lets "Word Attributes" return
    // at once, after it has collected.
    form->SetValuesDialogRunner([](simulator::TSimValuesDlg&) {});
    std::uint32_t interval = 10;
    for (const Point& point : points) {
        SCOPED_TRACE(point.what);
        // Each point gets its own number, 11 to 15, so a value left by the point before cannot
        // pass for a new one.
        ++interval;
        // The point that leaves the grid moves the focus away, so it is brought back before the
        // next text is typed.
        form->GridDynamic->setFocus();
        TypeInto(form->GridDynamic, 2, 2, QString::number(interval));
        // The editor's text reaches the cell when the editor closes; the
        // points that take the focus away close it, the others act on the
        // cell's committed text.
        if (std::string(point.what) != "Enter in the dynamic grid") {
            form->GridDynamic->closePersistentEditor(form->GridDynamic->item(2, 2));
            form->GridDynamic->item(2, 2)->setText(QString::number(interval));
            // Closing the editor or setting the text may already have collected the number. With
            // the field back at 0, only the action under test can bring it in.
            Record().DynamicWords[1].WordInterval = 0;
        }
        point.act(*form);
        EXPECT_EQ(Record().DynamicWords[1].WordInterval, interval);
    }

    // Selecting another unique cell collects what the last one holds.
    form->GridUnique->item(2, 3)->setText("40");
    // Setting the cell's text did not move the selection, so this call is what triggers the
    // collecting. Row 2 of the grid is UniqueWords[1], because row 0 holds the headings.
    form->GridUnique->setCurrentCell(3, 1);
    EXPECT_EQ(Record().UniqueWords[1].StartWord, 40u);
}

TEST_F(SimFormTest, TheWaveFormMenuActsOnThePressedRowOnly) {
    // Column 3 is the wave form. The press both opens the menu and fixes the row it acts on, so
    // grid row 4 becomes DynamicWords[3].
    QTest::mousePress(form->GridDynamic->viewport(), Qt::LeftButton, {},
                      CellCentre(form->GridDynamic, 4, 3));
    EXPECT_TRUE(form->Rules().WaveFormMenuVisible());
    QAction* square = form->MenuWaveForm->findChild<QAction*>("SubMenuWaveForm3");
    ASSERT_NE(square, nullptr);
    square->trigger();
    EXPECT_EQ(Record().DynamicWords[3].WaveForm, 3u);
    EXPECT_EQ(form->GridDynamic->item(4, 3)->text(), "SQUARE");
    // The same row in another column must take the menu away again.
    QTest::mousePress(form->GridDynamic->viewport(), Qt::LeftButton, {},
                      CellCentre(form->GridDynamic, 4, 1));
    EXPECT_FALSE(form->Rules().WaveFormMenuVisible());
}

TEST_F(SimFormTest, WordAttributesCopiesBackOnlyAfterApply) {
    // Keeps the dialog's table at 20 rows, which the runner checks. The record is written
    // directly, hence the refresh that follows.
    Record().WordsPerMinorFrame = 20;
    form->RefreshPanel();
    const setup::SimWordEntry before = Record().Words[1];
    prompts.numbers = {{Answer::Taken, 0x55}};
    bool apply = false;
    // One runner serves both passes, as it reads apply by reference at the moment the dialog runs.
    // It changes row 2, which is word 1 of the record, and then leaves by Cancel or Apply.
    form->SetValuesDialogRunner([&](simulator::TSimValuesDlg& dialog) {
        EXPECT_EQ(dialog.Table().Count(), 20);
        dialog.GridMouseDown(2, false, false);
        dialog.MenuSameValueClick();
        if (apply) {
            dialog.ButtonApplyClick();
        } else {
            dialog.ButtonCancelClick();
        }
    });
    form->ButtonWordAttributesClick();
    // The dialog had already given the word a new value when it was cancelled, so the record can
    // be unchanged only if the dialog works on a copy.
    EXPECT_EQ(Record().Words[1].SimValue, before.SimValue);
    EXPECT_FALSE(form->NotLoaded());
    apply = true;
    // The first pass used up the queued answer, so "Same Value" needs a new one.
    prompts.numbers = {{Answer::Taken, 0x55}};
    form->ButtonWordAttributesClick();
    EXPECT_EQ(Record().Words[1].SimValue, 0x55);
    EXPECT_TRUE(form->NotLoaded());
    EXPECT_TRUE(form->LabelSettingsNotLoaded->isVisible());
}

TEST_F(SimFormTest, StartAndLoadShowTheRunStateTheSimulatorIsIn) {
    QTest::mouseClick(form->ButtonStartStop, Qt::LeftButton);
    EXPECT_EQ(form->LabelRunState->text(), "Running");
    EXPECT_EQ(form->ButtonStartStop->text(), "Stop");
    // A failed load leaves a running simulator stopped. The label and the button's text must
    // follow the simulator's real state and not the last button pressed.
    simulator.loadSucceeds = false;
    QTest::mouseClick(form->ButtonLoadSimulator, Qt::LeftButton);
    EXPECT_EQ(form->LabelRunState->text(), "Stopped");
    EXPECT_EQ(form->ButtonStartStop->text(), "Start");
}

TEST_F(SimFormTest, TrackDecomLocksTheFormatPanels) {
    QTest::mouseClick(form->CheckBoxTrackDecom, Qt::LeftButton);
    EXPECT_EQ(Record().TrackDecom, 1);
    EXPECT_FALSE(form->Major.panel->isEnabled());
    EXPECT_FALSE(form->PanelPattern->isEnabled());
    // The number of words now comes from the decommutator, not from the record's earlier format.
    EXPECT_EQ(form->Major.wordsPerMinorFrame->text(), QString::number(cards.Decom().WordsPerFrame));
}

// With "Track Decom" set, Collect takes the decommutator's format in and
// every panel shows it, at the points that run no refresh of their own.
TEST_F(SimFormTest, CollectWithTrackDecomShowsTheDecomsFormatOnThePanels) {
    struct Point {
        const char* what;
        std::function<void(TSimSetupMMIForm&)> act;
    };
    const Point points[] = {
        {"a press in the dynamic grid",
         [](TSimSetupMMIForm& f) {
             QTest::mousePress(f.GridDynamic->viewport(), Qt::LeftButton, {},
                               CellCentre(f.GridDynamic, 2, 1));
         }},
        {"a cell selection in the unique grid",
         [](TSimSetupMMIForm& f) { f.GridUnique->setCurrentCell(4, 2); }},
    };
    QTest::mouseClick(form->CheckBoxTrackDecom, Qt::LeftButton);
    ASSERT_EQ(Record().TrackDecom, 1);
    // Raised before each point, giving 301 and 302, so each action has to bring in a value the
    // page has not shown yet.
    std::int16_t words = 300;
    for (const Point& point : points) {
        SCOPED_TRACE(point.what);
        cards.Decom().WordsPerFrame = ++words;  // the decommutator page's edit
        point.act(*form);
        EXPECT_EQ(Record().WordsPerMinorFrame, static_cast<std::uint32_t>(words));
        EXPECT_EQ(form->Major.wordsPerMinorFrame->text(), QString::number(words));
    }
}

// A radix button that does not convert the pattern leaves the button of the
// radix the setup holds checked, and "Pattern" asks in it.
TEST_F(SimFormTest, ARadixButtonLeavesTheButtonsOnTheSetupsRadix) {
    struct Case {
        const char* name;
        const char* text;
        const char* asked;
    };
    const Case cases[] = {
        {"a text that reads in no radix", "GG", "Input Pattern: Enter the FSP pattern in HEX (GG)"},
        {"don't-care digits", "6B28X0", "Input Pattern: Enter the FSP pattern in HEX (6B28X0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 24 bits make 6 hex or 8 octal digits, both whole numbers. The record is filled directly,
        // so the page needs the refresh below.
        Record().FrameSyncLength = 24;
        Record().FsPatternRadix = setup::kRadixHex;
        std::strcpy(Record().FrameSyncPattern, c.text);
        form->RefreshSimPanel();
        // A click on a disabled button does nothing, and the checks after it would then pass
        // without testing anything.
        ASSERT_TRUE(form->RadioOctal->isEnabled());
        // The click itself checks the octal button, so the page has to set the buttons back to hex
        // when the text cannot be converted.
        QTest::mouseClick(form->RadioOctal, Qt::LeftButton);
        EXPECT_EQ(Record().FsPatternRadix, setup::kRadixHex);
        EXPECT_TRUE(form->RadioHex->isChecked());
        EXPECT_FALSE(form->RadioOctal->isChecked());
        EXPECT_FALSE(form->RadioBinary->isChecked());
        // Drops earlier questions, so that the first one left is the question asked by "Pattern".
        prompts.asked.clear();
        QAction* pattern = nullptr;
        for (QAction* item : form->MenuPattern->actions()) {
            if (item->text() == "Pattern") pattern = item;
        }
        ASSERT_NE(pattern, nullptr);
        pattern->trigger();  // answered Cancel
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked.front(), c.asked);
        EXPECT_STREQ(Record().FrameSyncPattern, c.text);
    }
}

TEST_F(SimFormTest, TheDeviationAndFilterActOnTheCardAtOnce) {
    // Empties the record of calls made while the page was built, so the next Take returns only
    // what the scroll bar caused.
    simulator.Take();
    form->ScrollBarDeviation->setValue(3000);
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"SetDeviation 3000"});
    EXPECT_EQ(form->LabelDeviation->text(), "BaseBand 3.000 Vpp");
    QAction* filter = form->MenuPremodFilter->findChild<QAction*>("SubMenuPremodFilter2");
    ASSERT_NE(filter, nullptr);
    filter->trigger();
    EXPECT_EQ(simulator.filter, 2);
    EXPECT_EQ(form->LabelPremodFilter->text(), "Pre Mod 1600 kHz");
    // Deviation and filter go straight to the card, so there is nothing left to load and the page
    // stays unmarked.
    EXPECT_FALSE(form->NotLoaded());
}

// At the window's own size every text shows whole: the pattern's 32
// binary digits, the grids' headings.
TEST_F(SimFormTest, EveryTextShowsWholeAtTheWindowsSize) {
    EXPECT_EQ(form->LabelBinary->text(), "11111110011010110010100001000000");  // FE6B2840
    EXPECT_EQ(::test::ClippedTexts(*form), std::vector<std::string>{});
    // Looks again with the values in hex, because 0xBEEF needs six characters where 48879 needs
    // five.
    QTest::mouseClick(form->CheckBoxUniqueHex, Qt::LeftButton);
    EXPECT_EQ(::test::ClippedTexts(*form), std::vector<std::string>{});
}

}  // namespace
}  // namespace screens::test
