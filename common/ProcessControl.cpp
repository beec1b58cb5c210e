/*
 * Wraps the platform's process calls, reporting results as bool returns or log lines. Setting the
 * affinity first goes through GetAffinityInfo, so a requested mask is cut down to what the system
 * reports before it is applied. No state is kept here: the caller holds the handle that
 * StartProcess stores and hands it to KillProcess to end the program.
 */
#include "common/ProcessControl.h"

#include "common/ProgramLog.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"

namespace common {

void SetProcessPriority(bool high, bool realtime) {
    const auto priority = high       ? platform::PriorityClass::High
                          : realtime ? platform::PriorityClass::Realtime
                                     : platform::PriorityClass::Normal;
    const char* name = high ? "HIGH" : realtime ? "REALTIME" : "NORMAL";
    if (platform::SetProcessPriorityClass(priority)) {
        WriteLogText(std::string("SETTING PRIORITY OF APPLICATION TO ") + name, 0);
    } else {
        WriteLogText(std::string("COULD NOT SET PRIORITY OF APPLICATION TO ") + name, 1);
    }
}

bool GetAffinityInfo(std::uint32_t& systemMask, std::uint32_t& processorCount,
                     std::uint32_t& processMask) {
    platform::AffinityInfo info;
    const bool read = platform::GetProcessAffinity(info);
    // Copied even when the read failed, so callers must check the result before using the three
    // values.
    processorCount = info.processorCount;
    systemMask = info.systemMask;
    processMask = info.processMask;
    return read && processorCount >= 1;
}

bool SetProcessAffinity(std::uint32_t mask) {
    std::uint32_t systemMask = 0, count = 0, processMask = 0;
    if (!GetAffinityInfo(systemMask, count, processMask)) return false;
    // Shifting a 32-bit one by 32 is undefined, hence the separate case; 4 processors give binary
    // 1111.
    const std::uint32_t present = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    return platform::SetProcessAffinityMask(mask & present & systemMask) && count > 0;
}

bool StartProcess(const std::string& applicationPath, const std::string& commandLine,
                  bool idlePriority, platform::Handle& process,
                  const std::string& workingDirectory) {
    const platform::Handle started =
        platform::StartProcess(applicationPath, commandLine, idlePriority, workingDirectory);
    if (started == platform::kInvalidHandle) return false;
    process = started;
    return true;
}

void KillProcess(platform::Handle& process) {
    // Zero stands for no process, so a second call after the reset below does nothing.
    if (process == 0) return;
    platform::TerminateProcess(process);
    platform::CloseHandle(process);
    process = 0;
}

bool IsWow64() {
    const platform::OsInfo os = platform::ReadOsInfo();
    return os.processBits == 32 && os.osBits == 64;
}

}  // namespace common
