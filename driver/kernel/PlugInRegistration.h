#pragma once

// Making sure at attach that the card's kernel plug-in is registered (and
// installing it once when it is not) and of the expected version.

#include <cstdint>
#include <memory>
#include <string>

#include "driver/kernel/KernelDriverInterface.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

// Opens the plug-in by name, running the installer once when that fails,
// and logs whether it is registered and its version (a version other than
// the expected one only adds a warning). True when registered.
bool CheckKernelPlugInRegistration(P9080Bridge& bridge, const std::string& plugInName,
                                   const std::string& driverFileName, PlugInRecord& record,
                                   bool& opened, std::uint16_t expectedVersion);

// A bridge with only the driver handle and the plug-in check on it: the
// bridge and the record stay open when the plug-in is registered (and
// `registered` is set); otherwise they are closed and zeroed. Without a
// driver device the bridge stays none.
void OpenPlxLayerAndCheckDriver(std::unique_ptr<P9080Bridge>& bridge, const std::string& plugInName,
                                const std::string& driverFileName, PlugInRecord& record,
                                bool& registered, std::uint16_t expectedVersion);

}  // namespace driver
