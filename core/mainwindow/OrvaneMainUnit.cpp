#include "core/mainwindow/OrvaneMainUnit.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "common/LibGlobals.h"
#include "common/ProcessControl.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/options/ServerOptions.h"
#include "common/pcinfo/PcInfoReport.h"
#include "common/qt/KelvoAboutBoxUnit.h"
#include "core/app/Caption.h"
#include "core/app/ControllerCommand.h"
#include "core/app/SingleInstance.h"
#include "core/app/UpdateThread.h"
#include "core/cards/CardClient.h"
#include "core/extcontrol/ExtControlHandler.h"
#include "core/extcontrol/ExtControlThread.h"
#include "core/mainwindow/DumpWindowHooks.h"
#include "core/mainwindow/GuiPost.h"
#include "core/mainwindow/QuickStatusUnit.h"
#include "core/mainwindow/StartupSplash.h"
#include "core/mainwindow/UiBridge.h"
#include "core/mainwindow/WindowMessageEvent.h"
#include "core/server/AliveThread.h"
#include "core/server/ServerLink.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"
#include "platform/UiHooks.h"
#include "screens/monitor/MonitorWindows.h"
#include "screens/monitor/dump/DumpWindowSet.h"
#include "screens/setup/pdbase/ListDragDrop.h"
#include "screens/setup/pdbase/ParamPopupOpener.h"
#include "setup/pdbase/ParamDatabase.h"

namespace {

using namespace core::app;

constexpr int kTimerMs = 50;
constexpr int kBlinkTicks = 5;
// How soon a close, or work, that waits for a command looks again.
constexpr int kDeferredCloseMs = 10;
// The level of `main`'s event loop: a deeper one is a box's, a dialog's, a
// prompt's or a menu's, inside the handler that showed it.
constexpr int kProgramLoopLevel = 1;
constexpr const char* kSharedMemMarker = "EnableOrvaneSharedMemMode.txt";

constexpr const char* kDecomSourceNames[] = {"TTL",   "TTL2",      "RS-422",
                                             "SLAVE", "MEZZANINE", "SIMULATOR"};
constexpr const char* kBitsyncSourceNames[] = {
    "SE_INPUT 1 (J1-36)",  "SIMULATOR (J1-9)",   "SE_INPUT 3 (J1-37)",  "SE_INPUT 4 (J1-39)",
    "SE_INPUT 5 (J1-34)",  "SE_INPUT 6 (J1-42)", "SE_INPUT 7 ( J1-35)", "SE_INPUT 8 (J1-40)",
    "DIFF_IN1 (J1-34/36)", "(UNUSED/SIM)",       "DIFF_IN3 (J1-35/37)", "DIFF_IN4 (J1-40/39)",
};

// The options object is kept until the process ends and never destroyed: its
// destructor saves the options file, which the server shares, and neither
// close path saves it. Each window's object is held here, reachable to the
// end (a test program makes one window after another).
void KeepUntilTheProcessEnds(std::unique_ptr<common::options::serveroptionclass> options) {
    static auto* kept = new std::vector<std::unique_ptr<common::options::serveroptionclass>>;
    if (options) kept->push_back(std::move(options));
}

template <std::size_t N, std::size_t M>
void FillEmptyNames(std::array<std::string, N>& names, const char* const (&defaults)[M]) {
    for (std::size_t i = 0; i < M && i < N; ++i) {
        if (names[i].empty()) names[i] = defaults[i];
    }
}

// Read by whichever thread meets an exception nobody caught.
std::atomic<TOrvaneMainForm*> gMainForm{nullptr};

// How long a worker that met the end waits for the GUI thread to close in
// order. The close may itself wait for that worker (it joins the threads),
// so the wait is bounded; past it the process ends without the close.
constexpr auto kAbnormalCloseWait = std::chrono::seconds(10);

// An exception nobody caught: close in order and end abnormally. The close
// stops timers and deletes widgets, which only the GUI thread may do: a
// worker hands it over and waits.
[[noreturn]] void AbnormalTermination() {
    static std::atomic<bool> ending{false};
    const bool first = !ending.exchange(true);
    if (first) {
        common::SpeakerErrorBeep();
        common::WriteLogText("Abnormal Program Termination", 5000);
    }
    TOrvaneMainForm* const form = gMainForm.load();
    if (form != nullptr && QThread::currentThread() == form->thread()) {
        form->CloseProgram();
        ::_exit(kAbnormalExitCode);
    }
    if (form != nullptr && first) {
        core::PostCallToGui(form, [form] {
            form->CloseProgram();
            ::_exit(kAbnormalExitCode);
        });
    }
    std::this_thread::sleep_for(kAbnormalCloseWait);
    ::_exit(kAbnormalExitCode);
}

}  // namespace

TOrvaneMainForm::TOrvaneMainForm(const std::string& commandLine, QWidget* parent)
    : QMainWindow(parent) {
    FormCreate(commandLine);
}

TOrvaneMainForm::TOrvaneMainForm(const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments) {
    std::string commandLine;
    for (const std::string& argument : arguments) {
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    }
    FormCreate(commandLine);
}

void TOrvaneMainForm::FormCreate(const std::string& commandLine) {
    BuildForm();
    // FormCreate: a second copy ends here, before any other step.
    if (CheckAlreadyRunning(kProgramName, instanceMutex_)) {
        platform::ShowMessageBox(kAlreadyRunningText, kAlreadyRunningCaption, platform::kMbOk);
        ::_exit(kAbnormalExitCode);
    }
    started_ = false;
    SetupProgram(commandLine);
}

TOrvaneMainForm::~TOrvaneMainForm() {
    CloseProgram();
    if (gMainForm == this) gMainForm = nullptr;
    if (windowHandle_ != platform::kInvalidHandle) platform::CloseHandle(windowHandle_);
    // Held for the window's whole life, which in the program is the process's.
    if (instanceMutex_ != platform::kInvalidHandle) platform::CloseHandle(instanceMutex_);
    KeepUntilTheProcessEnds(std::move(options_));
}

void TOrvaneMainForm::BuildForm() {
    setWindowTitle(kProgramName);
    const auto named = [](auto* object, const char* name) {
        object->setObjectName(name);
        return object;
    };
    const auto click = [this](QAction* item, void (TOrvaneMainForm::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] {
            if (suspended_) return;
            (this->*handler)();
        });
        return item;
    };
    MenuSystem = named(menuBar()->addMenu("System"), "MenuSystem");
    MenuFlashBoardIdLeds =
        named(MenuSystem->addMenu("Flash Board Id Leds"), "MenuFlashBoardIdLeds");
    MenuDMAUsage = named(MenuSystem->addMenu("DMA Usage"), "MenuDMAUsage");
    MenuSetup = named(menuBar()->addMenu("Setup"), "MenuSetup");
    MenuIntControl = named(menuBar()->addMenu("Int Control"), "MenuIntControl");
    MenuStartAllDecoms = named(MenuIntControl->addAction("Start All Decoms"), "MenuStartAllDecoms");
    MenuStopAllDecoms = named(MenuIntControl->addAction("Stop All Decoms"), "MenuStopAllDecoms");
    click(MenuStartAllDecoms, &TOrvaneMainForm::MenuStartAllDecomsClick);
    click(MenuStopAllDecoms, &TOrvaneMainForm::MenuStopAllDecomsClick);
    MenuArchive = named(menuBar()->addMenu("Archive"), "MenuArchive");
    MenuOpenRawArchive = named(MenuArchive->addAction("Open Raw Archive"), "MenuOpenRawArchive");
    MenuCloseRawArchive = named(MenuArchive->addAction("Close Raw Archive"), "MenuCloseRawArchive");
    MenuArchiveRawData = named(MenuArchive->addAction("Archive Raw Data"), "MenuArchiveRawData");
    MenuArchiveRawData->setCheckable(true);
    connect(MenuOpenRawArchive, &QAction::triggered, this, [this] {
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
    MenuView = named(menuBar()->addMenu("View"), "MenuView");
    MenuViewStatus = click(named(MenuView->addAction("View Status"), "MenuViewStatus"),
                           &TOrvaneMainForm::MenuViewStatusClick);
    MenuFrameDump = named(MenuView->addMenu("Frame Dump"), "MenuFrameDump");
    MenuFpiDump = named(MenuView->addMenu("Frames Per Interrupt Dump"), "MenuFpiDump");
    MenuBertD1 =
        click(named(menuBar()->addAction("BERT"), "MenuBertD1"), &TOrvaneMainForm::MenuBertD1Click);
    MenuAbout = named(menuBar()->addAction("About"), "MenuAbout");
    connect(MenuAbout, &QAction::triggered, this, [this] {
        if (suspended_) return;
        TKelvoAboutBoxForm about(this);
        about.SetAboutInfo("Orvane Hardware Application", kProgramVersion, "", "\\SYSTEM\\ERLOGS\\",
                           kProgramName);
    });
    MenuDebug = named(menuBar()->addMenu("Debug"), "MenuDebug");
    MenuKillProgram = named(MenuDebug->addAction("Kill Program"), "MenuKillProgram");
    connect(MenuKillProgram, &QAction::triggered, this, [this] {
        // ButtonKillClick
        CloseProgram();
        close();
    });
    MenuResetSharedMem =
        click(named(MenuDebug->addAction("Reset Shared Mem"), "MenuResetSharedMem"),
              &TOrvaneMainForm::MenuResetSharedMemClick);
    MenuDebugFrameDump = named(MenuDebug->addMenu("Frame Dump"), "MenuDebugFrameDump");
    MenuGetStatusWord = click(named(MenuDebug->addAction("Get Status Word"), "MenuGetStatusWord"),
                              &TOrvaneMainForm::MenuGetStatusWordClick);

    // The label row, then one strip per shown stream.
    auto* client = new QWidget(this);
    client->setMinimumWidth(quickstatus::kWidth);
    stripLayout_ = new QVBoxLayout(client);
    stripLayout_->setContentsMargins(0, 0, 0, 0);
    stripLayout_->setSpacing(0);
    PanelQuickStatusLabels = named(new QWidget(client), "PanelQuickStatusLabels");
    PanelQuickStatusLabels->setFixedHeight(quickstatus::kHeight + 2);
    PanelQuickStatusLabels->setAutoFillBackground(true);
    struct HeaderLabel {
        const char* name;
        const char* text;
        int left;
    };
    for (const HeaderLabel& header :
         {HeaderLabel{"LabelCard", "Stream", quickstatus::kColumnCard},
          HeaderLabel{"LabelStatus", "Status", quickstatus::kColumnStatus},
          HeaderLabel{"LabelClock", "Clock", quickstatus::kColumnClock},
          HeaderLabel{"LabelTime", "Time", quickstatus::kColumnTime}}) {
        auto* label = named(new QLabel(header.text, PanelQuickStatusLabels), header.name);
        label->move(header.left, 2);
    }
    ShapeRawArchive = named(new LampShape(PanelQuickStatusLabels, 14), "ShapeRawArchive");
    ShapeRawArchive->move(quickstatus::kColumnIrig + 28, 3);
    ShapeRawArchive->SetColour(core::mainwindow::kRed);
    ShapeRawArchive->setToolTip("Raw Data Archive");
    ShapeRawArchive->hide();
    stripLayout_->addWidget(PanelQuickStatusLabels);
    stripLayout_->addStretch(1);
    setCentralWidget(client);
    resize(quickstatus::kWidth, height());

    Timer20 = new QTimer(this);
    Timer20->setInterval(kTimerMs);
    connect(Timer20, &QTimer::timeout, this, &TOrvaneMainForm::Timer20Timer);
    TimerDump = new QTimer(this);
    TimerDump->setInterval(kTimerMs);
    connect(TimerDump, &QTimer::timeout, this, &TOrvaneMainForm::TimerDumpTimer);
    TimerWaitingWork = new QTimer(this);
    TimerWaitingWork->setInterval(kDeferredCloseMs);
    connect(TimerWaitingWork, &QTimer::timeout, this, &TOrvaneMainForm::RunWaitingWork);
    // Only where the desktop has a tray.
    if (SystemTrayAvailable != nullptr ? SystemTrayAvailable()
                                       : QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon = new QSystemTrayIcon(this);
        connect(TrayIcon, &QSystemTrayIcon::activated, this, [this] {
            // TrayIconRestore
            if (startup_.trayRestore) show();
        });
    }
}

void TOrvaneMainForm::SetupProgram(const std::string& commandLine) {
    gMainForm = this;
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
    CreateServerLink();
    // A close asked for meanwhile ends the start before each long step, and
    // before the windows that need the cards; the link is made, so the
    // server sees the close.
    if (StartStopsBefore("opening the cards")) return;
    // 13
    common::WriteLogText("---- Creating Card Class", 0);
    core::mainwindow::StartupSplash::Step("Opening the cards");
    cards_ = std::make_unique<core::cards::progcardclass>(CardOptions(), &dataReady_);
    dataReady_.Bind(cards_.get());
    monitor_ = std::make_unique<screens::MonitorWindows>(this, *cards_, dataReady_);
    dumpWindows_ = std::make_unique<DumpWindowHooks>(*this);
    cards_->SetWindowHooks(dumpWindows_.get());
    common::WriteLogText("---- Card Class Created", 0);
    if (StartStopsBefore("building the menus")) return;
    // 14-15
    common::WriteLogText("---- Creating Quick Status GUI", 0);
    CreateQuickStatusForms();
    common::WriteLogText("---- Creating Main Menus", 0);
    BuildStreamMenus();
    common::WriteLogText("---- Main Menus Created", 0);
    // 16
    bertCheckGuard_ = false;
    places_ = SavedPlaces{};
    common::WriteLogText("---- Checkpoint 1", 0);
    // 18
    setup::CreatePDbaseAry();
    common::WriteLogText("__gPDbaseAry created", 0);
    screens::CreateListDragDrop(this);
    common::WriteLogText("__gListDragDrop created", 0);
    if (StartStopsBefore("loading the setup files")) return;
    // 19
    core::mainwindow::StartupSplash::Step("Loading the setup files");
    LoadLastSetupFiles();
    // 20
    if (!underServer_) move(places_.left, places_.top < 0 ? 10 : places_.top);
    // 21
    RefreshMenuState();
    FitHeight();
    UpdateCaption();
    closing_ = false;
    common::WriteLogText("---- Setup Done Successfully", 0);
}

void TOrvaneMainForm::FillInputSourceNames() {
    auto& record = options_->OptionsRecord;
    FillEmptyNames(record.OrvaInput, kDecomSourceNames);
    FillEmptyNames(record.BitsyncInput, kBitsyncSourceNames);
}

void TOrvaneMainForm::ApplyStartupOptions(const std::string& commandLine) {
    if (!underServer_) {
        common::WriteLogText("Stand Alone cmd line = :" + commandLine + ":end", 0);
        startup_ = ParseStartupOptions(CommandTokens(commandLine));
        common::WriteLogText(StartupOptionsText(startup_), 0);
    }
    if (!startup_.mainMenuControl) {
        for (QMenu* menu : {MenuSystem, MenuSetup, MenuIntControl, MenuArchive, MenuView}) {
            menu->setEnabled(false);
        }
        MenuBertD1->setEnabled(false);
        MenuAbout->setEnabled(false);
    }
    // The driver library reads the marker when it is loaded, later in the
    // start-up, so the change holds for this run.
    const std::string marker = platform::ResolveExistingPath(kSharedMemMarker);
    if (startup_.forceSharedMemOn) {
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
    lastFilesRead_ = true;
    std::array<std::string, core::cards::kMaxStreams> names;
    for (int s = 0; s < core::cards::kMaxStreams; ++s) names[s] = cards_->LastSetupFile(s);
    const bool haveLastFiles = ReadLastSetupFiles(names, cards_->StreamCount());
    if (!haveLastFiles && startup_.setupFile.empty()) return;
    // The command line's file becomes stream 1's once it has loaded; one
    // that does not load leaves the stream its last setup file, which loads
    // instead, so the close never writes a file that did not load over it.
    const bool commandLineFileLoaded = !startup_.setupFile.empty() && cards_->StreamCount() > 0 &&
                                       LoadStreamSetupFile(0, startup_.setupFile);
    for (int s = commandLineFileLoaded ? 1 : 0; s < cards_->StreamCount(); ++s) {
        cards_->LastSetupFile(s) = names[s];
        if (!names[s].empty() && platform::FileExists(names[s])) LoadStreamSetupFile(s, names[s]);
    }
    LoadPositions(places_, !underServer_);
}

void TOrvaneMainForm::SaveLastSetupFiles() {
    // A start that ended before it read them knows no setup file or place:
    // the files stay as they are for the next start.
    if (!lastFilesRead_) {
        common::WriteLogText(
            "The start ended before the last setup files were read: they stay as they are", 0);
        return;
    }
    std::array<std::string, core::cards::kMaxStreams> names;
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
        QCoreApplication::postEvent(this, new core::WindowMessageEvent(WM_DEFERRED_STARTUP, 0, 0));
    }
}

void TOrvaneMainForm::closeEvent(QCloseEvent* event) {
    // The close has begun: the server's codes are refused from here on.
    // Those taken before are posted by now, and a close posted after them
    // comes after them; each then runs, or waits, before the close.
    if (!serverCodesStopped_ && serverLink_ && serverLink_->UnderServer()) {
        serverCodesStopped_ = true;
        serverLink_->StopTakingCodes();
        event->ignore();
        core::PostCallToGui(this, [this] { close(); });
        return;
    }
    if (DeferWhileCommandRuns([this] { close(); })) {
        event->ignore();
        return;
    }
    // FormCloseQuery
    CloseProgram();
    event->accept();
    // The main window's close ends the program, whatever other window is
    // shown and even when this one was hidden (the tray).
    QCoreApplication::quit();
}

bool TOrvaneMainForm::event(QEvent* event) {
    core::PostedEventAcquired(event);
    switch (static_cast<std::uint32_t>(event->type())) {
        case core::CallEvent::kType:
            static_cast<core::CallEvent*>(event)->call();
            return true;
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

bool TOrvaneMainForm::StartStopsBefore(const char* step) {
    if (startStopped_) return true;
    if (!CloseWasAsked()) return false;
    startStopped_ = true;
    common::WriteLogText(std::string("A close was asked for: the start ends before ") + step, 0);
    return true;
}

void TOrvaneMainForm::DeferredStartup() {
    // A close taken before this turn has freed what the start needs; one
    // asked for ends the start here, before any stream starts.
    if (started_ || suspended_ || StartStopsBefore("the deferred start")) return;
    // No event runs inside the start's steps, but a box of one runs its own
    // loop: a close, or a server's or controller's command, that comes in
    // there waits, as for any command, until the start has finished.
    const CommandScope command(commandDepth_);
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
    // The streams load and start together, in one step.
    if (StartStopsBefore("starting the streams")) return;
    core::mainwindow::StartupSplash::Step("Starting the streams");
    std::vector<int> streams;
    for (int s = 0; s < cards_->StreamCount(); ++s) streams.push_back(s);
    cards_->LoadDecomSetupsAndStart(streams);
    // Windows not restored keep their saved places for the next start.
    if (StartStopsBefore("restoring the windows")) return;
    for (int s : streams) RestoreSetupWindow(s);
    serverLink_->ProcessServerMessages();
    platform::Sleep(1);
    started_ = true;
    appState_ = kAppRunning;
    // 8: the BERT window at start, where the options ask for it.
    const std::int32_t state = appState_;
    if (cards_->OpenRecord().Cards[0].CardKind == driver::kOpenRecordCardKind &&
        cards_->StreamCount() >= 1 && !playback_ && !cards_->SimulateMode() && state != kAppBusy &&
        state != kAppProjectLoaded && options_->OptionsRecord.StartOrvaneInBertMode) {
        MenuBertD1Click();
    }
    ApplyColours();
    BertWindowCheck();
    StartExtControl();
    ReportServerState();
    Timer20->start();
    TimerDump->start();
    updateThread_->Resume();
    core::mainwindow::StartupSplash::Close();
}

void TOrvaneMainForm::StartExtControl() {
    using namespace core::extcontrol;
    extCommands_ = std::make_unique<ExtControlHandler>(
        *cards_, [this] { return appState_.load(); },
        [this](int stream, SetupPage page) { RefreshSetupPage(stream, page); },
        [this](int stream) { return BertOwnsStream(stream); });
    extControl_ = std::make_unique<orvaneextcontrolclassthread>([this](ExtControlBlock& block) {
        if (suspended_ || !cards_) return;
        const CommandScope command(commandDepth_);
        const common::CommandTurn::Command turn(periodicTurn_);
        extCommands_->HandleCommand(block);
    });
    // Queued calls to a window that has gone are dropped by Qt.
    extControl_->SetWindow([this](GuiHandOver::Work work) {
        core::PostCallToGui(this, [this, work = std::move(work)] { RunWhenNoCommand(work); });
    });
    extControl_->Resume();
}

void TOrvaneMainForm::EndExtControl() {
    if (extControl_) extControl_->Terminate();
    extControl_.reset();
    extCommands_.reset();
}

bool TOrvaneMainForm::HandlerInNestedLoop() {
    return QThread::currentThread()->loopLevel() > kProgramLoopLevel;
}

bool TOrvaneMainForm::DeferWhileCommandRuns(std::function<void()> retry) {
    const bool bertBox = monitor_ && monitor_->BertWindowInBox();
    // Work that arrived before the close runs before it.
    if (commandDepth_ == 0 && !HandlerInNestedLoop() && !bertBox && waitingWork_.empty())
        return false;
    QTimer::singleShot(kDeferredCloseMs, this, std::move(retry));
    return true;
}

bool TOrvaneMainForm::WorkMayRun() const {
    // Before the start has finished, work waits for it; once the window is
    // closing, each piece of work sees that and does nothing. A start ended
    // for a close lets through what the server saw taken, before the close.
    return commandDepth_ == 0 && !HandlerInNestedLoop() &&
           (started_ || suspended_ || startStopped_);
}

void TOrvaneMainForm::RunWhenNoCommand(std::function<void()> work) {
    if (WorkMayRun() && waitingWork_.empty()) {
        work();
        return;
    }
    waitingWork_.push_back(std::move(work));
    TimerWaitingWork->start();
}

void TOrvaneMainForm::RunWaitingWork() {
    // A box inside one of them runs this again in its loop, with a command
    // counted: the rest waits for it.
    while (WorkMayRun() && !waitingWork_.empty()) {
        const std::function<void()> work = std::move(waitingWork_.front());
        waitingWork_.pop_front();
        work();
    }
    if (waitingWork_.empty()) TimerWaitingWork->stop();
}

void TOrvaneMainForm::OnControllerClose(std::uintptr_t wParam) {
    if (suspended_) return;
    // The server's close, like a signal's, ends every box and dialog open:
    // none holds it until an operator answers.
    core::EndBoxesForClose();
    if (DeferWhileCommandRuns([this, wParam] { OnControllerClose(wParam); })) return;
    common::WriteLogText("got message to close program", 0);
    if (wParam == 0) {
        CloseProgram();
    } else {
        CloseProgramImmediate();
    }
    close();
}

void TOrvaneMainForm::OnControllerCommand(std::uintptr_t wParam) {
    if (suspended_) return;
    // The server counts a command as taken once it is acknowledged, and
    // never sends it again: one that comes in before the start has finished
    // waits for it.
    RunWhenNoCommand([this, wParam] { RunServerCommand(wParam); });
}

void TOrvaneMainForm::RunServerCommand(std::uintptr_t wParam) {
    // It may have waited for a dialog past the close.
    if (suspended_) return;
    const CommandScope command(commandDepth_);
    const common::CommandTurn::Command turn(periodicTurn_);
    RunControllerCommand(appState_, wParam,
                         ControllerCommands{[this] { ReloadOptions(); }, [this] { LoadProject(); },
                                            [this] { UnloadProject(); }, [this] { SetLiveMode(); },
                                            [this] { SetPlaybackMode(); }});
    FitHeight();
    BertWindowCheck();
    UpdateCaption();
    ReportServerState();
}

bool TOrvaneMainForm::BertOwnsStream(int stream) const {
    return stream == 0 && monitor_ && monitor_->BertWindowOpen();
}

bool TOrvaneMainForm::RefusedInBertMode(int stream, const char* action) const {
    if (!BertOwnsStream(stream)) return false;
    common::LogWarning(
        "Stream " + std::to_string(stream + 1) + " is in BERT mode.  Cannot " + action, stream + 1,
        false);
    return true;
}

bool TOrvaneMainForm::PeriodicAllowed() const {
    return !suspended_ && started_ && !bertMode_ && !closing_;
}

void TOrvaneMainForm::Timer20Timer() {
    RefreshWindows();
    if (!PeriodicAllowed()) return;
    if (++blinkCounter_ >= kBlinkTicks) {
        blinkCounter_ = 0;
        blinkPhase_ = !blinkPhase_;
        UpdateCaption();
    }
    for (int s = 0; s < cards_->StreamCount(); ++s) cards_->FlashCardLeds(s);
    ledBlinkPhase_ = !ledBlinkPhase_;
    if (ledBlinkPhase_) BertWindowCheck();
}

void TOrvaneMainForm::TimerDumpTimer() {
    if (!PeriodicAllowed() || playback_) return;
    dumpWindows_->Windows().RefreshVisible();
}

void TOrvaneMainForm::PeriodicUpdate() {
    // Not while a command that changes the streams runs.
    const std::unique_lock<std::mutex> turn = periodicTurn_.TryTurn();
    if (!turn.owns_lock() || !PeriodicAllowed()) return;
    const bool playback = playback_;
    // Widgets belong to the GUI thread. One refresh is outstanding at a
    // time: until the GUI thread has applied the views, they are its own.
    const bool viewsFree = !refreshPending_.load(std::memory_order_acquire);
    // Without a driver library there is nothing to poll.
    if (playback || cards_->StreamCount() > 0) {
        // One pointer captured: the call keeps it without allocating.
        struct {
            TOrvaneMainForm* form;
            bool playback;
        } read{this, playback};
        const auto compute = [&read] {
            core::mainwindow::ComputeStripViews(*read.form->cards_, read.playback,
                                                read.form->stripViews_);
            if (!read.playback) {
                screens::streamcards::ComputeSetupStatus(*read.form->cards_,
                                                         read.form->setupStatus_);
                read.form->monitor_->ComputeStatusViews();
                read.form->dumpWindows_->ComputeLiveStatus(*read.form->cards_);
            }
        };
        cards_->PollCardStatusThen(
            !playback, viewsFree ? std::function<void()>(compute) : std::function<void()>());
    }
    // The GUI thread's 50 ms timer takes them (RefreshWindows).
    if (viewsFree) refreshPending_.store(true, std::memory_order_release);
}

void TOrvaneMainForm::RefreshWindows() {
    // Takes what the update thread released with the flag. The flag alone
    // hands the views over: no event crosses the threads.
    if (!refreshPending_.load(std::memory_order_acquire)) return;
    if (PeriodicAllowed()) {
        for (TOrvaneQuickStatusForm* strip : quickStatus_) {
            if (strip != nullptr) strip->Refresh(stripViews_[strip->Stream()]);
        }
        if (!playback_) UpdateSetupWindowsStatus();
        if (!playback_ && monitor_) monitor_->RefreshStatusWindow();
        dumpWindows_->ApplyLiveStatus();
    }
    refreshPending_.store(false, std::memory_order_release);
}

void TOrvaneMainForm::BertWindowCheck() {
    if (bertCheckGuard_ || suspended_) return;
    bertCheckGuard_ = true;
    const std::int32_t state = appState_;
    if ((state == kAppProjectLoaded || state == kAppBusy) && monitor_ && monitor_->BertWindowOpen())
        EndBertWindow();
    RefreshMenuState();
    UpdateCaption();
    bertCheckGuard_ = false;
}

int TOrvaneMainForm::ShownStreamCount() const {
    if (playback_) return playbackStreamCount_;
    return cards_ ? cards_->StreamCount() : 0;
}

void TOrvaneMainForm::CreateQuickStatusForms() {
    for (TOrvaneQuickStatusForm*& strip : quickStatus_) {
        delete strip;
        strip = nullptr;
    }
    // The server's count is its own: never more strips than streams.
    const int shown = std::clamp(ShownStreamCount(), 0, core::cards::kMaxStreams);
    common::WriteLogText("---- Creating Quick Status Forms", 0);
    for (int s = 0; s < shown; ++s) {
        quickStatus_[s] = CreateQuickStatusStrip(centralWidget(), s, font().family());
        stripLayout_->insertWidget(1 + s, quickStatus_[s]);
        common::WriteLogText("---- Quick Status Forms New ", s + 1);
        const common::options::ColourSet& colours = options_->OptionsRecord.Colours.DeviceMain;
        quickStatus_[s]->ApplyColours(colours.Background, colours.Label);
    }
    common::WriteLogText("---- Done Creating Quick Status Forms", 0);
    FitHeight();
}

void TOrvaneMainForm::ApplyColours() {
    const common::options::ColourSet& colours = options_->OptionsRecord.Colours.DeviceMain;
    QPalette palette = PanelQuickStatusLabels->palette();
    palette.setColor(QPalette::Window, ColourFromBgr(colours.Background));
    palette.setColor(QPalette::WindowText, ColourFromBgr(colours.Label));
    PanelQuickStatusLabels->setPalette(palette);
    for (TOrvaneQuickStatusForm* strip : quickStatus_) {
        if (strip != nullptr) strip->ApplyColours(colours.Background, colours.Label);
    }
    const common::options::ColourBlock& block = options_->OptionsRecord.Colours;
    if (monitor_) {
        monitor_->ApplyStatusColours(screens::status::StatusColours{
            static_cast<std::uint32_t>(block.DeviceStatus.Background),
            static_cast<std::uint32_t>(block.DeviceStatus.Label),
            static_cast<std::uint32_t>(block.DeviceStatus.Data),
            static_cast<std::uint32_t>(block.GaugeBackgroundColor)});
    }
    ApplySetupWindowsColours();
    if (dumpWindows_) dumpWindows_->Windows().ApplyColours();
}

void TOrvaneMainForm::MenuStartAllDecomsClick() {
    if (suspended_ || !cards_) return;
    const CommandScope command(commandDepth_);
    {
        // Waits for a periodic update in progress and holds the next off.
        const common::CommandTurn::Command turn(periodicTurn_);
        std::vector<int> streams;
        for (int s = 0; s < cards_->StreamCount(); ++s) {
            if (!RefusedInBertMode(s, "Start the Decom") && cards_->CheckCardRouting(s))
                streams.push_back(s);
        }
        cards_->LoadDecomSetupsAndStart(streams);
    }
    BertWindowCheck();
}

void TOrvaneMainForm::MenuStopAllDecomsClick() {
    if (suspended_ || !cards_) return;
    const CommandScope command(commandDepth_);
    {
        const common::CommandTurn::Command turn(periodicTurn_);
        CloseRawArchives();
        for (int s = 0; s < cards_->StreamCount(); ++s) {
            if (!BertOwnsStream(s)) cards_->DisableStreamInterrupts(s);
        }
    }
    BertWindowCheck();
}

void TOrvaneMainForm::UpdateCaption() {
    CaptionState state;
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
    // A window not shown yet has its children placed here first.
    layout()->activate();
    const int frame = height() - centralWidget()->height();
    int client = PanelQuickStatusLabels->height();
    const int shown = std::clamp(ShownStreamCount(), 0, core::cards::kMaxStreams);
    for (int s = 0; s < shown; ++s) {
        if (quickStatus_[s] != nullptr) client += quickStatus_[s]->height();
    }
    resize(width(), std::max(frame, 0) + client);
}

void TOrvaneMainForm::OpenRawArchives() {
    platform::MakeFolders("\\USER\\SERVERFILES\\MISCUSER\\");
    dataReady_.OpenRawArchives();
}

void TOrvaneMainForm::CloseRawArchives() { dataReady_.CloseRawArchives(); }

void TOrvaneMainForm::MenuArchiveRawDataClick() {
    // The click turns the item's mark over: an archive that a failed write
    // stopped shows as not archiving, so the click resumes it.
    dataReady_.SetArchiving(!dataReady_.Archiving() || dataReady_.ArchiveStopped());
}

void TOrvaneMainForm::StopThreads() {
    Timer20->stop();
    TimerDump->stop();
    // A periodic update may sit in a bit-sync call for up to a second: wait
    // for it before anything it uses goes.
    if (updateThread_) updateThread_->Stop();
}

void TOrvaneMainForm::CloseProgram() {
    common::WriteLogText("At CloseProgram()", 0);
    closing_ = true;
    common::KelLibGlobals.closing = true;
    if (suspended_) return;
    // No server code is taken, and none acknowledged, from here on.
    if (serverLink_) serverLink_->StopTakingCodes();
    StopThreads();
    if (!underServer_) {
        places_.left = x();
        places_.top = y();
    }
    suspended_ = true;
    dataReady_.Suspend();
    appState_ = kAppClosing;
    CloseRawArchives();
    // The popup shows the databases: it goes first.
    if (screens::ParamPopup() != nullptr) {
        screens::DestroyParamPopup();
        common::WriteLogText("__gPdbasePopup()", 0);
    }
    setup::FreePDbaseAry();
    common::WriteLogText("__gPDbaseAry()", 0);
    screens::FreeListDragDrop();
    common::WriteLogText("__gListDragDrop()", 0);
    EndExtControl();
    RememberSetupWindowPlaces();
    if (dumpWindows_) dumpWindows_->Windows().StorePcmAnalysisSettings();
    SaveLastSetupFiles();
    aliveThread_.reset();
    // The BERT window writes its settings as it goes.
    if (monitor_) monitor_->CloseBertWindow();
    for (TOrvaneQuickStatusForm*& strip : quickStatus_) {
        delete strip;
        strip = nullptr;
    }
    DestroyCardWindows();
    // Stops every stream's data-ready thread and frees the driver library.
    cards_.reset();
    LogDataReadyCounts();
    appState_ = kAppClosed;
    common::CloseProgramLog(false);
    // The server sees the close in the last beat.
    DestroyServerLink(true);
}

void TOrvaneMainForm::DestroyCardWindows() {
    // The BERT window's card calls stop with it; nothing of it is written.
    monitor_.reset();
    // The Tarn pages' exchanges and the bit-sync pages' polls stop with them.
    DestroySetupWindows();
    // The frame dump windows and their analysis windows have no parent: shown,
    // they would keep the program running past either close. Each detaches
    // from its data-ready thread as it goes; the card client keeps no
    // pointer to them.
    if (cards_) cards_->SetWindowHooks(nullptr);
    dumpWindows_.reset();
}

void TOrvaneMainForm::LogDataReadyCounts() {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) {
        const core::dataready::dlldrdyclass* thread = dataReady_.Thread(s);
        if (thread == nullptr) continue;
        const auto& counter = thread->Counter();
        common::WriteLogText(
            "Stream " + std::to_string(s + 1) + " blocks " + std::to_string(counter.BlocksSeen()) +
                ", lost frames " + std::to_string(counter.LostFrames()) + ", missed blocks " +
                std::to_string(counter.MissedBlocks()) + ", frames in missed blocks " +
                std::to_string(counter.FramesMissed()) + ", blocks not taken " +
                std::to_string(counter.BlocksNotTaken()),
            0);
    }
}

void TOrvaneMainForm::CloseProgramImmediate() {
    common::WriteLogText("At CloseProgramImmediate()", 0);
    if (suspended_) return;
    if (serverLink_) serverLink_->StopTakingCodes();
    StopThreads();
    // Nothing is saved; the data-ready threads are stopped with the interrupts.
    if (cards_) {
        for (int s = 0; s < cards_->StreamCount(); ++s) cards_->DisableStreamInterrupts(s);
    }
    suspended_ = true;
    dataReady_.Suspend();
    // The card client stays until the window goes, but the windows are its
    // Qt children and would go after it, their workers still calling it.
    DestroyCardWindows();
    appState_ = kAppClosed;
    common::CloseProgramLog(false);
    DestroyServerLink(false);
}
