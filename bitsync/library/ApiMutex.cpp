/*
 * Keeps this process's one NamedMutex for the library, built at the first wait or release and
 * shared by all callers.
 */
#include "bitsync/library/ApiMutex.h"

#include "bitsync/library/NamedMutex.h"

namespace bitsync {

namespace {

NamedMutex& ApiMutex() {
    static NamedMutex mutex(kApiMutexName);
    return mutex;
}

}  // namespace

bool WaitApiMutex(std::uint32_t milliseconds) { return ApiMutex().Wait(milliseconds); }

bool ReleaseApiMutex() { return ApiMutex().Release(); }

}  // namespace bitsync
