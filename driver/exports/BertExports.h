#pragma once

// The bit-error-rate tester exports. The mode switch runs the channel guard;
// the others run the BERT guard and act whether or not the channel is in
// BERT mode. Setters keep the value in the channel, apply it, click the
// speaker and answer 0; a generator rate or code the simulator cannot send
// is refused with 27. In simulation only the simulator side acts and the
// mode switch answers 29.

#include <cstdint>

#include "platform/Export.h"

namespace driver {
inline constexpr std::int32_t kStatusBertReadFailed = 28;
}

extern "C" {

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSwitchModes(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::uint8_t mode);
// Any select but 0 chooses pattern type 1.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSelectPattern(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::int32_t select);
// Types 1-6; any other type is the base pattern.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSelectExtendedPattern(std::int32_t card,
                                                                       std::uint8_t channel,
                                                                       std::int32_t type);
// The generator's bit rate, 10-33,000,000; 27 for any other.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetClockRate(std::int32_t card,
                                                              std::uint8_t channel,
                                                              std::int32_t rate);
// The generator's output code, 0-15; 27 for any other.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetOutputCode(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::int32_t code);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetKnownError(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::uint8_t on);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetInputSource(std::int32_t card,
                                                                std::uint8_t channel,
                                                                std::int32_t source);
// 1 normal, 0 inverted.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetPolarity(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::uint8_t dataNormal,
                                                             std::uint8_t clockNormal);
// 0; 28 (the outputs from the last reading) when the clock counter was not
// ready or read less than 1 s ago; 27 for a missing out-pointer.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertGetBitErrorRate(
    std::int32_t card, std::uint8_t channel, double* rate, std::uint32_t* errors,
    std::uint32_t* bits, std::uint8_t* notValid, std::uint8_t* flag5);
}
