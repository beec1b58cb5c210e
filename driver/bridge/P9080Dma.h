#pragma once

// One DMA block transfer between a buffer and the card's local memory on a
// bridge DMA channel: the buffer is locked once, on the first transfer, and
// the lock is kept for the transfers that follow until it is unlocked.

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/kernel/KernelDriverInterface.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

// A locked buffer and, when it spans several pages, the locked
// kernel-allocated buffer holding its descriptor chain.
struct DmaRecordPair {
    std::vector<std::uint64_t> storage;  // the DMA record, with room for all of the buffer's pages
    std::unique_ptr<DmaRecord> chain;
    std::uint32_t* descriptors = nullptr;  // in the chain buffer, at its first 16-byte boundary
    std::uint32_t firstDescriptor = 0;     // the bus address of the first descriptor
    std::unique_ptr<RegisteredAddress> bufferHandle;
    void* buffer = nullptr;
    std::uint32_t bytes = 0;

    DmaRecord& Record() { return *reinterpret_cast<DmaRecord*>(storage.data()); }
    const DmaPage* Pages() const {
        return reinterpret_cast<const DmaPage*>(
            reinterpret_cast<const std::uint8_t*>(storage.data()) + DmaRecordBytes(0));
    }
    std::uint32_t RecordBytes() const {
        return static_cast<std::uint32_t>(storage.size() * sizeof(std::uint64_t));
    }
};

inline constexpr int kDmaWaitYielding = 1;  // up to 100,001 polls, yielding after each
inline constexpr int kDmaWaitSleeping = 0;  // up to 3,000 polls, 1 ms asleep after every 100

// Moves `bytes` between the buffer and local memory at `localAddress` (read:
// from the card into the buffer) on DMA channel 0 or 1 with local bus width
// code 0, 1, 2 (8, 16, 32 bits), waiting for the done bit of `waitChannel`.
// Descriptors of a chain are read from PCI space unless `descriptorsLocal`.
// A kept lock for another buffer or size is replaced. 1 when the block was
// moved (and at once for 0 bytes), 0 otherwise (also for a channel other
// than 0 or 1, with nothing touched).
int P9080_DMA_CreateReadWriteBlock(P9080Bridge& bridge, std::unique_ptr<DmaRecordPair>& dma,
                                   std::uint32_t localAddress, void* buffer, std::uint32_t bytes,
                                   bool read, int widthCode, int dmaChannel, int waitMode,
                                   bool descriptorsLocal, int waitChannel);

// Unlocks the buffer and its chain and frees them.
void UnlockDmaBuffers(P9080Bridge& bridge, std::unique_ptr<DmaRecordPair>& dma);

}  // namespace driver
