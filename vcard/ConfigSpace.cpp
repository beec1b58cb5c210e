/*
 * Holds the 256 register bytes next to two masks of the same size, and Write is the only path that
 * consults them. The constructor fills the registers through Put and then sets the masks. Put and
 * Poke store straight into the bytes, so construction, BridgeReset and callers of Poke can change
 * what Write leaves alone. Multi-byte values lie little-endian, lowest byte at the lowest offset.
 */
#include "vcard/ConfigSpace.h"

namespace vcard {

namespace {
constexpr std::uint32_t kCommand = 4;
constexpr std::uint32_t kStatus = 6;
constexpr std::uint32_t kSubVendor = 44;
constexpr std::uint32_t kInterruptLine = 60;
constexpr std::uint32_t kPowerManagement = 0x40;
constexpr std::uint32_t kHotSwap = 0x48;
constexpr std::uint32_t kVpd = 0x4C;
constexpr std::uint32_t kBridgeMisc = 0xE8;
}  // namespace

ConfigSpace::ConfigSpace(const CardDescription& card, const CardBusAddresses& bus) {
    Put(0, std::uint32_t{card.device} << 16 | card.vendor, 4);
    Put(kCommand, 0x0000, 2);
    Put(kStatus, 0x0290, 2);  // capabilities list, medium timing
    Put(8, 0x068000AC, 4);    // class: other bridge; revision 0xAC
    Put(16, bus.bridgeMemory, 4);
    // Bit 0 of a base address register marks it as I/O space; the memory ranges leave it clear.
    Put(20, bus.bridgePort | 1, 4);
    Put(24, card.frameMemory ? bus.frameMemory : 0, 4);
    Put(28, bus.cardRegisterPort | 1, 4);
    Put(kSubVendor, card.subVendorWord, 4);
    Put(52, kPowerManagement, 1);
    Put(kInterruptLine, card.interruptNumber.value_or(0xFF), 1);
    Put(kInterruptLine + 1, 1, 1);  // interrupt pin A
    Put(kPowerManagement, 0x48000001 | 0x00020000, 4);
    Put(kHotSwap, 0x00004C06, 4);
    Put(kVpd, 0x00000003, 4);
    Put(kBridgeMisc, 0x00800001, 4);

    for (std::uint32_t offset = 0; offset < 4; ++offset) readOnly_[offset] = 0xFF;
    for (std::uint32_t offset = 8; offset < 12; ++offset) readOnly_[offset] = 0xFF;
    // Bytes 12 and 13 stay writable. The base registers ignore writes, so a size probe that writes
    // all ones reads the address back.
    for (std::uint32_t offset = 14; offset < 52; ++offset) readOnly_[offset] = 0xFF;
    // Status: reserved and capability bits read-only, the latched error bits write-one-to-clear.
    readOnly_[kStatus] = 0xFF;
    readOnly_[kStatus + 1] = 0xFF;
    // 0xF9 leaves out bits 1 and 2, the device-select timing in word bits 9 and 10, so no write
    // clears those.
    writeToClear_[kStatus + 1] = 0xF9;
}

void ConfigSpace::Put(std::uint32_t offset, std::uint32_t value, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i)
        bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void ConfigSpace::Read(std::uint32_t offset, std::uint8_t* data, std::uint32_t bytes) const {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // Summed in 64 bits, so an offset near 2^32 runs off the end instead of wrapping to
        // register 0.
        const std::uint64_t at = std::uint64_t{offset} + i;
        data[i] = at < kBytes ? bytes_[at] : 0xFF;
    }
}

void ConfigSpace::Write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint64_t at = std::uint64_t{offset} + i;
        if (at >= kBytes) return;
        // Read-only bits survive unless a 1 clears them. With 0x22 at offset 7, writing 0x20 keeps
        // 0x02, and the second line adds nothing because that whole byte is read-only.
        const std::uint8_t kept = bytes_[at] & readOnly_[at] & ~(data[i] & writeToClear_[at]);
        bytes_[at] = static_cast<std::uint8_t>(kept | (data[i] & ~readOnly_[at]));
    }
}

// Ignores both masks, so it can raise a latched status bit, which Write can only clear.
void ConfigSpace::Poke(std::uint32_t offset, const std::uint8_t* data, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes && std::uint64_t{offset} + i < kBytes; ++i)
        bytes_[offset + i] = data[i];
}

void ConfigSpace::BridgeReset() {
    Put(kInterruptLine, 0, 1);
    // Clears only the control half; the capability header at 0x40 stays, unlike the hot-swap
    // register, which goes to 0 whole.
    Put(kPowerManagement + 4, 0, 4);
    Put(kHotSwap, 0, 4);
}

}  // namespace vcard
