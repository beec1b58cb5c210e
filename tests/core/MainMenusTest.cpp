// The main window's menus and strips over the real driver library with one
// simulated card: the per-stream submenus, the actions that need no window,
// the strips' count, height and refresh.

#include <gtest/gtest.h>

#include <QAction>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include "MainFormFixture.h"
#include "common/FileDialogs.h"
#include "core/app/ControllerCommand.h"
#include "core/mainwindow/QuickStatusUnit.h"
#include "core/mainwindow/StripViews.h"
#include "platform/UiHooks.h"
#include "screens/setup/pdbase/OrvanePopupPdbaseUnit.h"
#include "screens/setup/pdbase/ParamPopupOpener.h"
#include "support/DeadlockWatchdog.h"

namespace {

using namespace std::chrono_literals;

// Two simulated cards: two streams.
class MainMenusTest : public test::MainFormFixture {
  protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        WriteFile("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
                  "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
    }

    static QAction* Item(TOrvaneMainForm& form, const QString& name) {
        auto* item = form.findChild<QAction*>(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }

    static void Click(TOrvaneMainForm& form, const QString& name) {
        if (QAction* item = Item(form, name)) item->trigger();
    }

    static core::cards::progcardclass& Cards(TOrvaneMainForm& form) {
        return const_cast<core::cards::progcardclass&>(*form.Cards());
    }
};

TEST_F(MainMenusTest, StreamSubmenusHaveEightItemsShowingTheCardsStreams) {
    TOrvaneMainForm form("");
    const int streams = form.Cards()->StreamCount();
    ASSERT_EQ(streams, 2);
    for (const char* prefix : {"SubMenuDmaUsage", "SubMenuSetupStream", "SubMenuFlashLedStream",
                               "SubMenuFrameDump", "SubMenuFpiDump", "SubMenuDebugFrameDump"}) {
        SCOPED_TRACE(prefix);
        for (int i = 0; i < 8; ++i) {
            QAction* item = Item(form, prefix + QString::number(i));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), "Stream " + QString::number(i + 1));
            EXPECT_EQ(item->isVisible(), i < streams) << i;
        }
    }
    // Stand-alone, in simulation, archives closed.
    EXPECT_TRUE(Item(form, "MenuAbout")->isVisible());
    EXPECT_FALSE(Item(form, "MenuBertD1")->isVisible());
    EXPECT_TRUE(Item(form, "MenuOpenRawArchive")->isEnabled());
    EXPECT_FALSE(Item(form, "MenuCloseRawArchive")->isEnabled());
    EXPECT_TRUE(Item(form, "SubMenuDmaUsage0")->isChecked());  // DMA in use
    form.CloseProgram();
}

TEST_F(MainMenusTest, StopAllClosesTheArchivesAndStopsTheStreamsStartAllRestartsThem) {
    TOrvaneMainForm form("");
    StartRunning(form);
    ExpectStreamsRunning(form);
    auto* shape = form.findChild<QWidget*>("ShapeRawArchive");
    ASSERT_NE(shape, nullptr);

    Click(form, "MenuOpenRawArchive");
    EXPECT_TRUE(shape->isVisible());
    EXPECT_TRUE(Item(form, "MenuCloseRawArchive")->isEnabled());
    EXPECT_FALSE(Item(form, "MenuOpenRawArchive")->isEnabled());

    Click(form, "MenuStopAllDecoms");
    ExpectStreamsRunning(form, false);
    EXPECT_FALSE(shape->isVisible());
    EXPECT_TRUE(Item(form, "MenuOpenRawArchive")->isEnabled());

    // Again while the periodic updates read the streams (TSan watches).
    for (int round = 0; round < 3; ++round) {
        Click(form, "MenuStartAllDecoms");
        ExpectStreamsRunning(form);
        ProcessUntil([end = std::chrono::steady_clock::now() + 300ms] {
            return std::chrono::steady_clock::now() > end;
        });
        Click(form, "MenuStopAllDecoms");
        ExpectStreamsRunning(form, false);
    }
    Click(form, "MenuStartAllDecoms");
    ExpectStreamsRunning(form);
    form.CloseProgram();
}

// The first stream's archive on a full disk: once its write fails the item
// no longer reads as archiving and the lamp stops blinking, and the log
// says which file failed and why, once.
TEST_F(MainMenusTest, AnArchiveOnAFullDiskShowsThatArchivingStopped) {
    MakeFolder("USER/SERVERFILES/MISCUSER");
    std::filesystem::create_symlink("/dev/full",
                                    Path("USER/SERVERFILES/MISCUSER/ORVANE_RAWDATA_STREAM_1.BIN"));
    TOrvaneMainForm form("");
    StartRunning(form);
    auto* lamp = form.findChild<LampShape*>("ShapeRawArchive");
    ASSERT_NE(lamp, nullptr);
    QAction* item = Item(form, "MenuArchiveRawData");
    Click(form, "MenuOpenRawArchive");
    Click(form, "MenuArchiveRawData");
    ASSERT_TRUE(
        ProcessUntil([&] { return Log().find("FAILED WRITING FILE") != std::string::npos; }));
    ASSERT_TRUE(ProcessUntil([&] { return !item->isChecked(); }));
    EXPECT_EQ(lamp->Colour(), QColor(Qt::yellow));
    EXPECT_TRUE(lamp->isVisible());
    form.CloseProgram();

    const std::string log = Log();
    const std::size_t at = log.find("FAILED WRITING FILE");
    EXPECT_EQ(log.find("FAILED WRITING FILE", at + 1), std::string::npos) << "logged once";
    EXPECT_NE(log.find("ORVANE_RAWDATA_STREAM_1.BIN", at), std::string::npos);
}

TEST_F(MainMenusTest, DmaItemsSetTheBypassAndShowWhatTheDriverReports) {
    TOrvaneMainForm form("");
    StartRunning(form);
    QAction* item = Item(form, "SubMenuDmaUsage1");
    ASSERT_TRUE(item->isChecked());
    for (bool bypass : {true, false}) {
        item->trigger();
        std::uint8_t reported = 2;
        ASSERT_TRUE(Cards(form).GetIfBypassDma(1, reported));
        EXPECT_EQ(reported, bypass ? 1 : 0);
        EXPECT_EQ(item->isChecked(), !bypass);
    }
    form.CloseProgram();
}

TEST_F(MainMenusTest, SetupOfAnInactiveStreamIsRefusedWithItsBox) {
    TOrvaneMainForm form("");
    platform::ClearUnattendedBoxes();
    Cards(form).Stream(1)->active = 0;
    Click(form, "SubMenuSetupStream1");
    Click(form, "SubMenuSetupStream0");  // active: no box
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "STREAM INVALID");
    EXPECT_EQ(boxes[0].text, "Stream 2 is INVALID.  Cannot Setup the Card");
    form.CloseProgram();
    EXPECT_NE(Log().find("Stream 2 is INVALID.  Cannot Setup the Card"), std::string::npos);
}

// A stream load that fails to reopen a raw archive shows a box, whose nested
// loop runs whatever the window is asked meanwhile: here another command
// that drives the cards. The load holds nothing the nested command takes.
TEST_F(MainMenusTest, ABoxInsideAStreamLoadLetsANestedCardCommandRun) {
    TOrvaneMainForm form("");
    StartRunning(form);
    Click(form, "MenuOpenRawArchive");
    // Stream 1's archive cannot be made again: its name is now a folder's.
    const std::string archive = "USER/SERVERFILES/MISCUSER/ORVANE_RAWDATA_STREAM_1.BIN";
    ASSERT_TRUE(std::filesystem::remove(Path(archive)));
    MakeFolder(archive);
    QAction* dmaItem = Item(form, "SubMenuDmaUsage1");
    ASSERT_TRUE(dmaItem->isChecked());
    int boxes = 0;
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, std::uint32_t) {
        if (text.find("FAILED OPENING FILE OpenRawArcFile") != std::string::npos && ++boxes == 1) {
            dmaItem->trigger();  // the DMA bypass: a busy card operation
        }
        return platform::kIdOk;
    });
    {
        const test::DeadlockWatchdog watchdog("Start All Decoms with a box", 120s);
        Click(form, "MenuStartAllDecoms");
    }
    platform::SetMessageBoxHandler({});
    EXPECT_GE(boxes, 1);
    std::uint8_t bypass = 0;
    ASSERT_TRUE(Cards(form).GetIfBypassDma(1, bypass));
    EXPECT_EQ(bypass, 1) << "the nested command ran";
    ExpectStreamsRunning(form);
    EXPECT_FALSE(Cards(form).IsBusy());
    form.CloseProgram();
}

// A message box runs a nested event loop; a server close posted meanwhile
// must not free the card client under the command that shows the box.
TEST_F(MainMenusTest, ACloseArrivingWhileACommandShowsABoxWaitsForTheCommand) {
    TOrvaneMainForm form("");
    Cards(form).Stream(1)->active = 0;
    bool cardsWhenTheBoxCloses = false;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string&, std::uint32_t) {
        Post(form, WM_CONTROLLER_CLOSE, 0, 3);
        const auto end = std::chrono::steady_clock::now() + 200ms;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        cardsWhenTheBoxCloses = form.Cards() != nullptr;
        return platform::kIdOk;
    });
    Click(form, "SubMenuSetupStream1");
    platform::SetMessageBoxHandler({});
    EXPECT_TRUE(cardsWhenTheBoxCloses);
    // Once the command has returned, the close runs.
    EXPECT_TRUE(ProcessUntil([&] { return form.Cards() == nullptr; }));
}

// A handler that counts no command of its own still sits in the nested loop
// of its box or dialog, deeper than the program's: a close of the window that
// arrives there waits until the handler has returned. It ran there, freed
// the cards, the databases and the windows, and the handler went on over
// them: the popup's "Open New PDbase" cleared a database the close had freed
// (also under AddressSanitizer).
TEST_F(MainMenusTest, ACloseInTheBoxOfAHandlerThatCountsNoCommandWaitsForIt) {
    // The program's loop, `main`'s, in which the handler runs.
    const auto inTheProgramsLoop = [](const std::function<void()>& handler) {
        QEventLoop program;
        QTimer::singleShot(0, &program, [&] {
            handler();
            program.quit();
        });
        program.exec();
    };
    // The box's loop: the window's close comes in; the box then ends.
    const auto cardsWhenTheBoxEnds = [](TOrvaneMainForm& form) {
        QTimer::singleShot(0, &form, [&form] { form.close(); });
        QEventLoop box;
        QTimer::singleShot(200ms, &box, &QEventLoop::quit);
        box.exec();
        return form.Cards() != nullptr;
    };
    struct Row {
        const char* what;
        std::function<void(TOrvaneMainForm&, bool& cardsWhenTheBoxEnded)> run;
    };
    const Row rows[] = {
        {"Open Raw Archive's box, the archive folder a plain file",
         [&](TOrvaneMainForm& form, bool& cards) {
             MakeFolder("USER/SERVERFILES");
             WriteFile("USER/SERVERFILES/MISCUSER", "not a folder");
             int boxes = 0;
             platform::SetMessageBoxHandler(
                 [&](const std::string&, const std::string&, std::uint32_t) {
                     if (++boxes == 1) cards = cardsWhenTheBoxEnds(form);
                     return platform::kIdOk;
                 });
             inTheProgramsLoop([&] { Click(form, "MenuOpenRawArchive"); });
             platform::SetMessageBoxHandler({});
             EXPECT_EQ(boxes, 2) << "one box for each stream";
         }},
        {"the parameter popup's file dialog",
         [&](TOrvaneMainForm& form, bool& cards) {
             screens::TOrvanePopupPdbaseForm* popup = screens::ShowParamPopup();
             ASSERT_NE(popup, nullptr);
             common::SetFileDialogHandler([&](const common::FileDialogRequest&) {
                 cards = cardsWhenTheBoxEnds(form);
                 return std::optional<std::string>(Path("NONE.PDB"));
             });
             inTheProgramsLoop([&] { popup->SpeedButtonOpen->click(); });
             common::SetFileDialogHandler({});
         }},
        {"the About box",
         [&](TOrvaneMainForm& form, bool& cards) {
             inTheProgramsLoop([&] {
                 // Both come in the box's own loop.
                 QTimer::singleShot(0, &form, [&form] { form.close(); });
                 QTimer::singleShot(200ms, &form, [&] {
                     cards = form.Cards() != nullptr;
                     if (QWidget* about = QApplication::activeModalWidget()) about->close();
                 });
                 Click(form, "MenuAbout");
             });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(Path("USER"));
        TOrvaneMainForm form("");
        StartRunning(form);
        bool cardsWhenTheBoxEnded = false;
        row.run(form, cardsWhenTheBoxEnded);
        EXPECT_TRUE(cardsWhenTheBoxEnded) << "the close ran under the handler";
        // Once the handler has returned, the close runs.
        EXPECT_TRUE(ProcessUntil([&] { return form.Cards() == nullptr; }));
    }
}

TEST_F(MainMenusTest, FlashItemStartsTheLedFlashWhichTheTimerRuns) {
    TOrvaneMainForm form("");
    StartRunning(form);
    std::int32_t& count = Cards(form).LedFlashCounter(0);
    ASSERT_EQ(count, core::cards::kLedIdle);
    Click(form, "SubMenuFlashLedStream0");
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(ProcessUntil([&] { return count > 3 && count != core::cards::kLedIdle; }));
    Click(form, "SubMenuFlashLedStream0");  // a second click ends it
    ASSERT_TRUE(ProcessUntil([&] { return count == core::cards::kLedIdle; }));
    form.CloseProgram();
}

TEST_F(MainMenusTest, GetStatusWordLogsStreamOnesBits) {
    TOrvaneMainForm form("");
    StartRunning(form);
    Click(form, "MenuGetStatusWord");
    form.CloseProgram();
    const std::string log = Log();
    const auto line = log.find("Major: ");
    ASSERT_NE(line, std::string::npos);
    EXPECT_NE(log.find("  Has Clock: ", line), std::string::npos);
}

TEST_F(MainMenusTest, OneStripPerStreamFitsTheHeightAndRefreshes) {
    TOrvaneMainForm form("");
    StartRunning(form);
    const auto strips = form.findChildren<TOrvaneQuickStatusForm*>();
    ASSERT_EQ(strips.size(), 2);
    auto* panel = form.findChild<QWidget*>("PanelQuickStatusLabels");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(form.centralWidget()->height(), panel->height() + 2 * quickstatus::kHeight);
    for (const TOrvaneQuickStatusForm* strip : strips) {
        EXPECT_EQ(strip->width(), form.centralWidget()->width());
    }
    // The update thread's views reach the labels.
    auto* strip = form.findChild<TOrvaneQuickStatusForm*>("QuickStatus0");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->LabelCard->text(), "1");
    ASSERT_TRUE(ProcessUntil([&] { return strip->LabelClockCount->text().endsWith(" Mbps"); }));
    EXPECT_EQ(strip->LabelTime->text().size(), 16);
    form.CloseProgram();
    const std::string log = Log();
    for (const char* text : {"---- Creating Quick Status Forms", "---- Quick Status Forms New ",
                             "---- Done Creating Quick Status Forms"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
}

TEST_F(MainMenusTest, PlaybackViewsReadWhateverTheStatusAreaHolds) {
    TOrvaneMainForm form("");
    core::cards::StatusArea& area = *Cards(form).Area();
    const double locked[12] = {3, 2, 2, 0, 5'000'000, 0, 3600.0, 2, 0, 1, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double wild[12] = {nan, -1e300, 1e300, nan, nan, nan, nan, 77, nan, -9, nan, nan};
    std::memcpy(area.Streams[0].StatusValues, locked, sizeof(locked));
    std::memcpy(area.Streams[7].StatusValues, wild, sizeof(wild));
    area.Header.Rows[0].NumSubframes = 16;
    area.Header.Rows[7].NumSubframes = std::numeric_limits<std::int32_t>::min();

    core::mainwindow::StripViews views{};
    core::mainwindow::ComputeStripViews(Cards(form), true, views);
    EXPECT_EQ(views[0].majorFrame.colour, core::mainwindow::kGreen);
    EXPECT_TRUE(views[0].majorFrame.visible);
    EXPECT_STREQ(views[0].bitRate, "5.0 Mbps");
    EXPECT_STREQ(views[0].time, "000:01:00:00.000");
    EXPECT_FALSE(views[7].majorFrame.visible);
    EXPECT_EQ(views[7].minorFrame.colour, core::mainwindow::kSilver);  // no clock
    EXPECT_EQ(views[7].bitsync.colour, core::mainwindow::kBlack);
    EXPECT_EQ(views[7].irig.colour, core::mainwindow::kBlack);
    EXPECT_STREQ(views[7].time, "XXX:XX:XX:XX.XXX");
    form.CloseProgram();
}

TEST_F(MainMenusTest, KeyKClosesTheProgramInOrder) {
    TOrvaneMainForm form("");
    StartRunning(form);
    // A keyboard of the test's own: the platform's default one outlives the
    // application object at exit.
    const QInputDevice keyboard("keyboard", 1, QInputDevice::DeviceType::Keyboard);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, 0, 0, 0, "k", false, 1,
                      &keyboard);
    QCoreApplication::sendEvent(&form, &release);
    EXPECT_EQ(form.AppState(), core::app::kAppClosed);
    EXPECT_EQ(form.Cards(), nullptr);
}

}  // namespace
