#include "driver/kernel/KernelDriverRequests.h"

#include "platform/Device.h"

namespace driver {

std::uint32_t SendDriverRequest(platform::Handle device, std::uint32_t code, void* record,
                                std::uint32_t recordSize) {
    if (device == platform::kInvalidHandle) return kStatusInvalidDriverHandle;
    std::uint32_t status = kStatusError;
    std::uint32_t returned = 0;
    platform::DeviceIoControl(device, code, record, recordSize, &status, sizeof status, &returned);
    return status;
}

}  // namespace driver
