/*
 * Gives host buffers bus addresses and copies through them. Each lock owns one fixed-size slot of
 * the bus window, so dividing a bus address yields the slot, slotOwner_ the handle, and locks_ the
 * pages. Add and Remove keep the two tables in step; a slot owner of 0 means free. Pages are
 * spaced apart on the bus, so a copy that runs past a page's end fails instead of reaching the
 * next one.
 */
#include "vcard/DmaLocks.h"

#include <algorithm>
#include <cstring>

#include "vcard/BusLayout.h"

namespace vcard {

namespace {

std::uint32_t SlotBase(std::size_t slot) {
    return kDmaWindowBase + static_cast<std::uint32_t>(slot) * kDmaSlotBytes;
}

std::uintptr_t PageOf(const std::uint8_t* address) {
    return reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t{kPageBytes - 1};
}

}  // namespace

DmaLocks::~DmaLocks() {
    for (auto& [handle, lock] : locks_) {
        if (lock.kernelBufferHandle != platform::kInvalidHandle)
            platform::CloseHandle(lock.kernelBufferHandle);
    }
}

// A null buffer asks for a zeroed one owned by the lock. Slot and handle number are taken only
// after every check has passed, so a null return leaves both tables as they were.
const DmaLocks::Lock* DmaLocks::Add(int card, std::uint8_t* buffer, std::uint32_t bytes) {
    const auto freeSlot = std::find(slotOwner_.begin(), slotOwner_.end(), 0u);
    if (bytes == 0 || freeSlot == slotOwner_.end()) return nullptr;
    const auto slot = static_cast<std::size_t>(freeSlot - slotOwner_.begin());
    Lock lock;
    if (buffer == nullptr) {
        // The buffer starts one page into its slot, which leaves the slot's size less that page.
        if (bytes > kDmaSlotBytes - kPageBytes) return nullptr;
        lock.kernelBuffer.reset(new (std::nothrow) std::uint8_t[bytes]());
        if (!lock.kernelBuffer) return nullptr;
        buffer = lock.kernelBuffer.get();
        lock.pages.push_back({SlotBase(slot) + kPageBytes, bytes, buffer});
        lock.kernelBufferHandle = platform::RegisterAddress(buffer);
        if (lock.kernelBufferHandle == platform::kInvalidHandle) return nullptr;
    } else {
        // Pages follow the host's 4 KB boundaries; the first may start inside one.
        const std::uintptr_t firstPage = PageOf(buffer);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(buffer) + bytes;
        // Rounds up to whole pages. A buffer at 0x1F00 of 0x200 bytes has its first page at 0x1000
        // and its end at 0x2100, which makes 2 pages.
        const std::size_t pageCount = (end - firstPage + kPageBytes - 1) / kPageBytes;
        if (pageCount > kMaxDmaPages) return nullptr;
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
        for (std::size_t k = 0; k < pageCount; ++k) {
            const std::uintptr_t pageStart = firstPage + k * kPageBytes;
            const std::uintptr_t pageEnd = std::min<std::uintptr_t>(pageStart + kPageBytes, end);
            // Page k sits at page 2k + 1 of the slot, leaving a gap before each. The buffer at
            // 0x1F00 gets slot offsets 0x1F00 and 0x3000, 0x100 bytes each; only the first page
            // can have an inner offset.
            const std::uint32_t bus = SlotBase(slot) +
                                      static_cast<std::uint32_t>(2 * k + 1) * kPageBytes +
                                      static_cast<std::uint32_t>(start - pageStart);
            lock.pages.push_back({bus, static_cast<std::uint32_t>(pageEnd - start),
                                  reinterpret_cast<std::uint8_t*>(start)});
            start = pageEnd;
        }
    }
    lock.handle = nextHandle_++;
    lock.card = card;
    lock.buffer = buffer;
    lock.bytes = bytes;
    *freeSlot = lock.handle;
    const std::uint32_t handle = lock.handle;
    // The result points into locks_, so it must not be used after Remove of this handle.
    return &(locks_[handle] = std::move(lock));
}

// Frees the slot for reuse and drops the lock's own buffer, if it has one; a caller's buffer is
// untouched. An unknown handle returns false.
bool DmaLocks::Remove(std::uint32_t handle) {
    const auto found = locks_.find(handle);
    if (found == locks_.end()) return false;
    if (found->second.kernelBufferHandle != platform::kInvalidHandle)
        platform::CloseHandle(found->second.kernelBufferHandle);
    std::replace(slotOwner_.begin(), slotOwner_.end(), handle, 0u);
    locks_.erase(found);
    return true;
}

const DmaLocks::Page* DmaLocks::PageAt(std::uint32_t busAddress) const {
    // Checked first because the unsigned subtraction below would wrap for a lower address.
    if (busAddress < kDmaWindowBase) return nullptr;
    const std::uint32_t slot = (busAddress - kDmaWindowBase) / kDmaSlotBytes;
    if (slot >= slotOwner_.size() || slotOwner_[slot] == 0) return nullptr;
    for (const Page& page : locks_.at(slotOwner_[slot]).pages) {
        if (busAddress >= page.busAddress && busAddress - page.busAddress < page.length)
            return &page;
    }
    return nullptr;
}

// Goes page by page and looks each address up afresh. In the example above, 0x200 bytes from slot
// offset 0x1F00 copy 0x100, then 0x2000 lies in a gap and the result is false with the first part
// already copied. Zero bytes succeed at any address.
bool DmaLocks::Copy(std::uint32_t busAddress, std::uint8_t* other, std::uint32_t bytes,
                    bool toBus) const {
    while (bytes > 0) {
        const Page* page = PageAt(busAddress);
        if (page == nullptr) return false;
        const std::uint32_t offset = busAddress - page->busAddress;
        const std::uint32_t chunk = std::min(bytes, page->length - offset);
        if (toBus) {
            std::memcpy(page->host + offset, other, chunk);
        } else {
            std::memcpy(other, page->host + offset, chunk);
        }
        busAddress += chunk;
        other += chunk;
        bytes -= chunk;
    }
    return true;
}

}  // namespace vcard
