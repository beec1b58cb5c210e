// The card setup windows in the whole program: the main window on the
// offscreen platform over the real driver library in simulation. The
// operator opens a stream's setup from the menu, changes the words per
// minor frame and loads it, and the driver's shared-memory output carries
// blocks of the new size; the file menu saves, recalls, exports and imports
// the stream's setup; a project load hides the windows and shows them again
// on the project's setup; the windows come back at start-up where they were
// left, and an external controller's apply shows on the open page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "SetupWindowsFixture.h"
#include "common/FileDialogs.h"
#include "core/app/ControllerCommand.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "core/mainwindow/SignalQuit.h"
#include "core/server/ServerSide.h"
#include "driver/card/SharedMemOutBlock.h"
#include "platform/Event.h"
#include "platform/Mapping.h"
#include "platform/UiHooks.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"
#include "screens/monitor/status/MfStatusMainUnit.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/decom/DecomMsbWlUnit.h"
#include "screens/setup/decom/DecomSetupMMIUnit.h"
#include "setup/files/SetupRecordFile.h"

namespace {

using screens::cardsetup::TMfCardSetupMMIForm;
using test::SetupWindowsTest;

TEST_F(SetupWindowsTest, AFormatLoadedFromTheSetupWindowReachesTheSharedMemoryOutput) {
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    TOrvaneMainForm form("");
    StartRunning(form);
    ASSERT_EQ(SetupWindow(form), nullptr) << "made when first opened";
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    TMfCardSetupMMIForm* window = SetupWindow(form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TabControl->tabText(0), "Decom");
    EXPECT_TRUE(window->windowTitle().contains("(Stream 1) Setup :: "));
    screens::decom::TDecomSetupMMIForm& decom = *window->DecomPage();

    // The 250 ms tick shows the simulated stream's clock on the page.
    ASSERT_TRUE(ProcessUntil([&] { return decom.LabelClock->text() == "VALID CLOCK"; }));

    AnswerNextPrompt("300");
    decom.ItemWordsPerMinorFrame->trigger();
    EXPECT_EQ(decom.LabelWordsPerMinorFrame->text(), "300");
    EXPECT_TRUE(decom.LabelSettingsNotLoaded->isVisible());
    EXPECT_TRUE(window->windowTitle().startsWith("*"));
    QTest::mouseClick(decom.ButtonLoadDecom, Qt::LeftButton);
    EXPECT_FALSE(decom.LabelSettingsNotLoaded->isVisible());

    const auto output = platform::Mapping::Open(driver::kSharedMemMappingName + std::string("0"));
    ASSERT_NE(output, nullptr);
    const auto& block = *static_cast<const driver::SharedMemOutBlock*>(output->Data());
    const std::uint32_t frames =
        static_cast<std::uint32_t>(form.Cards()->Stream(0)->decom.FramesPerInterrupt);
    const std::uint32_t expected = frames * (300 + 5) * 2;
    ASSERT_TRUE(ProcessUntil([&] {
        return __atomic_load_n(&block.BlockLength, __ATOMIC_ACQUIRE) == expected &&
               __atomic_load_n(&block.BlockCounter, __ATOMIC_ACQUIRE) > 2;
    })) << "block length "
        << block.BlockLength;

    form.CloseProgram();
    const std::string places = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos");
    EXPECT_NE(places.find("Card 1_WasVisible=YES"), std::string::npos) << places;
    EXPECT_NE(places.find("Card 1_ScreenPosX=200"), std::string::npos) << places;
}

TEST_F(SetupWindowsTest, TheFileMenuSavesRecallsExportsAndImportsTheStreamsSetup) {
    MakeFolder("USER/SERVERFILES/DDBASE");
    std::string chosen;
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) -> std::optional<std::string> { return chosen; });
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    TMfCardSetupMMIForm& window = *SetupWindow(form);
    screens::decom::TDecomSetupMMIForm& decom = *window.DecomPage();
    const auto words = [&] { return form.Cards()->Stream(0)->decom.WordsPerFrame; };

    chosen = Path("USER/SERVERFILES/DDBASE/RUN1.BOV");
    window.MenuSaveAs->trigger();
    EXPECT_TRUE(window.windowTitle().endsWith("Setup :: RUN1"));
    AnswerNextPrompt("300");
    decom.ItemWordsPerMinorFrame->trigger();
    chosen = Path("USER/SERVERFILES/DDBASE/RUN1.AOV");
    window.MenuExportAscii->trigger();

    // Recall asks to save the edit first; the box is answered No.
    platform::SetMessageBoxHandler(
        [](const std::string&, const std::string&, std::uint32_t) { return platform::kIdNo; });
    chosen = Path("USER/SERVERFILES/DDBASE/RUN1.BOV");
    window.MenuRecallClick();
    EXPECT_EQ(words(), 256);
    EXPECT_EQ(decom.LabelWordsPerMinorFrame->text(), "256");
    EXPECT_FALSE(window.windowTitle().startsWith("*"));
    EXPECT_TRUE(form.Cards()->Stream(0)->threadRunning);

    // The stream status window is out of the way while Import runs, and back after.
    form.findChild<QAction*>("MenuViewStatus")->trigger();
    QWidget* status = form.findChild<screens::status::TMfStatusMainForm*>();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->isVisible());
    bool statusShownInDialog = true;
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) -> std::optional<std::string> {
            statusShownInDialog = status->isVisible();
            return chosen;
        });
    chosen = Path("USER/SERVERFILES/DDBASE/RUN1.AOV");
    window.MenuImportAsciiClick();
    EXPECT_EQ(words(), 300);
    EXPECT_TRUE(window.windowTitle().startsWith("*"));
    EXPECT_FALSE(statusShownInDialog);
    EXPECT_TRUE(status->isVisible());
    platform::SetMessageBoxHandler({});
    common::SetFileDialogHandler({});
    form.CloseProgram();
}

TEST_F(SetupWindowsTest, StartUpRestoresTheWindowsShownAtTheLastCloseAtTheirPlaces) {
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt", "[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n");
    WriteFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last", "[FileNameArea]\r\n");
    WriteFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos",
              "[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosX=321\r\n"
              "Card 1_ScreenPosY=123\r\nCard 1_WasVisible=YES\r\n");
    TOrvaneMainForm form("");
    StartRunning(form);
    TMfCardSetupMMIForm* window = SetupWindow(form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(321, 123));
    form.CloseProgram();
}

TEST_F(SetupWindowsTest, AnExternalControllersDecomSetupShowsOnTheOpenPage) {
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    screens::decom::TDecomSetupMMIForm& decom = *SetupWindow(form)->DecomPage();
    core::extcontrol::orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    controller.Block()->Decom = form.Cards()->Stream(0)->decom;
    controller.Block()->Decom.WordsPerFrame = 200;
    controller.Block()->Stream = 0;
    controller.Block()->Cmd = 13;
    controller.Block()->CmdAck = 0;
    controller.Event()->Set();
    ASSERT_TRUE(ProcessUntil([&] { return controller.Block()->CmdAck != 0; }));
    EXPECT_EQ(controller.Block()->CmdAck, 1);
    EXPECT_EQ(decom.LabelWordsPerMinorFrame->text(), "200");
    form.CloseProgram();
}

TEST_F(SetupWindowsTest, AProjectLoadHidesTheWindowsAndShowsThemAgainOnTheProjectsSetup) {
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt", "[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n");
    WriteProjectSetup(300);
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    TMfCardSetupMMIForm* window = SetupWindow(form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->MenuRecall->isVisible());

    server.SetProjectSetupName(0, "PROJ");
    server.Send(7);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppProjectLoaded; }));
    EXPECT_TRUE(window->isVisible()) << "shown again";
    EXPECT_EQ(window->DecomPage()->LabelWordsPerMinorFrame->text(), "300");
    EXPECT_FALSE(window->MenuRecall->isVisible()) << "no setup files while a project is loaded";

    server.Send(8);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    EXPECT_TRUE(window->MenuRecall->isVisible());
    form.CloseProgram();
}

// The server's "reload options" reads the options again; a shown setup
// window takes the new colours at once, not at its next activation.
TEST_F(SetupWindowsTest, ReloadedOptionsColourTheShownSetupWindowsAtOnce) {
    MakeFolder("SYSTEM/OPTIONS");
    const auto options = [this](std::uint32_t background) {
        WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt",
                  "[HW APP COLORS]\r\nDeviceSetup BackgroundColor=" + std::to_string(background) +
                      "\r\n");
    };
    options(0x808080);
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    TMfCardSetupMMIForm& window = *SetupWindow(form);
    const auto background = [&window] {
        return window.DecomPage()->palette().color(QPalette::Window);
    };
    ASSERT_EQ(background(), QColor(0x80, 0x80, 0x80));

    options(0x0000FF);  // 0x00BBGGRR: red
    server.Send(6);
    ASSERT_TRUE(ProcessUntil(
        [&] { return Log().find("got message to reload options") != std::string::npos; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(background(), QColor(0xFF, 0, 0));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    form.CloseProgram();
}

TEST_F(SetupWindowsTest, ACloseInTheWordDialogWaitsUntilItsHandlerHasReturned) {
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    screens::decom::TDecomSetupMMIForm& decom = *SetupWindow(form)->DecomPage();
    bool returned = false;
    decom.SetWordDialogRunner([&](screens::decom::TDecomMsbWlDlg& dialog) {
        // The close arrives in the dialog's nested loop; the operator accepts later.
        QTimer::singleShot(0, &form, [&form] { form.close(); });
        QTimer::singleShot(300, &dialog, [&dialog] { dialog.ButtonAcceptClick(); });
        dialog.Execute();
        returned = true;
    });
    QTest::mouseClick(decom.ButtonWordAttributes, Qt::LeftButton);
    EXPECT_TRUE(returned);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    EXPECT_EQ(SetupWindow(form), nullptr);
}

// A termination signal runs the main window's own close, as the window
// manager's close does: the close finds stream 1's setup window and the
// analysis window shown and keeps them so in "OrvaLast.pos", and only then
// do they close. The signal quit the application, which closed the other
// windows first, in no fixed order (several rounds: the order varies), and
// saved them as hidden.
TEST_F(SetupWindowsTest, ASignalClosesAsTheWindowsCloseAndKeepsItsWindowsShown) {
    CatchTerminationSignals();
    const std::string places = "SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos";
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(Path(places));
        TOrvaneMainForm form("");
        StartRunning(form);
        CloseOnTerminationSignals(form);
        form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
        form.findChild<QAction*>("SubMenuFrameDump0")->trigger();
        screens::dump::TMfSerialDataDumpForm* serial = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dump = qobject_cast<screens::dump::TMfSerialDataDumpForm*>(widget))
                serial = dump;
        }
        ASSERT_NE(serial, nullptr);
        serial->SpeedButtonAnal->click();
        ASSERT_NE(serial->AnalysisForm(), nullptr);
        ASSERT_TRUE(serial->AnalysisForm()->isVisible());

        bool watchdog = false;
        QTimer::singleShot(std::chrono::seconds(30), &form, [&] {
            watchdog = true;
            QCoreApplication::exit(1);
        });
        ASSERT_EQ(std::raise(round % 2 == 0 ? SIGTERM : SIGINT), 0);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(watchdog) << "the loop ran on after the signal";
        EXPECT_EQ(form.AppState(), core::app::kAppClosed);
        const std::string saved = ReadFile(places);
        EXPECT_NE(saved.find("Card 1_WasVisible=YES"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Card 1_AnalScreenVisible=YES"), std::string::npos) << saved;
    }
}

// Work from outside the program that arrives while the word dialog is open
// waits until it has closed. The dialog's copy is sized from the record
// before the dialog and went back over the record replaced meanwhile: a
// frame grown to 4,096 words read past the copy; a smaller one, or one of
// the same size, took the dialog's old entries.
class WordDialogWaitTest : public SetupWindowsTest {
  protected:
    // Stream 1's word dialog: `send` goes out from inside it; once the
    // program holds the work back (or it has `ran`), word 3 is set to 9 bits
    // and the dialog accepted. False when the work ran inside the dialog.
    static bool EditWordsWhile(TOrvaneMainForm& form, const std::function<void()>& send,
                               const std::function<bool()>& ran) {
        form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
        screens::decom::TDecomSetupMMIForm& decom = *SetupWindow(form)->DecomPage();
        bool heldBack = false;
        decom.SetWordDialogRunner([&](screens::decom::TDecomMsbWlDlg& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                send();
                heldBack =
                    ProcessUntil([&] { return form.WorkWaitingForCommands() > 0 || ran(); }) &&
                    !ran();
                dialog.GridMouseDown(4, false, false);
                dialog.MenuItemClick(screens::decom::WordAttribute::WordLength, 9);
                dialog.ButtonAcceptClick();
            });
            dialog.Execute();
        });
        QTest::mouseClick(decom.ButtonWordAttributes, Qt::LeftButton);
        return heldBack;
    }
};

class ControllerInWordDialogTest : public WordDialogWaitTest,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(ControllerInWordDialogTest, TheControllersFormatWaitsAndStandsWhole) {
    const int words = GetParam();
    TOrvaneMainForm form("");
    StartRunning(form);
    core::extcontrol::orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    setup::DecomSetupRecord& sent = controller.Block()->Decom;
    sent = form.Cards()->Stream(0)->decom;
    sent.WordsPerFrame = static_cast<std::int16_t>(words);
    for (int w = 0; w < words; ++w) sent.Words[w].WordLen = 12;
    controller.Block()->Stream = 0;
    controller.Block()->Cmd = 13;
    controller.Block()->CmdAck = 0;
    EXPECT_TRUE(EditWordsWhile(
        form, [&] { controller.Event()->Set(); }, [&] { return controller.Block()->CmdAck != 0; }));
    EXPECT_EQ(controller.Block()->CmdAck, 0) << "not acknowledged inside the dialog";
    ASSERT_TRUE(ProcessUntil([&] { return controller.Block()->CmdAck != 0; }));
    EXPECT_EQ(controller.Block()->CmdAck, 1);
    const setup::DecomSetupRecord& record = form.Cards()->Stream(0)->decom;
    EXPECT_EQ(record.WordsPerFrame, words);
    EXPECT_EQ(std::memcmp(record.Words, sent.Words,
                          static_cast<std::size_t>(words) * sizeof(setup::DecomWordEntry)),
              0)
        << "word 3 holds " << record.Words[3].WordLen << " bits";
    form.CloseProgram();
}

INSTANTIATE_TEST_SUITE_P(GrownSameAndShrunk, ControllerInWordDialogTest,
                         ::testing::Values(4096, 256, 128));

TEST_F(WordDialogWaitTest, AProjectLoadWaitsForTheWordDialog) {
    const auto project = WriteProjectSetup(1024);
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    StartRunning(form);
    server.SetProjectSetupName(0, "PROJ");
    EXPECT_TRUE(EditWordsWhile(
        form, [&] { server.Send(7); }, [&] { return form.AppState() != core::app::kAppRunning; }));
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppProjectLoaded; }));
    const setup::DecomSetupRecord& record = form.Cards()->Stream(0)->decom;
    EXPECT_EQ(record.WordsPerFrame, 1024);
    EXPECT_EQ(record.Words[3].WordLen, project->decom.Words[3].WordLen);
    form.CloseProgram();
}

}  // namespace
