#include "driver/DebugLog.h"
#include "platform/Module.h"

namespace {

// The library's own name is the base name of its entry "Orvane_Dll.dll".
constexpr const char* kLibraryName = "Orvane_Dll";

constexpr int kDetach = 0;
constexpr int kAttach = 1;

}  // namespace

extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int reason) {
    if (reason == kAttach) {
        driver::OpenDebugLog(driver::kLibraryVersion, kLibraryName, driver::kLogFolder,
                             kLibraryName);
    } else if (reason == kDetach) {
        driver::CloseDebugLog();
    }
    return 1;
}
