/*
 * Runs the program's main window from start-up to close. The constructor builds the widgets, ends
 * a second copy, and sets up log, options, server link and cards in a fixed order; the streams
 * start later, from a message posted when the window is first shown. After that two timers and an
 * update thread do the periodic work, all passing one gate, while menus and controller messages
 * drive archives and modes. Every way of closing leads to one of two shutdown paths, and the
 * suspended flag makes whichever runs first the only one to do its work.
 */
#include "core/OrvaneMainUnit.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <fstream>

#include "common/LibGlobals.h"
#include "common/ProcessControl.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/options/ServerOptions.h"
#include "common/pcinfo/PcInfoReport.h"
#include "common/qt/KelvoAboutBoxUnit.h"
#include "core/WindowMessageEvent.h"
#include "core/app/Caption.h"
#include "core/app/ControllerCommand.h"
#include "core/app/SingleInstance.h"
#include "core/app/UpdateThread.h"
#include "core/cards/CardClient.h"
#include "core/server/AliveThread.h"
#include "core/server/ServerLink.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"
#include "platform/UiHooks.h"
#include "screens/setup/pdbase/ListDragDrop.h"
#include "setup/pdbase/ParamDatabase.h"

namespace {

using namespace core::app;

constexpr int kTimerMs = 50;
// Counted in timer ticks: 5 ticks of 50 ms flip the caption's blink phase every 250 ms.
constexpr int kBlinkTicks = 5;
constexpr const char* kSharedMemMarker = "EnableOrvaneSharedMemMode.txt";

// The position in the table is the input's index in the options record, so the order must not
// change.
constexpr const char* kDecomSourceNames[] = {"TTL", "TTL2", "RS-422", "SLAVE", "MEZZANINE",
                                             "SIMULATOR"};
constexpr const char* kBitsyncSourceNames[] = {
    "SE_INPUT 1 (J1-36)", "SIMULATOR (J1-9)",     "SE_INPUT 3 (J1-37)",  "SE_INPUT 4 (J1-39)",
    "SE_INPUT 5 (J1-34)", "SE_INPUT 6 (J1-42)",   "SE_INPUT 7 ( J1-35)", "SE_INPUT 8 (J1-40)",
    "DIFF_IN1 (J1-34/36)", "(UNUSED/SIM)",        "DIFF_IN3 (J1-35/37)", "DIFF_IN4 (J1-40/39)",
};

template <std::size_t N, std::size_t M>
void FillEmptyNames(std::array<std::string, N>& names, const char* const (&defaults)[M]) {
    // Stops at the shorter of the two arrays and fills only empty entries, so names already in the
    // options are kept.
    for (std::size_t i = 0; i < M && i < N; ++i) {
        if (names[i].empty()) names[i] = defaults[i];
    }
}

// The terminate handler takes no arguments, so it can reach the window only through this pointer.
TOrvaneMainForm* gMainForm = nullptr;

// An exception nobody caught: close in order and end abnormally.
[[noreturn]] void AbnormalTermination() {
    common::SpeakerErrorBeep();
    common::WriteLogText("Abnormal Program Termination", 5000);
    // Null once the window is destroyed. If a close has already got as far as setting the
    // suspended flag, the call returns early instead of repeating it.
    if (gMainForm != nullptr) gMainForm->CloseProgram();
    ::_exit(kAbnormalExitCode);
}

}  // namespace

TOrvaneMainForm::TOrvaneMainForm(const std::string& commandLine, QWidget* parent)
    : QMainWindow(parent) {
    FormCreate(commandLine);
}

// The argument list is stored before the set-up runs, because the set-up reads it to decide
// whether the program runs under the server. The other constructor leaves it empty.
TOrvaneMainForm::TOrvaneMainForm(const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments) {
    std::string commandLine;
    for (const std::string& argument : arguments) {
        // Joins the arguments with single blanks and no leading one: "a" and "b" give "a b".
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    }
    FormCreate(commandLine);
}

void TOrvaneMainForm::FormCreate(const std::string& commandLine) {
    BuildForm();
    // FormCreate: a second copy ends here, before any other step.
    if (CheckAlreadyRunning(kProgramName, instanceMutex_)) {
        // The exit that follows runs no destructors, so this copy neither saves positions nor
        // writes the last setup files.
        platform::ShowMessageBox(kAlreadyRunningText, kAlreadyRunningCaption, platform::kMbOk);
        ::_exit(kAbnormalExitCode);
    }
    started_ = false;
    SetupProgram(commandLine);
}

TOrvaneMainForm::~TOrvaneMainForm() {
    // Usually the program is closed by now and this returns early; it does the work only when the
    // window is destroyed without a close event. It precedes the release of the window handle,
    // with which the log was opened.
    CloseProgram();
    if (gMainForm == this) gMainForm = nullptr;
    if (windowHandle_ != platform::kInvalidHandle) platform::CloseHandle(windowHandle_);
    // Held for the window's whole life, which in the program is the process's.
    if (instanceMutex_ != platform::kInvalidHandle) platform::CloseHandle(instanceMutex_);
}

void TOrvaneMainForm::BuildForm() {
    setWindowTitle(kProgramName);
    MenuSystem = menuBar()->addMenu("System");
    MenuSystem->addAction("Flash Board Id Leds");
    MenuSystem->addAction("DMA Usage");
    MenuSetup = menuBar()->addMenu("Setup");
    MenuIntControl = menuBar()->addMenu("Int Control");
    connect(MenuIntControl->addAction("Start All Decoms"), &QAction::triggered, this,
            &TOrvaneMainForm::MenuStartAllDecomsClick);
    connect(MenuIntControl->addAction("Stop All Decoms"), &QAction::triggered, this,
            &TOrvaneMainForm::MenuStopAllDecomsClick);
    MenuArchive = menuBar()->addMenu("Archive");
    MenuOpenRawArchive = MenuArchive->addAction("Open Raw Archive");
    MenuCloseRawArchive = MenuArchive->addAction("Close Raw Archive");
    MenuArchiveRawData = MenuArchive->addAction("Archive Raw Data");
    // Qt flips the mark on a click by itself; the menu refresh after the handler then sets it to
    // the real archiving state.
    MenuArchiveRawData->setCheckable(true);
    connect(MenuOpenRawArchive, &QAction::triggered, this, [this] {
        // Menu clicks can still arrive after shutdown has begun, when archives and cards are being
        // taken down, so the handlers turn them away.
        if (suspended_) return;
        OpenRawArchives();
        BertWindowCheck();
    });
    connect(MenuCloseRawArchive, &QAction::triggered, this, [this] {
        if (suspended_) return;
        CloseRawArchives();
        BertWindowCheck();
    });
    connect(MenuArchiveRawData, &QAction::triggered, this, [this] {
        if (suspended_) return;
        MenuArchiveRawDataClick();
        BertWindowCheck();
    });
    MenuView = menuBar()->addMenu("View");
    MenuBertD1 = menuBar()->addMenu("BERT");
    MenuAbout = menuBar()->addAction("About");
    connect(MenuAbout, &QAction::triggered, this, [this] {
        if (suspended_) return;
        TKelvoAboutBoxForm about(this);
        about.SetAboutInfo("Orvane Hardware Application", kProgramVersion, "",
                           "\\SYSTEM\\ERLOGS\\", kProgramName);
    });
    MenuDebug = menuBar()->addMenu("Debug");
    MenuKillProgram = MenuDebug->addAction("Kill Program");
    // The close event calls CloseProgram a second time, which then returns early. There is no
    // suspended test here, so the window can still be closed by this item after a shutdown.
    connect(MenuKillProgram, &QAction::triggered, this, [this] {
        CloseProgram();
        close();
    });

    PanelQuickStatusLabels = new QWidget(this);
    auto* layout = new QHBoxLayout(PanelQuickStatusLabels);
    for (const char* text : {"Stream", "Clock", "Time", "Status"}) {
        layout->addWidget(new QLabel(text, PanelQuickStatusLabels));
    }
    // The lamp is hidden until RefreshMenuState finds the raw archives open.
    ShapeRawArchive = new QFrame(PanelQuickStatusLabels);
    ShapeRawArchive->setFixedSize(14, 14);
    ShapeRawArchive->setStyleSheet("background-color: red; border-radius: 7px;");
    ShapeRawArchive->setToolTip("Raw Data Archive");
    ShapeRawArchive->hide();
    layout->addWidget(ShapeRawArchive);
    setCentralWidget(PanelQuickStatusLabels);

    // Both timers are only prepared here; the deferred start sets them going once the streams run.
    Timer20 = new QTimer(this);
    Timer20->setInterval(kTimerMs);
    connect(Timer20, &QTimer::timeout, this, &TOrvaneMainForm::Timer20Timer);
    TimerDump = new QTimer(this);
    TimerDump->setInterval(kTimerMs);
    connect(TimerDump, &QTimer::timeout, this, &TOrvaneMainForm::TimerDumpTimer);
    // Only where the desktop has a tray.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon = new QSystemTrayIcon(this);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this] {
            // TrayIconRestore
            if (startup_.trayRestore) show();
        });
    }
}

void TOrvaneMainForm::SetupProgram(const std::string& commandLine) {
    // Set before the terminate handler is installed, so that the handler finds the window.
    gMainForm = this;
    // The log below takes this handle, so the window is registered first.
    windowHandle_ = platform::RegisterWindow(this);
    common::KelLibGlobals.mainWindow = windowHandle_;
    // 1-2: the log, then the handler for what nobody catches.
    common::OpenProgramLog(false, kProgramVersion, windowHandle_, kProgramName,
                           "\\SYSTEM\\ERLOGS\\", kProgramName);
    std::set_terminate(AbnormalTermination);
    // 3
    MenuDebug->menuAction()->setVisible(platform::FileExists("AllowClientAppKill.txt"));
    // 4
    dataReady_.CloseRawArchives();
    // 5
    options_ = std::make_unique<common::options::serveroptionclass>(false);
    common::SetProcessPriority(false, true);
    // 6
    FillInputSourceNames();
    // 7-8
    simStart_ = false;
    // The result steers the rest of the set-up: window style, command-line options and saved
    // window position apply differently under the server.
    underServer_ = core::server::IsRunningUnderServer(arguments_, simStart_);
    dataReady_.SetUnderServer(underServer_);
    if (underServer_) {
        UseServerWindowStyle();
    } else {
        common::LogPcInfo();
    }
    // 9
    ApplyStartupOptions(commandLine);
    // 10
    playback_ = false;
    appState_ = kAppClosed;
    bertMode_ = false;
    // 11: resumed by the deferred start.
    updateThread_ = std::make_unique<upddatathread>([this] { PeriodicUpdate(); });
    // 12
    common::WriteLogText("---- Creating Shared Memory", 0);
    // Must precede the cards: their options take the status area from the server link when there
    // is one.
    CreateServerLink();
    // 13
    common::WriteLogText("---- Creating Card Class", 0);
    cards_ = std::make_unique<core::cards::progcardclass>(CardOptions(), &dataReady_);
    // The two sides refer to each other: the cards received the data-ready object when they were
    // built, and it can learn of them only now.
    dataReady_.Bind(cards_.get());
    common::WriteLogText("---- Card Class Created", 0);
    // 14-15
    common::WriteLogText("---- Creating Quick Status GUI", 0);
    common::WriteLogText("---- Creating Main Menus", 0);
    common::WriteLogText("---- Main Menus Created", 0);
    // 16
    bertCheckGuard_ = false;
    // Defaults come first because loading the last setup files can return before it reads any
    // positions. Stand-alone, a negative top is later replaced by 10, so -5 places the window at
    // 10.
    places_ = SavedPlaces{};
    common::WriteLogText("---- Checkpoint 1", 0);
    // 18
    setup::CreatePDbaseAry();
    common::WriteLogText("__gPDbaseAry created", 0);
    screens::CreateListDragDrop(this);
    common::WriteLogText("__gListDragDrop created", 0);
    // 19
    LoadLastSetupFiles();
    // 20
    if (!underServer_) move(places_.left, places_.top < 0 ? 10 : places_.top);
    // 21
    RefreshMenuState();
    FitHeight();
    UpdateCaption();
    // Periodic work stays off even now, since the started flag is still false until the deferred
    // start.
    closing_ = false;
    common::WriteLogText("---- Setup Done Successfully", 0);
}

void TOrvaneMainForm::FillInputSourceNames() {
    auto& record = options_->OptionsRecord;
    FillEmptyNames(record.OrvaInput, kDecomSourceNames);
    FillEmptyNames(record.BitsyncInput, kBitsyncSourceNames);
}

void TOrvaneMainForm::ApplyStartupOptions(const std::string& commandLine) {
    // Under the server the command line is not parsed and the start-up options keep their
    // defaults.
    if (!underServer_) {
        common::WriteLogText("Stand Alone cmd line = :" + commandLine + ":end", 0);
        startup_ = ParseStartupOptions(CommandTokens(commandLine));
        common::WriteLogText(StartupOptionsText(startup_), 0);
    }
    if (!startup_.mainMenuControl) {
        // The Debug menu is not in this list, so where it is visible it still works with the main
        // menus switched off. About is a plain action on the menu bar and is disabled separately.
        for (QMenu* menu : {MenuSystem, MenuSetup, MenuIntControl, MenuArchive, MenuView, MenuBertD1}) {
            menu->setEnabled(false);
        }
        MenuAbout->setEnabled(false);
    }
    // The driver library reads the marker when it is loaded, later in the
    // start-up, so the change holds for this run.
    const std::string marker = platform::ResolveExistingPath(kSharedMemMarker);
    // When both switches are given, forcing on wins, because removal is tried only in the other
    // branch.
    if (startup_.forceSharedMemOn) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the driver library is loaded.
        std::ofstream(marker, std::ios::trunc)
            << "The presence of this file makes the driver library publish its frame data\r\n"
               "in shared memory for an outside application.\r\n";
    } else if (startup_.forceSharedMemOff && platform::FileExists(marker)) {
        std::remove(marker.c_str());
    }
}

core::cards::CardClientOptions TOrvaneMainForm::CardOptions() const {
    core::cards::CardClientOptions cardOptions;
    cardOptions.bitsyncQuickReact = options_->OptionsRecord.PellQuickReactMode ? 1 : 0;
    // Stand-alone: no "SIMSTART" and the status area in the card client's
    // own memory; under the server its mapping holds the area.
    cardOptions.simStart = simStart_;
    cardOptions.serverStatusArea = serverLink_ ? serverLink_->StatusArea() : nullptr;
    return cardOptions;
}

bool TOrvaneMainForm::LoadStreamSetupFile(int stream, const std::string& path) {
    // Streams are counted from 0 in the code and from 1 in the log: stream 0 is logged as "Stream
    // 1".
    const std::string name = "Stream " + std::to_string(stream + 1) + " Setup File " + path;
    if (cards_->LoadStreamSetupFile(stream, path)) {
        common::WriteLogText(name + " loaded", 0);
        return true;
    }
    // The file's own failure line says why; the stream runs on its setup.
    common::LogWarning(name + " could not be loaded, the stream keeps its setup", stream + 1,
                       false);
    return false;
}

void TOrvaneMainForm::LoadLastSetupFiles() {
    std::array<std::string, core::cards::kMaxStreams> names;
    // The names start from what the cards hold now, for all possible streams, though only those of
    // existing streams are written back below.
    for (int s = 0; s < core::cards::kMaxStreams; ++s) names[s] = cards_->LastSetupFile(s);
    // A failed read leaves the cards' names and the default positions as they are.
    if (!ReadLastSetupFiles(names, cards_->StreamCount(), startup_.setupFile)) return;
    for (int s = 0; s < cards_->StreamCount(); ++s) {
        cards_->LastSetupFile(s) = names[s];
        // A name whose file is missing is still remembered, so it is written out again at close,
        // but nothing is loaded for it.
        if (!names[s].empty() && platform::FileExists(names[s])) LoadStreamSetupFile(s, names[s]);
    }
    LoadPositions(places_, !underServer_);
}

void TOrvaneMainForm::SaveLastSetupFiles() {
    std::array<std::string, core::cards::kMaxStreams> names;
    // The names live in the cards, so this must run while they still exist; without cards only
    // empty names would be written.
    if (cards_) {
        for (int s = 0; s < core::cards::kMaxStreams; ++s) names[s] = cards_->LastSetupFile(s);
    }
    platform::MakeFolders("\\SYSTEM\\HARDWARECONFIGURATION\\");
    WriteLastSetupFiles(names);
    SavePositions(places_, !underServer_);
}

void TOrvaneMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow
    if (!started_) {
        // Posted rather than called, so the show event returns before the slow start of the
        // streams begins. Several show events may post it more than once; DeferredStartup ignores
        // the repeats.
        QCoreApplication::postEvent(this, new core::WindowMessageEvent(WM_DEFERRED_STARTUP, 0, 0));
    }
}

void TOrvaneMainForm::closeEvent(QCloseEvent* event) {
    // FormCloseQuery
    CloseProgram();
    // Accepted in every case: by now the program is shut down and the window has nothing left to
    // serve.
    event->accept();
}

bool TOrvaneMainForm::event(QEvent* event) {
    // Window messages travel as Qt events whose type is the message number. Only the two
    // controller messages are cast, to read their parameter; a type not listed goes to the base
    // class.
    switch (static_cast<std::uint32_t>(event->type())) {
        case WM_DEFERRED_STARTUP:
            DeferredStartup();
            return true;
        case WM_CONTROLLER_CLOSE:
            OnControllerClose(static_cast<core::WindowMessageEvent*>(event)->wParam);
            return true;
        case WM_CONTROLLER_COMMAND:
            OnControllerCommand(static_cast<core::WindowMessageEvent*>(event)->wParam);
            return true;
        default:
            return QMainWindow::event(event);
    }
}

void TOrvaneMainForm::DeferredStartup() {
    if (started_) return;
    // Busy until the streams are started and the server's waiting messages are handled, then
    // running.
    appState_ = kAppBusy;
    if (startup_.tray && TrayIcon != nullptr) {
        hide();
        TrayIcon->show();
    } else if (TrayIcon != nullptr) {
        TrayIcon->hide();
    }
    if (aliveThread_) aliveThread_->Resume();
    FitHeight();
    serverLink_->Start();
    platform::Sleep(1);
    LoadAndStartAllStreams();
    serverLink_->ProcessServerMessages();
    platform::Sleep(1);
    // Must be true before the timers and the update thread start, since the periodic gate and the
    // controller commands both refuse work until then.
    started_ = true;
    appState_ = kAppRunning;
    BertWindowCheck();
    ReportServerState();
    Timer20->start();
    TimerDump->start();
    updateThread_->Resume();
}

void TOrvaneMainForm::OnControllerClose(std::uintptr_t wParam) {
    if (suspended_) return;
    common::WriteLogText("got message to close program", 0);
    // Zero asks for the orderly close, which saves setup names and positions; anything else takes
    // the quick path, which saves nothing. Either sets the suspended flag, so the close event
    // raised below does no second shutdown.
    if (wParam == 0) {
        CloseProgram();
    } else {
        CloseProgramImmediate();
    }
    close();
}

void TOrvaneMainForm::OnControllerCommand(std::uintptr_t wParam) {
    // Commands that arrive before the deferred start has finished are dropped, not queued.
    if (!started_ || suspended_) return;
    RunControllerCommand(appState_, wParam,
                         ControllerCommands{[this] { ReloadOptions(); }, [this] { LoadProject(); },
                                            [this] { UnloadProject(); }, [this] { SetLiveMode(); },
                                            [this] { SetPlaybackMode(); }});
    // A command may change the mode or the stream count, so height, menus and caption are renewed
    // before the server is told the new state.
    FitHeight();
    BertWindowCheck();
    UpdateCaption();
    ReportServerState();
}

// The common gate for both timers, the update thread and the refresh it requests. The closing flag
// shuts it as soon as CloseProgram begins, before the threads are stopped.
bool TOrvaneMainForm::PeriodicAllowed() const {
    return !suspended_ && started_ && !bertMode_ && !closing_;
}

void TOrvaneMainForm::Timer20Timer() {
    if (!PeriodicAllowed()) return;
    if (++blinkCounter_ >= kBlinkTicks) {
        blinkCounter_ = 0;
        blinkPhase_ = !blinkPhase_;
        UpdateCaption();
    }
    for (int s = 0; s < cards_->StreamCount(); ++s) cards_->FlashCardLeds(s);
    ledBlinkPhase_ = !ledBlinkPhase_;
    // The phase flips at each 50 ms tick, so the menus and caption are checked every second tick,
    // about every 100 ms.
    if (ledBlinkPhase_) BertWindowCheck();
}

void TOrvaneMainForm::TimerDumpTimer() {
    if (!PeriodicAllowed() || playback_) return;
    // The dump windows refresh here once they exist.
}

// Runs on the update thread, so it may poll the cards but must not touch widgets.
void TOrvaneMainForm::PeriodicUpdate() {
    if (!PeriodicAllowed()) return;
    // Without a driver library there is nothing to poll.
    if (!playback_ && cards_->StreamCount() > 0) cards_->PollCardStatus();
    // Widgets belong to the GUI thread: it refreshes them, one request at a time.
    if (!refreshPending_.exchange(true)) {
        QMetaObject::invokeMethod(this, [this] { RefreshWindows(); }, Qt::QueuedConnection);
    }
}

void TOrvaneMainForm::RefreshWindows() {
    // Cleared before the work, so an update that arrives during the refresh can queue the next
    // one. The gate is tested again because the program may have begun to close while this call
    // was waiting.
    refreshPending_ = false;
    if (!PeriodicAllowed()) return;
    // The quick-status strips and the status window refresh here once they exist.
}

void TOrvaneMainForm::BertWindowCheck() {
    // The guard keeps a nested call from running the refresh inside itself.
    if (bertCheckGuard_ || suspended_) return;
    bertCheckGuard_ = true;
    RefreshMenuState();
    UpdateCaption();
    bertCheckGuard_ = false;
}

// Everything shown is derived from the data-ready object's state, so this can be called at any
// time and corrects a mark that a click has changed.
void TOrvaneMainForm::RefreshMenuState() {
    const bool open = dataReady_.ArchivesOpen();
    MenuCloseRawArchive->setEnabled(open);
    MenuArchiveRawData->setEnabled(open);
    MenuArchiveRawData->setChecked(dataReady_.Archiving());
    ShapeRawArchive->setVisible(open);
}

int TOrvaneMainForm::ShownStreamCount() const {
    if (playback_) return playbackStreamCount_;
    // Zero before the cards are created and after they are released.
    return cards_ ? cards_->StreamCount() : 0;
}

void TOrvaneMainForm::CreateQuickStatusForms() {
    // The strips come with their own work; the height follows the shown count.
    FitHeight();
}

void TOrvaneMainForm::ApplyColours() {}

void TOrvaneMainForm::MenuStartAllDecomsClick() {
    if (suspended_ || !cards_) return;
    for (int s = 0; s < cards_->StreamCount(); ++s) cards_->EnableStreamInterrupts(s);
}

void TOrvaneMainForm::MenuStopAllDecomsClick() {
    if (suspended_ || !cards_) return;
    for (int s = 0; s < cards_->StreamCount(); ++s) cards_->DisableStreamInterrupts(s);
}

void TOrvaneMainForm::UpdateCaption() {
    CaptionState state;
    // Without cards the caption is made from the defaults of the state plus the fields set below.
    if (cards_) {
        state.variant = cards_->DirectorySuffix();
        state.haveCards = true;
        state.simulation = cards_->SimulateMode();
        state.sharedMemOutput = cards_->SharedMemOutput();
    }
    state.playback = playback_;
    state.blinkPhase = blinkPhase_;
    state.shownStreams = ShownStreamCount();
    setWindowTitle(QString::fromStdString(CaptionText(state)));
}

void TOrvaneMainForm::FitHeight() {
    // The quick-status strips add their heights here once they exist.
    const int frame = height() - (centralWidget() != nullptr ? centralWidget()->height() : 0);
    // The window keeps what surrounds the central widget and takes the panel's preferred height: a
    // window 300 high with 270 of centre keeps 30, and a hint of 40 gives 70. The maximum stops a
    // centre taller than the window from making the rest negative.
    resize(width(), std::max(frame, 0) + PanelQuickStatusLabels->sizeHint().height());
}

void TOrvaneMainForm::OpenRawArchives() {
    platform::MakeFolders("\\USER\\SERVERFILES\\MISCUSER\\");
    dataReady_.OpenRawArchives();
}

void TOrvaneMainForm::CloseRawArchives() { dataReady_.CloseRawArchives(); }

void TOrvaneMainForm::MenuArchiveRawDataClick() {
    dataReady_.SetArchiving(!dataReady_.Archiving());
}

void TOrvaneMainForm::StopThreads() {
    // The timers run on the GUI thread and stop at once; the update thread has to be waited for.
    Timer20->stop();
    TimerDump->stop();
    // A periodic update may sit in a bit-sync call for up to a second: wait
    // for it before anything it uses goes.
    if (updateThread_) updateThread_->Stop();
}

void TOrvaneMainForm::CloseProgram() {
    common::WriteLogText("At CloseProgram()", 0);
    // Set before the early return and before the threads stop, so periodic work that is about to
    // start is refused.
    closing_ = true;
    common::KelLibGlobals.closing = true;
    if (suspended_) return;
    // Comes before the cards are released, as the update thread polls them.
    StopThreads();
    if (!underServer_) {
        // Taken here because the positions are written further down. Under the server the window's
        // place is not taken over.
        places_.left = x();
        places_.top = y();
    }
    // From here a second call, from the close event or the destructor, returns early.
    suspended_ = true;
    dataReady_.Suspend();
    appState_ = kAppClosing;
    CloseRawArchives();
    setup::FreePDbaseAry();
    common::WriteLogText("__gPDbaseAry()", 0);
    screens::FreeListDragDrop();
    common::WriteLogText("__gListDragDrop()", 0);
    // Must come before the cards are released, because the last setup names are read from them.
    SaveLastSetupFiles();
    aliveThread_.reset();
    // Stops every stream's data-ready thread and frees the driver library.
    cards_.reset();
    // The counts are final only now that the data-ready threads have stopped, and they must be
    // written before the log closes.
    LogDataReadyCounts();
    appState_ = kAppClosed;
    common::CloseProgramLog(false);
    // The server sees the close in the last beat.
    DestroyServerLink(true);
}

void TOrvaneMainForm::LogDataReadyCounts() {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) {
        const core::dataready::dlldrdyclass* thread = dataReady_.Thread(s);
        // Streams that have no data-ready thread get no line.
        if (thread == nullptr) continue;
        const auto& counter = thread->Counter();
        common::WriteLogText("Stream " + std::to_string(s + 1) + " blocks " +
                                 std::to_string(counter.BlocksSeen()) + ", lost frames " +
                                 std::to_string(counter.LostFrames()) + ", missed blocks " +
                                 std::to_string(counter.MissedBlocks()),
                             0);
    }
}

void TOrvaneMainForm::CloseProgramImmediate() {
    common::WriteLogText("At CloseProgramImmediate()", 0);
    // Shares its flag with CloseProgram, so after either one the other does nothing more than
    // write its first log line.
    if (suspended_) return;
    StopThreads();
    // Nothing is saved; the data-ready threads are stopped with the interrupts.
    if (cards_) {
        // Interrupts are switched off stream by stream here because this path does not release the
        // cards; they last until the window itself is destroyed.
        for (int s = 0; s < cards_->StreamCount(); ++s) cards_->DisableStreamInterrupts(s);
    }
    suspended_ = true;
    dataReady_.Suspend();
    appState_ = kAppClosed;
    common::CloseProgramLog(false);
    // Passes false where the orderly close passes true, and comes last on both paths, after the
    // log is closed.
    DestroyServerLink(false);
}
