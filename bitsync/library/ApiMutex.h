#pragma once

// The system-wide mutex "TarnixDLLMutex" that serialises every caller of the
// library, in any process. It is recursive for its owner, so a caller holding
// it through TarnWaitforMutex may call any export in between.

#include <cstdint>

namespace bitsync {

inline constexpr const char* kApiMutexName = "TarnixDLLMutex";
inline constexpr std::uint32_t kApiMutexWaitMs = 1000;

// Creates the mutex on first use and waits for it; true when now owned (an
// owner that died leaves it usable: the wait takes it over).
bool WaitApiMutex(std::uint32_t milliseconds);
bool ReleaseApiMutex();

// Holds the mutex for a scope, with the library's 1000 ms wait.
class ApiLock {
  public:
    ApiLock() : held_(WaitApiMutex(kApiMutexWaitMs)) {}
    ~ApiLock() {
        if (held_) ReleaseApiMutex();
    }
    ApiLock(const ApiLock&) = delete;
    ApiLock& operator=(const ApiLock&) = delete;
    bool Held() const { return held_; }

  private:
    bool held_;
};

}  // namespace bitsync
