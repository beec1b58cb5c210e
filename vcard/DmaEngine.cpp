/*
 * Carries out one programmed DMA transfer between card memory and locked host memory, reaching
 * both through DmaMemory. Without chaining the registers describe the single block; with it they
 * supply only the pointer to the first descriptor, and each descriptor brings a block and the
 * pointer to the next. Blocks moved before a failure stay moved.
 */
#include "vcard/DmaEngine.h"

#include <cstring>

namespace vcard {

namespace {

// More descriptors than any lock can have pages: the chain loops.
constexpr int kMaxDescriptors = 1 << 16;

bool MoveBlock(std::uint32_t pciAddress, std::uint32_t localAddress, std::uint32_t size,
               bool localToPci, DmaMemory& memory) {
    // An empty block succeeds with its addresses unchecked, so it neither fails nor ends a chain.
    if (size == 0) return true;
    std::uint8_t* local = memory.Local(localAddress, size);
    return local != nullptr && memory.CopyPci(pciAddress, local, size, localToPci);
}

bool ReadDescriptor(std::uint32_t pointer, DmaMemory& memory, DmaChannelRegisters& next) {
    std::uint32_t words[4];
    // The low four bits are flags: pointer 0x1239 means address 0x1230, in PCI space.
    const std::uint32_t address = pointer & ~0xFu;
    if ((pointer & kDescriptorInPciSpace) != 0) {
        if (!memory.CopyPci(address, reinterpret_cast<std::uint8_t*>(words), sizeof words, false))
            return false;
    } else {
        const std::uint8_t* local = memory.Local(address, sizeof words);
        if (local == nullptr) return false;
        std::memcpy(words, local, sizeof words);
    }
    next.pciAddress = words[0];
    next.localAddress = words[1];
    next.size = words[2];
    next.descriptorPointer = words[3];
    return true;
}

}  // namespace

bool RunDmaTransfer(const DmaChannelRegisters& registers, DmaMemory& memory) {
    if ((registers.mode & kDmaModeChaining) == 0) {
        return MoveBlock(registers.pciAddress, registers.localAddress, registers.size,
                         (registers.descriptorPointer & kDescriptorLocalToPci) != 0, memory);
    }
    std::uint32_t pointer = registers.descriptorPointer;
    for (int descriptors = 0; descriptors < kMaxDescriptors; ++descriptors) {
        DmaChannelRegisters block{};
        if (!ReadDescriptor(pointer, memory, block)) return false;
        // The direction bit in a descriptor's pointer word applies to its own block, while bit 0
        // tells where the next descriptor lies.
        if (!MoveBlock(block.pciAddress, block.localAddress, block.size,
                       (block.descriptorPointer & kDescriptorLocalToPci) != 0, memory))
            return false;
        if ((block.descriptorPointer & kDescriptorEndOfChain) != 0) return true;
        pointer = block.descriptorPointer;
    }
    return false;
}

}  // namespace vcard
