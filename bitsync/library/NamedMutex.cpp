/*
 * Makes a named mutex on demand, then waits on it or releases it through a shared reference taken
 * under a lock.
 */
#include "bitsync/library/NamedMutex.h"

#include "platform/Mutex.h"

namespace bitsync {

std::shared_ptr<platform::Mutex> NamedMutex::Get() {
    std::lock_guard lock(createLock_);
    if (!mutex_) mutex_ = platform::Mutex::CreateNamed(name_, false).mutex;
    return mutex_;
}

bool NamedMutex::Wait(std::uint32_t milliseconds) {
    const std::shared_ptr<platform::Mutex> mutex = Get();
    if (!mutex) return false;
    const platform::WaitResult result = mutex->Wait(milliseconds);
    // Abandoned also means owned; answering false would leave the mutex held with nobody to
    // release it.
    return result == platform::WaitResult::Signalled || result == platform::WaitResult::Abandoned;
}

bool NamedMutex::Release() {
    const std::shared_ptr<platform::Mutex> mutex = Get();
    return mutex && mutex->Release();
}

}  // namespace bitsync
