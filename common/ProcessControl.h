#pragma once

// Process-level controls of the deliverable: its priority class (logged),
// its processor affinity, starting and ending another program, and the
// 32-bit-on-64-bit test.

#include <cstdint>
#include <string>

#include "platform/Handles.h"

namespace common {

// High wins over realtime; neither gives normal. Writes "SETTING PRIORITY OF
// APPLICATION TO <class>" (code 0) or "COULD NOT SET PRIORITY OF APPLICATION
// TO <class>" (code 1) to the log.
void SetProcessPriority(bool high, bool realtime);

// Processors online and the system's and this process's masks of processors
// 0..31; true when the masks were read and a processor is online.
bool GetAffinityInfo(std::uint32_t& systemMask, std::uint32_t& processorCount,
                     std::uint32_t& processMask);

// Keeps in the mask only processors that are present (the lowest n bits for
// n processors) and in the system mask, and sets it for processors 0..31
// (those above keep their setting); false when nothing is left or the system
// refused.
bool SetProcessAffinity(std::uint32_t mask);

// Starts a program (see platform::StartProcess); stores its handle and
// returns true, or returns false and leaves `process` untouched.
bool StartProcess(const std::string& applicationPath, const std::string& commandLine,
                  bool idlePriority, platform::Handle& process,
                  const std::string& workingDirectory);

// Ends the process, closes its handle and sets it to 0; nothing for 0.
void KillProcess(platform::Handle& process);

// True for a 32-bit process on a 64-bit system.
bool IsWow64();

}  // namespace common
