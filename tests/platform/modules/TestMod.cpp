/*
 * Counts entry calls by reason and passes handle and event calls straight to the platform library.
 * The counters are atomic and belong to this module, so a loader reads them through the exported
 * count function.
 */
#include <atomic>

#include "TestModules.h"
#include "platform/Event.h"
#include "platform/Module.h"

namespace {
std::atomic<int> attaches{0};
std::atomic<int> detaches{0};
}  // namespace

extern "C" {
ORVANE_MODULE_EXPORT int TestModMarker = 0;
}

// A reason other than attach counts as a detach; returning 1 accepts the call.
TEST_MODULE_API int ModuleEntry(int reason) {
    (reason == platform::kModuleAttach ? attaches : detaches)++;
    return 1;
}

TEST_MODULE_API int TestModEntryCount(int reason) {
    return reason == platform::kModuleAttach ? attaches.load() : detaches.load();
}

TEST_MODULE_API platform::Handle TestModMakeHandle() {
    return platform::RegisterAddress(&TestModMarker);
}

TEST_MODULE_API void* TestModResolve(platform::Handle handle) {
    return platform::ResolveAddress(handle);
}

TEST_MODULE_API platform::Handle TestModMakeEvent() { return platform::CreateEventHandle(false, false); }

TEST_MODULE_API int TestModSetEvent(platform::Handle event) { return platform::SetEvent(event); }

TEST_MODULE_API platform::WaitResult TestModWait(platform::Handle object, std::uint32_t timeoutMs) {
    return platform::WaitForObject(object, timeoutMs);
}
