#pragma once

// A system-wide named mutex that the library makes on first use: shared with
// every process that names it, recursive for its owning thread. A wait that
// finds its owner died takes it over.

#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class Mutex;
}

namespace bitsync {

class NamedMutex {
  public:
    explicit NamedMutex(const char* name) : name_(name) {}
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when now owned; false when the wait ran out or the mutex cannot be
    // made (the next call tries again).
    bool Wait(std::uint32_t milliseconds);
    bool Release();

  private:
    std::shared_ptr<platform::Mutex> Get();

    const char* name_;
    std::mutex createLock_;
    std::shared_ptr<platform::Mutex> mutex_;
};

// Holds a named mutex for a scope; Held() says whether the wait got it.
class NamedMutexLock {
  public:
    NamedMutexLock(NamedMutex& mutex, std::uint32_t milliseconds)
        : mutex_(mutex), held_(mutex.Wait(milliseconds)) {}
    ~NamedMutexLock() {
        if (held_) mutex_.Release();
    }
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;
    bool Held() const { return held_; }

  private:
    NamedMutex& mutex_;
    bool held_;
};

}  // namespace bitsync
