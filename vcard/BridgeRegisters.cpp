/*
 * Keeps the bridge's registers as one byte array, lowest byte first, so byte and dword accesses
 * see the same data whatever the host's byte order; power-up and software reset both refill it.
 */
#include "vcard/BridgeRegisters.h"

namespace vcard {

std::uint32_t BridgeRegisters::Dword(std::uint32_t offset) const {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes_[offset + i]} << (8 * i);
    return value;
}

void BridgeRegisters::SetDword(std::uint32_t offset, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i)
        bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

DmaChannelRegisters BridgeRegisters::Dma(int channel) const {
    // Channel 1 starts at 0x80 + 0x14 = 0x94, and its fifth dword ends at 0xA7, just below the
    // command status bytes.
    const std::uint32_t base =
        kDmaRegisters0 + static_cast<std::uint32_t>(channel) * kDmaChannelStride;
    return {Dword(base), Dword(base + 4), Dword(base + 8), Dword(base + 12), Dword(base + 16)};
}

void BridgeRegisters::PowerUp() {
    bytes_.fill(0);
    SetDword(0x00, 0xFFFC0000);  // local space 0 range: 256 KB
    SetDword(0x04, 0x00000001);  // local space 0 base, enabled
    SetDword(kInterruptControl, 0x00000600);
    SetDword(kControl, std::uint32_t{kEepromPresent} << 24 | 0x000F767E);
    SetDword(kHostIdentity, identity_);
    SetDword(0x74, 0x000000AC);
    bytes_[kDmaCommandStatus0] = kDmaDone;
    bytes_[kDmaCommandStatus0 + 1] = kDmaDone;
    SetDword(kLocalMisc, 0x00000001);
}

void BridgeRegisters::SoftwareReset() {
    // Read before PowerUp overwrites it; the identity needs no such care, as PowerUp writes it
    // again from identity_.
    const std::uint32_t control = Dword(kControl);
    PowerUp();
    SetDword(kControl, control);
}

}  // namespace vcard
