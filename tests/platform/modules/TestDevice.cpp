/*
 * Answers two request codes with 1 and refuses the rest with 0. The byte count is zeroed first, so
 * a refused request reports no output.
 */
#include <algorithm>
#include <cstring>

#include "TestModules.h"
#include "platform/Device.h"

TEST_MODULE_API int DeviceIoRequest(std::uint32_t code, const void* in, std::uint32_t inSize,
                                    void* out, std::uint32_t outSize,
                                    std::uint32_t* bytesReturned) {
    *bytesReturned = 0;
    switch (code) {
        case kTestDeviceEcho: {
            // The smaller size bounds the copy: 8 bytes in and 4 out copies 4.
            const std::uint32_t size = std::min(inSize, outSize);
            if (size > 0) std::memcpy(out, in, size);
            *bytesReturned = size;
            return 1;
        }
        case kTestDeviceIdentity:
            if (outSize < sizeof kTestDeviceId) return 0;
            std::memcpy(out, &kTestDeviceId, sizeof kTestDeviceId);
            *bytesReturned = sizeof kTestDeviceId;
            return 1;
        default:
            return 0;
    }
}
