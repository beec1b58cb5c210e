/*
 * Puts threads to sleep on a 32-bit word and wakes them through the raw futex system call, while
 * the word's meaning, and checking it again after a wait, stay with the caller.
 */
#include "platform/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform::futex {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "futex words must be plain 32-bit words");

namespace {

long Call(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout,
          bool processShared) {
    // A private futex is matched within one process only, so waiter and waker must pass the same
    // processShared or the wake finds nobody.
    if (!processShared) op |= FUTEX_PRIVATE_FLAG;
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

}  // namespace

bool WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                    const Deadline& deadline, bool processShared) {
    if (deadline.Infinite()) {
        Call(word, FUTEX_WAIT, expected, nullptr, processShared);
        return true;
    }
    const timespec left = deadline.Remaining();
    // FUTEX_WAIT takes a relative time. With none left the answer is false, whatever the word
    // holds.
    if (left.tv_sec == 0 && left.tv_nsec == 0) return false;
    if (Call(word, FUTEX_WAIT, expected, &left, processShared) == -1 && errno == ETIMEDOUT) {
        return false;
    }
    return true;  // woken, changed before we slept, or interrupted: the caller re-checks
}

void Wake(std::atomic<std::uint32_t>& word, int count, bool processShared) {
    Call(word, FUTEX_WAKE, static_cast<std::uint32_t>(count), nullptr, processShared);
}

}  // namespace platform::futex
