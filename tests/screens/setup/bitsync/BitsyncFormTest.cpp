#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>

#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "screens/setup/panels/PanelColours.h"
#include "support/MenuItems.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

class BitsyncFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cards.bitsync.options.HasLinkAnalysis = 1;
        cards.bitsync.options.HasConfidenceSums = 1;
        cards.bitsync.options.ClockCount = 4242;
        cards.bitsync.options.PllLocked = 1;
    }

    bitsync::TBitsyncSetupMMIForm& Form() {
        if (!form_) {
            bitsync::BitsyncPageEnvironment environment;
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            form_ = std::make_unique<bitsync::TBitsyncSetupMMIForm>(
                nullptr, cards, std::move(environment), nullptr, nullptr);
            form_->resize(731, 500);
            form_->show();
        }
        return *form_;
    }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    int edited = 0;
    std::unique_ptr<bitsync::TBitsyncSetupMMIForm> form_;
};

TEST_F(BitsyncFormTest, ConstructionLoadsOnceWithBerTestingOff) {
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
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
}

// The extended view: its poll thread reads while the view is open, and
// stops when the page is hidden, which also closes the view (its click runs).
TEST_F(BitsyncFormTest, TheExtendedViewPollsUntilThePageIsHidden) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    cards.Take();
    QTest::mouseClick(form.CheckBoxViewExtended, Qt::LeftButton);
    ASSERT_TRUE(form.PanelExtended->isVisible());
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    status.bitsyncPercentages = 60;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (form.LabelLaClockCount->text() != "4242" &&
           std::chrono::steady_clock::now() < deadline) {
        form.UpdateStatus(status);
        QTest::qWait(20);
    }
    EXPECT_EQ(form.LabelLaClockCount->text(), "4242");
    EXPECT_TRUE(form.PollThreadRuns());
    EXPECT_EQ(form.LedRow.lamps[2]->Colour(), panels::kGreen);  // "PLL Lock"
    EXPECT_EQ(form.LabelConfidence->text(), "60 % ");

    form.hide();
    EXPECT_FALSE(form.PollThreadRuns());
    EXPECT_FALSE(form.CheckBoxViewExtended->isChecked());
    const std::vector<std::string> calls = cards.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadBitsync rate 1024000 ber 0 forced 0"),
              2);  // checked, then unchecked by the hide
}

}  // namespace
}  // namespace screens::test
