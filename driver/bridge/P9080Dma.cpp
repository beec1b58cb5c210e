/*
 * Carries out a block transfer by locking the caller's buffer, programming a bridge channel from
 * the locked page list and polling for a done bit. With no kept lock, a call creates the record
 * pair, locks it and starts at once; with a matching one it reuses the pages and puts a CPU sync
 * before the transfer and an I/O sync after it. The page count the kernel driver returns decides
 * between a single block and a descriptor chain, which lives in a second locked buffer. The pair
 * belongs to the caller's pointer, and UnlockDmaBuffers has to run before that pointer is dropped,
 * because it is what sends the unlock requests.
 */
#include "driver/bridge/P9080Dma.h"

#include <algorithm>
#include <new>
#include <thread>

#include "driver/bridge/BridgeRegisterMap.h"
#include "driver/library/DebugLog.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::uint32_t kHostPageBytes = 0x1000;
constexpr std::uint32_t kDescriptorBytes = 16;
// Indexed by the width code, so codes 0, 1 and 2 give mode bits 0, 1 and 3.
constexpr std::uint32_t kWidthBits[] = {0, 1, 3};
constexpr std::uint32_t kDmaModeBlock = 0x40;
constexpr std::uint32_t kDmaModeChain = 0x240;
// These flags share a word with a descriptor's address. Descriptors start on 16-byte boundaries,
// which leaves the low four address bits free for them.
constexpr std::uint32_t kDescriptorInPciSpace = 0x1;
constexpr std::uint32_t kDescriptorEndOfChain = 0x2;
constexpr std::uint32_t kDescriptorLocalToPci = 0x8;
constexpr std::uint32_t kSyncCpuLine = 2366;
constexpr std::uint32_t kSyncIoLine = 2379;

// The size is passed separately because the buffer's record is followed by a page list of varying
// length, while the chain's record has its fixed size.
std::uint32_t LockRecord(P9080Bridge& bridge, DmaRecord& record, std::uint32_t size) {
    record.cardHandle = bridge.registration.cardHandle;
    return SendBridgeRequest(bridge, kIoctlDmaLock, &record, size);
}

// The descriptor chain's buffer, allocated and locked by the kernel driver.
bool LockChain(P9080Bridge& bridge, DmaRecordPair& dma, std::uint32_t pages) {
    dma.chain = std::make_unique<DmaRecord>();
    DmaRecord& chain = *dma.chain;
    // One descriptor more than needed leaves room to move the start up to a 16-byte boundary.
    // Three pages ask for 64 bytes: 48 for descriptors and up to 15 for the shift.
    chain.byteCount = (pages + 1) * kDescriptorBytes;
    chain.options = kDmaKernelBuffer;
    // The chain must lie in one physical page run, since each descriptor's bus address is computed
    // as a plain offset from the first.
    if (LockRecord(bridge, chain, sizeof chain) != kStatusSuccess || chain.pageCount != 1)
        return false;
    auto* base = static_cast<std::uint8_t*>(platform::ResolveAddress(chain.userAddress));
    if (base == nullptr) return false;
    // Distance to the next 16-byte boundary. A base ending in 4 gives 12; an aligned base gives 16
    // % 16 = 0.
    const auto skip = static_cast<std::uint32_t>(
        (kDescriptorBytes - reinterpret_cast<std::uintptr_t>(base) % kDescriptorBytes) %
        kDescriptorBytes);
    dma.descriptors = reinterpret_cast<std::uint32_t*>(base + skip);
    // The same shift is applied to the bus address, so both addresses name the same descriptor.
    dma.firstDescriptor = static_cast<std::uint32_t>(chain.pages[0].physicalAddress) + skip;
    return true;
}

bool LockBuffer(P9080Bridge& bridge, DmaRecordPair& dma, void* buffer, std::uint32_t bytes,
                bool read) {
    // An unaligned buffer can touch one page more than its size suggests. For example, 8192 bytes
    // starting in mid-page cover three pages, and 8192 / 4096 + 2 leaves room for four.
    const std::size_t pages = std::max<std::size_t>(kDmaRecordPages, bytes / kHostPageBytes + 2);
    // Rounded up to whole 8-byte words and zeroed. The zero handle tells UnlockDmaBuffers that
    // nothing has been locked yet.
    dma.storage.assign((DmaRecordBytes(pages) + 7) / 8, 0);
    dma.bufferHandle = std::make_unique<RegisteredAddress>(buffer);
    dma.buffer = buffer;
    dma.bytes = bytes;
    DmaRecord& record = dma.Record();
    record.userAddress = dma.bufferHandle->Get();
    record.byteCount = bytes;
    record.options = read ? kDmaFromDevice : kDmaToDevice;
    // A lock without pages counts as a failure, because ProgramChannel takes the last page as
    // pageCount - 1.
    if (LockRecord(bridge, record, dma.RecordBytes()) != kStatusSuccess || record.pageCount == 0) {
        SetLastBridgeError(kBridgeErrorNone, "Failed locking the buffer!\n");
        return false;
    }
    // If the chain fails, the buffer itself is still locked. The caller passes the pair to
    // UnlockDmaBuffers, which releases it.
    if (record.pageCount > 1 && !LockChain(bridge, dma, record.pageCount)) {
        SetLastBridgeError(kBridgeErrorNone, "Failed locking the chain buffer!\n");
        return false;
    }
    return true;
}

// Programs the channel for this transfer: one page as a block, several as
// a chain of descriptors, one per page.
void ProgramChannel(P9080Bridge& bridge, DmaRecordPair& dma, std::uint32_t localAddress, bool read,
                    int widthCode, int channel, bool descriptorsLocal) {
    const std::uint32_t width = kWidthBits[std::clamp(widthCode, 0, 2)];
    const std::uint32_t pageCount = dma.Record().pageCount;
    const DmaPage* pages = dma.Pages();
    std::uint32_t registers[5] = {};  // mode, PCI address, local address, size, descriptor pointer
    if (pageCount == 1) {
        const std::uint32_t direction = read ? kDescriptorLocalToPci : 0;
        registers[0] = width | kDmaModeBlock;
        registers[1] = static_cast<std::uint32_t>(pages[0].physicalAddress);
        registers[2] = localAddress;
        registers[3] = pages[0].length;
        registers[4] = direction | kDescriptorInPciSpace;
    } else {
        // The local address advances by each page's length, so pages of 0x800 and 0x1000 bytes at
        // local 0 start at 0 and 0x800.
        std::uint32_t local = localAddress;
        for (std::uint32_t k = 0; k < pageCount; ++k) {
            std::uint32_t* descriptor = dma.descriptors + 4 * k;
            descriptor[0] = static_cast<std::uint32_t>(pages[k].physicalAddress);
            descriptor[1] = local;
            descriptor[2] = pages[k].length;
            // Points to the following descriptor. With the first at 0x1000, descriptor 0 of a read
            // holds 0x1010 | 0x1 | 0x8 = 0x1019.
            descriptor[3] = (dma.firstDescriptor + kDescriptorBytes * (k + 1)) |
                            kDescriptorInPciSpace | (read ? kDescriptorLocalToPci : 0);
            local += pages[k].length;
        }
        // The last descriptor's link leads past the chain, so the end flag must be set before the
        // channel is started.
        dma.descriptors[4 * (pageCount - 1) + 3] |= kDescriptorEndOfChain;
        // Registers 1 to 3 stay zero in chain mode, because the addresses and sizes come from the
        // descriptors.
        registers[0] = width | kDmaModeChain;
        registers[4] = descriptorsLocal ? dma.firstDescriptor & ~kDescriptorInPciSpace
                                        : dma.firstDescriptor | kDescriptorInPciSpace;
    }
    const std::uint32_t base =
        kPlxDmaMode0 + kPlxDmaChannelStride * static_cast<std::uint32_t>(channel);
    for (std::uint32_t i = 0; i < 5; ++i)
        P9080_WriteRegDword(bridge, kBridgeRegisterSpace, base + 4 * i, registers[i]);
}

// Starts one channel and polls the done bit of the wait channel, which may be a different one.
// Returns 1 as soon as the bit is seen and 0 when the polls run out.
int StartAndWait(P9080Bridge& bridge, int channel, int waitMode, int waitChannel) {
    P9080_WriteRegByte(bridge, kBridgeRegisterSpace,
                       kPlxDmaCommandStatus0 + static_cast<std::uint32_t>(channel), kPlxDmaStart);
    const std::uint32_t status = kPlxDmaCommandStatus0 + static_cast<std::uint32_t>(waitChannel);
    // Any mode other than yielding gets 3,000 polls with a sleep after every hundredth, which
    // makes 30 sleeps before giving up.
    const int polls = waitMode == kDmaWaitYielding ? 100'001 : 3'000;
    for (int poll = 1; poll <= polls; ++poll) {
        if ((P9080_ReadRegByte(bridge, kBridgeRegisterSpace, status) & kPlxDmaDone) != 0) return 1;
        if (waitMode == kDmaWaitYielding) {
            std::this_thread::yield();
        } else if (poll % 100 == 0) {
            platform::Sleep(1);
        }
    }
    return 0;
}

// The line comes from the caller, so the log tells the two sync failures apart.
bool Sync(P9080Bridge& bridge, DmaRecordPair& dma, std::uint32_t code, std::uint32_t line,
          const char* message) {
    const std::uint32_t status =
        SendBridgeRequest(bridge, code, &dma.Record(), dma.RecordBytes());
    if (status == kStatusSuccess) return true;
    LogWithLocationStd(__FILE__, line, "P9080_DMA_CreateReadWriteBlock", message,
                       static_cast<std::int32_t>(status));
    return false;
}

}  // namespace

int P9080_DMA_CreateReadWriteBlock(P9080Bridge& bridge, std::unique_ptr<DmaRecordPair>& dma,
                                   std::uint32_t localAddress, void* buffer, std::uint32_t bytes,
                                   bool read, int widthCode, int dmaChannel, int waitMode,
                                   bool descriptorsLocal, int waitChannel) {
    if (bytes == 0) return 1;
    // Another channel number would program registers beyond the two channels'.
    if (dmaChannel < 0 || dmaChannel > 1 || waitChannel < 0 || waitChannel > 1) return 0;
    // The lock's pages are those of the buffer and size it was made for.
    if (dma && (dma->buffer != buffer || dma->bytes != bytes)) UnlockDmaBuffers(bridge, dma);
    if (!dma) {
        std::unique_ptr<DmaRecordPair> fresh(new (std::nothrow) DmaRecordPair);
        if (!fresh) {
            SetLastBridgeError(kBridgeErrorNone, "Failed allocating memory for dma handle!\n");
            return 0;
        }
        const bool locked = LockBuffer(bridge, *fresh, buffer, bytes, read);
        // The pair is handed over even when locking failed, so that UnlockDmaBuffers can release
        // whatever part of it was locked and empty the caller's pointer.
        dma = std::move(fresh);
        if (!locked) {
            UnlockDmaBuffers(bridge, dma);
            return 0;
        }
        ProgramChannel(bridge, *dma, localAddress, read, widthCode, dmaChannel, descriptorsLocal);
        return StartAndWait(bridge, dmaChannel, waitMode, waitChannel);
    }
    if (!Sync(bridge, *dma, kIoctlDmaSyncCpu, kSyncCpuLine, "WD_DMASyncCpu failed")) return 0;
    // Programmed again on each reuse, because the local address, width and channel may differ from
    // the previous call although the pages are the same.
    ProgramChannel(bridge, *dma, localAddress, read, widthCode, dmaChannel, descriptorsLocal);
    const int moved = StartAndWait(bridge, dmaChannel, waitMode, waitChannel);
    // Runs after a timeout too. A failed sync turns even a finished transfer into 0.
    if (!Sync(bridge, *dma, kIoctlDmaSyncIo, kSyncIoLine, "WD_DMASyncIo failed")) return 0;
    return moved;
}

// Sends an unlock for each record with a nonzero handle, which also handles a pair that was locked
// in part. The requests come before the reset because they use the records the reset frees. A null
// pointer is accepted.
void UnlockDmaBuffers(P9080Bridge& bridge, std::unique_ptr<DmaRecordPair>& dma) {
    if (!dma) return;
    if (!dma->storage.empty() && dma->Record().dmaHandle != 0)
        SendBridgeRequest(bridge, kIoctlDmaUnlock, &dma->Record(), dma->RecordBytes());
    if (dma->chain && dma->chain->dmaHandle != 0)
        SendBridgeRequest(bridge, kIoctlDmaUnlock, *dma->chain);
    dma.reset();
}

}  // namespace driver
