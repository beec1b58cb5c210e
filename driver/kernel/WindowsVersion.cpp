/*
 * Sorts a Windows version into the library's small kind number; version 10.0 gives 1.
 */
#include "driver/kernel/WindowsVersion.h"

namespace driver {

int OsKindOf(const WindowsVersion& version) {
    if (version.platformId != kPlatformWin32Nt) return 1;
    if (version.major <= 4) return 2;
    if (version.major == 5) return 3;
    if (version.major == 6) return 4;
    return 1;
}

}  // namespace driver
