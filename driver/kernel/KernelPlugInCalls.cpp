/*
 * Opens and closes the plug-in with requests of their own, and carries its messages through
 * CallPlugIn, which packs the plug-in handle, a message number and the platform handle of a data
 * block into one call record. OpenKernelPlugIn has to come first, because the record it fills
 * supplies that plug-in handle. Each message function returns the status of its request, while
 * answers land in the block the handle refers to.
 */
#include "driver/kernel/KernelPlugInCalls.h"

#include <cstdio>

#include "driver/library/DebugLog.h"
#include "driver/kernel/DriverStatusText.h"
#include "driver/kernel/KernelDriver.h"

namespace driver {

namespace {

constexpr std::int32_t kDriverNameLogCode = 644;
constexpr std::int32_t kOpenFailedLogCode = 650;
constexpr std::int32_t kStatusTextLogCode = 652;

std::uint32_t CallPlugIn(const PlugInRecord& plugIn, std::uint32_t message, platform::Handle data,
                         const DriverDevice& device = nullptr) {
    // The last field starts at 0 and is not read back; callers get the request's status alone. A
    // null device selects the shared driver handle, so callers may leave the device out.
    PlugInCallRecord call{plugIn.plugInHandle, message, data, 0};
    return device ? SendDriverRequest(device, kIoctlPlugInCall, call)
                  : SendDriverRequest(OpenDriverDevice(), kIoctlPlugInCall, call);
}

}  // namespace

bool OpenKernelPlugIn(P9080Bridge& bridge, PlugInRecord& record, const std::string& name) {
    record = {};
    // This registers the caller's own characters, not a copy, so the string must stay unchanged
    // until the request returns. The handle is closed on leaving the function, while the record
    // lives on with the caller.
    const RegisteredAddress nameAddress(name.c_str());
    record.name = nameAddress.Get();
    const std::uint32_t status = SendDriverRequest(bridge.driverHandle, kIoctlPlugInOpen, record);
    record.name = 0;  // the name's handle ends here
    if (status != kStatusSuccess) {
        WriteLogText("OpenKernelPlugIn()'s Driver Name is: (" + SetDriverDeviceName() + ")",
                     kDriverNameLogCode);
        char text[160];
        std::snprintf(text, sizeof text,
                      "Failed opening a handle to the Kernel PlugIn=%s. Error: 0x%X", name.c_str(),
                      status);
        WriteLogText(text, kOpenFailedLogCode);
        WriteLogText(". . . (" + std::string(DriverStatusText(status)) + ")", kStatusTextLogCode);
    }
    // The handle decides, not the status: a failing status is logged, yet a nonzero handle still
    // counts as open. The record was zeroed at the start, so a request that fills in nothing gives
    // false.
    return record.plugInHandle != 0;
}

void CloseKernelPlugIn(std::unique_ptr<P9080Bridge>& bridge, PlugInRecord& record) {
    // After a failed open there is no handle and the close request is skipped, but the bridge is
    // still closed. The record is zeroed after the request, which needs the handle.
    if (record.plugInHandle != 0) {
        SendDriverRequest(OpenDriverDevice(), kIoctlPlugInClose, record);
        WriteLogText("PCI KERNEL PLUGIN CLOSED ON DETATCH", 0);
        record = {};
    }
    P9080_Close(bridge);
}

std::uint32_t PlugInReadInterruptRecords(const PlugInRecord& plugIn,
                                         KernelBlock<PlugInInterruptRecords>& records,
                                         const DriverDevice& device) {
    return CallPlugIn(plugIn, kPlugInReadInterruptRecords, records.Handle(), device);
}

std::uint32_t PlugInSetClearEntries(const PlugInRecord& plugIn, const P9080Bridge& bridge,
                                    int space, std::uint32_t cardIndex,
                                    std::uint8_t interruptNumber,
                                    std::span<const ClearInterruptChannel> channels,
                                    const ChannelModeTests& modes) {
    // A space index outside the table throws here before anything is sent; a negative one turns
    // into a huge unsigned index and is caught the same way.
    const AddressSpaceEntry& registers = bridge.spaces.at(static_cast<std::size_t>(space));
    KernelBlock<PlugInClearEntry> entry;
    std::uint32_t status = kStatusSuccess;
    // The first failure ends the loop and is returned; entries sent before it are not taken back.
    // An empty channel list sends nothing and returns success.
    for (std::size_t i = 0; i < channels.size() && status == kStatusSuccess; ++i) {
        entry.data = {};
        entry.data.cardIndex = cardIndex;
        // The first entry of a list carries 0 and later ones 1, so three channels send 0, 1, 1.
        // The order of the channels therefore matters.
        entry.data.entryFlag = i == 0 ? 0 : 1;
        entry.data.spaceUsed = registers.used ? 1 : 0;
        entry.data.spaceIsMemory = registers.isMemory ? 1 : 0;
        entry.data.spaceAddress = registers.address;
        entry.data.clearRegister = channels[i].clearRegister;
        entry.data.clearValue = channels[i].clearValue;
        entry.data.interruptNumber = interruptNumber;
        entry.data.driverHandle = bridge.driverHandle;
        entry.data.channel0Mode1 = modes.channel0Mode1 ? 1 : 0;
        entry.data.channel1Mode1 = modes.channel1Mode1 ? 1 : 0;
        entry.data.channel0Mode2 = modes.channel0Mode2 ? 1 : 0;
        entry.data.channel1Mode2 = modes.channel1Mode2 ? 1 : 0;
        status = CallPlugIn(plugIn, kPlugInSetClearEntries, entry.Handle());
    }
    return status;
}

std::uint32_t PlugInAcknowledge(const PlugInRecord& plugIn, KernelBlock<PlugInCardChannel>& block,
                                std::uint32_t cardIndex, std::uint32_t channel,
                                const DriverDevice& device) {
    // The caller's block is overwritten on each call without a lock, so two threads must not share
    // one.
    block.data = {cardIndex, channel};
    return CallPlugIn(plugIn, kPlugInAcknowledge, block.Handle(), device);
}

std::uint32_t PlugInArmCard(const PlugInRecord& plugIn, std::uint32_t cardIndex) {
    KernelBlock<PlugInCardChannel> block;
    block.data = {cardIndex, 0};
    return CallPlugIn(plugIn, kPlugInArmCard, block.Handle());
}

}  // namespace driver
