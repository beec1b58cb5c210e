#pragma once

// The card's kernel plug-in: opening and closing it, and its messages (the
// interrupt records, the clear-interrupt entries, acknowledge, arm).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "driver/kernel/KernelDriverInterface.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

using PlugInInterruptRecords = std::array<PlugInInterruptRecord, kPlugInInterruptRecordCount>;

// Opens the plug-in of that name over the bridge's driver handle; true when a
// plug-in handle came back. A failed open logs the device path, the name
// with the status, and the status text.
bool OpenKernelPlugIn(P9080Bridge& bridge, PlugInRecord& record, const std::string& name);

// Closes an open plug-in over the library's driver handle (and logs it),
// zeroes the record, then closes the bridge object.
void CloseKernelPlugIn(std::unique_ptr<P9080Bridge>& bridge, PlugInRecord& record);

// Messages go over the library's driver handle, or over `device` where the
// caller keeps the device resolved (the interrupt dispatch: a card's own
// bridge's, so cards share no handle lookup).

// Message 20: the 16 interrupt records (index card x 2 + channel) into the block.
std::uint32_t PlugInReadInterruptRecords(const PlugInRecord& plugIn,
                                         KernelBlock<PlugInInterruptRecords>& records,
                                         const DriverDevice& device = nullptr);

// The clear-interrupt register and the value written there, per channel.
struct ClearInterruptChannel {
    std::uint8_t clearRegister;
    std::uint8_t clearValue;
};

// Which channels are present (mode 1) or use the second clear scheme (mode 2).
struct ChannelModeTests {
    bool channel0Mode1;
    bool channel1Mode1;
    bool channel0Mode2;
    bool channel1Mode2;
};

// Message 30, once per channel: the card's register space `space` of the
// bridge, where the plug-in clears the channel's interrupt.
std::uint32_t PlugInSetClearEntries(const PlugInRecord& plugIn, const P9080Bridge& bridge,
                                    int space, std::uint32_t cardIndex,
                                    std::uint8_t interruptNumber,
                                    std::span<const ClearInterruptChannel> channels,
                                    const ChannelModeTests& modes);

// Message 60 for the channel, through a block the caller keeps.
std::uint32_t PlugInAcknowledge(const PlugInRecord& plugIn, KernelBlock<PlugInCardChannel>& block,
                                std::uint32_t cardIndex, std::uint32_t channel,
                                const DriverDevice& device = nullptr);

// Message 70: the card's interrupts are handled by the plug-in from now on.
std::uint32_t PlugInArmCard(const PlugInRecord& plugIn, std::uint32_t cardIndex);

}  // namespace driver
