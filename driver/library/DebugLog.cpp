/*
 * Puts the library's log settings on top of the common program log and speaker. Opening the log
 * also resets the mode flags, so it has to come before the attach sets them.
 */
#include "driver/library/DebugLog.h"

#include <algorithm>

#include "driver/library/LibraryFlags.h"

namespace driver {

namespace {

constexpr std::size_t kMaxExtension = 15;

constexpr common::ToneStep kRisingPattern[] = {{880, 100}, {1320, 100}, {1760, 100}, {2200, 100}};

}  // namespace

void OpenDebugLog(std::string_view version, std::string_view name, std::string_view folder,
                  std::string_view fallback) {
    common::OpenProgramLog(true, version, 0, name, folder, fallback);
    gDetaching = false;
    gSimulateMode = false;
}

void CloseDebugLog() { common::CloseProgramLog(true); }

void LogWithLocationStd(const char* sourcePath, std::uint32_t line, const char* function,
                        const char* message, std::int32_t code) {
    const std::string_view name = common::SourceFileName(sourcePath ? sourcePath : "");
    const std::size_t dot = name.rfind('.');
    std::string fileName(name);
    // Without the test, npos + 1 would wrap to 0 and a name lacking a dot would be cut to 15
    // characters. With a dot at position 1, at most 17 characters stay.
    if (dot != std::string_view::npos)
        fileName.resize(std::min(name.size(), dot + 1 + kMaxExtension));
    WriteLogText(common::LocationText(fileName, static_cast<std::int32_t>(line),
                                      function ? function : "", message ? message : ""),
                 code);
}

void BeepRising() { common::Speaker()->Play(kRisingPattern); }

}  // namespace driver
