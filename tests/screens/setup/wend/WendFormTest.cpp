/*
 * Drives the Wend setup window through its menus, its load button and a status update, and checks
 * what its labels, lamps and gauges then show. The fixture builds the window on recording cards
 * and scripted prompts, so no hardware or dialog is involved. Menu edits change only the window
 * and its settings until a load sends them, and the recorded calls prove that order. Status takes
 * a separate path, from a filled snapshot through UpdateStatus to the widgets.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/wend/WendSetupMMIUnit.h"
#include "support/MenuItems.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

class WendFormTest : public ::testing::Test {
  protected:
    wend::TWendSetupMMIForm& Form() {
        // Built at the first call, so a test can prepare the cards beforehand; later calls return
        // the same window.
        if (!form_) {
            wend::WendPageEnvironment environment;
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            environment.sleepMs = [](int) {};
            form_ = std::make_unique<wend::TWendSetupMMIForm>(
                nullptr, cards, std::move(environment), nullptr, nullptr);
            form_->resize(731, 500);
            // isVisible() is true only for a child whose parents are shown, so the visibility
            // checks need a shown window.
            form_->show();
        }
        return *form_;
    }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    int edited = 0;
    // Declared last and so destroyed first, while the prompts and the counter its environment
    // points to still exist.
    std::unique_ptr<wend::TWendSetupMMIForm> form_;
};

TEST_F(WendFormTest, MenuEditsShowAndLoadClearsSettingsNotLoaded) {
    wend::TWendSetupMMIForm& form = Form();
    EXPECT_EQ(form.LabelBitRate->text(), "1.024 Mbps");
    EXPECT_EQ(form.LabelLoopBw->text(), "AUTO");
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    EXPECT_EQ(form.PanelSetup->toolTip(), "Right click to set up the bitsync");

    MenuItem(form.MenuSetup, {"Demod Format", "SOQPSK"})->trigger();
    EXPECT_EQ(form.LabelDemodFormat->text(), "SOQPSK");
    EXPECT_FALSE(form.LabelFmDemodIndex->isVisible());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    MenuItem(form.MenuSetup, {"Derandomizer On"})->trigger();
    EXPECT_EQ(form.LabelDerandomizer->text(), "On");
    EXPECT_TRUE(form.ItemDerandomizer->isChecked());
    EXPECT_GT(edited, 0);

    QTest::mouseClick(form.ButtonLoad, Qt::LeftButton);
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
    MenuItem(form.MenuSetup, {"Reset"})->trigger();
    // The menu edits have sent nothing themselves: the first two calls come from the load click,
    // the last from Reset.
    EXPECT_EQ(cards.Take(), (std::vector<std::string>{"LoadWend rate 1024000",
                                                      "UpdateStreamSummary", "ResetWend"}));
}

TEST_F(WendFormTest, StatusShowsLampsGaugesAndSlider) {
    wend::TWendSetupMMIForm& form = Form();
    streamcards::SetupStatusSnapshot status;
    // The defaults go in first because they would overwrite the fields set below. What is not set
    // afterwards, such as the present lamp, shows its default.
    setup::SetWendStatusDefaults(status.wend);
    status.wend.SignalLocked = 1;
    status.wend.SignalQualityNumber = 80;
    status.wend.SignalStrengthDbm = -7.5;
    status.wend.FmDemodIndex = 4;
    form.UpdateStatus(status);
    EXPECT_EQ(form.LabelQualityNumber->text(), "80");
    EXPECT_EQ(form.LabelSignalStrength->text(), "-7.5");
    EXPECT_EQ(form.LabelStatusFmIndex->text(), "0.64");
    EXPECT_EQ(form.ShapeLocked->Colour(), panels::kGreen);
    EXPECT_EQ(form.ShapePresent->Colour(), panels::kRed);
    EXPECT_FALSE(form.ShapeSaturation->isVisible());
    EXPECT_EQ(form.GaugeQuality->value(), 80);
    // The gauge takes whole numbers and drops the fraction towards zero, -7.5 to -7, while the
    // label keeps it.
    EXPECT_EQ(form.GaugeStrength->value(), -7);
    // The slider works in hundredths of the index: 0.64 stands at 64.
    EXPECT_EQ(form.SliderIndex->value(), 64);
    EXPECT_EQ(form.PanelFrameLock->LabelClock->text(), "INVALID CLOCK");
}

}  // namespace
}  // namespace screens::test
