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
