// The bit-sync, IRIG and Wend pages in the whole program: the main window
// on the offscreen platform over the real driver library and the stand-in
// kernel driver's virtual cards (a Pell alone on card 1, the Wend on card 2,
// IRIG on both). Each page changes a setting, loads it, and the program
// reads it back from the virtual card; an external controller's "load all"
// shows on every open device page, a Tarn's on a third card among them.
// The cards' attach takes seconds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/WendAdapter.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "platform/Event.h"
#include "screens/setup/tarn/TarnTexts.h"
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

    static void ProcessFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        ProcessUntil([&] { return std::chrono::steady_clock::now() > end; });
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
    // The load runs on the page's worker over the daughter link; the label
    // goes when it is done.
    EXPECT_TRUE(ProcessLongUntil([&] { return !page->LabelSettingsNotLoaded->isVisible(); }));

    // The Pell reports the rate it was programmed with. A read that meets
    // the status poll's read answers at once without reading: try again.
    // The driver reads the rate back as one step of its twelve-step status
    // rotation, a step each half second while reads ask for it, each an
    // exchange over the daughter link: on a busy host a whole turn took
    // longer than the 20 s the test allowed it.
    setup::BitsyncOptionsRecord options{};
    EXPECT_TRUE(ProcessLongUntil([&] {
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

// An external controller's "load all" (command 5) applies every device
// setup of the stream and refreshes their open pages: a setup changed
// behind the page (as a controller's write leaves it) shows once applied.
// The Tarn keeps its own setup, so its page reads the applied one back.
class ControllerLoadAllTest : public DevicePagesTest {
  protected:
    void SetUp() override {
        DevicePagesTest::SetUp();
        WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
                  std::string(kCards) + "\n[card]\ndaughter-a = tarn\nbit-rate = 1000000\n");
    }
};

TEST_F(ControllerLoadAllTest, TheOpenDevicePagesShowTheSetupsItApplied) {
    using core::cards::StreamBlock;
    struct Case {
        const char* name;
        int stream;
        PageKind page;
        void (*change)(StreamBlock&);
        const char* label;
        std::string shown;
    };
    const Case cases[] = {
        {"IRIG", 0, PageKind::Irig, [](StreamBlock& s) { s.irig->Setup().SourceExternal = 0; },
         "LabelSource", "Internal RTC"},
        {"Pell", 0, PageKind::Bitsync,
         [](StreamBlock& s) { s.bitsync->Setup().BitRate = 2'000'000; }, "LabelBitRate",
         "2.0 Mbps"},
        {"Wend", 1, PageKind::Wend, [](StreamBlock& s) { s.wend->Setup().BitRate = 2'000'000; },
         "LabelBitRate", "2.0 Mbps"},
        {"Tarn", 2, PageKind::Tarn,
         [](StreamBlock& s) { s.bitsync->Setup().BitRate = 2'000'000; }, "LabelBitRate",
         screens::tarn::RateText(2'000'000)},
    };
    TOrvaneMainForm form("");
    StartRunning(form);
    auto& cards = const_cast<core::cards::progcardclass&>(*form.Cards());
    ASSERT_EQ(cards.StreamCount(), 3);
    core::extcontrol::orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.findChild<QAction*>(QString("SubMenuSetupStream%1").arg(c.stream))->trigger();
        TMfCardSetupMMIForm* window = nullptr;
        for (auto* shown : form.findChildren<TMfCardSetupMMIForm*>()) {
            if (shown->Stream() == c.stream) window = shown;
        }
        ASSERT_NE(window, nullptr);
        window->SelectPage(c.page);
        ASSERT_NE(window->Page(c.page), nullptr);
        QWidget* page = window->Page(c.page)->Widget();
        ASSERT_TRUE(ProcessUntil([&] { return page->isVisible(); }));
        auto* label = page->findChild<QLabel*>(c.label);
        ASSERT_NE(label, nullptr);
        // The Tarn page shows its labels once the card's setup came back.
        ASSERT_TRUE(ProcessLongUntil([&] { return !label->text().isEmpty(); }));
        // The window's activation refreshes its pages: let it pass first,
        // and see that nothing but the controller shows the change.
        ProcessFor(std::chrono::milliseconds(500));
        {
            const common::CommandTurn::Command turn(form.PeriodicTurn());
            c.change(*cards.Stream(c.stream));
        }
        ProcessFor(std::chrono::milliseconds(500));
        ASSERT_NE(label->text().toStdString(), c.shown) << "shown before it was applied";

        controller.Block()->Stream = c.stream;
        controller.Block()->Cmd = 5;
        controller.Block()->CmdAck = 0;
        controller.Event()->Set();
        ASSERT_TRUE(ProcessLongUntil([&] { return controller.Block()->CmdAck != 0; }));
        EXPECT_EQ(controller.Block()->CmdAck, 1);
        EXPECT_TRUE(ProcessLongUntil([&] { return label->text().toStdString() == c.shown; }))
            << label->text().toStdString();
    }
    form.CloseProgram();
}

}  // namespace
