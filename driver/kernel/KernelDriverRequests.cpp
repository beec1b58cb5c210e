/*
 * Both overloads preset a local status word, offer it to the device as the answer buffer of a
 * single call and return what it holds afterwards, so the call's own result and the byte count
 * play no part.
 */
#include "driver/kernel/KernelDriverRequests.h"

namespace driver {

std::uint32_t SendDriverRequest(platform::Handle device, std::uint32_t code, void* record,
                                std::uint32_t recordSize) {
    if (device == platform::kInvalidHandle) return kStatusInvalidDriverHandle;
    std::uint32_t status = kStatusError;
    std::uint32_t returned = 0;
    platform::DeviceIoControl(device, code, record, recordSize, &status, sizeof status, &returned);
    return status;
}

std::uint32_t SendDriverRequest(const DriverDevice& device, std::uint32_t code, void* record,
                                std::uint32_t recordSize) {
    if (!device) return kStatusInvalidDriverHandle;
    std::uint32_t status = kStatusError;
    std::uint32_t returned = 0;
    device->Request(code, record, recordSize, &status, sizeof status, &returned);
    return status;
}

DriverDevice ResolveDriverDevice(platform::Handle device) {
    // The result shares ownership, so the device object lives at least as long as a caller keeps
    // it.
    return platform::ResolveHandleAs<platform::DeviceObject>(device);
}

}  // namespace driver
