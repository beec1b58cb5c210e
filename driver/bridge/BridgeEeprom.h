#pragma once

// The bridge's serial EEPROM, bit-banged through the top byte of the
// bridge's control register.

#include <cstdint>

#include "driver/bridge/P9080Bridge.h"

namespace driver {

inline constexpr int kBridgeEepromWords = 128;

// Word `word` (0-127) of the bridge EEPROM.
std::uint16_t ReadPlxEepromWord(const P9080Bridge& bridge, int word);

}  // namespace driver
