#include "core/app/ProjectSetupFiles.h"

#include <cstdio>

#include "common/ProgramLog.h"
#include "common/RegularFile.h"
#include "core/app/SavedPlaces.h"

namespace core::app {
namespace {

// The name on one log line: a line break or another control character is
// written as its code.
std::string OnOneLine(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code != 0x7F) {
            shown += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", code);
        shown += escaped;
    }
    return shown;
}

// Why the stream cannot take the file; empty when it can.
std::string Refusal(const std::string& baseName, const std::string& path) {
    if (baseName.empty()) return "no setup file name";
    if (!CanKeepLastSetupFile(path)) return "the name cannot be kept in OrvaneLast.last";
    return common::RegularFileRefusal(path);
}

}  // namespace

std::string ProjectSetupFile(int stream, const std::string& baseName) {
    const std::string path = baseName.empty() ? std::string() : SetupFilePath(baseName);
    const std::string reason = Refusal(baseName, path);
    if (reason.empty()) return path;
    const std::string line = "Stream " + std::to_string(stream + 1) + " Setup File \"" +
                             OnOneLine(path) + "\" not loaded (" + reason +
                             "), the stream keeps its setup";
    // A stream the project gives no file is no fault of the file.
    if (baseName.empty()) {
        common::WriteLogText(line, 0);
    } else {
        common::LogWarning(line, stream + 1, false);
    }
    return {};
}

}  // namespace core::app
