/*
 * Counts entry calls by reason but returns 0 on attach, so a loader can check whether a refused
 * attach brings a detach.
 */
#include <atomic>

#include "TestModules.h"
#include "platform/Module.h"

namespace {
std::atomic<int> attaches{0};
std::atomic<int> detaches{0};
}  // namespace

TEST_MODULE_API int ModuleEntry(int reason) {
    if (reason == platform::kModuleAttach) {
        ++attaches;
        return 0;
    }
    ++detaches;
    return 1;
}

TEST_MODULE_API int TestRefuseEntryCount(int reason) {
    return reason == platform::kModuleAttach ? attaches.load() : detaches.load();
}
