#pragma once

#include <array>
#include <cstdint>

#include "vcard/CardDescription.h"

namespace vcard {

// The bridge's serial EEPROM on its four wires (the top byte of bridge
// register 0x6C): bit 0 clock, bit 1 chip select, bit 2 data in, bit 3 data
// out. It answers the read command: start bit, opcode 10 and the word address
// (8 bits, or 6 on a bridge whose device identity low byte is not 0x56),
// then shifts out the words from that address on, most significant bit
// first, one bit per rising clock edge after a leading zero.
class SerialEeprom {
  public:
    explicit SerialEeprom(const std::array<std::uint16_t, kBridgeEepromWords>& words)
        : words_(words) {}

    // The wires as the bridge drives them; addressBits is fixed at the start bit.
    void Drive(std::uint8_t pins, int addressBits);
    bool DataOut() const { return dataOut_; }

  private:
    enum class State { Idle, Opcode, Address, Reading, Ignoring };

    void RisingEdge(bool dataIn, int addressBits);

    std::array<std::uint16_t, kBridgeEepromWords> words_;
    State state_ = State::Idle;
    bool clock_ = false;
    bool dataOut_ = false;
    int bitsLeft_ = 0;
    int addressBits_ = 8;
    std::uint32_t shift_ = 0;
    std::uint32_t opcode_ = 0;
    std::uint32_t bitIndex_ = 0;  // data bits shifted out since the address
    std::uint32_t address_ = 0;
};

}  // namespace vcard
