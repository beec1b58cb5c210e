#pragma once

// Sending one request to the kernel driver device, and the blocks whose
// addresses a request carries as platform handles.

#include <cstdint>
#include <memory>

#include "driver/kernel/KernelDriverInterface.h"
#include "platform/Device.h"
#include "platform/Handles.h"

namespace driver {

// Sends the request with its record, the status word preset to
// kStatusError. Nothing is sent on the invalid handle value, which then
// comes back as the status; a request the device refuses keeps the preset.
std::uint32_t SendDriverRequest(platform::Handle device, std::uint32_t code, void* record,
                                std::uint32_t recordSize);

template <class Record>
std::uint32_t SendDriverRequest(platform::Handle device, std::uint32_t code, Record& record) {
    return SendDriverRequest(device, code, &record, sizeof record);
}

// The same on a device resolved once and kept, for the requests a card sends
// on every interrupt: no handle table between cards. Null is sent nothing,
// as the invalid handle.
using DriverDevice = std::shared_ptr<const platform::DeviceObject>;

std::uint32_t SendDriverRequest(const DriverDevice& device, std::uint32_t code, void* record,
                                std::uint32_t recordSize);

template <class Record>
std::uint32_t SendDriverRequest(const DriverDevice& device, std::uint32_t code, Record& record) {
    return SendDriverRequest(device, code, &record, sizeof record);
}

// The device object behind an open device handle; null for any other value.
DriverDevice ResolveDriverDevice(platform::Handle device);

// An address registered as a handle for as long as this object lives.
class RegisteredAddress {
  public:
    explicit RegisteredAddress(const void* address)
        : handle_(platform::RegisterAddress(const_cast<void*>(address))) {}
    ~RegisteredAddress() { platform::CloseHandle(handle_); }
    RegisteredAddress(const RegisteredAddress&) = delete;
    RegisteredAddress& operator=(const RegisteredAddress&) = delete;

    // kInvalidHandle when the handle table was full.
    platform::Handle Get() const { return handle_; }

  private:
    platform::Handle handle_;
};

// A block that requests reach by handle, registered once for its whole
// life, so code that sends it on every interrupt registers nothing then.
template <class T>
class KernelBlock {
  public:
    KernelBlock() : address_(&data) {}
    KernelBlock(const KernelBlock&) = delete;
    KernelBlock& operator=(const KernelBlock&) = delete;

    platform::Handle Handle() const { return address_.Get(); }

    T data{};

  private:
    RegisteredAddress address_;
};

}  // namespace driver
