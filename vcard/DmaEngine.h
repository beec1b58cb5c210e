#pragma once

#include <cstdint>

namespace vcard {

// One bridge DMA channel's registers (channel 0 at 0x80, channel 1 at 0x94).
struct DmaChannelRegisters {
    std::uint32_t mode;  // bit 9: chaining
    std::uint32_t pciAddress;
    std::uint32_t localAddress;
    std::uint32_t size;
    std::uint32_t descriptorPointer;  // bit 0 descriptor in PCI space, 1 end of chain,
                                      // 3 local to PCI; bits 4-31 next descriptor
};

inline constexpr std::uint32_t kDmaModeChaining = 0x200;
inline constexpr std::uint32_t kDescriptorInPciSpace = 0x1;
inline constexpr std::uint32_t kDescriptorEndOfChain = 0x2;
inline constexpr std::uint32_t kDescriptorLocalToPci = 0x8;

// What a DMA transfer reaches: the card's local memory and the host memory
// locked for DMA, by bus address.
class DmaMemory {
  public:
    virtual ~DmaMemory() = default;
    // Local memory at the address, or null when [address, address + bytes) is not all local memory.
    virtual std::uint8_t* Local(std::uint32_t address, std::uint32_t bytes) = 0;
    // Copies between locked host memory at a bus address and `bytes` at `other`;
    // false when part of the bus range is not locked.
    virtual bool CopyPci(std::uint32_t busAddress, std::uint8_t* other, std::uint32_t bytes,
                         bool toPci) = 0;
};

// Runs a transfer as programmed, block or chain. True when it completed; a
// bus address that is not locked, a local address beyond the card's memory
// or a chain that does not end stops it unfinished.
bool RunDmaTransfer(const DmaChannelRegisters& registers, DmaMemory& memory);

}  // namespace vcard
