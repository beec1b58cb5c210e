#include "driver/bridge/BridgeEeprom.h"

#include "driver/bridge/BridgeRegisterMap.h"

namespace driver {

namespace {

// The EEPROM wires in the control register's top byte.
constexpr std::uint8_t kClock = 0x01;
constexpr std::uint8_t kChipSelect = 0x02;
constexpr std::uint8_t kDataIn = 0x04;  // to the EEPROM
constexpr int kDataOutBit = 3;          // from the EEPROM
constexpr std::uint8_t kKeptBit = 0x80;
constexpr std::uint8_t kLongAddressDevice = 0x56;  // low byte of the 9056's identity
constexpr std::uint16_t kReadCommand = 0xC000;     // start bit and read opcode

std::uint8_t Wires(const P9080Bridge& bridge) {
    return P9080_ReadRegByte(bridge, kBridgeRegisterSpace, kPlxEepromWires);
}

void SetWires(const P9080Bridge& bridge, std::uint8_t value) {
    P9080_WriteRegByte(bridge, kBridgeRegisterSpace, kPlxEepromWires, value);
}

// One bit to the EEPROM: data with chip select, the same clocked, then unclocked.
void SendEepromBits(const P9080Bridge& bridge, std::uint8_t kept, bool bit) {
    const auto wires = static_cast<std::uint8_t>(kept | kChipSelect | (bit ? kDataIn : 0));
    SetWires(bridge, wires);
    SetWires(bridge, wires | kClock);
    SetWires(bridge, wires);
}

// Start bit, read opcode and address, from bit 15 down; the 9056's EEPROM
// takes two more address bits.
void SendEepromReadCommand(const P9080Bridge& bridge, int evenWord) {
    const bool longAddress = P9080_ReadRegByte(bridge, kBridgeRegisterSpace,
                                               kPlxDeviceIdentityLow) == kLongAddressDevice;
    const int bits = longAddress ? 11 : 9;
    const auto command =
        static_cast<std::uint16_t>(kReadCommand | evenWord << (longAddress ? 5 : 7));
    const auto kept = static_cast<std::uint8_t>(Wires(bridge) & kKeptBit);
    for (int bit = 15; bit > 15 - bits; --bit) SendEepromBits(bridge, kept, (command >> bit) & 1);
}

}  // namespace

// The read starts at the even word of the pair: an odd word is the second
// 16 bits clocked in.
std::uint16_t ReadPlxEepromWord(const P9080Bridge& bridge, int word) {
    SendEepromReadCommand(bridge, word & 0xFE);
    SetWires(bridge, kKeptBit | kChipSelect);
    std::uint32_t bits = 0;
    for (int n = 0; n < (word % 2 == 0 ? 16 : 32); ++n) {
        SetWires(bridge, Wires(bridge) | kChipSelect | kClock);
        const std::uint8_t wires = Wires(bridge);
        bits = bits << 1 | ((wires >> kDataOutBit) & 1);
        SetWires(bridge, wires & (kKeptBit | kChipSelect));
    }
    SetWires(bridge, Wires(bridge) & kKeptBit);
    return static_cast<std::uint16_t>(bits);
}

}  // namespace driver
