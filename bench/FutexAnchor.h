#pragma once

// The anchor of every hand-over figure: a bare futex ping-pong. A side
// stores 1 in the other's word and wakes it, then sleeps on its own word
// until it turns 1 and takes it back to 0. No waiter count, no spin, no
// lock: the least a sleeping hand-over can cost on this host.
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// False when nothing came for about 5 s.
inline bool FutexTake(std::atomic<std::uint32_t>& word, bool shared) {
    const timespec wait{5, 0};
    while (word.exchange(0) == 0) {
        if (FutexCall(word, FUTEX_WAIT, 0, &wait, shared) == -1 && errno == ETIMEDOUT) return false;
    }
    return true;
}

// Context switches of this process so far (both kinds): a hand-over that
// makes both sides sleep shows two a round trip per side.
inline long ContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

}  // namespace bench
