#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Export.h"

namespace platform {

// A process-local lock for short sections that several threads enter at a
// high rate (one DMA transfer of a block). A thread that finds it held spins
// for about as long as such a section takes before it sleeps, so contention
// that lasts a transfer costs no futex wake and no task switch; a holder
// that keeps it longer still finds the others asleep. Not recursive. A
// standard lockable, for std::lock_guard and std::unique_lock. Each lock has
// a cache line of its own, so entering one never moves a neighbour's line.
class ORVANE_PLATFORM_API SpinThenSleepLock {
  public:
    void lock();
    bool try_lock();
    void unlock();

    // How long an entry that finds the lock held spins before it sleeps, for
    // every lock of the process (default 10 us; none on one processor). 0
    // makes it a plain sleeping lock, for the benchmarks' comparison.
    static void SetSpinNanoseconds(std::uint32_t nanoseconds);
    static std::uint32_t SpinNanoseconds();

    // Entries that found the lock held (and spun, or slept); the measure of
    // how often its users meet.
    std::uint64_t ContendedEntries() const { return contended_.load(std::memory_order_relaxed); }

  private:
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kHeld = 1;
    static constexpr std::uint32_t kHeldWithSleepers = 2;  // may have: the leave wakes one

    alignas(64) std::atomic<std::uint32_t> state_{kFree};
    std::atomic<std::uint64_t> contended_{0};
};

}  // namespace platform
