/*
 * Checks that the kernel plug-in can be opened, installing it once if it cannot, and logs the
 * outcome with the plug-in's version. OpenPlxLayerAndCheckDriver first opens the bridge, whose
 * driver handle the check needs, and closes it again if the check fails. On success the bridge and
 * the plug-in record stay open for the caller.
 */
#include "driver/kernel/PlugInRegistration.h"

#include "driver/library/DebugLog.h"
#include "driver/kernel/DriverLoader.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::uint32_t kAfterInstallMs = 100;
constexpr std::int32_t kNotRegisteredLogCode = 255;

std::uint16_t PlugInVersion(const PlugInRecord& record) {
    KernelBlock<PlugInInterruptRecords> records;
    PlugInReadInterruptRecords(record, records);
    // The version is taken from the first record, whichever card is in use.
    return records.data[0].version;
}

}  // namespace

bool CheckKernelPlugInRegistration(P9080Bridge& bridge, const std::string& plugInName,
                                   const std::string& driverFileName, PlugInRecord& record,
                                   bool& opened, std::uint16_t expectedVersion) {
    opened = OpenKernelPlugIn(bridge, record, plugInName);
    // The second attempt happens only after a successful install and a short pause; there is no
    // third.
    if (!opened && InstallKernelPlugIn(plugInName)) {
        platform::Sleep(kAfterInstallMs);
        opened = OpenKernelPlugIn(bridge, record, plugInName);
    }
    const std::string rule(45, '-');
    WriteLogText(rule, 0);
    WriteLogText(rule, 0);
    if (!opened) {
        WriteLogText(plugInName + " has NO VALID Driver registered: " + driverFileName + ".sys",
                     kNotRegisteredLogCode);
        return false;
    }
    const std::uint16_t version = PlugInVersion(record);
    std::string line =
        plugInName + " has a valid Driver registered. Version " + std::to_string(version);
    // A differing version only extends the log line; the plug-in still counts as registered.
    if (version != expectedVersion) line += "...WARNING DLL/DRIVER MISMATCH...NO PROMISES";
    WriteLogText(line, 0);
    return true;
}

void OpenPlxLayerAndCheckDriver(std::unique_ptr<P9080Bridge>& bridge, const std::string& plugInName,
                                const std::string& driverFileName, PlugInRecord& record,
                                bool& registered, std::uint16_t expectedVersion) {
    bool failed = false;
    // On this return, registered and record keep the caller's values. Registered is not set to
    // false on any path, so the caller must initialise it.
    if (!P9080_Minimum_Open(bridge, failed)) return;
    bool opened = false;
    if (CheckKernelPlugInRegistration(*bridge, plugInName, driverFileName, record, opened,
                                      expectedVersion)) {
        registered = true;
        return;
    }
    P9080_Close(bridge);
    record = {};
}

}  // namespace driver
