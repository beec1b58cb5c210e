#include "bitsync/library/ApiMutex.h"

#include <memory>
#include <mutex>

#include "platform/Mutex.h"

namespace bitsync {

namespace {

std::mutex gCreateLock;
std::shared_ptr<platform::Mutex> gApiMutex;

// Null when it cannot be made; the next call tries again.
std::shared_ptr<platform::Mutex> ApiMutex() {
    std::lock_guard lock(gCreateLock);
    if (!gApiMutex) gApiMutex = platform::Mutex::CreateNamed(kApiMutexName, false).mutex;
    return gApiMutex;
}

}  // namespace

bool WaitApiMutex(std::uint32_t milliseconds) {
    const std::shared_ptr<platform::Mutex> mutex = ApiMutex();
    if (!mutex) return false;
    const platform::WaitResult result = mutex->Wait(milliseconds);
    return result == platform::WaitResult::Signalled || result == platform::WaitResult::Abandoned;
}

bool ReleaseApiMutex() {
    const std::shared_ptr<platform::Mutex> mutex = ApiMutex();
    return mutex && mutex->Release();
}

}  // namespace bitsync
