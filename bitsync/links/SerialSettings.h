#pragma once

// The caller's serial settings record, which a COM-port link reads and
// writes in place (it must outlive the link).

#include <cstddef>
#include <cstdint>

#include "platform/CommState.h"

namespace bitsync {

struct SerialSettings {
    char portName[8];  // zero-terminated, for example "COM1"
    std::uint32_t baudRate;
    std::uint8_t byteSize;
    std::uint8_t parity;    // 0 = none
    std::uint8_t stopBits;  // the stop-bits code
    std::uint8_t reserved[9];
    platform::CommState dcb;  // the port's control block; the link reads and writes it
};
static_assert(sizeof(SerialSettings) == 52);
static_assert(offsetof(SerialSettings, baudRate) == 8);
static_assert(offsetof(SerialSettings, byteSize) == 12);
static_assert(offsetof(SerialSettings, parity) == 13);
static_assert(offsetof(SerialSettings, stopBits) == 14);
static_assert(offsetof(SerialSettings, dcb) == 24);

}  // namespace bitsync
