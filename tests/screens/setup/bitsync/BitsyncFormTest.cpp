/*
 * Drives the real bit-sync form with menu triggers and mouse clicks, and checks both the widgets
 * and the record behind them. The recording cards hold that record and log the calls that reach
 * the card.
 */
#include <gtest/gtest.h>

#include "BitsyncFormFixture.h"
#include "support/MenuItems.h"
#include "support/RecordingDevices.h"

namespace screens::test {
namespace {

class BitsyncFormTest : public BitsyncFormFixture<RecordingDeviceCards> {
  protected:
    // Form() builds the page and runs its first load, so options the page is to start with must be
    // set before that call.
    void SetUp() override {
        cards.bitsync.options.HasLinkAnalysis = 1;
        cards.bitsync.options.HasConfidenceSums = 1;
    }
};

TEST_F(BitsyncFormTest, ConstructionLoadsOnceWithBerTestingOff) {
    // Both flags start at 1, so "ber 0 forced 0" in the recorded load shows that construction
    // cleared them.
    cards.bitsync.setup.BerTestingEnabled = 1;
    cards.bitsync.setup.KnownErrorMode = 1;
    bitsync::TBitsyncSetupMMIForm& form = Form();
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"LoadBitsync rate 1024000 ber 0 forced 0"});
    EXPECT_FALSE(form.CheckBoxViewExtended->isChecked());
    EXPECT_TRUE(form.CheckBoxViewExtended->isVisible());
    EXPECT_FALSE(form.PanelExtended->isVisible());
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(form.LabelInputCode->text(), "NRZL");
}

TEST_F(BitsyncFormTest, MenuEditsShowAndMarkNotLoaded) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    // 20,000,000 is written past the form; choosing BIOL then lowers it to the bi-phase limit of
    // 12,500,000.
    cards.bitsync.setup.BitRate = 20'000'000;
    MenuItem(form.MenuSetup, {"Input Code", "BIOL"})->trigger();
    EXPECT_EQ(cards.bitsync.setup.BitRate, 12'500'000u);
    EXPECT_EQ(form.LabelInputCode->text(), "BIOL");
    EXPECT_EQ(form.LabelBitRate->text(), "12.5 Mbps");
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();
    EXPECT_EQ(form.LabelFilterMethod->text(), "USE RRC FILTER");
    QTest::mouseClick(form.CheckBox90Deg, Qt::LeftButton);
    EXPECT_EQ(cards.bitsync.setup.Do90DegClkOut, 1);
    EXPECT_EQ(form.InputCodeItems[3]->objectName(), "SubMenuInputCode3");
    QTest::mouseClick(form.ButtonLoadBitsync, Qt::LeftButton);
    // The load runs on the page's worker, so the label hides only once its result has been shown.
    Settle();
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
}

}  // namespace
}  // namespace screens::test
