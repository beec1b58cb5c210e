// The bit-sync, IRIG and Wend pages in the whole program: the main window
// on the offscreen platform over the real driver library and the stand-in
// kernel driver's virtual cards (a Pell alone on card 1, the Wend on card 2,
// IRIG on both). Each page changes a setting, loads it, and the program
// reads it back from the virtual card. The cards' attach takes seconds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/BitsyncAdapter.h"
#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/irig/IrigSetupMMIUnit.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/wend/WendSetupMMIUnit.h"

namespace {

using screens::cardsetup::PageKind;
using screens::cardsetup::TMfCardSetupMMIForm;

constexpr char kCards[] =
    "[card]\ndaughter-a = pell-v2-20\nbit-rate = 1000000\n\n"
    "[card]\ndaughter-a = wend\nbit-rate = 1250000\n";

class DevicePagesTest : public test::MainFormFixture {
  protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
        WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", kCards);
    }

    // The virtual cards' attach talks to the daughter cards: it takes a while.
    template <class Done>
    static bool ProcessLongUntil(Done done) {
        return ProcessUntil(done, std::chrono::seconds(120));
    }

    // The stream's setup window with the page of that kind shown.
    template <class Page>
    static Page* OpenPage(TOrvaneMainForm& form, int stream, PageKind kind) {
        form.findChild<QAction*>(QString("SubMenuSetupStream%1").arg(stream))->trigger();
        for (auto* window : form.findChildren<TMfCardSetupMMIForm*>()) {
            if (window->Stream() != stream) continue;
            window->SelectPage(kind);
            return dynamic_cast<Page*>(window->Page(kind));
        }
        return nullptr;
    }
};

TEST_F(DevicePagesTest, TheBitsyncPageLoadsABitRateThePellReportsBack) {
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* page = OpenPage<screens::bitsync::TBitsyncSetupMMIForm>(form, 0, PageKind::Bitsync);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return page->isVisible(); }));
    AnswerNextPrompt("2000000");
    page->ItemBitRate->trigger();
    EXPECT_EQ(page->LabelBitRate->text(), "2.0 Mbps");
    EXPECT_TRUE(page->LabelSettingsNotLoaded->isVisible());
    QTest::mouseClick(page->ButtonLoadBitsync, Qt::LeftButton);
    // The load runs on the page's worker; the label goes when it is done.
    EXPECT_TRUE(ProcessUntil([&] { return !page->LabelSettingsNotLoaded->isVisible(); }));

    // The Pell reports the rate it was programmed with. A read that meets
    // the status poll's read answers at once without reading: try again.
    setup::BitsyncOptionsRecord options{};
    EXPECT_TRUE(ProcessUntil([&] {
        form.Cards()->Stream(0)->bitsync->GetProgrammedBitRate(options);
        return options.BitRate == 2'000'000;
    })) << options.BitRate;
    // The live status reaches the page.
    ASSERT_TRUE(ProcessUntil([&] { return !page->LabelBsStatus->text().isEmpty(); }));
    // No marker file in the root: the Pell's FSP option stays unused.
    EXPECT_FALSE(page->PanelFsp->isVisible());
    form.CloseProgram();
}

// "Quick React Mode" is saved in the options file at once (the program does
// not rewrite it at its close) and sent with the next load.
TEST_F(DevicePagesTest, QuickReactIsSavedWithTheOptionsAndLoaded) {
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* page = OpenPage<screens::bitsync::TBitsyncSetupMMIForm>(form, 0, PageKind::Bitsync);
    ASSERT_NE(page, nullptr);
    const bool before = page->ItemQuickReact->isChecked();
    EXPECT_TRUE(page->ItemQuickReact->isEnabled());
    page->ItemQuickReact->trigger();
    EXPECT_EQ(page->ItemQuickReact->isChecked(), !before);
    EXPECT_NE(ReadFile("SYSTEM/OPTIONS/Server8xOptions.Opt")
                  .find(std::string("PellQuickReactMode=") + (before ? "NO" : "YES") + "\r\n"),
              std::string::npos);
    QTest::mouseClick(page->ButtonLoadBitsync, Qt::LeftButton);
    EXPECT_EQ(form.Cards()->BitsyncQuickReact(), before ? 0 : 1);
    EXPECT_EQ(form.Cards()->Stream(0)->bitsync->Setup().QuickReactMode, before ? 0 : 1);
    form.CloseProgram();
}

// The virtual-card demo's marker file lets the Pell's FSP option show: the
// page's FSP panel, and "FSP Mode" that the Pell takes.
TEST_F(DevicePagesTest, TheDemosMarkerFileShowsFspMode) {
    std::filesystem::copy_file(ORVANE_VCARD_DEMO_ROOT "/EnablePellFspMode.txt",
                               Path("EnablePellFspMode.txt"));
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* page = OpenPage<screens::bitsync::TBitsyncSetupMMIForm>(form, 0, PageKind::Bitsync);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return page->isVisible(); }));
    EXPECT_TRUE(page->PanelFsp->isVisible());
    EXPECT_FALSE(page->ButtonFspMode->isChecked());
    QTest::mouseClick(page->ButtonFspMode, Qt::LeftButton);
    EXPECT_TRUE(page->ButtonFspMode->isChecked());
    EXPECT_TRUE(ProcessUntil([&] { return !page->CardWorkPending(); }));
    EXPECT_TRUE(form.Cards()->Stream(0)->bitsync->FspEnabled());
    EXPECT_TRUE(page->ButtonFspMode->isChecked());
    form.CloseProgram();
}

TEST_F(DevicePagesTest, TheWendPageLoadsABitRateTheDemodulatorReportsBack) {
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* page = OpenPage<screens::wend::TWendSetupMMIForm>(form, 1, PageKind::Wend);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return page->isVisible(); }));
    AnswerNextPrompt("2000000");
    page->ItemBitRate->trigger();
    EXPECT_EQ(page->LabelBitRate->text(), "2.0 Mbps");
    QTest::mouseClick(page->ButtonLoad, Qt::LeftButton);
    // The virtual Wend reports the loaded rate as its clock count.
    EXPECT_TRUE(ProcessLongUntil([&] { return page->LabelClockCount->text() == "2000000"; }))
        << page->LabelClockCount->text().toStdString();
    EXPECT_EQ(page->ShapeLocked->Colour(), screens::panels::kGreen);
    form.CloseProgram();
}

TEST_F(DevicePagesTest, TheIrigPageSeedsTheReadersTime) {
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* page = OpenPage<screens::irig::TIrigSetupMMIForm>(form, 0, PageKind::Irig);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return page->isVisible(); }));
    EXPECT_TRUE(page->PanelGenerator->isVisible());
    // The reader takes a seed on its internal source only.
    page->ItemInternal->trigger();
    EXPECT_EQ(page->LabelSource->text(), "Internal RTC");
    QTest::mouseClick(page->ButtonLoadIrig, Qt::LeftButton);
    AnswerNextPrompt("100:01:02:03.000000");
    page->ItemReaderSeedSpecified->trigger();
    EXPECT_TRUE(ProcessLongUntil([&] { return page->LabelTime->text().startsWith("100:01:0"); }))
        << page->LabelTime->text().toStdString();
    form.CloseProgram();
}

}  // namespace
