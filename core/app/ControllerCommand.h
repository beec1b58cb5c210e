#pragma once

// The server's commands to a running program and the program's state.

#include <atomic>
#include <cstdint>
#include <functional>

namespace core::app {

enum AppStateValue : std::int32_t {
    kAppClosed = 0,
    kAppClosing = 3,
    kAppBusy = 5,
    kAppRunning = 6,
    kAppProjectLoaded = 7,
};

// Each sets the program's state itself when it has done its work; one that
// returns early (stand-alone) leaves it as it found it.
struct ControllerCommands {
    std::function<void()> reloadOptions;   // 6
    std::function<void()> loadProject;     // 7
    std::function<void()> unloadProject;   // 8
    std::function<void()> setLiveMode;     // 9
    std::function<void()> setPlaybackMode; // 10
};

// Logs and runs the command of `code` with the state busy (5). Every way out
// leaves a state other than busy: a command that did not set one, and an
// unknown code, put back the state from before.
void RunControllerCommand(std::atomic<std::int32_t>& appState, std::uintptr_t code,
                          const ControllerCommands& commands);

}  // namespace core::app
