#pragma once

// The deliverable's log: one kelerrorlog opened with start banners and closed
// with an end banner, and the level functions that report through it with
// optional message boxes (the platform's message-box hook) and sounds.
// Before the log is opened and after it is closed nothing is written; the
// WARNING and ERROR sounds and boxes still happen.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Handles.h"

namespace common {

// Banners: the program's, or the driver library's (`dll`).
struct LogBanners {
    std::string_view start;
    std::string_view versionPrefix;
    std::string_view end;
};
const LogBanners& BannersFor(bool dll);

// The log file: root + folder + name + ".Log" when that folder exists (the
// folder, like "\SYSTEM\ERLOGS\", carries its own separators), else fallback
// + ".Log" in the root; an empty fallback is "LogFile". Empty texts count as
// absent; false (and an empty path) when all three are absent.
bool BuildLogPath(std::string_view name, std::string_view folder, std::string_view fallback,
                  std::string& path);

// Opens the log on BuildLogPath's file (emptied: one file per run), closing a
// log opened before, writes the start banner and the version line, creates
// the speaker and clears the closing flag. The main window is stored for the
// program (the driver library passes 0).
void OpenProgramLog(bool dll, std::string_view version, platform::Handle mainWindow,
                    std::string_view name, std::string_view folder, std::string_view fallback);

// Drops the speaker, writes the end banner and closes the log. Safe while
// other threads write: they finish their line first.
void CloseProgramLog(bool dll);

bool ProgramLogIsOpen();

// Writes one line when the log is open.
void WriteLogText(std::string_view text, std::int32_t code);

// A line, then (only while the log is open) an "INFO" box. Serves LogInfoText.
void LogInfo(std::string_view text, std::int32_t code, bool box);
// The warning beep, a line, then a "WARNING" box when asked.
void LogWarning(std::string_view text, std::int32_t code, bool box);
// The error beep, a line, then an "ERROR" box (stop icon) when asked.
void LogError(std::string_view text, std::int32_t code, bool box);

// "[" + fileName + ":" + line + " " + function + "()] " + message.
std::string LocationText(std::string_view fileName, std::int32_t line, std::string_view function,
                         std::string_view message);

// The file-name part of a source path: the text after its last "\", "/" or
// drive ":".
std::string_view SourceFileName(std::string_view sourcePath);

// LocationText of the file-name part of `sourcePath`, as an INFO line
// without a box.
void LogWithLocation(std::string_view sourcePath, std::int32_t line, std::string_view function,
                     std::string_view text, std::int32_t code);

}  // namespace common
