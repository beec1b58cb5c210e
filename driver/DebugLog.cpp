/*
 * Opens and closes the program log and turns a source location into a log entry. Opening also
 * clears the detaching and simulate flags, so simulation has to be switched on after it.
 */
#include "driver/DebugLog.h"

#include "common/FileNames.h"
#include "driver/LibraryFlags.h"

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

// Null pointers become empty text here, since building a string from null is undefined.
void LogWithLocationStd(const char* sourcePath, std::uint32_t line, const char* function,
                        const char* message, std::int32_t code) {
    const std::string path = sourcePath ? sourcePath : "";
    const std::string stem = common::FileNameStem(path);
    const std::size_t nameStart = path.find_last_of("\\/:") + 1;  // npos + 1 is 0
    const std::string name = path.substr(nameStart);
    std::string fileName = stem;
    // With name "Card.cpp" and stem "Card", substr starts at 5 and adds "cpp". The size test keeps
    // that start within the name, where substr would otherwise throw.
    if (name.size() > stem.size()) fileName += "." + name.substr(stem.size() + 1, kMaxExtension);
    WriteLogText(common::LocationText(fileName, static_cast<std::int32_t>(line),
                                      function ? function : "", message ? message : ""),
                 code);
}

void BeepRising() { common::Speaker()->Play(kRisingPattern); }

}  // namespace driver
