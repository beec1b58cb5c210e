#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "vcard/ThreadStripe.h"

namespace vcard {

// The stand-in's lock: shared by the requests of running cards, held alone
// by whatever changes what the cards share.
//
// Each card's requests come back to back from its own thread, so a shared
// entry writes nothing another card's thread writes: a reader counts itself
// in its thread's stripe (vcard/ThreadStripe.h), and the lock's line moves
// between processors only when a writer comes.
//
// Writers come first: with cards issuing requests back to back there is
// seldom a moment with no reader, so a reader that finds a writer raised
// backs out and waits until it is done. So a thread must not take it shared
// twice. A standard lockable and shared lockable.
class DriverLock {
  public:
    DriverLock() = default;
    DriverLock(const DriverLock&) = delete;
    DriverLock& operator=(const DriverLock&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

  private:
    struct alignas(64) Slot {
        std::atomic<std::uint32_t> readers{0};
    };

    bool NoReaders() const;
    // A reader that left its slot empty while a writer waits lets it look again.
    void LeftSlot(Slot& slot);

    std::array<Slot, kThreadStripes> slots_;
    std::mutex writers_;                          // one writer at a time
    alignas(64) std::atomic<std::uint32_t> writer_{0};  // 1 while a writer waits or holds
    std::atomic<std::uint32_t> sleepingReaders_{0};
    std::atomic<std::uint32_t> readersLeft_{0};  // the writer sleeps on it
};

}  // namespace vcard
