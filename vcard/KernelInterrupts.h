#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "driver/kernel/KernelDriverInterface.h"
#include "vcard/DriverLock.h"
#include "vcard/StripedCounts.h"

namespace vcard {

// What a blocked interrupt wait lets go of and takes back: the stand-in's
// lock (held shared) and its card's lock, taken in that order.
class WaitLocks {
  public:
    WaitLocks(std::shared_lock<DriverLock>& driver, std::unique_lock<std::mutex>& card)
        : driver_(driver), card_(card) {}
    void lock() {
        driver_.lock();
        card_.lock();
    }
    void unlock() {
        card_.unlock();
        driver_.unlock();
    }

  private:
    std::shared_lock<DriverLock>& driver_;
    std::unique_lock<std::mutex>& card_;
};

// The interrupts the kernel driver hands out with card registrations, found
// by their handles. A wait blocks until an interrupt, a disable or a
// cut-short; it reports the interrupt count, the interrupts lost since the
// previous wait and the stop state. The table and each interrupt's enabling
// change under the stand-in's lock held alone; an interrupt's counts change
// under that lock held alone, or shared together with its card's lock.
class KernelInterrupts {
  public:
    std::uint32_t Create(int card);
    void Remove(std::uint32_t handle);  // wakes a pending wait as a disable does

    std::uint32_t Enable(std::uint32_t handle, std::uint32_t plugInHandle);
    std::uint32_t Disable(std::uint32_t handle);
    // `locks` are held; the wait releases them while blocked.
    std::uint32_t Wait(std::uint32_t handle, WaitLocks& locks, driver::InterruptRecord& record);

    // Counts `times` interrupts of the card on each of its enabled interrupts.
    int Raise(int card, std::uint64_t times = 1);
    // Cuts short the pending (or next) wait on each enabled interrupt of the card.
    int CutShort(int card);

    // The interrupt's card when it is enabled and a wait on it would block
    // (nothing undelivered, not cut short); -1 otherwise.
    int IdleCard(std::uint32_t handle) const;
    // The interrupt's card when it is enabled; -1 otherwise.
    int EnabledCard(std::uint32_t handle) const;
    // The interrupt's card, enabled or not; -1 for no such interrupt.
    int CardOf(std::uint32_t handle) const;
    // Whether an enabled interrupt of the card names a kernel plug-in.
    bool HandledByPlugIn(int card) const;
    std::size_t EnabledCount() const;
    std::size_t PendingWaits() const { return pendingWaits_.Total(0); }

  private:
    // The requests of every card read what names an interrupt; only its own
    // card's waits write its counts. The two lie on lines of their own, so
    // a card's waits never move a line that another card reads.
    struct alignas(64) Interrupt {
        int card = -1;
        bool enabled = false;
        std::uint32_t generation = 0;  // bumped by every enable and disable
        std::uint32_t plugInHandle = 0;
        alignas(64) std::uint32_t count = 0;
        std::uint32_t consumed = 0;  // the count the previous wait reported
        bool cutShort = false;
        std::condition_variable_any changed;
    };

    std::map<std::uint32_t, std::shared_ptr<Interrupt>> interrupts_;
    std::uint32_t nextHandle_ = 0x1000;
    StripedCounts<1> pendingWaits_;  // every card's waits change it
};

}  // namespace vcard
