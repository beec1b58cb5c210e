#pragma once

// The kernel driver device "\\.\windrvr6": its path, the one handle the
// whole library shares, its version, and the attach's check that it answers.

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/kernel/KernelDriverInterface.h"
#include "platform/Handles.h"

namespace driver {

inline constexpr std::string_view kDefaultDriverName = "windrvr6";

// Without a name: the device path. With one: the path becomes "\\.\" + name
// (cut to 127 characters) and is returned.
std::string SetDriverDeviceName();
std::string SetDriverDeviceName(std::string_view name);

// The library-wide handle of the device, opened on first use (and again after
// a failed open or CloseDriverHandle); kInvalidHandle when it does not open.
// Users never close it.
platform::Handle OpenDriverDevice();

// Closes the handle only when owned and not 0; the library's users pass false.
void CloseHandleIfOwned(platform::Handle handle, bool owned);

// Closes the library-wide handle at detach; true.
bool CloseDriverHandle();

// The operating-system kind, computed once (OsKindOf of the current version).
int GetOsKind();

// Opens the device and asks for its version; false only when the device does
// not open. A refused version request leaves the record zero.
bool QueryDriverVersion();
bool IsDriverLoaded();

// Copies the last version record into the buffer and returns it.
DriverVersionRecord* GetDriverVersionRecord(DriverVersionRecord* buffer);

// The attach's check: sets the driver name, logs the path and the version
// ("WINDRIVER Version 11.90"), or that the driver is not loaded; true when
// the kernel driver answered.
bool OpenJungoDriver();

}  // namespace driver
