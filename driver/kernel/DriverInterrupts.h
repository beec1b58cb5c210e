#pragma once

// A card interrupt turned into calls of a routine on a thread of its own:
// the enable starts an interrupt wait thread that blocks in the kernel
// driver's wait and calls the handler for each interrupt; the disable wakes
// it and waits until it has ended.

#include <cstdint>
#include <memory>

#include "driver/kernel/KernelDriverInterface.h"
#include "platform/Handles.h"

namespace driver {

using InterruptHandler = void (*)(void* argument);

class InterruptWaitThread;

// One per enabled interrupt: made by the enable, freed by the disable.
struct InterruptThreadObject {
    InterruptThreadObject();
    // Ends a thread still running, as a disable would.
    ~InterruptThreadObject();
    InterruptThreadObject(const InterruptThreadObject&) = delete;
    InterruptThreadObject& operator=(const InterruptThreadObject&) = delete;

    platform::Handle driverHandle = platform::kInvalidHandle;  // the enable's
    InterruptHandler handler = nullptr;
    void* argument = nullptr;
    InterruptRecord* record = nullptr;  // the caller's; alive while the interrupt is enabled
    std::unique_ptr<InterruptWaitThread> thread;
};

// Sends the enable with the caller's record and starts the wait thread.
// 0 with the object in `out`; otherwise the kernel driver's status,
// kStatusInvalidDriverHandle for that handle, or kStatusInsufficientResources,
// and nothing left behind (a thread that cannot start has the interrupt
// disabled again).
std::uint32_t EnableDriverInterrupt(std::unique_ptr<InterruptThreadObject>& out,
                                    platform::Handle driver, InterruptRecord* record,
                                    InterruptHandler handler, void* argument);
bool EnableInterruptCall(std::unique_ptr<InterruptThreadObject>& out, platform::Handle driver,
                         InterruptRecord* record, InterruptHandler handler, void* argument);

// Disables the interrupt, waits until its thread has ended and frees the
// object; the disable's status (kStatusInvalidHandle for no object,
// kStatusInvalidDriverHandle when the object's handle is that value).
std::uint32_t DisableDriverInterrupt(std::unique_ptr<InterruptThreadObject> object);
void DisableInterruptCall(std::unique_ptr<InterruptThreadObject> object);

}  // namespace driver
