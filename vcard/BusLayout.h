#pragma once

// Where a virtual card's resources lie, as the kernel driver hands them out.
//
// Address spaces (base address registers) of every card:
//   0  memory, 256 bytes: the bridge's local registers (a plain view)
//   1  I/O,    256 bytes: the same registers; accesses here act (EEPROM, DMA, reset)
//   2  memory, 256 KB:    frame memory, one 128 KB window per channel
//   3  I/O,    256 bytes: card registers, 64 per channel (channel c at c x 64)
// Physical (bus) addresses, kernel addresses and ports are the stand-in's
// own 32-bit numbers; user-mode addresses are platform handles.

#include <cstdint>

namespace vcard {

inline constexpr int kBridgeMemorySpace = 0;
inline constexpr int kBridgeIoSpace = 1;
inline constexpr int kFrameMemorySpace = 2;
inline constexpr int kCardRegisterSpace = 3;

inline constexpr std::uint32_t kBridgeRegisterBytes = 0x100;
inline constexpr std::uint32_t kCardRegisterBytes = 0x100;
inline constexpr std::uint32_t kFrameWindowBytes = 0x20000;
inline constexpr std::uint32_t kFrameMemoryBytes = 2 * kFrameWindowBytes;
inline constexpr std::uint32_t kRegistersPerChannel = 64;

// Local bus addresses that DMA reaches: the frame memory, at the same
// offsets as in address space 2.
inline constexpr std::uint32_t kLocalFrameMemoryBase = 0;

// Kernel addresses sit a fixed distance below the physical ones.
inline constexpr std::uint32_t kKernelAddressDistance = 0x20000000;

struct CardBusAddresses {
    std::uint32_t bridgeMemory;  // physical
    std::uint32_t bridgePort;
    std::uint32_t frameMemory;  // physical
    std::uint32_t cardRegisterPort;
};

inline CardBusAddresses BusAddressesFor(int cardNumber) {
    const auto n = static_cast<std::uint32_t>(cardNumber);
    return {0xE0000000u + n * 0x100000u, 0x1000u + n * 0x200u, 0xE8000000u + n * 0x100000u,
            0x1100u + n * 0x200u};
}

inline std::uint32_t KernelAddressOf(std::uint32_t physical) {
    return physical - kKernelAddressDistance;
}

// DMA: every lock gets a 16 MB slot of bus addresses; page k of a lock lies
// at slot base + (2k + 1) x 4 KB, so pages are never contiguous and a chain
// that skips or repeats a page shows.
inline constexpr std::uint32_t kDmaWindowBase = 0x40000000;
inline constexpr std::uint32_t kDmaSlotBytes = 0x01000000;
inline constexpr std::uint32_t kDmaSlots = 128;
inline constexpr std::uint32_t kPageBytes = 0x1000;
inline constexpr std::uint32_t kMaxDmaPages = kDmaSlotBytes / kPageBytes / 2;

}  // namespace vcard
