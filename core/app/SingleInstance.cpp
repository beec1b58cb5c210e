/*
 * Uses a named mutex to detect a second copy; a handle that finds the name taken is closed at once
 * and replaced by kInvalidHandle.
 */
#include "core/app/SingleInstance.h"

#include "platform/Mutex.h"

namespace core::app {

bool CheckAlreadyRunning(const std::string& programName, platform::Handle& mutex) {
    bool alreadyExisted = false;
    mutex = platform::CreateMutexHandle(false, "Protect_" + programName, &alreadyExisted);
    if (!alreadyExisted) return false;
    platform::CloseHandle(mutex);
    mutex = platform::kInvalidHandle;
    return true;
}

}  // namespace core::app
