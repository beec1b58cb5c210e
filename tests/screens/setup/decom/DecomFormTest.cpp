/*
 * Drives the decommutator setup form through its menus, buttons and status calls, and reads back
 * its labels, lamps and the record behind them. Each test gets the form from Form(), which builds
 * it over the fixture's recording cards and scripted prompts, so device flags and record fields
 * set before that first call are what the form starts from. An edit travels from a menu item,
 * radio button or word dialog into the record, which the test reads through Record(). Prompt
 * answers must be queued before the item that asks is triggered.
 */
#include <QAction>
#include <QImage>
#include <QTest>
#include <cstring>

#include "DecomRulesFixture.h"
#include "screens/setup/decom/DecomMsbWlUnit.h"
#include "screens/setup/decom/DecomSetupMMIUnit.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"
#include "setup/PatternText.h"
#include "support/MenuItems.h"

namespace screens::test {
namespace {

// The item of that caption in the menu or its submenus, by path.
QAction* Item(QMenu* menu, std::initializer_list<QString> path) { return MenuItem(menu, path); }

class DecomFormTest : public DecomRulesTest {
  protected:
    // Builds the form on the first call and returns the same one until form_ is reset, so a test
    // can prepare the record first. The form has to be shown: isVisible() on a child widget is
    // false while its window is hidden, and the visibility checks would fail.
    decom::TDecomSetupMMIForm& Form() {
        if (!form_) {
            form_ =
                std::make_unique<decom::TDecomSetupMMIForm>(nullptr, cards, Environment(), nullptr);
            form_->resize(731, 500);
            form_->show();
        }
        return *form_;
    }

    // Being a member of the derived fixture, the form is destroyed before the cards and prompts it
    // was given, which live in the base.
    std::unique_ptr<decom::TDecomSetupMMIForm> form_;
};

TEST_F(DecomFormTest, ShowsTheRecordAndMarksAnEditNotLoaded) {
    decom::TDecomSetupMMIForm& form = Form();
    EXPECT_EQ(form.LabelWordsPerMinorFrame->text(), "256");
    EXPECT_EQ(form.LabelSubframeMode->text(), "SFID");
    EXPECT_EQ(form.Fsp.pattern->text(), "FE6B2840");
    EXPECT_TRUE(form.Fsp.radioHex->isChecked());
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    EXPECT_FALSE(form.ButtonRestartAfterDump->isVisible());
    EXPECT_EQ(form.PanelMinorFrame->toolTip(), "Right click to set minor frame info");
    // Building and showing the form must not count as an edit; markSetupEdited in the environment
    // raises this count.
    EXPECT_EQ(edited, 0);

    Item(form.MenuMajorFrame, {"Bit Order", "LSB FIRST"})->trigger();
    EXPECT_EQ(form.LabelBitOrder->text(), "LSB FIRST");
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    EXPECT_GT(edited, 0) << "the owner hears of the edit";

    // The answer is queued first because triggering the item asks for the number at once.
    prompts.numbers = {{panels::SetupPrompts::Answer::Taken, 512}};
    Item(form.MenuMajorFrame, {"Words Per Minor Frame"})->trigger();
    EXPECT_EQ(form.LabelWordsPerMinorFrame->text(), "512");

    // Loading hands the edited record to the cards, so they see 512 words, and clears the "not
    // loaded" mark.
    form.ButtonLoadDecomClick();
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    EXPECT_EQ(cards.loadedWords, 512);
}

TEST_F(DecomFormTest, WordAttributesAcceptCopiesBackAndCancelChangesNothing) {
    decom::TDecomSetupMMIForm& form = Form();
    const auto before = std::make_unique<setup::DecomSetupRecord>(Record());
    // The runner receives the dialog when the button is clicked and plays the user's part, so the
    // test never waits on a modal window.
    form.SetWordDialogRunner([](decom::TDecomMsbWlDlg& dialog) {
        dialog.GridMouseDown(2, false, false);
        dialog.MenuItemClick(decom::WordAttribute::WordLength, 9);
        dialog.ButtonCancelClick();
    });
    form.ButtonWordAttributesClick();
    EXPECT_EQ(std::memcmp(before.get(), &Record(), sizeof(Record())), 0);
    EXPECT_FALSE(form.ChangedSinceSave());
    EXPECT_FALSE(form.NotLoaded());

    form.SetWordDialogRunner([](decom::TDecomMsbWlDlg& dialog) {
        dialog.GridMouseDown(3, false, false);
        // The true flag extends the selection from word 3 to word 7 instead of starting a new one,
        // so the length set next goes to five words.
        dialog.GridMouseDown(7, true, false);
        dialog.MenuItemClick(decom::WordAttribute::WordLength, 9);
        dialog.ButtonAcceptClick();
    });
    form.ButtonWordAttributesClick();
    for (int word = 1; word <= 8; ++word) {
        // The grid counts words from 1 and the record from 0: words 3 to 7 are Words[2] to
        // Words[6], and words 1, 2 and 8 keep 16 bits.
        EXPECT_EQ(Record().Words[word - 1].WordLen, word >= 3 && word <= 7 ? 9u : 16u) << word;
    }
    EXPECT_TRUE(form.ChangedSinceSave());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());

    // Accept without an edit copies back but marks nothing.
    form.SetChangedSinceSave(false);
    // Both flags are still up from the accepted edit above and would hide whether this Accept
    // raises them.
    form.SetNotLoaded(false);
    form.SetWordDialogRunner([](decom::TDecomMsbWlDlg& dialog) { dialog.ButtonAcceptClick(); });
    form.ButtonWordAttributesClick();
    EXPECT_FALSE(form.NotLoaded());
    EXPECT_EQ(Record().Words[4].WordLen, 9u);
}

TEST_F(DecomFormTest, OctalOnAPatternWithDontCareDigitsLeavesBinaryChecked) {
    Record().FspLength = 24;
    Record().FspRadix = setup::kRadixBinary;
    std::strcpy(Record().Fsp, "0110101100101000XXXX0000");
    decom::TDecomSetupMMIForm& form = Form();
    // 24 bits divide into groups of three, so the length allows octal; it is the X digits that
    // stop the conversion after the click.
    ASSERT_TRUE(form.Fsp.radioOctal->isEnabled());
    // Qt checks a radio button as part of the click, so on a refusal the form itself has to move
    // the check back to binary.
    QTest::mouseClick(form.Fsp.radioOctal, Qt::LeftButton);
    EXPECT_TRUE(form.Fsp.radioBinary->isChecked());
    EXPECT_FALSE(form.Fsp.radioOctal->isChecked());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{panels::kDontCareText});
    EXPECT_EQ(Record().FspRadix, setup::kRadixBinary);
}

// Whether a radix button converts the pattern or not, the checked button is
// the radix the record holds, and "Pattern" asks in it.
TEST_F(DecomFormTest, ARadixButtonLeavesTheButtonsOnTheRecordsRadix) {
    struct Case {
        const char* name;
        bool frameSync;
        std::uint32_t radix;
        const char* text;
        std::uint32_t clicked;
        std::uint32_t held;
        const char* asked;
    };
    // The third case starts in hex but ends in binary, because the form shows a pattern with
    // don't-care digits in binary before the click comes. Each hex digit becomes four bits and X
    // becomes XXXX, so 6B28X0 reads 0110101100101000XXXX0000, and the refused octal click leaves
    // it there.
    const Case cases[] = {
        {"URC text that reads in no radix", false, setup::kRadixHex, "GG", setup::kRadixOctal,
         setup::kRadixHex, "Input Pattern: Enter the URC pattern in HEX (GG)"},
        {"URC with don't-care digits", false, setup::kRadixOctal, "7X0X0X07", setup::kRadixHex,
         setup::kRadixOctal, "Input Pattern: Enter the URC pattern in OCTAL (7X0X0X07)"},
        {"FSP with don't-care digits, shown in binary", true, setup::kRadixHex, "6B28X0",
         setup::kRadixOctal, setup::kRadixBinary,
         "Input Pattern: Enter the FSP pattern in BINARY (0110101100101000XXXX0000)"},
        {"URC that converts", false, setup::kRadixHex, "6B2840", setup::kRadixOctal,
         setup::kRadixOctal, "Input Pattern: Enter the URC pattern in OCTAL (32624100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset Form() would return the previous case's form, built on the previous
        // record.
        form_.reset();
        Record().eSyncMethod = 3;  // URC: both panels shown
        setup::DecomSetupRecord& record = Record();
        (c.frameSync ? record.FspLength : record.UrcFspLength) = 24;
        (c.frameSync ? record.FspRadix : record.UrcFspRadix) = c.radix;
        std::strcpy(c.frameSync ? record.Fsp : record.UrcFsp, c.text);
        decom::TDecomSetupMMIForm& form = Form();
        decom::PatternPanel& panel = c.frameSync ? form.Fsp : form.Urc;
        // The order must match the radix numbers, since both the clicked and the held radix index
        // this array.
        QRadioButton* buttons[] = {panel.radioBinary, panel.radioOctal, panel.radioHex};
        ASSERT_TRUE(buttons[c.clicked]->isEnabled());
        QTest::mouseClick(buttons[c.clicked], Qt::LeftButton);
        EXPECT_EQ(c.frameSync ? record.FspRadix : record.UrcFspRadix, c.held);
        for (std::uint32_t radix = 0; radix < 3; ++radix) {
            EXPECT_EQ(buttons[radix]->isChecked(), radix == c.held) << radix;
        }
        prompts.asked.clear();
        Item(panel.menu, {"Pattern"})->trigger();  // answered Cancel
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_EQ(prompts.asked.front(), c.asked);
    }
}

// The file state comes ten times a second from the main window's menu
// refresh: it enables, disables, shows and hides, and refreshes nothing.
TEST_F(DecomFormTest, TheFileStateEnablesAndShowsWithoutARefresh) {
    cards.devices.simulator = true;  // a refresh's simulator follow step is recorded
    decom::TDecomSetupMMIForm& form = Form();
    // Empties the call log, so the check at the end sees only what ShowFileState causes.
    cards.Take();
    // A refresh would bring 300 into the label; the last check still finds 256.
    Record().WordsPerFrame = 300;  // not refreshed yet

    form.ShowFileState(true, "/x/USER/SERVERFILES/DDBASE/DecomRawRecord.BOV");
    EXPECT_FALSE(form.PanelMajorFrame->isEnabled());
    EXPECT_FALSE(form.Fsp.panel->isEnabled());
    EXPECT_FALSE(form.ButtonLoadDecom->isEnabled());
    EXPECT_FALSE(form.ItemSetMaxFpi->isEnabled());
    EXPECT_TRUE(form.ItemWordsPerMinorFrame->isVisible());

    // The file no longer locks the panels, but the false flag hides the items that change the
    // frame size and disables their boxes.
    form.ShowFileState(false, "/x/USER/SERVERFILES/DDBASE/RUN1.BOV");
    EXPECT_TRUE(form.PanelMajorFrame->isEnabled());
    EXPECT_TRUE(form.ButtonLoadDecom->isEnabled());
    EXPECT_FALSE(form.ItemWordsPerMinorFrame->isVisible());
    EXPECT_FALSE(form.ItemFramesPerInterrupt->isVisible());
    EXPECT_FALSE(form.CheckBoxFacEnable->isEnabled());

    form.ShowFileState(true, "/x/USER/SERVERFILES/DDBASE/RUN1.BOV");
    EXPECT_TRUE(form.ItemWordsPerMinorFrame->isVisible());
    EXPECT_TRUE(form.CheckBoxMajorFrameMode->isEnabled());
    EXPECT_TRUE(cards.Take().empty()) << "no refresh ran";
    EXPECT_EQ(form.LabelWordsPerMinorFrame->text(), "256");
}

TEST_F(DecomFormTest, TheLiveStatusShowsLocksClockAndBitSync) {
    cards.devices.bitsync = true;
    decom::TDecomSetupMMIForm& form = Form();
    streamcards::SetupStatusSnapshot status;
    status.minorPerMajor = 64;
    status.minorLock = 2;
    status.majorLock = 0;
    status.clockValid = true;
    status.bitRate = 5'000'000;
    status.polarityInverted = true;
    status.hasBitsync = true;
    status.bitsyncState = 4;
    form.UpdateStatus(status);
    EXPECT_EQ(form.LabelClockRate->text(), "5.0 Mbps");
    EXPECT_EQ(form.LabelClock->text(), "VALID CLOCK");
    EXPECT_EQ(form.LabelMinorFrame->text(), "LOCK");
    EXPECT_EQ(form.ShapeMinorFrame->Colour(), panels::kGreen);
    EXPECT_EQ(form.LabelMajorFrame->text(), "VERIFY");
    EXPECT_TRUE(form.LabelMajorFrame->isVisible());
    EXPECT_TRUE(form.LabelDataInverted->isVisible());
    EXPECT_EQ(form.LabelBsStatus->text(), "ERROR");
    EXPECT_EQ(form.ShapeBsStatus->Colour(), panels::kRed);

    // With one minor frame per major frame there is no major frame lock to show. The minor lock is
    // still 2, yet its lamp goes silver because the clock is no longer valid.
    status.minorPerMajor = 1;
    status.clockValid = false;
    form.UpdateStatus(status);
    EXPECT_FALSE(form.LabelMajorFrame->isVisible());
    EXPECT_EQ(form.ShapeMinorFrame->Colour(), panels::kSilver);
}

TEST_F(DecomFormTest, TheSfidPictureMarksTheCounterBitsRed) {
    decom::TDecomSetupMMIForm& form = Form();
    const QImage picture = form.ImageSfid->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    // 16 cells, bit 0 at the right: the defaults count 0-63 in bits 0-5.
    const int y = picture.height() / 4;
    const auto tick = [&](int bit) {
        return picture.pixelColor(panels::SfidTickX(picture.width(), 16, bit), y);
    };
    // Bit 3 lies inside the six counter bits and bit 9 outside them, so one sample of each shows
    // both colours.
    EXPECT_EQ(tick(3), panels::ColourOf(panels::kRed));
    EXPECT_EQ(tick(9), panels::ColourOf(panels::kGrey));
}

}  // namespace
}  // namespace screens::test
