/*
 * Ends the process through the installed hook or, without one, through std::_Exit, which runs no
 * destructors or atexit handlers.
 */
#include "bitsync/links/ProcessEnd.h"

#include <cstdlib>
#include <mutex>

namespace bitsync {

namespace {

std::mutex gHookLock;
ProcessEndHook gHook;

}  // namespace

void SetProcessEndHook(ProcessEndHook hook) {
    std::lock_guard lock(gHookLock);
    gHook = std::move(hook);
}

void EndProcess(int exitCode) {
    ProcessEndHook hook;
    {
        // Copied out so that the hook runs unlocked and may itself call SetProcessEndHook.
        std::lock_guard lock(gHookLock);
        hook = gHook;
    }
    if (hook) {
        hook(exitCode);
        return;
    }
    std::_Exit(exitCode);
}

}  // namespace bitsync
