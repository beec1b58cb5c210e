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

const DmaLocks::Lock* DmaLocks::Add(int card, std::uint8_t* buffer, std::uint32_t bytes) {
    const auto freeSlot = std::find(slotOwner_.begin(), slotOwner_.end(), 0u);
    if (bytes == 0 || freeSlot == slotOwner_.end()) return nullptr;
    Lock lock;
    if (buffer == nullptr) {
        lock.kernelBuffer.reset(new (std::nothrow) std::uint8_t[bytes]());
        if (!lock.kernelBuffer) return nullptr;
        buffer = lock.kernelBuffer.get();
    }
    // Pages follow the host's 4 KB boundaries; the first may start inside one.
    const std::uintptr_t firstPage = PageOf(buffer);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(buffer) + bytes;
    const std::size_t pageCount = (end - firstPage + kPageBytes - 1) / kPageBytes;
    if (pageCount > kMaxDmaPages) return nullptr;

    const auto slot = static_cast<std::size_t>(freeSlot - slotOwner_.begin());
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::uintptr_t pageStart = firstPage + k * kPageBytes;
        const std::uintptr_t pageEnd = std::min<std::uintptr_t>(pageStart + kPageBytes, end);
        const std::uint32_t bus = SlotBase(slot) +
                                  static_cast<std::uint32_t>(2 * k + 1) * kPageBytes +
                                  static_cast<std::uint32_t>(start - pageStart);
        lock.pages.push_back({bus, static_cast<std::uint32_t>(pageEnd - start)});
        start = pageEnd;
    }
    if (lock.kernelBuffer) {
        lock.kernelBufferHandle = platform::RegisterAddress(buffer);
        if (lock.kernelBufferHandle == platform::kInvalidHandle) return nullptr;
    }
    lock.handle = nextHandle_++;
    lock.card = card;
    lock.buffer = buffer;
    lock.bytes = bytes;
    *freeSlot = lock.handle;
    const std::uint32_t handle = lock.handle;
    return &(locks_[handle] = std::move(lock));
}

bool DmaLocks::Remove(std::uint32_t handle) {
    const auto found = locks_.find(handle);
    if (found == locks_.end()) return false;
    if (found->second.kernelBufferHandle != platform::kInvalidHandle)
        platform::CloseHandle(found->second.kernelBufferHandle);
    std::replace(slotOwner_.begin(), slotOwner_.end(), handle, 0u);
    locks_.erase(found);
    return true;
}

std::uint8_t* DmaLocks::Host(std::uint32_t busAddress, std::uint32_t bytes) const {
    if (busAddress < kDmaWindowBase) return nullptr;
    const std::uint32_t slot = (busAddress - kDmaWindowBase) / kDmaSlotBytes;
    if (slot >= slotOwner_.size() || slotOwner_[slot] == 0) return nullptr;
    const Lock& lock = locks_.at(slotOwner_[slot]);
    const std::uint32_t inSlot = busAddress - SlotBase(slot);
    const std::uint32_t pageSlot = inSlot / kPageBytes;
    if (pageSlot % 2 == 0 || pageSlot / 2 >= lock.pages.size()) return nullptr;
    const Page& page = lock.pages[pageSlot / 2];
    if (busAddress < page.busAddress ||
        std::uint64_t{busAddress} + bytes > std::uint64_t{page.busAddress} + page.length)
        return nullptr;
    // Page k's bytes start at the buffer (k = 0) or at the k-th host page boundary.
    const std::uint32_t k = pageSlot / 2;
    std::uint8_t* pageHost =
        k == 0 ? lock.buffer
               : reinterpret_cast<std::uint8_t*>(PageOf(lock.buffer) + k * kPageBytes);
    return pageHost + (busAddress - page.busAddress);
}

bool DmaLocks::Copy(std::uint32_t busAddress, std::uint8_t* other, std::uint32_t bytes,
                    bool toBus) const {
    while (bytes > 0) {
        const std::uint32_t toPageEnd = kPageBytes - busAddress % kPageBytes;
        const std::uint32_t chunk = std::min(bytes, toPageEnd);
        std::uint8_t* host = Host(busAddress, chunk);
        if (host == nullptr) return false;
        if (toBus) {
            std::memcpy(host, other, chunk);
        } else {
            std::memcpy(other, host, chunk);
        }
        busAddress += chunk;
        other += chunk;
        bytes -= chunk;
    }
    return true;
}

}  // namespace vcard
