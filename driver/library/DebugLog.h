#pragma once

// The driver library's own log and sounds: the common program log and
// speaker in their driver-library configuration (DLL banners, no main
// window, no line callback), held by the library's own copy of the common
// code, so it is a different log from the program's.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ProgramLog.h"
#include "common/Speaker.h"

namespace driver {

inline constexpr std::string_view kLibraryVersion = "3.08";
inline constexpr std::string_view kLogFolder = "\\SYSTEM\\ERLOGS\\";

// Opens the library log (root + folder + name + ".Log" when the folder
// exists, else fallback + ".Log" in the root; empty texts count as absent),
// writes "DLL START" and "DLL Version " + version, makes the library's
// speaker and clears gDetaching and gSimulateMode.
void OpenDebugLog(std::string_view version, std::string_view name, std::string_view folder,
                  std::string_view fallback);

// Drops the speaker, writes "DLL END" and closes the log.
void CloseDebugLog();

// Lines into the library log; nothing before the open or after the close.
using common::WriteLogText;

// The error beep, a line, and an "ERROR" box (stop icon) when asked; the
// beep and box also come without a log.
inline void LogErrorBox(std::string_view text, std::int32_t code, bool box) {
    common::LogError(text, code, box);
}

// "[" + name + "." + extension (at most 15 characters; no "." without one)
// + ":" + line + " " + function + "()] " + message, as a log line. The
// extension is always this path's own.
void LogWithLocationStd(const char* sourcePath, std::uint32_t line, const char* function,
                        const char* message, std::int32_t code);

using common::SpeakerClick;
using common::SpeakerErrorBeep;
using common::SpeakerWarningBeep;

// 880, 1320, 1760 and 2200 Hz for 100 ms each, unless muted.
void BeepRising();

}  // namespace driver
