#pragma once

#include <mutex>

namespace platform {

// A Windows critical section: process-local and recursive for its owner.
// Also a standard lockable, so std::lock_guard and std::scoped_lock work.
class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace platform
