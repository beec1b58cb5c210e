/*
 * Keeps one process-wide device state (path, handle and last version record) and opens the kernel
 * device lazily. OpenJungoDriver sets the path, then queries the version, which opens the device
 * and stores the record that GetDriverVersionRecord copies out. The path is read only when
 * opening, so a name set while the handle is open has no effect until CloseDriverHandle has run.
 */
#include "driver/kernel/KernelDriver.h"

#include <atomic>
#include <mutex>
#include <string>

#include "driver/library/DebugLog.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/kernel/WindowsVersion.h"
#include "platform/Device.h"

namespace driver {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::size_t kMaxDevicePath = 127;
constexpr std::int32_t kDriverNameLogCode = 161028;

// Written at attach and read by the interrupt wait threads as they start.
struct DeviceState {
    // Guards path and version, and serialises opening and closing of the handle.
    std::mutex lock;
    std::string path = std::string(kDevicePrefix) + std::string(kDefaultDriverName);
    // Read without the lock once open: the plug-in calls use it on every interrupt.
    std::atomic<platform::Handle> handle{platform::kInvalidHandle};
    DriverVersionRecord version{};
};

// A function-local static is built on first use, and C++ makes that construction thread-safe.
DeviceState& Device() {
    static DeviceState state;
    return state;
}

// 0 means not computed yet.
std::atomic<int> gOsKind{0};

}  // namespace

std::string SetDriverDeviceName() {
    std::lock_guard lock(Device().lock);
    return Device().path;
}

std::string SetDriverDeviceName(std::string_view name) {
    std::lock_guard lock(Device().lock);
    // The prefix takes 4 of the 127 characters, leaving 123 for the name.
    Device().path = (std::string(kDevicePrefix) + std::string(name)).substr(0, kMaxDevicePath);
    return Device().path;
}

platform::Handle OpenDriverDevice() {
    if (const platform::Handle open = Device().handle; open != platform::kInvalidHandle)
        return open;
    std::lock_guard lock(Device().lock);
    // Checked again under the lock, because another thread may have opened the device since the
    // unlocked test; without this, two handles could be opened and one lost.
    if (Device().handle == platform::kInvalidHandle)
        Device().handle = platform::OpenDevice(Device().path);
    return Device().handle;
}

void CloseHandleIfOwned(platform::Handle handle, bool owned) {
    if (owned && handle != 0) platform::CloseHandle(handle);
}

bool CloseDriverHandle() {
    std::lock_guard lock(Device().lock);
    const platform::Handle open = Device().handle.exchange(platform::kInvalidHandle);
    if (open != platform::kInvalidHandle) platform::CloseHandle(open);
    return true;
}

int GetOsKind() {
    if (gOsKind == 0) gOsKind = OsKindOf(CurrentWindowsVersion());
    return gOsKind;
}

bool QueryDriverVersion() {
    GetOsKind();
    {
        // The inner scope releases the mutex before OpenDriverDevice, which locks it too;
        // std::mutex is not recursive.
        std::lock_guard lock(Device().lock);
        Device().version = {};
    }
    const platform::Handle device = OpenDriverDevice();
    if (device == platform::kInvalidHandle) return false;
    DriverVersionRecord version{};
    // A failed request may leave the record partly filled, so it is zeroed before being stored.
    if (SendDriverRequest(device, kIoctlVersion, version) != kStatusSuccess) version = {};
    std::lock_guard lock(Device().lock);
    Device().version = version;
    return true;
}

bool IsDriverLoaded() { return QueryDriverVersion(); }

DriverVersionRecord* GetDriverVersionRecord(DriverVersionRecord* buffer) {
    std::lock_guard lock(Device().lock);
    *buffer = Device().version;
    return buffer;
}

bool OpenJungoDriver() {
    WriteLogText("OpenJungoDriver says default driver is: " + SetDriverDeviceName(),
                 kDriverNameLogCode);
    // Must precede IsDriverLoaded, which may open the device using this path.
    WriteLogText(
        "OpenJungoDriver says driver being used is: " + SetDriverDeviceName(kDefaultDriverName),
        kDriverNameLogCode);
    if (!IsDriverLoaded()) {
        WriteLogText("HARDWARE DRIVER NOT LOADED.  CANNOT NOT TALK TO HARDWARE!!!!!!!!!!!!!!", 1);
        return false;
    }
    DriverVersionRecord record{};
    const std::uint32_t version = GetDriverVersionRecord(&record)->version;
    const std::string arrows(55, '>');
    WriteLogText(arrows, 1);
    // A version of 1190 splits into 11 and 90; a refused version request prints 0.0.
    WriteLogText(
        "WINDRIVER Version " + std::to_string(version / 100) + "." + std::to_string(version % 100),
        static_cast<std::int32_t>(version));
    WriteLogText(arrows, 1);
    return true;
}

}  // namespace driver
