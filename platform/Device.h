#pragma once

#include <cstdint>
#include <string>

#include "platform/Handles.h"

namespace platform {

// A device module (the stand-in kernel driver) exports, besides ModuleEntry:
//   extern "C" int DeviceIoRequest(std::uint32_t code, const void* in,
//       std::uint32_t inSize, void* out, std::uint32_t outSize,
//       std::uint32_t* bytesReturned);
// returning non-zero when the request was carried out (the Windows BOOL).
using DeviceIoRequestFunction = int (*)(std::uint32_t code, const void* in, std::uint32_t inSize,
                                        void* out, std::uint32_t outSize,
                                        std::uint32_t* bytesReturned);

// An open device. Callers that send a request per block resolve the handle
// once (ResolveHandleAs<DeviceObject>) and keep this: requests through it
// reach no handle table, and while held the device's module stays loaded.
class ORVANE_PLATFORM_API DeviceObject final : public KernelObject {
public:
    DeviceObject(Handle module, DeviceIoRequestFunction request);
    ~DeviceObject() override;
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    ObjectKind Kind() const override { return ObjectKind::Device; }

    // As DeviceIoControl; bytesReturned may be null.
    bool Request(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* bytesReturned) const;

private:
    Handle module_;
    DeviceIoRequestFunction request_;
};

// Opens "\\.\name": loads the module "name" and returns a device handle, or
// kInvalidHandle when the module does not load or exports no request function.
// Close the device with CloseHandle; the module is freed with its last device.
ORVANE_PLATFORM_API Handle OpenDevice(const std::string& devicePath);

// Passes one I/O control request to the device's module. False for a handle
// that is not an open device, or when the module refused the request.
ORVANE_PLATFORM_API bool DeviceIoControl(Handle device, std::uint32_t code, const void* in,
                                         std::uint32_t inSize, void* out, std::uint32_t outSize,
                                         std::uint32_t* bytesReturned);

}  // namespace platform
