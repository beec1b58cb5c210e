// The main window on the offscreen platform over the real driver library in
// simulation: the start-up loads the last setup files and hands the options
// on, the deferred start runs the streams, a controller command always
// leaves the busy state, and both close paths stop every thread.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/app/SingleInstance.h"
#include "core/cards/CardClient.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "core/mainwindow/GuiPost.h"
#include "core/mainwindow/StartupSplash.h"
#include "core/server/ServerSide.h"
#include "platform/Event.h"
#include "platform/Paths.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/pdbase/ListDragDrop.h"
#include "screens/setup/pdbase/ParamPopupOpener.h"
#include "screens/setup/tarn/TarnSetupUnit.h"
#include "setup/files/SetupRecordFile.h"
#include "setup/files/StreamSetup.h"
#include "setup/pdbase/ParamDatabase.h"

namespace {

using namespace std::chrono_literals;

class MainFormTest : public test::MainFormFixture {
  protected:
    bool Exists(const char* relative) const { return std::filesystem::exists(Path(relative)); }

    // A setup file of default records but 3 frames per interrupt, cut to
    // `bytes` when not zero, named as stream 0's last setup file.
    void WriteLastSetupFile(const std::string& baseName, std::size_t bytes) {
        MakeFolder("USER/SERVERFILES/DDBASE");
        const std::string file = Path("USER/SERVERFILES/DDBASE/" + baseName + ".BOV");
        auto setup = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.FramesPerInterrupt = 3;
        ASSERT_TRUE(setup::WriteSetupFile(file, setup::SetupFileVersions{}, *setup));
        if (bytes != 0) std::filesystem::resize_file(file, bytes);
        WriteFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last",
                  "[FileNameArea]\r\nStream_0=" + baseName + "\r\n");
    }

};

TEST_F(MainFormTest, StartUpLoadsTheLastSetupFileOrKeepsTheStreamsSetup) {
    struct Case {
        const char* baseName;
        std::size_t bytes;  // 0: whole
        int framesPerInterrupt;
        const char* logLine;
    };
    const Case cases[] = {
        {"DEMOSET", 0, 3, "Stream 1 Setup File " },
        {"CUTSET", 1000, 1, "could not be loaded, the stream keeps its setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName);
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        WriteLastSetupFile(c.baseName, c.bytes);
        {
            TOrvaneMainForm form("");
            ASSERT_NE(form.Cards()->Stream(0), nullptr);
            EXPECT_EQ(form.Cards()->Stream(0)->decom.FramesPerInterrupt, c.framesPerInterrupt);
            form.CloseProgram();
        }
        const std::string log = Log();
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        const bool loaded = c.bytes == 0;
        EXPECT_EQ(log.find(std::string(c.baseName) + ".BOV loaded") != std::string::npos, loaded);
        // The name stays the stream's last setup file either way.
        EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last")
                      .find(std::string("Stream_0=") + c.baseName),
                  std::string::npos);
    }
}

// The next start loads the file the stream used: one recalled from another
// folder, or one whose name has a dot beside a file named by its first part.
TEST_F(MainFormTest, TheNextStartLoadsTheSetupFileTheStreamUsed) {
    MakeFolder("USER/SERVERFILES/DDBASE");
    MakeFolder("ELSEWHERE");
    auto writeSetup = [this](const std::string& relative, std::int32_t framesPerInterrupt) {
        auto setup = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.FramesPerInterrupt = framesPerInterrupt;
        EXPECT_TRUE(setup::WriteSetupFile(Path(relative), setup::SetupFileVersions{}, *setup));
        return Path(relative);
    };
    writeSetup("USER/SERVERFILES/DDBASE/MY.BOV", 2);
    for (const char* relative : {"ELSEWHERE/RUN3.BOV", "USER/SERVERFILES/DDBASE/MY.SETUP.BOV"}) {
        SCOPED_TRACE(relative);
        const std::string path = writeSetup(relative, 3);
        {
            TOrvaneMainForm form("");
            auto& cards = const_cast<core::cards::progcardclass&>(*form.Cards());
            ASSERT_TRUE(cards.LoadStreamSetupFile(0, path));  // as Recall does
            form.CloseProgram();
        }
        TOrvaneMainForm form("");
        EXPECT_EQ(const_cast<core::cards::progcardclass&>(*form.Cards()).LastSetupFile(0), path);
        EXPECT_EQ(form.Cards()->Stream(0)->decom.FramesPerInterrupt, 3);
        form.CloseProgram();
    }
}

// Opening the cards and loading the streams hold the GUI thread for as long
// as a card's daughter probes take: meanwhile the splash says what runs,
// until the deferred start has finished.
TEST_F(MainFormTest, TheSplashShowsTheStartsStepsUntilTheStreamsRun) {
    core::mainwindow::StartupSplash splash;
    EXPECT_TRUE(splash.isVisible());
    TOrvaneMainForm form("");
    EXPECT_TRUE(splash.isVisible()) << "the main window's set-up has run; its start has not";
    ASSERT_NO_FATAL_FAILURE(StartRunning(form));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.Steps(), (QStringList{"Starting", "Opening the cards",
                                           "Loading the setup files", "Starting the streams"}));
    form.CloseProgram();
}

// A step holds the GUI thread and runs no event loop: what was posted before
// it (a queued call, a 0 ms timer) waits for the loop, and the step's words
// are on the splash all the same.
TEST_F(MainFormTest, ASplashStepPaintsItsWordsAndRunsNothingPosted) {
    core::mainwindow::StartupSplash splash;
    const auto bottomRows = [&splash] {
        const QImage image = splash.grab().toImage();
        return image.copy(0, image.height() * 2 / 3, image.width(), image.height() / 3);
    };
    const QImage starting = bottomRows();
    bool called = false;
    bool timed = false;
    QMetaObject::invokeMethod(&splash, [&called] { called = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &splash, [&timed] { timed = true; });

    core::mainwindow::StartupSplash::Step("Opening the cards");
    EXPECT_FALSE(called);
    EXPECT_FALSE(timed);
    const QImage opening = bottomRows();
    EXPECT_NE(opening, starting) << "the step's words are painted";
    int dark = 0;
    for (int y = 0; y < opening.height(); ++y) {
        for (int x = 0; x < opening.width(); ++x) dark += qGray(opening.pixel(x, y)) < 64 ? 1 : 0;
    }
    EXPECT_GT(dark, 20) << "black words on the splash's blue";

    ASSERT_TRUE(ProcessUntil([&] { return called && timed; }));
}

// Filters the main window's events: `before` runs as the deferred start's
// turn begins.
class DeferredStartWatch : public QObject {
  public:
    explicit DeferredStartWatch(std::function<void()> before) : before_(std::move(before)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (static_cast<std::uint32_t>(event->type()) == WM_DEFERRED_STARTUP && before_) {
            std::exchange(before_, nullptr)();
        }
        return false;
    }

  private:
    std::function<void()> before_;
};

// A server's command and a close that come in while the program starts (here
// as the deferred start's turn begins, before "Starting the streams") wait
// until it has finished: the command is carried out, then the close, and
// nothing runs on over what the close freed.
TEST_F(MainFormTest, ACommandAndACloseThatComeInDuringTheStartRunAfterIt) {
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    MakeFolder("USER/SERVERFILES/DDBASE");
    auto project = std::make_unique<setup::StreamSetup>();
    setup::SetStreamSetupDefaults(*project);
    project->decom.FramesPerInterrupt = 2;
    ASSERT_TRUE(setup::WriteSetupFile(Path("USER/SERVERFILES/DDBASE/PROJA.BOV"),
                                      setup::SetupFileVersions{}, *project));
    server.SetProjectSetupName(0, "PROJA.BOV");

    core::mainwindow::StartupSplash splash;
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    DeferredStartWatch watch([&form] {
        Post(form, WM_CONTROLLER_COMMAND, 7, 0);  // load project
        core::PostCallToGui(&form, [&form] { form.close(); });
    });
    form.installEventFilter(&watch);
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.Cards() == nullptr; }));
    form.removeEventFilter(&watch);

    EXPECT_TRUE(splash.Steps().contains("Starting the streams"));
    const std::string log = Log();
    const std::size_t command = log.find("got message to load project");
    const std::size_t loaded = log.find("PROJA.BOV loaded");
    const std::size_t close = log.find("At CloseProgram()");
    ASSERT_NE(command, std::string::npos) << log;
    ASSERT_NE(loaded, std::string::npos) << log;
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_LT(command, loaded);
    EXPECT_LT(loaded, close);
}

// The orderly close frees the databases and what shows them, the
// parameter popup when one was opened, and says so in the log.
TEST_F(MainFormTest, StartUpHandsOnTheOptionsReportsThePcAndOwnsTheDatabases) {
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt", "[OPERATIONS]\r\nPellQuickReactMode=YES\r\n");
    for (const bool popupOpened : {false, true}) {
        SCOPED_TRACE(popupOpened ? "popup opened" : "no popup");
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        {
            TOrvaneMainForm form("");
            EXPECT_EQ(form.Cards()->Options().bitsyncQuickReact, 1);
            EXPECT_NE(setup::__gPDbaseAry[7], nullptr);
            EXPECT_NE(screens::__gListDragDrop, nullptr);
            if (popupOpened) {
                ASSERT_NE(screens::ShowParamPopup(), nullptr);
            }
            form.CloseProgram();
            EXPECT_EQ(setup::__gPDbaseAry[0], nullptr);
            EXPECT_EQ(screens::__gListDragDrop, nullptr);
            EXPECT_EQ(screens::ParamPopup(), nullptr);
        }
        const std::string log = Log();
        for (const char* line : {".......  O/S INFO .......", "__gPDbaseAry created",
                                 "__gListDragDrop created", "__gPDbaseAry()", "__gListDragDrop()"}) {
            EXPECT_NE(log.find(line), std::string::npos) << line;
        }
        EXPECT_EQ(log.find("__gPdbasePopup()") != std::string::npos, popupOpened) << log;
    }
}

// The command line's switches reach what they switch: "MM" disables the
// main menus for the whole run, "SMADD" writes and "SMREMOVE" deletes the
// shared-memory marker before the driver library reads it (its output mode
// and the caption follow in the same run), "TRAY" hides the window behind
// the tray icon and "DC" lets the icon bring it back. Without a system tray
// the window stays shown: nothing could bring it back. (The offscreen
// platform has no tray: the test stands one in where a row has one.)
TEST_F(MainFormTest, TheCommandLinesSwitchesReachTheMenusTheMarkerAndTheWindow) {
    constexpr const char* kMarker = "EnableOrvaneSharedMemMode.txt";
    struct Case {
        const char* commandLine;
        bool markerBefore;
        bool menusEnabled;
        bool markerAfter;
        bool trayOnDesktop;
        bool tray;
        bool restoredByIcon;
    };
    const Case cases[] = {
        {"Orvane", false, true, false, true, false, false},
        {"Orvane -mm", false, false, false, true, false, false},
        {"Orvane -SMADD", false, true, true, true, false, false},
        {"Orvane -smremove", true, true, false, true, false, false},
        {"Orvane -SMREMOVE -SMADD", true, true, true, true, false, false},
        {"Orvane -tray", false, true, false, true, true, false},
        {"Orvane -TRAY -DC", false, true, false, true, true, true},
        {"Orvane -TRAY -DC", false, true, false, false, false, false},
    };
    struct StandInTray {
        ~StandInTray() { TOrvaneMainForm::SystemTrayAvailable = nullptr; }
    } standInTray;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + (c.trayOnDesktop ? ", a tray" : ", no tray"));
        TOrvaneMainForm::SystemTrayAvailable = c.trayOnDesktop ? +[] { return true; }
                                                               : +[] { return false; };
        std::filesystem::remove(Path(kMarker));
        if (c.markerBefore) WriteFile(kMarker, "");
        TOrvaneMainForm form(c.commandLine);
        EXPECT_EQ(Exists(kMarker), c.markerAfter);
        if (c.markerAfter) {
            EXPECT_NE(ReadFile(kMarker), "") << "the note";
        }
        EXPECT_EQ(form.Cards()->SharedMemOutput(), c.markerAfter);
        EXPECT_EQ(form.windowTitle().contains("[Shared Mem Enabled]"), c.markerAfter);

        ASSERT_NO_FATAL_FAILURE(StartRunning(form));
        // The timers refresh the menu state several times meanwhile.
        const auto refreshed = std::chrono::steady_clock::now() + 300ms;
        ProcessUntil([&] { return std::chrono::steady_clock::now() > refreshed; });
        for (const char* menu :
             {"MenuSystem", "MenuSetup", "MenuIntControl", "MenuArchive", "MenuView"}) {
            auto* found = form.findChild<QMenu*>(menu);
            ASSERT_NE(found, nullptr) << menu;
            EXPECT_EQ(found->menuAction()->isEnabled(), c.menusEnabled) << menu;
        }
        // The BERT item is hidden in simulation (so not enabled either)
        // unless the menus are left alone.
        for (const char* item : {"MenuBertD1", "MenuAbout"}) {
            auto* found = form.findChild<QAction*>(item);
            ASSERT_NE(found, nullptr) << item;
            if (!c.menusEnabled || found->isVisible()) {
                EXPECT_EQ(found->isEnabled(), c.menusEnabled) << item;
            }
        }

        auto* icon = form.findChild<QSystemTrayIcon*>();
        ASSERT_EQ(icon != nullptr, c.trayOnDesktop);
        if (icon == nullptr) {
            EXPECT_TRUE(form.isVisible());
        } else {
            EXPECT_EQ(form.isVisible(), !c.tray);
            EXPECT_EQ(icon->isVisible(), c.tray);
            if (c.tray) {
                emit icon->activated(QSystemTrayIcon::Trigger);
                EXPECT_EQ(form.isVisible(), c.restoredByIcon);
            }
        }
        form.CloseProgram();
    }
}

TEST_F(MainFormTest, UnknownControllerCommandLeavesTheProgramRunning) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    Post(form, WM_CONTROLLER_COMMAND, 11, 0);
    Post(form, WM_CONTROLLER_COMMAND, 7, 0);  // stand-alone: no project to load
    QCoreApplication::processEvents();
    EXPECT_EQ(form.AppState(), core::app::kAppRunning);
    form.CloseProgram();
}

TEST_F(MainFormTest, OrderlyCloseWithStreamsRunningSavesAndStopsEverything) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    ExpectStreamsRunning(form);
    std::this_thread::sleep_for(600ms);  // updates and blocks flow meanwhile
    Post(form, WM_CONTROLLER_CLOSE, 0, 3);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    EXPECT_EQ(form.Cards(), nullptr);
    EXPECT_TRUE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
    EXPECT_TRUE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"));
}

TEST_F(MainFormTest, ImmediateCloseWithStreamsRunningSavesNothing) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    ExpectStreamsRunning(form);
    std::this_thread::sleep_for(600ms);
    Post(form, WM_CONTROLLER_CLOSE, 1, 4);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    for (int s = 0; s < form.Cards()->StreamCount(); ++s) {
        EXPECT_FALSE(form.Cards()->Stream(s)->threadRunning) << "stream " << s;
    }
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"));
}

// The immediate close leaves the card client to the window's end, while the
// setup windows are the window's Qt children and went only after it: a Tarn
// page's worker ran its status exchanges on into the freed client. The
// close now ends the windows' workers and the windows while the client is
// still there, and the window then goes as `main` lets it.
TEST_F(MainFormTest, TheImmediateCloseEndsATarnPagesWorkerBeforeTheCardClientGoes) {
    std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\ndaughter-a = tarn\r\nbit-rate = 1000000\r\n");
    using screens::cardsetup::PageKind;
    auto form = std::make_unique<TOrvaneMainForm>("");
    StartRunning(*form);
    form->findChild<QAction*>("SubMenuSetupStream0")->trigger();
    auto* window = form->findChild<screens::cardsetup::TMfCardSetupMMIForm*>();
    ASSERT_NE(window, nullptr);
    window->SelectPage(PageKind::Tarn);
    auto* tarn = dynamic_cast<screens::tarn::TTarnSetup*>(window->Page(PageKind::Tarn));
    ASSERT_NE(tarn, nullptr);
    // The page's worker reads the card's status every 100 ms.
    ASSERT_TRUE(ProcessUntil([&] { return tarn->Rules().HasStatus(); }, 120s));
    std::this_thread::sleep_for(300ms);
    Post(*form, WM_CONTROLLER_CLOSE, 1, 4);
    ASSERT_TRUE(ProcessUntil([&] { return form->AppState() == core::app::kAppClosed; }));
    EXPECT_EQ(form->findChild<screens::cardsetup::TMfCardSetupMMIForm*>(), nullptr);
    EXPECT_NE(form->Cards(), nullptr) << "the card client stays to the end";
    form.reset();
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"));
}

TEST_F(MainFormTest, ControllerCommandsRunOnTheWindowAndTheCloseNeverWaitsForOne) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    core::extcontrol::orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    auto command = [&](std::int32_t cmd) {
        controller.Block()->Stream = 0;
        controller.Block()->Cmd = cmd;
        controller.Block()->CmdAck = 0;
        controller.Event()->Set();
    };
    command(9);
    ASSERT_TRUE(ProcessUntil([&] { return controller.Block()->CmdAck != 0; }));
    EXPECT_EQ(controller.Block()->CmdAck, 1);
    EXPECT_EQ(controller.Block()->Decom.WordsPerFrame, form.Cards()->Stream(0)->decom.WordsPerFrame);

    // The control thread hands the command over and waits; the window closes
    // before it runs the command.
    command(1);
    std::this_thread::sleep_for(200ms);
    form.CloseProgram();
    EXPECT_EQ(form.AppState(), core::app::kAppClosed);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.Block()->CmdAck, 0);
}

// An exception that escapes a worker thread: the handler hands the orderly
// close to the window's thread and the program ends abnormally. A window
// object the close deletes on another thread, or Qt's warning of a timer
// stopped from one, ends the child at once with another code, as would a
// crash. The child re-runs this test in a fresh process and works in this
// test's root, passed on in the environment.
TEST_F(MainFormTest, AWorkersUncaughtExceptionClosesInOrderOnTheWindowsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kRootVariable = "ORVANE_TEST_ABNORMAL_ROOT";
    const char* parentRoot = std::getenv(kRootVariable);
    const std::string root = parentRoot != nullptr ? parentRoot : root_;
    ::setenv(kRootVariable, root.c_str(), 1);
    constexpr int kOffThreadWarning = 97;
    constexpr int kNoEnd = 96;
    EXPECT_EXIT(
        {
            // The child's own scratch root is not used: it goes at once.
            if (root != root_) std::filesystem::remove_all(root_);
            platform::SetRootFolder(root);
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                std::fprintf(stderr, "%s\n", qPrintable(text));
                if (text.contains("another thread") || text.contains("different thread"))
                    ::_exit(kOffThreadWarning);
            });
            TOrvaneMainForm form("");
            form.show();
            ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; });
            for (QObject* child : form.findChildren<QObject*>()) {
                QObject::connect(child, &QObject::destroyed, [window = std::this_thread::get_id()] {
                    if (std::this_thread::get_id() != window) ::_exit(kOffThreadWarning);
                });
            }
            std::thread([] { throw std::runtime_error("a worker's fault"); }).detach();
            ProcessUntil([] { return false; });
            ::_exit(kNoEnd);
        },
        ::testing::ExitedWithCode(core::app::kAbnormalExitCode), "");
    ::unsetenv(kRootVariable);
    const std::string log = Log();
    EXPECT_NE(log.find("Abnormal Program Termination"), std::string::npos) << log;
    EXPECT_NE(log.find("At CloseProgram()"), std::string::npos) << log;
    EXPECT_TRUE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
}

TEST_F(MainFormTest, UnderTheServerTheWindowTakesItsPlaceAndTheImmediateCloseStopsTheHeartbeat) {
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(server.StatusFlag(), 1);

    server.SetPlace(640, 33, 44, false);
    server.Send(1);
    EXPECT_TRUE(ProcessUntil([&] { return form.x() == 33 && form.y() == 44 && form.width() == 640; }))
        << form.x() << "," << form.y() << " " << form.width();
    EXPECT_EQ(server.Report().height, static_cast<std::uint32_t>(form.height()));

    server.Send(4);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    // The alive thread ended with the link: no beat, no write into a mapping
    // the program no longer holds.
    const std::uint32_t heartbeat = server.Report().heartbeat;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(server.Report().heartbeat, heartbeat);
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
}

// The server's close, as a signal's, ends a box or dialog open under a
// handler, and the program closes once the handler has returned. Before, the
// close waited until an operator answered the box.
TEST_F(MainFormTest, UnderTheServerItsCloseEndsTheDialogOpenAndClosesOnceItsHandlerReturned) {
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    int result = -1;
    bool cardsWhenItEnded = false;
    // The program's loop, `main`'s, in which a handler shows a dialog; the
    // server's close comes in the dialog's loop.
    QEventLoop program;
    QTimer::singleShot(0, &program, [&] {
        QDialog dialog(&form);
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&] { server.Send(4); });
        QTimer::singleShot(5s, &dialog, [&] { dialog.done(2); });
        result = dialog.exec();
        cardsWhenItEnded = form.Cards() != nullptr;
        program.quit();
    });
    program.exec();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    EXPECT_EQ(result, QDialog::Rejected) << "2: the dialog stayed until it was given up";
    EXPECT_TRUE(cardsWhenItEnded) << "the close ran under the handler";
}

// A close asked for from outside the event loop (a termination signal in
// the program): from the `atLook`-th look at it on (0: not yet), or `Now`.
class AskedClose {
  public:
    explicit AskedClose(int atLook) {
        askedAt = atLook;
        looks = 0;
        TOrvaneMainForm::CloseAsked = [] { return ++looks >= askedAt && askedAt > 0; };
    }
    ~AskedClose() { TOrvaneMainForm::CloseAsked = nullptr; }
    AskedClose(const AskedClose&) = delete;
    AskedClose& operator=(const AskedClose&) = delete;
    void Now() { askedAt = 1; }

  private:
    static inline std::atomic<int> askedAt{0};
    static inline std::atomic<int> looks{0};
};

// Asked for at any step, the start ends before the next one and starts no
// stream unless it had started them; the close then writes over no file of
// the last start that this start did not read ("OrvaneLast.last",
// "OrvaLast.pos"): each keeps what it held.
TEST_F(MainFormTest, ACloseAskedForDuringTheStartEndsItBeforeItsNextStep) {
    const struct {
        const char* stepBefore;
        bool filesRead;
        bool streamsStarted;
    } steps[] = {{"opening the cards", false, false},       {"building the menus", false, false},
                 {"loading the setup files", false, false}, {"showing the window", true, false},
                 {"the deferred start", true, false},       {"starting the streams", true, false},
                 {"restoring the windows", true, true}};
    const std::string last = "SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last";
    const std::string places = "SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos";
    const std::string stopLine = "A close was asked for: the start ends before ";
    for (int step = 1; step <= static_cast<int>(std::size(steps)); ++step) {
        const auto& expected = steps[step - 1];
        SCOPED_TRACE(expected.stepBefore);
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        WriteFile(last, "[FileNameArea]\r\nStream_0=KEPT\r\n");
        WriteFile(places, "[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosX=321\r\n");
        const AskedClose asked(step);
        {
            TOrvaneMainForm form("");
            // As `main` does.
            if (!form.StartEndedByClose()) {
                form.show();
                ASSERT_TRUE(
                    ProcessUntil([&] { return Log().find(stopLine) != std::string::npos; }));
            }
            form.CloseProgram();
        }
        const std::string log = Log();
        const std::size_t at = log.find(stopLine);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.compare(at + stopLine.size(), std::strlen(expected.stepBefore),
                              expected.stepBefore),
                  0)
            << log.substr(at);
        EXPECT_EQ(log.find(stopLine, at + 1), std::string::npos) << "ended twice";
        EXPECT_EQ(log.find("Stream 1 blocks") != std::string::npos, expected.streamsStarted) << log;
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos);
        EXPECT_NE(ReadFile(last).find("Stream_0=KEPT"), std::string::npos) << ReadFile(last);
        EXPECT_NE(ReadFile(places).find("Card 1_ScreenPosX=321"), std::string::npos)
            << ReadFile(places);
        if (!expected.filesRead) {
            EXPECT_EQ(ReadFile(last), "[FileNameArea]\r\nStream_0=KEPT\r\n");
            EXPECT_EQ(ReadFile(places),
                      "[ORVA Position Area OrvaNum_0]\r\nCard 1_ScreenPosX=321\r\n");
        }
    }
}

// A code the server sends once a close has been asked for is refused: not
// acknowledged, not carried out, and the log says why.
TEST_F(MainFormTest, UnderTheServerACodeAfterTheCloseWasAskedForIsRefusedAndLogged) {
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    AskedClose asked(0);
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    asked.Now();
    const std::uint32_t acknowledged = server.Report().acknowledged;
    server.Send(6);
    ASSERT_TRUE(ProcessUntil([&] {
        return Log().find("Server message refused, the program is closing") != std::string::npos;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Report().acknowledged, acknowledged);
    form.CloseProgram();
    EXPECT_EQ(Log().find("got message to reload options"), std::string::npos);
}

}  // namespace
