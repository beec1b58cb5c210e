#pragma once

#include <pthread.h>

#include "platform/Deadline.h"

namespace platform {

// A pthread mutex that survives its owner's death (robust) and may live in
// memory shared between processes. The guard of every shared kernel object.
struct RobustMutexOptions {
    bool processShared = false;
    bool recursive = false;
};

bool InitRobustMutex(pthread_mutex_t& mutex, RobustMutexOptions options);

// Locks within the deadline; an owner that died leaves the mutex consistent
// again and the result says Abandoned.
WaitResult LockRobustMutex(pthread_mutex_t& mutex, const Deadline& deadline);

// Scoped lock for short state updates; an abandoned guard is simply taken over.
class RobustGuard {
public:
    explicit RobustGuard(pthread_mutex_t& mutex) : mutex_(mutex) {
        LockRobustMutex(mutex_, Deadline(kInfinite));
    }
    ~RobustGuard() { pthread_mutex_unlock(&mutex_); }
    RobustGuard(const RobustGuard&) = delete;
    RobustGuard& operator=(const RobustGuard&) = delete;

    void Unlock() { pthread_mutex_unlock(&mutex_); }
    void Lock() { LockRobustMutex(mutex_, Deadline(kInfinite)); }

private:
    pthread_mutex_t& mutex_;
};

}  // namespace platform
