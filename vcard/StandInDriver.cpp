#include <cstdint>

#include "platform/Device.h"

// Until the virtual cards exist the stand-in answers no request, so the
// device opens but every I/O control fails as with a driver of the wrong kind.
extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int) { return 1; }

extern "C" ORVANE_MODULE_EXPORT int DeviceIoRequest(std::uint32_t, const void*, std::uint32_t, void*,
                                                    std::uint32_t, std::uint32_t* bytesReturned) {
    if (bytesReturned) *bytesReturned = 0;
    return 0;
}
