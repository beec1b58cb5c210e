#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "platform/Speaker.h"
#include "screens/setup/irig/IrigSetupMMIUnit.h"
#include "support/Beeps.h"
#include "support/MenuItems.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

class IrigFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Beep waiting is switched outside the fixture's own objects, so TearDown turns it back on
        // for the tests that follow. Old beeps are cleared because WarningBeeped would otherwise
        // find those of an earlier test.
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    irig::TIrigSetupMMIForm& Form() {
        if (!form_) {
            irig::IrigPageEnvironment environment;
            // The state is read at each call and not copied, so the form sees the fixture's
            // current value.
            environment.appState = [this] { return appState; };
            environment.prompts = &prompts;
            form_ = std::make_unique<irig::TIrigSetupMMIForm>(
                nullptr, cards, std::move(environment), nullptr, nullptr);
            form_->resize(731, 500);
            // Without this the isVisible() checks would fail, since Qt reports children of an
            // unshown window as not visible.
            form_->show();
        }
        return *form_;
    }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    std::int32_t appState = 6;
    // Declared last and so destroyed first, while the cards and prompts it refers to still exist.
    std::unique_ptr<irig::TIrigSetupMMIForm> form_;
};

TEST_F(IrigFormTest, GeneratorButtonsAndReaderMenuEditTheRecord) {
    irig::TIrigSetupMMIForm& form = Form();
    EXPECT_TRUE(form.RadioIrigB->isChecked());
    EXPECT_TRUE(form.PanelGenerator->isVisible());
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    QTest::mouseClick(form.RadioIrigG, Qt::LeftButton);
    EXPECT_EQ(cards.irig.setup.GeneratorFormat, irig::kCodeG);
    EXPECT_TRUE(form.RadioIrigG->isChecked());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    MenuItem(form.MenuReader, {"IRIG Code", "IRIG A"})->trigger();
    EXPECT_EQ(form.LabelCode->text(), "IRIG A");
    MenuItem(form.MenuReader, {"Input Source", "Internal"})->trigger();
    EXPECT_EQ(form.LabelSource->text(), "Internal RTC");
    EXPECT_EQ(form.LabelStatus->text(), "INTERNAL RTC");
    MenuItem(form.MenuGenerator, {"Track Rate", "Half Speed"})->trigger();
    EXPECT_EQ(form.LabelGeneratorTrack->text(), "HALF RATE");
    QTest::mouseClick(form.ButtonLoadIrig, Qt::LeftButton);
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    // The list holds nothing for the code, source and track choices before the load: they changed
    // the record and the labels only.
    EXPECT_EQ(cards.Take(), (std::vector<std::string>{"LoadIrig", "UpdateStreamSummary"}));
}

TEST_F(IrigFormTest, InAProjectOnlyTheGeneratorIsSeeded) {
    appState = 7;
    irig::TIrigSetupMMIForm& form = Form();
    form.ItemReaderSeedCpu->trigger();
    EXPECT_TRUE(WarningBeeped());
    form.ItemGeneratorSeedCpu->trigger();
    // The reader's refused seed left no call, only the beep. The value -1.000 is what a seed from
    // the computer's time sends.
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"SeedGenerator -1.000"});
}

TEST_F(IrigFormTest, TheSecondChannelShowsNoGeneratorAndTheStatusTicks) {
    cards.devices.daughter = true;
    irig::TIrigSetupMMIForm& form = Form();
    EXPECT_FALSE(form.PanelGenerator->isVisible());
    streamcards::SetupStatusSnapshot status;
    status.hasBitsync = true;
    status.bitsyncState = 2;
    status.irigStatus = 1;
    // One day, then 3661.25 s, which is 1 h, 1 min and 1.25 s. A full 86400 s reads as day 001, so
    // the day field counts from 000.
    status.irigTime = 86400.0 + 3661.25;
    form.UpdateStatus(status);
    EXPECT_EQ(form.LabelStatus->text(), "OK");
    EXPECT_EQ(form.LabelTime->text(), "001:01:01:01.250");
    EXPECT_EQ(form.LabelBsStatus->text(), "LOCK");
}

}  // namespace
}  // namespace screens::test
