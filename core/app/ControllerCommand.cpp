/*
 * Finds a numeric code in a table of member pointers and runs the matching callback while the
 * shared state reads busy. A scope guard settles the state on every exit, an exception included.
 */
#include "core/app/ControllerCommand.h"

#include "common/ProgramLog.h"

namespace core::app {
namespace {

struct CommandRow {
    std::uintptr_t code;
    const char* logText;
    std::function<void()> ControllerCommands::*command;
};

constexpr CommandRow kCommands[] = {
    {6, "got message to reload options", &ControllerCommands::reloadOptions},
    {7, "got message to load project", &ControllerCommands::loadProject},
    {8, "got message to unload project", &ControllerCommands::unloadProject},
    {9, "got message to set to live mode", &ControllerCommands::setLiveMode},
    {10, "got message to set to playback mode", &ControllerCommands::setPlaybackMode},
};

}  // namespace

void RunControllerCommand(std::atomic<std::int32_t>& appState, std::uintptr_t code,
                          const ControllerCommands& commands) {
    const std::int32_t before = appState.exchange(kAppBusy);
    struct Restore {
        std::atomic<std::int32_t>& state;
        std::int32_t before;
        ~Restore() {
            std::int32_t busy = kAppBusy;
            // Swaps only while the state is still busy, so from 7 a command that stores 6 leaves
            // 6, and one that returns early gets 7 back.
            state.compare_exchange_strong(busy, before);
        }
    } restore{appState, before};
    for (const CommandRow& row : kCommands) {
        if (row.code != code) continue;
        common::WriteLogText(row.logText, 0);
        // Calling an empty std::function throws, so an unset callback is only logged.
        if (const auto& command = commands.*row.command) command();
        return;
    }
}

}  // namespace core::app
