#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/Handles.h"
#include "vcard/BusLayout.h"

namespace vcard {

// Host buffers locked for DMA, each behind a slot of bus addresses (see
// BusLayout.h). A caller's buffer is split at the host's 4 KB page
// boundaries into pages scattered over the slot; a buffer the kernel driver
// allocates is one contiguous page (as a kernel's DMA buffer is), and is
// freed at unlock.
class DmaLocks {
  public:
    struct Page {
        std::uint32_t busAddress;
        std::uint32_t length;
        std::uint8_t* host;
    };

    struct Lock {
        std::uint32_t handle = 0;
        int card = -1;
        std::uint8_t* buffer = nullptr;
        std::uint32_t bytes = 0;
        std::vector<Page> pages;
        std::unique_ptr<std::uint8_t[]> kernelBuffer;  // set when the kernel driver allocated it
        platform::Handle kernelBufferHandle = platform::kInvalidHandle;
    };

    DmaLocks() = default;
    DmaLocks(const DmaLocks&) = delete;
    DmaLocks& operator=(const DmaLocks&) = delete;
    ~DmaLocks();

    // Locks `bytes` at `buffer`, or allocates them when buffer is null. Null
    // when no slot is free or the buffer needs more pages than a slot holds.
    const Lock* Add(int card, std::uint8_t* buffer, std::uint32_t bytes);
    bool Remove(std::uint32_t handle);
    bool Has(std::uint32_t handle) const { return locks_.count(handle) != 0; }
    std::size_t Count() const { return locks_.size(); }

    // Copies to or from locked memory; the range may cross pages.
    bool Copy(std::uint32_t busAddress, std::uint8_t* other, std::uint32_t bytes, bool toBus) const;

  private:
    // The page holding the bus address, or null.
    const Page* PageAt(std::uint32_t busAddress) const;

    std::map<std::uint32_t, Lock> locks_;  // by handle
    std::vector<std::uint32_t> slotOwner_ = std::vector<std::uint32_t>(kDmaSlots, 0);
    std::uint32_t nextHandle_ = 0x100;
};

}  // namespace vcard
