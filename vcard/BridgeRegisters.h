#pragma once

#include <array>
#include <cstdint>

#include "vcard/BusLayout.h"
#include "vcard/DmaEngine.h"

namespace vcard {

// Offsets of the bridge's local registers that the stand-in acts on.
inline constexpr std::uint32_t kMailbox0 = 0x40;
inline constexpr std::uint32_t kMailbox1 = 0x44;
inline constexpr std::uint32_t kInterruptControl = 0x68;  // bit 8 PCI, bit 11 local input enable
inline constexpr std::uint32_t kControl = 0x6C;           // top byte: EEPROM wires, reset bits
inline constexpr std::uint32_t kEepromByte = 0x6F;
inline constexpr std::uint32_t kHostIdentity = 0x70;  // device << 16 | vendor
inline constexpr std::uint32_t kDmaRegisters0 = 0x80;
inline constexpr std::uint32_t kDmaChannelStride = 0x14;
inline constexpr std::uint32_t kDmaCommandStatus0 = 0xA8;  // one byte per channel
inline constexpr std::uint32_t kLocalMisc = 0xE8;

inline constexpr std::uint32_t kInterruptsPassed = 0x900;  // PCI and local input enables
inline constexpr std::uint32_t kLocalInterruptActive = 0x8000;

inline constexpr std::uint8_t kDmaEnable = 0x01;
inline constexpr std::uint8_t kDmaStart = 0x02;
inline constexpr std::uint8_t kDmaClearInterrupt = 0x08;
inline constexpr std::uint8_t kDmaDone = 0x10;

inline constexpr std::uint8_t kEepromWires = 0x07;  // clock, chip select, data in
inline constexpr std::uint8_t kEepromDataOut = 0x08;
inline constexpr std::uint8_t kEepromPresent = 0x10;
inline constexpr std::uint8_t kReloadBit = 0x20;         // control bit 29
inline constexpr std::uint8_t kSoftwareResetBit = 0x40;  // control bit 30

// The bridge's 256 bytes of local registers: power-up values and plain
// access; what accesses set in motion is the card's (VirtualCard).
class BridgeRegisters {
  public:
    BridgeRegisters(std::uint16_t vendor, std::uint16_t device)
        : identity_(std::uint32_t{device} << 16 | vendor) {
        PowerUp();
    }

    std::uint8_t* Bytes() { return bytes_.data(); }
    std::uint8_t Byte(std::uint32_t offset) const { return bytes_[offset]; }
    void SetByte(std::uint32_t offset, std::uint8_t value) { bytes_[offset] = value; }
    std::uint32_t Dword(std::uint32_t offset) const;
    void SetDword(std::uint32_t offset, std::uint32_t value);

    DmaChannelRegisters Dma(int channel) const;

    // Everything but the control register and the identities returns to its power-up value.
    void SoftwareReset();

  private:
    void PowerUp();

    std::uint32_t identity_;
    std::array<std::uint8_t, kBridgeRegisterBytes> bytes_{};
};

}  // namespace vcard
