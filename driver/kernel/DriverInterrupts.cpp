#include "driver/kernel/DriverInterrupts.h"

#include <atomic>
#include <new>

#include "common/Thread.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "platform/Device.h"
#include "platform/Event.h"

namespace driver {

namespace {

// How long the thread waits before it tries again a device that did not
// open or a wait the device refused; a stop cuts the pause short.
constexpr std::uint32_t kRetryPauseMs = 100;
constexpr std::uint32_t kEndPollMs = 10;

}  // namespace

// Blocks in the kernel driver's wait on its own device handle (kept for its
// life) and calls the handler for every interrupt. A stop ends it: the
// disable wakes a wait in the kernel, the stop flag and the wake event reach
// it anywhere else. Until its device opens it never waits in the kernel and
// never calls the handler.
//
// The handle is opened by the thread that starts it and closed after the
// join: an open or close loads or frees the kernel driver's module under the
// platform's module lock, which the library's attach and detach hold while
// they start and stop these threads.
class InterruptWaitThread final : public common::Thread {
  public:
    // Every block of every channel of the card passes this thread: it runs
    // at the highest priority the process may take, as the system asks of it.
    explicit InterruptWaitThread(InterruptThreadObject& object)
        : object_(object), wake_(platform::Event::Create(true, false)) {
        SetDataPathPriority();
    }
    ~InterruptWaitThread() override {
        Stop();
        StopAndJoin();
        resolved_.reset();
        const platform::Handle device = device_.exchange(platform::kInvalidHandle);
        if (device != platform::kInvalidHandle) platform::CloseHandle(device);
    }

    // Before Start, on the starting thread.
    void OpenOwnDevice() { device_ = platform::OpenDevice(SetDriverDeviceName()); }

    void Stop() {
        RequestStop();
        if (wake_) wake_->Set();
    }
    bool Running() const { return running_; }
    // The thread's own device, kInvalidHandle until it opened.
    platform::Handle Device() const { return device_; }
    bool CanRun() const { return wake_ != nullptr; }

  protected:
    void Run() override {
        while (!StopRequested()) {
            if (device_ == platform::kInvalidHandle) {
                // The starter could not open it. Published before the stop
                // flag is read again, so a disable either finds this handle
                // or this thread sees its stop.
                device_ = platform::OpenDevice(SetDriverDeviceName());
                if (device_ == platform::kInvalidHandle) wake_->Wait(kRetryPauseMs);
                continue;
            }
            // Resolved once: every block's wait then reaches no handle table.
            if (!resolved_) resolved_ = ResolveDriverDevice(device_);
            if (!WaitOnce()) break;
        }
        running_ = false;
    }

  private:
    // One wait in the kernel; false when the interrupt was disabled.
    bool WaitOnce() {
        InterruptRecord& record = *object_.record;
        // A wait the kernel driver did not carry out leaves this in place,
        // so an old record is never taken for an interrupt.
        record.stopState = kStopStateCutShort;
        const std::uint32_t status = SendDriverRequest(resolved_, kIoctlInterruptWait, record);
        if (record.stopState == kStopStateDisabled) return false;
        if (status != kStatusSuccess) {
            wake_->Wait(kRetryPauseMs);
        } else if (record.stopState != kStopStateCutShort) {
            object_.handler(object_.argument);
        }
        return true;
    }

    InterruptThreadObject& object_;
    std::shared_ptr<platform::Event> wake_;
    std::atomic<bool> running_{true};
    std::atomic<platform::Handle> device_{platform::kInvalidHandle};
    DriverDevice resolved_;  // device_'s object; the thread's own
};

namespace {

// The thread goes to `out` once started, even when its handle could not be
// made, so the caller can stop it after disabling the interrupt.
std::uint32_t StartDriverThread(std::unique_ptr<InterruptWaitThread>& out,
                                InterruptThreadObject& object) {
    std::unique_ptr<InterruptWaitThread> thread(new (std::nothrow) InterruptWaitThread(object));
    if (!thread || !thread->CanRun()) return kStatusInsufficientResources;
    thread->OpenOwnDevice();
    thread->Start();
    out = std::move(thread);
    return out->ThreadHandle() != 0 ? kStatusSuccess : kStatusInsufficientResources;
}

void WaitDriverThreadEnd(std::unique_ptr<InterruptWaitThread> thread) {
    while (thread->Running() && platform::WaitForObject(thread->ThreadHandle(), kEndPollMs) ==
                                    platform::WaitResult::Timeout) {
    }
}  // the thread is joined and freed here

// The kernel driver finds the interrupt by its handle; only the handles are
// copied, as the wait thread's wait may be filling the rest of the record.
InterruptRecord DisableRecordFor(const InterruptRecord& record) {
    InterruptRecord copy{};
    copy.interruptHandle = record.interruptHandle;
    copy.plugInHandle = record.plugInHandle;
    return copy;
}

// Stops the thread: its stop flag and the disable request, sent on the
// enable's handle or, when that is the invalid value, on the thread's own
// device; then waits until it has ended. The disable's status.
std::uint32_t StopInterruptThread(InterruptThreadObject& object) {
    InterruptRecord copy = DisableRecordFor(*object.record);
    if (object.thread) object.thread->Stop();
    std::uint32_t status = kStatusInvalidDriverHandle;
    if (object.driverHandle != platform::kInvalidHandle) {
        status = SendDriverRequest(object.driverHandle, kIoctlInterruptDisable, copy);
    } else if (object.thread) {
        SendDriverRequest(object.thread->Device(), kIoctlInterruptDisable, copy);
    }
    if (object.thread) WaitDriverThreadEnd(std::move(object.thread));
    return status;
}

}  // namespace

InterruptThreadObject::InterruptThreadObject() = default;

InterruptThreadObject::~InterruptThreadObject() {
    if (thread) StopInterruptThread(*this);
}

std::uint32_t EnableDriverInterrupt(std::unique_ptr<InterruptThreadObject>& out,
                                    platform::Handle driver, InterruptRecord* record,
                                    InterruptHandler handler, void* argument) {
    out.reset();
    std::unique_ptr<InterruptThreadObject> object(new (std::nothrow) InterruptThreadObject);
    if (!object) return kStatusInsufficientResources;
    if (driver == platform::kInvalidHandle) return kStatusInvalidDriverHandle;
    if (const std::uint32_t status = SendDriverRequest(driver, kIoctlInterruptEnable, *record);
        status != kStatusSuccess)
        return status;

    object->driverHandle = driver;
    object->handler = handler;
    object->argument = argument;
    object->record = record;
    if (const std::uint32_t status = StartDriverThread(object->thread, *object);
        status != kStatusSuccess) {
        InterruptRecord copy = DisableRecordFor(*record);
        if (object->thread) object->thread->Stop();
        SendDriverRequest(driver, kIoctlInterruptDisable, copy);
        object->thread.reset();
        return status;
    }
    out = std::move(object);
    return kStatusSuccess;
}

bool EnableInterruptCall(std::unique_ptr<InterruptThreadObject>& out, platform::Handle driver,
                         InterruptRecord* record, InterruptHandler handler, void* argument) {
    return EnableDriverInterrupt(out, driver, record, handler, argument) == kStatusSuccess;
}

std::uint32_t DisableDriverInterrupt(std::unique_ptr<InterruptThreadObject> object) {
    if (!object) return kStatusInvalidHandle;
    return StopInterruptThread(*object);
}

void DisableInterruptCall(std::unique_ptr<InterruptThreadObject> object) {
    DisableDriverInterrupt(std::move(object));
}

}  // namespace driver
