#pragma once

// The anchor of every hand-over figure: a bare futex ping-pong. A side
// stores 1 in the other's word and wakes it, then sleeps on its own word,
// untimed, until it turns 1 and takes it back to 0. No waiter count, no
// spin, no lock, no timer: the least a sleeping hand-over can cost on this
// host.
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace bench {

inline long FutexCall(std::atomic<std::uint32_t>& word, int op, std::uint32_t value,
                      const timespec* timeout, bool shared) {
    if (!shared) op |= FUTEX_PRIVATE_FLAG;
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr,
                   0);
}

inline void FutexSet(std::atomic<std::uint32_t>& word, bool shared) {
    word.store(1);
    FutexCall(word, FUTEX_WAKE, 1, nullptr, shared);
}

// Sleeps with no time-out, as a bare futex hand-over does: a timed wait
// costs the kernel a timer per sleep (10-35 % more a round trip on a
// virtual machine), which would flatter the events beside it. The side that
// ends a ping-pong sets the word once more so the other is not left asleep;
// a peer process is killed.
inline void FutexTake(std::atomic<std::uint32_t>& word, bool shared) {
    while (word.exchange(0) == 0) FutexCall(word, FUTEX_WAIT, 0, nullptr, shared);
}

// Context switches of this process so far (both kinds): a hand-over that
// makes both sides sleep shows two a round trip per side.
inline long ContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

}  // namespace bench
