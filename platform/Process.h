#pragma once

#include <sched.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace platform {

// Windows process priority classes, as nice values for every thread of the
// process: normal 0, high -10, realtime -20 (the strongest nice value; the
// Linux real-time policies are not used). Raising needs privilege.
enum class PriorityClass { Normal, High, Realtime };

// Applies the class to every thread the process has now (threads made later
// inherit their creator's value). False, with the reason in `error`, when the
// system refused it for any thread.
ORVANE_PLATFORM_API bool SetProcessPriorityClass(PriorityClass priority,
                                                 std::string* error = nullptr);

// Processors 0..31 as the system's 32-bit masks: the online processors, and
// those this process may run on.
struct AffinityInfo {
    std::uint32_t systemMask = 0;
    std::uint32_t processMask = 0;
    std::uint32_t processorCount = 0;  // processors online
};
ORVANE_PLATFORM_API bool GetProcessAffinity(AffinityInfo& info);

// Sets processors 0..31 as the mask names them for every thread of the
// process; processors 32 and up keep what the system gave each thread, as a
// 32-bit mask says nothing about them. False when the mask names no
// processor, nothing would be left, or the system refused.
ORVANE_PLATFORM_API bool SetProcessAffinityMask(std::uint32_t mask);

// A processor set with processors 0..31 taken from the mask and the others
// left as they are.
ORVANE_PLATFORM_API cpu_set_t WithLowAffinityMask(const cpu_set_t& current, std::uint32_t mask);

// Starts a program as Windows' process creation does: `commandLine` is split
// into arguments by the Windows rules (blanks separate, double quotes group,
// \" is a quote) and its first one is the program when `applicationPath` is
// empty. Paths are system paths (ToRootPath, case-insensitive fallback); a
// missing "x.exe" is looked for as "x". No descriptor is inherited; the
// environment is. An empty `workingFolder` keeps the current folder.
// `idlePriority` starts it at nice 19, set before the program runs. Returns
// a process handle, or
// kInvalidHandle when the program could not be started.
ORVANE_PLATFORM_API Handle StartProcess(const std::string& applicationPath,
                                        const std::string& commandLine, bool idlePriority,
                                        const std::string& workingFolder);

// The file of a system program ("Ostrel.exe") by the modules' rule: ".exe"
// dropped, looked for beside the executable, then beside the platform
// library (names compared ignoring case), then in the PATH folders by the
// exact name. Empty when none holds it.
ORVANE_PLATFORM_API std::string FindProgramFile(const std::string& programName);

// Starts a program file with these arguments exactly (the first is what the
// program sees as its name), otherwise as StartProcess: no descriptor
// inherited, idle priority on request, the folder kept when empty.
ORVANE_PLATFORM_API Handle StartProgram(const std::string& path, std::vector<std::string> arguments,
                                        bool idlePriority, const std::string& workingFolder);

// Ends the process at once (SIGKILL) and reaps it; false for a handle that is
// not a process or a process that has already ended.
ORVANE_PLATFORM_API bool TerminateProcess(Handle process);

// The process id behind a process handle, 0 for anything else.
ORVANE_PLATFORM_API int ProcessIdOf(Handle process);

}  // namespace platform
