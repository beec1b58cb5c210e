#include "bitsync/library/LibraryState.h"
#include "platform/Module.h"

// The library's state lives from the load to the unload; the unload stops
// the shared-memory listener before the code it runs goes away.
extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int reason) {
    if (reason == platform::kModuleDetach) bitsync::ResetLibraryState();
    return 1;
}
