#pragma once

// The program's main window: start-up, the deferred start, the periodic
// refreshes, the raw archive menu, the server's window messages and both
// close paths.

#include <QMainWindow>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CommandTurn.h"
#include "core/app/SavedPlaces.h"
#include "core/app/StartupOptions.h"
#include "core/cards/CardClientOptions.h"
#include "core/dataready/DataReadyThreads.h"
#include "core/mainwindow/MenuState.h"
#include "core/mainwindow/StripViews.h"
#include "platform/Handles.h"
#include "screens/setup/streamcards/SetupStatus.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QVBoxLayout;
class QWidget;
class LampShape;
class TOrvaneQuickStatusForm;
class DumpWindowHooks;

namespace common::options {
class serveroptionclass;
}
namespace core::cards {
class progcardclass;
}
namespace core::app {
class upddatathread;
}
namespace core::extcontrol {
enum class SetupPage;
class ExtControlHandler;
class orvaneextcontrolclassthread;
}  // namespace core::extcontrol
namespace screens {
class MonitorWindows;
}
namespace screens::cardsetup {
class TMfCardSetupMMIForm;
}
namespace core::server {
class alivethread;
class hwclientsharebaseclass;
struct ServerLinkHooks;
}  // namespace core::server

// Window messages the server-message dispatch posts; delivered as Qt events
// whose type is the message number.
inline constexpr std::uint32_t WM_DEFERRED_STARTUP = 0x8000 + 3001;
inline constexpr std::uint32_t WM_CONTROLLER_CLOSE = 0x8000 + 3002;
inline constexpr std::uint32_t WM_CONTROLLER_COMMAND = 0x8000 + 3005;

class TOrvaneMainForm : public QMainWindow {
    Q_OBJECT
    // The frame dump windows' view of the program (DumpWindowHooks.cpp).
    friend class DumpWindowHooks;

  public:
    // Runs the single-instance check and the start-up; a second copy ends
    // the process here with exit code 3.
    explicit TOrvaneMainForm(const std::string& commandLine, QWidget* parent = nullptr);
    // The program's arguments after its own name: they tell whether the
    // Sarvex server started it; stand-alone they are the command line.
    explicit TOrvaneMainForm(const std::vector<std::string>& arguments, QWidget* parent = nullptr);
    ~TOrvaneMainForm() override;

    void CloseProgram();
    void CloseProgramImmediate();
    // True, logged once, when a close asked for (`CloseAsked`) has ended the
    // start: the window is then closed without being shown.
    bool StartEndedByClose() { return StartStopsBefore("showing the window"); }
    std::int32_t AppState() const { return appState_.load(); }
    // Null once the orderly close has freed it.
    const core::cards::progcardclass* Cards() const { return cards_.get(); }
    // Held by whatever drives the card client as the menus do: the periodic
    // update waits for it and skips its turn meanwhile.
    common::CommandTurn& PeriodicTurn() { return periodicTurn_; }
    // Server and controller work waiting for a dialog, prompt or box to close.
    std::size_t WorkWaitingForCommands() const { return waitingWork_.size(); }
    // Whether the desktop has a system tray, asked as each window is made
    // (Qt's answer unless a test stands a tray in).
    static inline bool (*SystemTrayAvailable)() = nullptr;
    // Whether a close was asked for from outside the event loop (a
    // termination signal, `main` sets it); null: never. Once it answers yes,
    // the start ends at its next step without starting a stream, and the
    // server's codes are refused.
    static inline bool (*CloseAsked)() = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;  // FormKeyUp
    void changeEvent(QEvent* event) override;         // the restore handler

  private:
    void FormCreate(const std::string& commandLine);
    void BuildForm();
    void SetupProgram(const std::string& commandLine);
    void ApplyStartupOptions(const std::string& commandLine);
    void FillInputSourceNames();
    // What the card client reads of the options object and the start-up.
    core::cards::CardClientOptions CardOptions() const;
    void DeferredStartup();
    // True, logged once, when a close has been asked for: the start does not
    // go on to `step`.
    bool StartStopsBefore(const char* step);
    bool CloseWasAsked() const { return CloseAsked != nullptr && CloseAsked(); }
    void OnControllerClose(std::uintptr_t wParam);
    void OnControllerCommand(std::uintptr_t wParam);
    void RunServerCommand(std::uintptr_t wParam);
    void LoadLastSetupFiles();
    // Loads a stream's setup file into its block; false when it could not.
    bool LoadStreamSetupFile(int stream, const std::string& path);
    void SaveLastSetupFiles();
    void StopThreads();
    // The external controller's commands from the deferred start to the close.
    void StartExtControl();
    void EndExtControl();
    // What each stream's data-ready thread saw, once it has ended.
    void LogDataReadyCounts();

    void Timer20Timer();
    void TimerDumpTimer();
    void PeriodicUpdate();  // on the update thread
    void RefreshWindows();  // on the GUI thread, once a periodic update is ready
    void BertWindowCheck();
    void RefreshMenuState();
    void UpdateCaption();
    void FitHeight();
    // Rebuilds the quick-status strips for the shown streams, then FitHeight.
    void CreateQuickStatusForms();
    // The colours of the options object on the window and its strips.
    void ApplyColours();
    // Takes the size and place the Sarvex server gives; nothing stand-alone.
    void ApplyServerSizePos();
    // The server's count in playback, else the card's stream count.
    int ShownStreamCount() const;
    bool PeriodicAllowed() const;
    // While the BERT window lives its card calls, on their own thread, own
    // stream 1's records: nothing else reads or changes them (its setup
    // window cannot be shown, controllers and the server leave it alone).
    bool BertOwnsStream(int stream) const;
    // True, with the operator's warning "... Cannot <action>", when the BERT
    // window owns the stream.
    bool RefusedInBertMode(int stream, const char* action) const;

    void OpenRawArchives();
    void CloseRawArchives();
    void MenuArchiveRawDataClick();
    void MenuStartAllDecomsClick();
    void MenuStopAllDecomsClick();

    // The main menu (OrvaneMainMenus.cpp).
    void BuildStreamMenus();
    core::mainwindow::MenuStateInputs MenuInputs() const;
    void SetupStreamMenuClick(int stream, QAction* item);
    void MenuDmaUsageClick(int stream, QAction* item);
    void MenuFlashLedClick(int stream, QAction* item);
    void MenuFrameDumpClick(int stream, QAction* item);
    void MenuFpiDumpClick(int stream, QAction* item);
    void MenuViewStatusClick();
    void MenuBertD1Click();
    void MenuResetSharedMemClick();
    void MenuGetStatusWordClick();
    // Where the setup, dump, status and BERT windows come in once they
    // exist; until then a click runs every step that needs no window.
    void OpenCardSetupWindow(int stream);
    void OpenSerialDumpWindow(int stream);
    void OpenFpiDumpWindow(int stream);
    void OpenStatusWindow();
    void HideMonitorWindows();
    // The card in BERT mode and the window opened; back to decommutating
    // when either fails.
    void SwitchToBertWindow();
    void RunBertWindow();
    // The operator closed the BERT window: back to decommutating.
    void BertWindowClosed();
    // Frees the BERT window (its settings written) and switches the BERT
    // mode off; the streams stay as they are.
    void EndBertWindow();
    void TellSetupWindowsEditing(bool allowed);
    // The card setup windows (OrvaneSetupWindows.cpp): made on first use and
    // kept until the orderly close destroys them before the card client.
    screens::cardsetup::TMfCardSetupMMIForm* CardSetupWindow(int stream);
    // A bit-sync page's "Quick React Mode": the options' flag, saved, and the
    // card client's for later loads.
    void SetQuickReact(bool on);
    // Deferred start: the window a stream had open at the last close, at its place.
    void RestoreSetupWindow(int stream);
    // Hides every setup window; which were shown, when the options keep them.
    std::array<bool, core::cards::kMaxStreams> HideSetupWindows();
    // The card work in hand of the stream's setup window has ended and its
    // results are in the pages, the work not yet begun dropped, when this
    // returns true. The GUI thread waits, the wait cursor shown, three
    // seconds at most: false when the work outlasted them.
    bool FinishSetupWindowWork(int stream);
    // The page of the selected tab again, and every panel refreshed.
    void ReselectSetupPage(int stream);
    // The stream's setup window unless it has none or the BERT window owns
    // the stream.
    screens::cardsetup::TMfCardSetupMMIForm* FreeSetupWindow(int stream) const;
    void ShowSetupWindows(const std::array<bool, core::cards::kMaxStreams>& shown);
    // The GUI thread's side of the 250 ms tick.
    void UpdateSetupWindowsStatus();
    void RememberSetupWindowPlaces();
    void DestroySetupWindows();
    // Both close paths: every window whose worker calls the card client stops
    // it and goes, before the card client does, and the frame dump windows go.
    void DestroyCardWindows();
    void RepaintSetupWindows();
    void ApplySetupWindowsColours();
    // A page refreshed after an external controller applied its setup.
    void RefreshSetupPage(int stream, core::extcontrol::SetupPage page);
    // The server link (OrvaneServerLink.cpp).
    void CreateServerLink();
    core::server::ServerLinkHooks ServerHooks();
    // No system menu, no border icons: the server places the window.
    void UseServerWindowStyle();
    void BringToFront();
    // Height, state and mode into the server's write area.
    void ReportServerState();
    void ReloadOptions();
    void LoadProject();
    void UnloadProject();
    void SetLiveMode();
    void SetPlaybackMode();
    void LoadAndStartAllStreams();
    // The link's threads stop before the link goes.
    void DestroyServerLink(bool lastBeat);

    // Widgets (GUI thread only).
    QMenu* MenuSystem = nullptr;
    QMenu* MenuFlashBoardIdLeds = nullptr;
    QMenu* MenuDMAUsage = nullptr;
    QMenu* MenuSetup = nullptr;
    QMenu* MenuIntControl = nullptr;
    QAction* MenuStartAllDecoms = nullptr;
    QAction* MenuStopAllDecoms = nullptr;
    QMenu* MenuArchive = nullptr;
    QMenu* MenuView = nullptr;
    QAction* MenuViewStatus = nullptr;
    QMenu* MenuFrameDump = nullptr;
    QMenu* MenuFpiDump = nullptr;
    QAction* MenuBertD1 = nullptr;  // menu-bar items of their own
    QAction* MenuAbout = nullptr;
    QMenu* MenuDebug = nullptr;
    QAction* MenuOpenRawArchive = nullptr;
    QAction* MenuCloseRawArchive = nullptr;
    QAction* MenuArchiveRawData = nullptr;
    QAction* MenuKillProgram = nullptr;
    QAction* MenuResetSharedMem = nullptr;
    QMenu* MenuDebugFrameDump = nullptr;
    QAction* MenuGetStatusWord = nullptr;
    QWidget* PanelQuickStatusLabels = nullptr;
    LampShape* ShapeRawArchive = nullptr;
    QVBoxLayout* stripLayout_ = nullptr;
    std::array<TOrvaneQuickStatusForm*, core::cards::kMaxStreams> quickStatus_{};
    QTimer* Timer20 = nullptr;
    QTimer* TimerDump = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QTimer* TimerServer = nullptr;  // dispatches server messages on the GUI thread

    // Program-wide state.
    platform::Handle instanceMutex_ = platform::kInvalidHandle;
    platform::Handle windowHandle_ = platform::kInvalidHandle;
    std::atomic<std::int32_t> appState_{0};
    std::atomic<bool> suspended_{false};
    std::atomic<bool> started_{false};
    // The start ended early for a close: what waited for it runs, and the
    // close follows.
    bool startStopped_ = false;
    // The start read "OrvaneLast.last" and "OrvaLast.pos" (or found none):
    // until then the close has nothing of its own to write over them.
    bool lastFilesRead_ = false;
    // The window's close has stopped the server's codes.
    bool serverCodesStopped_ = false;
    std::atomic<bool> closing_{false};
    std::atomic<bool> bertMode_{false};
    std::atomic<bool> refreshPending_{false};
    // Each periodic update's turn, which every GUI-thread command that
    // changes the streams (menu, server, external controller) keeps off for
    // its run, so that no update reads a stream meanwhile. The commands hold
    // no lock: one may show a message box, whose nested loop runs others.
    common::CommandTurn periodicTurn_;
    // GUI-thread commands in progress. A message box inside one runs a
    // nested event loop; a close that arrives there waits until the command
    // has returned, so the command never goes on over what the close freed.
    int commandDepth_ = 0;
    struct CommandScope {
        explicit CommandScope(int& depth) : depth_(depth) { ++depth_; }
        ~CommandScope() { --depth_; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
        int& depth_;
    };
    // A handler of any window whose box, dialog, prompt or menu is open sits
    // in a nested event loop (`main`'s is the program's one): it counts as a
    // command whether or not it counted itself, so no close frees what it
    // goes on with once its box returns, and no work from outside changes it.
    static bool HandlerInNestedLoop();
    // True when a close must wait for the command in progress (a handler in
    // a nested loop, the BERT window's box, or work waiting for a command);
    // `retry` runs once it may have returned.
    bool DeferWhileCommandRuns(std::function<void()> retry);
    // Work from outside the window that changes the streams' records (a
    // server's command, an external controller's): it runs now, or, while a
    // command or a window's handler runs (a dialog, prompt or box of it is
    // open), it waits in order until none does. A dialog's copy of a record
    // is then never replaced, nor outgrown, under it.
    void RunWhenNoCommand(std::function<void()> work);
    bool WorkMayRun() const;
    void RunWaitingWork();
    std::deque<std::function<void()>> waitingWork_;
    QTimer* TimerWaitingWork = nullptr;
    std::vector<std::string> arguments_;
    bool underServer_ = false;
    bool simStart_ = false;
    std::atomic<bool> playback_{false};  // read by the update thread
    int playbackStreamCount_ = 0;        // streams the server shows in playback
    bool bertCheckGuard_ = false;
    int blinkCounter_ = 0;
    bool blinkPhase_ = false;
    bool ledBlinkPhase_ = false;
    core::app::StartupOptions startup_;
    core::mainwindow::MenuStateRules menuRules_;
    // Written by the update thread while no refresh is pending, then read
    // by the GUI thread until it clears refreshPending_.
    core::mainwindow::StripViews stripViews_{};
    // The setup windows' live status, handed over with the strips' views.
    screens::streamcards::SetupStatusSnapshots setupStatus_{};
    std::array<screens::cardsetup::TMfCardSetupMMIForm*, core::cards::kMaxStreams> cardSetup_{};
    core::app::SavedPlaces places_;

    // Destroyed in reverse: the card client stops the data-ready threads
    // before they go. The options object is the exception: the destructor
    // hands it on, never destroyed, so the options file is never saved.
    std::unique_ptr<common::options::serveroptionclass> options_;
    core::dataready::DataReadyThreads dataReady_;
    std::unique_ptr<core::cards::progcardclass> cards_;
    // The status and BERT windows: gone before the card client.
    std::unique_ptr<screens::MonitorWindows> monitor_;
    // The frame dump windows: they go before the card client and the
    // data-ready threads they are attached to.
    std::unique_ptr<DumpWindowHooks> dumpWindows_;
    std::unique_ptr<core::app::upddatathread> updateThread_;
    // Run over the card client: gone before it.
    std::unique_ptr<core::extcontrol::ExtControlHandler> extCommands_;
    std::unique_ptr<core::extcontrol::orvaneextcontrolclassthread> extControl_;
    // The alive thread writes through the link: it goes first.
    std::unique_ptr<core::server::hwclientsharebaseclass> serverLink_;
    std::unique_ptr<core::server::alivethread> aliveThread_;
};
