#pragma once

// The library-wide record of a deliverable. common/ is linked statically into
// the program and into the driver library with hidden visibility, so each of
// them holds its own record (and its own program log and speaker).

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Handles.h"

namespace common {

struct LibGlobalsRecord {
    // The program's main window (0 in the driver library, which has none).
    platform::Handle mainWindow = 0;
    // The root folder when the log was opened: the base of \SYSTEM\... and
    // \USER\... (paths resolve against it; it is never made current).
    std::string rootDirectory;
    // Set by the program core when the program starts to close.
    std::atomic<bool> closing{false};
    // Screen size in pixels, filled by the program's window code (the
    // libraries have no display).
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
};

// The program log and the speaker are held by ProgramLog.h and Speaker.h,
// which guard them against use while they are replaced.
extern LibGlobalsRecord KelLibGlobals;

}  // namespace common
