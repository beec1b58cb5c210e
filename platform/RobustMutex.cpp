/*
 * Sets up robust pthread mutexes and turns the outcome of locking one into a WaitResult, so
 * callers never see pthread error codes.
 */
#include "platform/RobustMutex.h"

#include <cerrno>

namespace platform {

bool InitRobustMutex(pthread_mutex_t& mutex, RobustMutexOptions options) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    bool ok = pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0;
    if (options.processShared) {
        ok = ok && pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0;
    }
    if (options.recursive) {
        ok = ok && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
    }
    // Runs only if every attribute was accepted, so on false the mutex is not initialised and must
    // not be locked.
    ok = ok && pthread_mutex_init(&mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

WaitResult LockRobustMutex(pthread_mutex_t& mutex, const Deadline& deadline) {
    int result;
    if (deadline.Infinite()) {
        result = pthread_mutex_lock(&mutex);
    } else {
        // The end is an absolute time, so a retry does not lengthen the wait.
        const timespec end = deadline.RealtimeEnd();
        do {
            result = pthread_mutex_timedlock(&mutex, &end);
        } while (result == EINTR);
    }
    switch (result) {
        case 0:
            return WaitResult::Signalled;
        case EOWNERDEAD:
            // Must precede the unlock, or later locks fail with ENOTRECOVERABLE. The caller now
            // holds the mutex.
            pthread_mutex_consistent(&mutex);
            return WaitResult::Abandoned;
        case ETIMEDOUT:
            return WaitResult::Timeout;
        default:
            return WaitResult::Failed;
    }
}

}  // namespace platform
