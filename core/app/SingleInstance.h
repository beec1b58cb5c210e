#pragma once

#include <string>

#include "platform/Handles.h"

namespace core::app {

// True when another copy of the program runs: the named mutex "Protect_" +
// program name exists already. Otherwise `mutex` holds it, never released:
// the process's end frees it.
bool CheckAlreadyRunning(const std::string& programName, platform::Handle& mutex);

inline constexpr const char* kAlreadyRunningText = "ALREADY HAVE THE PROGRAM RUNNING.  KILL IT FIRST!";
inline constexpr const char* kAlreadyRunningCaption = "RUN FAIL";
inline constexpr int kAbnormalExitCode = 3;

}  // namespace core::app
