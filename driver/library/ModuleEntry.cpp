/*
 * Passes the loader's attach and detach calls on; only a failed attach answers 0.
 */
#include "driver/library/Attach.h"
#include "platform/Module.h"

extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int reason) {
    if (reason == platform::kModuleAttach) return driver::AttachLibrary() ? 1 : 0;
    if (reason == platform::kModuleDetach) driver::DetachLibrary();
    return 1;
}
