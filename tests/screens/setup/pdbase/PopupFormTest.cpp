/*
 * Drives the parameter popup through its edit field, tabs, grids and handlers, and reads the
 * outcome from the widgets, the recorded message boxes and the global drag item. Open builds the
 * form on the databases as they stand, so a test loads its streams first. Where a file is to be
 * chosen, the handler must be set before the call that asks for it. The grid and drag handlers are
 * called directly, so no real mouse drag takes place.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>

#include "PopupFixture.h"
#include "common/FileDialogs.h"
#include "screens/setup/pdbase/OrvanePopupPdbaseUnit.h"
#include "screens/setup/pdbase/ParamDragData.h"

namespace screens::test {
namespace {

class PopupFormTest : public PopupTest {
  protected:
    void TearDown() override {
        // The form was given pointers to the databases, so it must go before PopupTest::TearDown
        // frees them.
        form_.reset();
        // The handlers set by the tests hold references to local variables of the test body, which
        // are gone by now. Clearing the handler also lets the next test start with file dialogs
        // that count as cancelled.
        common::SetFileDialogHandler({});
        PopupTest::TearDown();
    }

    // Passes a pointer for every database whatever the count, so count alone tells the form how
    // many tabs to show. The databases stay owned by __gPDbaseAry, and the form by the fixture. A
    // second call would replace the first form.
    TOrvanePopupPdbaseForm& Open(int count) {
        setup::pdbaseclass* databases[setup::kPdbaseCount];
        for (int i = 0; i < setup::kPdbaseCount; ++i) databases[i] = setup::__gPDbaseAry[i].get();
        form_ = std::make_unique<TOrvanePopupPdbaseForm>(nullptr, databases, count, 0);
        return *form_;
    }

    // Reduces the recorded boxes to their texts, so a test can compare the whole list and notice a
    // box too many as well as a wrong one.
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : platform::UnattendedBoxes()) texts.push_back(box.text);
        return texts;
    }

    std::unique_ptr<TOrvanePopupPdbaseForm> form_;
};

TEST_F(PopupFormTest, ShowsOneTabADatabaseWithItsParametersInFileOrder) {
    LoadStream(0, {"ZETA", "ALPHA"});
    LoadStream(1, {"B1"});
    TOrvanePopupPdbaseForm& form = Open(2);
    EXPECT_EQ(form.windowTitle(), "Parameter Database");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Hidden tabs exist too and carry their titles. The loop therefore runs over all kPdbaseCount
    // tabs and expects only the first two to be visible.
    for (int tab = 0; tab < setup::kPdbaseCount; ++tab) {
        EXPECT_EQ(form.PageControl->isTabVisible(tab), tab < 2) << tab;
        EXPECT_EQ(form.PageControl->tabText(tab), QString("Stream %1").arg(tab + 1));
    }
    EXPECT_EQ(form.CurrentTab(), 0);
    TStringGrid* grid = form.Grid(0);
    ASSERT_EQ(grid->rowCount(), 2);
    // The cell holds the name in its stored form, padded to 18 characters, and ZETA stays before
    // ALPHA because the grid does not sort.
    EXPECT_EQ(grid->item(0, 0)->text(), "ZETA              ");
    EXPECT_EQ(grid->item(1, 0)->text(), "ALPHA             ");
    EXPECT_EQ(grid->item(1, 1)->text().trimmed(), "Desc 1");
    EXPECT_EQ(form.Grid(1)->rowCount(), 1);
    // The drag item compares this very name to recognise its source, so a grid reporting another
    // class name could not deliver a drop.
    EXPECT_STREQ(grid->metaObject()->className(), "TStringGrid");
}

TEST_F(PopupFormTest, FindSelectsTheNamedParameterOrSaysItIsMissing) {
    LoadStream(0, {"ZETA", "ALPHABET", "ALPHA"});
    TOrvanePopupPdbaseForm& form = Open(1);

    form.EditFind->setText("alpha");
    // Setting the text has already moved to row 1, ALPHABET, as the first name with that start.
    // The button needs the whole name and goes on to row 2. It also writes the name it searched
    // for back into the field, in upper case and padded.
    form.ButtonFindClick();
    EXPECT_EQ(form.EditFind->text(), "ALPHA             ");
    EXPECT_EQ(form.Grid(0)->currentRow(), 2);
    EXPECT_TRUE(BoxTexts().empty());

    form.EditFind->setText("gamma");
    form.ButtonFindClick();
    EXPECT_EQ(form.Grid(0)->currentRow(), 2) << "selection stays";
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{"The parameter GAMMA              Not found..check spelling"}));
}

// The search ignores blanks and hyphens, so "z e" looks for ZE and "alpha-" for ALPHA. A leading
// digit turns into an underscore, which is why "1" finds _1ST in row 3. The lowest matching row
// wins: ALPHABET in row 1 comes before ALPHA in row 2.
TEST_F(PopupFormTest, TypingMovesToTheFirstNameWithThatStart) {
    LoadStream(0, {"ZETA", "ALPHABET", "ALPHA", "_1ST"});
    TOrvanePopupPdbaseForm& form = Open(1);
    struct Case {
        const char* typed;
        int row;
    } cases[] = {{"alp", 1}, {"z e", 0}, {"1", 3}, {"alpha-", 1}, {"nothing", 1}};
    // The cases share one form and run in order. The last matches no name and expects row 1
    // because the case before it left the selection there.
    for (const Case& c : cases) {
        form.EditFind->setText(c.typed);
        EXPECT_EQ(form.Grid(0)->currentRow(), c.row) << c.typed;
    }
    EXPECT_TRUE(BoxTexts().empty()) << "the prefix search reports nothing";
}

TEST_F(PopupFormTest, TypedLettersAreUpperCaseAndEnterFinds) {
    LoadStream(0, {"ZETA", "ALPHA"});
    TOrvanePopupPdbaseForm& form = Open(1);
    const auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form.EditFind, &down);
    };
    // The key code is the same for all three letters, as the field takes its character from the
    // event's text.
    for (const char* letter : {"a", "l", "P"}) press(Qt::Key_A, letter);
    EXPECT_EQ(form.EditFind->text(), "ALP");
    EXPECT_EQ(form.Grid(0)->currentRow(), 1);
    // ALP starts a name but is not a whole one. Typing it therefore selects a row, while Enter
    // runs the exact search and reports it missing.
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(form.EditFind->text(), "ALP               ");
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{"The parameter ALP                Not found..check spelling"}));
}

// Find searches the program's database of the current tab.
TEST_F(PopupFormTest, FindSearchesTheCurrentTab) {
    LoadStream(0, {"A0", "SHARED"});
    LoadStream(1, {"SHARED", "B1"});
    TOrvanePopupPdbaseForm& form = Open(2);
    form.PageControl->setCurrentIndex(1);
    EXPECT_EQ(form.CurrentTab(), 1);
    // B1 stands in the second stream only, so a search in the first tab's database would raise a
    // box and leave this grid's row alone.
    form.EditFind->setText("b1");
    form.ButtonFindClick();
    EXPECT_EQ(form.Grid(1)->currentRow(), 1);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PopupFormTest, AClickShowsTheParametersInfo) {
    LoadStream(0, {"ZETA", "TEMP 1"});
    TOrvanePopupPdbaseForm& form = Open(1);
    // GridClick works on the current cell, so the row has to be selected before the handler is
    // called.
    form.Grid(0)->setCurrentCell(1, 0);
    form.GridClick();
    EXPECT_EQ(form.LabelMsb->text(), "15");
    EXPECT_EQ(form.LabelNumBits->text(), "16");
    EXPECT_EQ(form.LabelEuc->text(), "0.5");
    EXPECT_EQ(form.LabelPlusB->text(), "-3.25");
    EXPECT_EQ(form.LabelSpecialSolve->text(), "Word Swap");
    // Row 1 has the hardware fields 200 to 207. The caption takes fields 0, 1, 2 and 4 and passes
    // over 203, the frame stop. The blank inside "TEMP 1" is dropped from the name.
    EXPECT_EQ(form.windowTitle(),
              "Param Info : TEMP1 ( Fr 200  Wd 201  Fr Int 202  Wd Int 204   )");
    EXPECT_TRUE(form.Grid(0)->dragEnabled()) << "double-click mode drags on the next press";
    // A click switches dragging on and a double click switches it off again.
    form.GridDblClick();
    EXPECT_FALSE(form.Grid(0)->dragEnabled());
}

TEST_F(PopupFormTest, ADragFromTheFirstTabCarriesTheSelectedParameter) {
    LoadStream(0, {"ZETA", "TEMP 1", "PRESS"});
    TOrvanePopupPdbaseForm& form = Open(1);
    TStringGrid* grid = form.Grid(0);
    grid->setCurrentCell(1, 0);

    // Records the selected row in the global item and returns with the drag still marked, so the
    // lines below can look at it as a drop target would.
    form.GridStartDrag();
    // What the simulator page checks and reads while the drag lasts.
    EXPECT_TRUE(__gListDragDrop->IsStringGridDragSource(grid->metaObject()->className()));
    std::unique_ptr<QMimeData> data = MakeParamDragMimeData(*__gListDragDrop);
    ASSERT_NE(data, nullptr);
    const std::optional<ParamDragRecord> record = ReadParamDragMimeData(*data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ParamIndex, 1);
    EXPECT_EQ(record->StartWord, int(FieldOf(1, 1)));
    EXPECT_EQ(record->WordInterval, int(FieldOf(1, 4)));
    EXPECT_EQ(record->StartFrame, int(FieldOf(1, 0)));
    EXPECT_EQ(record->FrameInterval, int(FieldOf(1, 2)));
    EXPECT_STREQ(record->ParamName, "TEMP1             ");

    // Ending the drag resets the item. From here on no MIME data can be made, although the row is
    // still selected in the grid.
    form.GridEndDrag();
    EXPECT_FALSE(__gListDragDrop->Dragging());
    EXPECT_EQ(MakeParamDragMimeData(*__gListDragDrop), nullptr);
}

TEST_F(PopupFormTest, ADragWithNoRowSelectedCarriesNothing) {
    LoadStream(0, {});
    TOrvanePopupPdbaseForm& form = Open(1);
    // An empty database leaves the grid without a current row, so the handler must not mark a
    // drag.
    form.GridStartDrag();
    EXPECT_FALSE(__gListDragDrop->Dragging());
    EXPECT_EQ(MakeParamDragMimeData(*__gListDragDrop), nullptr);
}

TEST_F(PopupFormTest, WithoutDatabasesTheTabsStayEmpty) {
    // A null array is allowed, and the count still decides the tabs: with 3, tabs 0 to 2 show and
    // tab 3 does not. The handlers called below have to manage without a database.
    TOrvanePopupPdbaseForm form(nullptr, nullptr, 3, 0);
    EXPECT_TRUE(form.PageControl->isTabVisible(2));
    EXPECT_FALSE(form.PageControl->isTabVisible(3));
    EXPECT_EQ(form.Grid(0)->rowCount(), 0);
    form.GridClick();
    form.GridStartDrag();
    EXPECT_FALSE(__gListDragDrop->Dragging());
    form.SpeedButtonOpenClick();
    EXPECT_EQ(form.windowTitle(), "Parameter Database");
}

TEST_F(PopupFormTest, WithNoCountTheFirstDatabaseIsLoadedFromTheChosenFile) {
    const std::string file = WriteNames("CHOSEN.PDB", {"ONE", "TWO"});
    std::vector<common::FileDialogRequest> asked;
    // Has to be in place before Open, because with a count of 0 the form asks for a file while it
    // is being constructed.
    common::SetFileDialogHandler([&](const common::FileDialogRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(file);
    });
    TOrvanePopupPdbaseForm& form = Open(0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].defaultExtension, "PDB");
    EXPECT_EQ(setup::__gPDbaseAry[0]->ParamCount(), 2);
    EXPECT_EQ(form.Grid(0)->rowCount(), 2);
    // The first tab shows although the count was 0, since its database has just been loaded.
    EXPECT_TRUE(form.PageControl->isTabVisible(0));
    EXPECT_FALSE(form.PageControl->isTabVisible(1));
}

TEST_F(PopupFormTest, OpenNewPdbaseReplacesTheFirstTabOrChangesNothingWhenCancelled) {
    LoadStream(0, {"OLD"});
    TOrvanePopupPdbaseForm& form = Open(1);
    form.SpeedButtonOpenClick();  // no dialog handler: cancelled
    EXPECT_EQ(form.Grid(0)->rowCount(), 1);
    EXPECT_EQ(form.Grid(0)->item(0, 0)->text(), "OLD               ");

    const std::string file = WriteNames("NEW.PDB", {"N1", "N2", "N3"});
    // Set only now, so the same button first ran as a cancelled dialog and now gets a file. The
    // three new rows must replace the old one, not follow it.
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) { return std::optional<std::string>(file); });
    form.SpeedButtonOpenClick();
    EXPECT_EQ(form.Grid(0)->rowCount(), 3);
    EXPECT_EQ(form.Grid(0)->item(2, 0)->text(), "N3                ");
}

// The selected row is drawn in the selection's colour from the cell's edge.
TEST_F(PopupFormTest, SelectedRowIsDrawnHighlighted) {
    LoadStream(0, {"A", "B"});
    TOrvanePopupPdbaseForm& form = Open(1);
    form.show();
    TStringGrid* grid = form.Grid(0);
    grid->setCurrentCell(1, 0);
    const QImage image = grid->viewport()->grab().toImage();
    const QRect selected = grid->visualRect(grid->model()->index(1, 0));
    const QRect other = grid->visualRect(grid->model()->index(0, 0));
    // The window is not active offscreen; either group's colour is right.
    const auto isHighlight = [&](const QColor& colour) {
        return colour == grid->palette().color(QPalette::Active, QPalette::Highlight) ||
               colour == grid->palette().color(QPalette::Inactive, QPalette::Highlight);
    };
    // One pixel inside the left edge, at half height, lies on the cell's background and not on its
    // text, so the colour read is that of the row itself.
    EXPECT_TRUE(isHighlight(image.pixelColor(selected.left() + 1, selected.center().y())));
    EXPECT_FALSE(isHighlight(image.pixelColor(other.left() + 1, other.center().y())));
}

}  // namespace
}  // namespace screens::test
