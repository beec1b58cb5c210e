#include "platform/SpinThenSleepLock.h"

#include <unistd.h>

#include "platform/Deadline.h"
#include "platform/Futex.h"
#include "platform/Spin.h"

namespace platform {

namespace {

// About two DMA transfers of a large block through the bridge; nothing on a
// single processor, where the holder cannot run while we spin.
std::atomic<std::uint32_t> gSpinNanoseconds{sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 10'000u : 0u};

}  // namespace

void SpinThenSleepLock::lock() {
    std::uint32_t seen = kFree;
    if (state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed))
        return;
    contended_.fetch_add(1, std::memory_order_relaxed);
    const std::uint32_t spin = gSpinNanoseconds.load(std::memory_order_relaxed);
    const bool taken = spin > 0 && SpinUntil(spin, [this] {
            std::uint32_t free = kFree;
            return state_.load(std::memory_order_relaxed) == kFree &&
                   state_.compare_exchange_weak(free, kHeld, std::memory_order_acquire,
                                                std::memory_order_relaxed);
        });
    if (taken) return;
    // Taken with the sleepers' mark, since others may sleep beside us.
    const Deadline never(kInfinite);
    while (state_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        futex::WaitWhileEqual(state_, kHeldWithSleepers, never, false);
}

void SpinThenSleepLock::SetSpinNanoseconds(std::uint32_t nanoseconds) {
    gSpinNanoseconds.store(nanoseconds, std::memory_order_relaxed);
}

std::uint32_t SpinThenSleepLock::SpinNanoseconds() {
    return gSpinNanoseconds.load(std::memory_order_relaxed);
}

bool SpinThenSleepLock::try_lock() {
    std::uint32_t seen = kFree;
    return state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed);
}

void SpinThenSleepLock::unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
        futex::Wake(state_, 1, false);
}

}  // namespace platform
