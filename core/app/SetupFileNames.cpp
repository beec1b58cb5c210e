#include "core/app/SetupFileNames.h"

#include <cerrno>
#include <cstdio>

#include "common/ProgramLog.h"
#include "common/RegularFile.h"
#include "core/app/SavedPlaces.h"
#include "platform/Paths.h"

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

}  // namespace

std::string SetupFileRefusal(SetupFileUse use, const std::string& name, const std::string& file) {
    // Taken, such a name was lost at the close: "OrvaneLast.last" left the
    // stream's entry out, and the next start loaded nothing for the stream.
    if (!CanKeepLastSetupFile(name)) return "the name cannot be kept in OrvaneLast.last";
    const std::string path = platform::ResolveExistingPath(file);
    return use == SetupFileUse::Load ? common::RegularFileRefusal(path)
                                     : common::RegularFileReplaceRefusal(path);
}

bool IsMissingSetupFile(const std::string& reason) {
    return reason == common::RegularFileOpenFailure(ENOENT);
}

std::string SetupFileRefusalLine(SetupFileUse use, int stream, const std::string& file,
                                 const std::string& reason) {
    const bool load = use == SetupFileUse::Load;
    return "Stream " + std::to_string(stream + 1) + " Setup File \"" + OnOneLine(file) + "\" " +
           (load ? "not loaded (" : "not saved (") + reason +
           (load ? "), the stream keeps its setup" : "), the stream keeps its setup file");
}

bool StreamTakesSetupFile(SetupFileUse use, int stream, const std::string& name,
                          const std::string& file, bool box) {
    const std::string reason = SetupFileRefusal(use, name, file);
    if (reason.empty()) return true;
    common::LogWarning(SetupFileRefusalLine(use, stream, file, reason), stream + 1, box);
    return false;
}

}  // namespace core::app
