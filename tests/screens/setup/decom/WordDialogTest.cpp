/*
 * Runs the word dialog as an operator would, with real mouse clicks on its grid, menu choices and
 * its Accept and Cancel buttons. The fixture fills and shows the dialog before each test. Clicks
 * pass through the grid into the dialog's table, menu choices edit the selected words, and the
 * tests read the outcome from the model, the painted cells and CopyOut. Grid columns count words
 * from 1, while the table and the entries count from 0.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include "screens/setup/decom/DecomMsbWlUnit.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::decom {
namespace {

class WordDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only WordLen is filled in. iWdNum is not numbered here, yet row 0 must still show 20
        // above the last word.
        entries_.resize(20);
        for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].WordLen = 12;
        dialog_.SetUp(entries_.data(), static_cast<int>(entries_.size()));
        dialog_.show();
        // Runs the event loop briefly so that the show and layout events are handled before a test
        // asks for cell positions.
        QTest::qWait(1);
    }

    // A click on the column of word `word` (counted from 1), in the row of the
    // word lengths.
    void ClickWord(int word, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const QModelIndex cell = dialog_.Model().index(1, word);
        // The scroll has to come before visualRect, which gives the cell's place in the viewport
        // as it is scrolled now. A click at an older place would hit another word or none.
        dialog_.Grid->scrollTo(cell);
        QTest::mouseClick(dialog_.Grid->viewport(), Qt::LeftButton, keys,
                          dialog_.Grid->visualRect(cell).center());
    }

    // Reads the colour really painted, not the one the model reports. The sample lies three pixels
    // inside the bottom right corner, to keep off the cell's edge and its text.
    QColor CellColour(int word) {
        const QModelIndex cell = dialog_.Model().index(1, word);
        dialog_.Grid->scrollTo(cell);
        const QRect place = dialog_.Grid->visualRect(cell);
        const QImage picture = dialog_.Grid->viewport()->grab().toImage();
        return picture.pixelColor(place.right() - 3, place.bottom() - 3);
    }

    // True needs all four menus, so a false result says that at least one of them is hidden.
    bool MenuItemsVisible() const {
        return dialog_.MenuWordLength->menuAction()->isVisible() &&
               dialog_.MenuBitOrder->menuAction()->isVisible() &&
               dialog_.MenuMasterSlave->menuAction()->isVisible() &&
               dialog_.MenuPassReject->menuAction()->isVisible();
    }

    // Triggers the item directly, without opening the menu. The text must match exactly; if no
    // item matches, nothing happens and the expectations that follow have to catch it.
    void Choose(QMenu* menu, const QString& item) {
        for (QAction* action : menu->actions()) {
            if (action->text() == item) action->trigger();
        }
    }

    std::vector<setup::DecomWordEntry> entries_;
    // Declared after entries_, so the dialog is destroyed before the vector whose data it was
    // given.
    TDecomMsbWlDlg dialog_;
};

TEST_F(WordDialogTest, ShowsItsCaptionRowsAndOneColumnPerWord) {
    EXPECT_EQ(dialog_.windowTitle(), "Adjust Word Length, MSB First, & Master/Slave");
    EXPECT_TRUE(dialog_.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog_.Model().rowCount(), 5);
    // Twenty words and the title column in front of them.
    EXPECT_EQ(dialog_.Model().columnCount(), 21);
    EXPECT_EQ(dialog_.Model().index(3, 0).data().toString(), "Master / Slave");
    EXPECT_EQ(dialog_.Model().index(0, 20).data().toString(), "20");
    EXPECT_EQ(dialog_.Model().index(2, 5).data().toString(), "MSB FIRST");
    EXPECT_EQ(dialog_.Grid->toolTip(), "Right Clcik to Edit, Left Click to select/deselect");
}

TEST_F(WordDialogTest, ShiftClickSelectsARangeDrawnBlueAndEditsItAtOnce) {
    EXPECT_FALSE(MenuItemsVisible()) << "no word selected: the menu shows no item";
    ClickWord(3);
    ClickWord(7, Qt::ShiftModifier);
    for (int word = 1; word <= 9; ++word) {
        EXPECT_EQ(dialog_.Table().Selected(word - 1), word >= 3 && word <= 7) << word;
    }
    EXPECT_TRUE(MenuItemsVisible());
    // Word 5 lies inside the range of 3 to 7 and word 8 just outside it, so both colours are
    // checked.
    EXPECT_EQ(CellColour(5), panels::ColourOf(panels::kBlue));
    EXPECT_EQ(CellColour(8), panels::ColourOf(panels::kWhite));

    Choose(dialog_.MenuWordLength, "8");
    Choose(dialog_.MenuPassReject, "REJECT");
    ClickWord(10, Qt::ControlModifier);
    EXPECT_TRUE(dialog_.Table().Selected(9));
    EXPECT_TRUE(dialog_.Table().Selected(2)) << "ctrl keeps the others";

    QTest::mouseClick(dialog_.ButtonAccept, Qt::LeftButton);
    EXPECT_FALSE(dialog_.Cancelled());
    EXPECT_TRUE(dialog_.Changed());
    // The dialog is a member of the fixture, so its edited entries can still be copied out after
    // Accept has ended it.
    std::vector<setup::DecomWordEntry> back(entries_.size());
    dialog_.CopyOut(back.data());
    for (int word = 1; word <= 9; ++word) {
        const bool edited = word >= 3 && word <= 7;
        EXPECT_EQ(back[word - 1].WordLen, edited ? 8u : 12u) << word;
        EXPECT_EQ(back[word - 1].Reject, edited ? 1 : 0) << word;
    }
}

TEST_F(WordDialogTest, CancelEndsCancelledAndUnchanged) {
    ClickWord(2);
    // The edit comes first so that the false Changed() below is the work of Cancel and not of an
    // untouched dialog.
    Choose(dialog_.MenuBitOrder, "LSB FIRST");
    QTest::mouseClick(dialog_.ButtonCancel, Qt::LeftButton);
    EXPECT_TRUE(dialog_.Cancelled());
    EXPECT_FALSE(dialog_.Changed());
}

TEST_F(WordDialogTest, TheTitleColumnSelectsNothing) {
    ClickWord(0);
    EXPECT_FALSE(dialog_.Table().AnySelected());
    ClickWord(4);
    ClickWord(4);
    EXPECT_TRUE(dialog_.Table().Selected(3)) << "a plain click keeps its word selected";
}

}  // namespace
}  // namespace screens::decom
