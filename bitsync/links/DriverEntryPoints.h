#pragma once

// The five functions of the card driver library that the PCI link reaches its
// Tarn through, bound by name from the driver library's module. One set for
// the whole library: a later bind replaces an earlier one.

#include <atomic>
#include <cstdint>

#include "platform/Handles.h"

namespace bitsync {

using TarnReadByteFunction = std::uint8_t (*)(std::int32_t card, std::uint8_t* byte);
using TarnWriteByteFunction = std::uint8_t (*)(std::int32_t card, std::uint8_t byte);
using TarnWriteRegFunction = std::uint8_t (*)(std::int32_t card, std::uint8_t reg,
                                              std::uint8_t value);
using TarnReadRegFunction = std::uint8_t (*)(std::int32_t card, std::uint8_t reg,
                                             std::uint8_t* value);
using CountPciCardsFunction = std::int32_t (*)(std::int32_t* count, std::uint8_t* reboot);

struct DriverEntryPoints {
    TarnReadByteFunction readByte = nullptr;
    TarnWriteByteFunction writeByte = nullptr;
    TarnWriteRegFunction writeReg = nullptr;
    TarnReadRegFunction readReg = nullptr;
    CountPciCardsFunction countPciCards = nullptr;
};

// Looks the five functions up in the module; false when any is missing.
bool BindDriverEntryPoints(platform::Handle module, DriverEntryPoints& points);

// The bound set; links read it on every call.
DriverEntryPoints BoundDriver();
void SetBoundDriver(const DriverEntryPoints& points);

}  // namespace bitsync
