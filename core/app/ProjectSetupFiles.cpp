#include "core/app/ProjectSetupFiles.h"

#include "common/ProgramLog.h"
#include "core/app/SavedPlaces.h"
#include "core/app/SetupFileNames.h"

namespace core::app {

std::string ProjectSetupFile(int stream, const std::string& baseName) {
    // A stream the project gives no file is no fault of the file: a plain line.
    if (baseName.empty()) {
        common::WriteLogText(
            SetupFileRefusalLine(SetupFileUse::Load, stream, "", "no setup file name"), 0);
        return {};
    }
    const std::string path = SetupFilePath(baseName);
    return StreamTakesSetupFile(SetupFileUse::Load, stream, path, false) ? path : std::string();
}

}  // namespace core::app
