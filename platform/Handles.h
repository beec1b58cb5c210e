#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Export.h"
#include "platform/WaitResult.h"

namespace platform {

// Kernel objects are reached through 32-bit handles from one process-wide
// table, so a handle made in one module can be used from any other module or
// thread of the process, and handles fit the 32-bit words of the system's
// records. Values are multiples of four and never 0 or kInvalidHandle.
using Handle = std::uint32_t;

// The one invalid value ("all bits set"); 0 means "no handle" in records.
inline constexpr Handle kInvalidHandle = 0xFFFFFFFFu;

enum class ObjectKind { Event, Mutex, Mapping, Thread, Module, Device, Address, Window, Process };

class ORVANE_PLATFORM_API KernelObject {
public:
    virtual ~KernelObject();
    virtual ObjectKind Kind() const = 0;
    // Objects that cannot be waited on answer Failed.
    virtual WaitResult Wait(std::uint32_t timeoutMs);
};

// Adds the object to the table; returns kInvalidHandle when the table is full.
ORVANE_PLATFORM_API Handle AddHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null for a closed, stale or foreign value.
// The returned pointer keeps the object alive past a concurrent close.
ORVANE_PLATFORM_API std::shared_ptr<KernelObject> ResolveHandle(Handle handle);

template <class T>
std::shared_ptr<T> ResolveHandleAs(Handle handle) {
    return std::dynamic_pointer_cast<T>(ResolveHandle(handle));
}

// Removes the handle; the object goes when its last user lets go. False for a
// value that is not an open handle.
ORVANE_PLATFORM_API bool CloseHandle(Handle handle);

// Number of open handles (leak checks in tests).
ORVANE_PLATFORM_API std::size_t OpenHandleCount();

// Addresses that Windows records keep in 32-bit words: register once, store
// the handle in the record, resolve it on the other side.
ORVANE_PLATFORM_API Handle RegisterAddress(void* address);
ORVANE_PLATFORM_API void* ResolveAddress(Handle handle);

// Waits on any waitable object (event, mutex, thread).
ORVANE_PLATFORM_API WaitResult WaitForObject(Handle handle, std::uint32_t timeoutMs);

}  // namespace platform
