// The main window's side of the Sarvex server link: the link's hooks, the
// window's place from the server, and the server's commands 6-10.

#include <QCoreApplication>
#include <QTimer>

#include <vector>

#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/options/ServerOptions.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/MonitorWindows.h"
#include "core/mainwindow/GuiPost.h"
#include "core/app/ControllerCommand.h"
#include "core/app/ProjectSetupFiles.h"
#include "core/cards/CardClient.h"
#include "core/server/AliveThread.h"
#include "core/server/ServerLink.h"

namespace {

using namespace core::app;

// The GUI thread takes what the server-event thread left in the ring this
// often: Qt has no idle hook that does not spin a core.
constexpr int kServerDispatchMs = 10;

}  // namespace

// The link is made in either mode, so a non-null serverLink_ doesn't mean the program runs under
// the server. The alive thread, the data-ready signal and the dispatch timer exist only when
// underServer_ is set.
void TOrvaneMainForm::CreateServerLink() {
    serverLink_ = std::make_unique<core::server::hwclientsharebaseclass>(
        underServer_, core::server::kOrvaneClientNumber, ServerHooks());
    if (!underServer_) return;
    aliveThread_ = std::make_unique<core::server::alivethread>(*serverLink_);
    dataReady_.SetDataReadySignal([link = serverLink_.get()](int stream, double time) {
        link->SignalDataReady(stream, time);
    });
    TimerServer = new QTimer(this);
    TimerServer->setInterval(kServerDispatchMs);
    // While one of the four tests fails, the tick does nothing; the next tick, 10 ms later, tests
    // again.
    connect(TimerServer, &QTimer::timeout, this, [this] {
        if (serverLink_ && started_ && !closing_ && !suspended_)
            serverLink_->ProcessServerMessages();
    });
    TimerServer->start();
}

// The first four hooks only post work to the GUI thread. The last three answer at once on the
// thread that calls them, so what they read must stay readable from any thread.
core::server::ServerLinkHooks TOrvaneMainForm::ServerHooks() {
    core::server::ServerLinkHooks hooks;
    // Posting is safe from any thread; widgets are touched on the GUI thread only.
    hooks.postClose = [this](std::uintptr_t wParam, std::intptr_t lParam) {
        core::PostWindowMessageToGui(this, WM_CONTROLLER_CLOSE, wParam, lParam);
    };
    hooks.postCommand = [this](std::uintptr_t code) {
        core::PostWindowMessageToGui(this, WM_CONTROLLER_COMMAND, code, 0);
    };
    hooks.applySizePos = [this] { core::PostCallToGui(this, [this] { ApplyServerSizePos(); }); };
    hooks.bringToFront = [this] { core::PostCallToGui(this, [this] { BringToFront(); }); };
    hooks.suspended = [this] { return suspended_.load(); };
    hooks.appState = [this] { return appState_.load(); };
    hooks.closeAsked = [this] { return CloseWasAsked(); };
    return hooks;
}

// Qt hides a window whose flags change, so a call after show() needs another show().
void TOrvaneMainForm::UseServerWindowStyle() {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A tool window does not end the program when it closes; this one does.
    setAttribute(Qt::WA_QuitOnClose, true);
}

void TOrvaneMainForm::DestroyServerLink(bool lastBeat) {
    // The alive thread writes to the link's mapping until it is joined.
    aliveThread_.reset();
    if (!serverLink_) return;
    // The last beat goes out after the thread is joined and before the link is freed.
    if (lastBeat) serverLink_->SendAlive();
    if (TimerServer != nullptr) TimerServer->stop();
    serverLink_.reset();
}

// Posted by a hook or called directly by the mode changes. A posted call can run after the window
// was suspended or the link destroyed, so both are tested here again.
void TOrvaneMainForm::ApplyServerSizePos() {
    if (suspended_ || !serverLink_) return;
    // For a maximised window both flags are false: it is neither minimised nor in the normal
    // state.
    const core::server::WindowPlace now{
        x(), y(), width(), height(), isMinimized(), windowState() == Qt::WindowNoState};
    const core::server::PlaceChange change =
        serverLink_->ApplyServerSizePos(now, appState_, playback_);
    if (change.move) {
        common::SpeakerClick();
        move(change.left, change.top);
        // Only left, top and width come from the link; the window keeps its own height, which
        // ReportServerState passes back.
        resize(change.width, height());
    }
    // Minimise wins if both are asked for.
    if (change.minimise) {
        showMinimized();
    } else if (change.restore) {
        showNormal();
    }
}

void TOrvaneMainForm::BringToFront() {
    if (suspended_ || !isVisible()) return;
    raise();
    activateWindow();
}

void TOrvaneMainForm::ReportServerState() {
    if (serverLink_) serverLink_->ReportState(height(), appState_, playback_);
}

// With four streams and stream 1 owned by the BERT window, the list is 0, 2, 3.
void TOrvaneMainForm::LoadAndStartAllStreams() {
    std::vector<int> streams;
    for (int s = 0; s < cards_->StreamCount(); ++s) {
        if (!BertOwnsStream(s)) streams.push_back(s);
    }
    cards_->LoadDecomSetupsAndStart(streams);
}

void TOrvaneMainForm::ReloadOptions() {
    if (!underServer_) return;
    // Read into the record in place: the setup windows hold a pointer to it.
    options_->ReadOptions(options_->OptionsRecord);
    ApplyColours();
    appState_ = kAppRunning;
}

void TOrvaneMainForm::LoadProject() {
    if (!underServer_) return;
    CloseRawArchives();
    // Ended before the loads, because a stream the BERT window still owns is skipped by
    // LoadAndStartAllStreams and its setup window by ReselectSetupPage and ShowSetupWindows.
    if (monitor_->BertWindowOpen()) EndBertWindow();
    HideMonitorWindows();
    // Hides the windows in playback too, where nothing below shows them again. With
    // DisplayLastHwSetup off the array is all false, so none reappears after a live load either.
    const std::array<bool, core::cards::kMaxStreams> setupShown = HideSetupWindows();
    if (!playback_) {
        // Interrupts go off on all streams before the first file is loaded, not on each stream
        // just before its own load.
        for (int s = 0; s < cards_->StreamCount(); ++s) cards_->DisableStreamInterrupts(s);
        for (int s = 0; s < cards_->StreamCount(); ++s) {
            // Only a base name is taken from the server: the file stays in DDBASE.
            const std::string path = ProjectSetupFile(s, serverLink_->ProjectSetupName(s));
            // With an empty path the stream loads no file but is still started below.
            if (!path.empty()) LoadStreamSetupFile(s, path);
        }
        RefreshMenuState();
        LoadAndStartAllStreams();
        for (int s = 0; s < cards_->StreamCount(); ++s) ReselectSetupPage(s);
        ShowSetupWindows(setupShown);
    }
    // Set last, so the appState hook can't report the project as loaded while its files are still
    // loading. Playback gets this state as well, with no setup loaded.
    appState_ = kAppProjectLoaded;
}

void TOrvaneMainForm::UnloadProject() {
    if (!underServer_) return;
    CloseRawArchives();
    appState_ = kAppRunning;
    RefreshMenuState();
    // Can run to kMaxStreams because ReselectSetupPage passes over a stream that has no setup
    // window.
    for (int s = 0; s < core::cards::kMaxStreams; ++s) ReselectSetupPage(s);
}

void TOrvaneMainForm::SetLiveMode() {
    if (!underServer_) return;
    // Kept before the flag is cleared: the strips are rebuilt only on a real change of mode, while
    // the streams are loaded and started on each command. The flag itself must change before
    // ApplyServerSizePos, which passes it to the link.
    const bool changed = playback_;
    playback_ = false;
    CloseRawArchives();
    if (changed) {
        CreateQuickStatusForms();
        ApplyServerSizePos();
    }
    LoadAndStartAllStreams();
    appState_ = kAppRunning;
}

void TOrvaneMainForm::SetPlaybackMode() {
    if (!underServer_) return;
    CloseRawArchives();
    // Monitor windows are hidden and decoms stopped only on entering playback. A repeated command
    // still reads the stream count again and rebuilds the strips.
    if (!playback_) {
        HideMonitorWindows();
        MenuStopAllDecomsClick();
    }
    playback_ = true;
    playbackStreamCount_ = serverLink_->PlaybackStreamCount();
    common::WriteLogText("Playback shows " + std::to_string(playbackStreamCount_) + " streams", 0);
    CreateQuickStatusForms();
    ApplyServerSizePos();
    appState_ = kAppRunning;
}
