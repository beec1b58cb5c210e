// The bridge reset and the card interrupt.
#include "driver/bridge/BridgeRegisterMap.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

namespace {

// Configuration offsets in bytes. PciConfigWidth sets how much is moved at each: 2 bytes for 4 and
// 6, 1 byte for 60, and 2 bytes for 0x44 and 0x48.
constexpr std::uint32_t kConfigCommand = 4;
constexpr std::uint32_t kConfigStatus = 6;
constexpr std::uint32_t kConfigInterruptLine = 60;
constexpr std::uint32_t kConfigPowerManagement = 0x44;
constexpr std::uint32_t kConfigHotSwap = 0x48;

constexpr std::uint32_t kLatchedStatusBits = 0xF900;  // write one to clear
constexpr std::uint32_t kIoMemoryBusMaster = 0x7;
constexpr std::uint32_t kResetSleepMicroseconds = 2'000'000;

void KernelSleep(const P9080Bridge& bridge, std::uint32_t microseconds) {
    SleepRecord sleep{microseconds, 1};
    SendBridgeRequest(bridge, kIoctlSleep, sleep);
}

void WriteControl(const P9080Bridge& bridge, std::uint32_t value) {
    P9080_WriteRegDword(bridge, kBridgeRegisterSpace, kPlxControl, value);
}

// Adapts the driver's untyped callback to the bridge's handler. The argument is the bridge address
// that P9080_IntEnable passes on, so the bridge must stay at that address until P9080_IntDisable
// has run. The handler gets the counts as a copy in the block.
void P9080_InterruptHandlerWrapper(void* argument) {
    auto* bridge = static_cast<P9080Bridge*>(argument);
    const InterruptRecord& record = bridge->interrupt;
    const InterruptHandlerBlock block{record.interruptCount, record.lostCount, record.stopState, 0};
    if (bridge->handler != nullptr) bridge->handler(bridge, block);
}

}  // namespace

// Pulses software reset and then configuration reload through the control register, carrying a few
// settings across. The two waits of 2,000,000 microseconds make a call block for about four
// seconds.
void P9080_ResetChip(const P9080Bridge& bridge) {
    // The latched status bits sit in the status register beside the command register.
    const std::uint32_t status = P9080_ReadPciConfig(bridge, kConfigStatus);
    // Writing back the value just read clears exactly the latched bits that were set, since zeros
    // leave the others alone. A status of 0x0800, for example, clears that one bit.
    if ((status & kLatchedStatusBits) != 0) P9080_WritePciConfig(bridge, kConfigStatus, status);

    const bool miscBit = (P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxLocalMisc) & 1) != 0;
    const std::uint32_t control = P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxControl);
    const bool eepromPresent = (control & kPlxEepromPresent) != 0;
    // Both trigger bits are off in this value, so writing it ends either pulse while leaving the
    // other control bits as they were found.
    const std::uint32_t kept = control & ~(kPlxReloadConfiguration | kPlxSoftwareReset);

    struct Saved {
        std::uint32_t mailbox0, mailbox1, interruptLine, hotSwap, powerManagement;
    } saved{};
    // Read before the first pulse, because the registers may not hold these values afterwards. The
    // same flag guards the restore below, so the zeros of an unfilled struct are not written back.
    if (eepromPresent) {
        saved = {P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxMailbox0),
                 P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxMailbox1),
                 P9080_ReadPciConfig(bridge, kConfigInterruptLine),
                 P9080_ReadPciConfig(bridge, kConfigHotSwap),
                 P9080_ReadPciConfig(bridge, kConfigPowerManagement)};
    }

    // The order matters: reset is raised, held and released before the reload bit goes up, so the
    // two bits are not set together.
    WriteControl(bridge, kept | kPlxSoftwareReset);
    KernelSleep(bridge, kResetSleepMicroseconds);
    WriteControl(bridge, kept);
    WriteControl(bridge, kept | kPlxReloadConfiguration);
    KernelSleep(bridge, kResetSleepMicroseconds);
    WriteControl(bridge, kept);

    // Bit 0 is put back with a fresh read, so the other bits keep what the reset and reload gave
    // them.
    if (miscBit) {
        const std::uint32_t misc = P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxLocalMisc);
        P9080_WriteRegDword(bridge, kBridgeRegisterSpace, kPlxLocalMisc, misc | 1);
    }
    if (eepromPresent) {
        P9080_WriteRegDword(bridge, kBridgeRegisterSpace, kPlxMailbox0, saved.mailbox0);
        P9080_WriteRegDword(bridge, kBridgeRegisterSpace, kPlxMailbox1, saved.mailbox1);
        P9080_WritePciConfig(bridge, kConfigInterruptLine, saved.interruptLine);
        P9080_WritePciConfig(bridge, kConfigHotSwap, saved.hotSwap & 0xFF3DFFFF);
        P9080_WritePciConfig(bridge, kConfigPowerManagement, saved.powerManagement & ~0x8000u);
    }
}

// Refuses when the bridge was opened without interrupt use or when an interrupt thread already
// exists, so a second call cannot replace a running handler.
bool P9080_IntEnable(P9080Bridge& bridge, std::uint32_t plugInHandle,
                     BridgeInterruptHandler handler) {
    if (!bridge.useInterrupt || bridge.interruptThread) return false;
    // The handler and plug-in handle are stored before the interrupt is enabled, because the
    // wrapper may run as soon as the thread exists.
    bridge.handler = handler;
    bridge.interrupt.plugInHandle = plugInHandle;
    if (!EnableInterruptCall(bridge.interruptThread, bridge.driverHandle, &bridge.interrupt,
                             P9080_InterruptHandlerWrapper, &bridge))
        return false;

    P9080_WritePciConfig(bridge, kConfigCommand,
                         P9080_ReadPciConfig(bridge, kConfigCommand) | kIoMemoryBusMaster);
    // A channel that already shows done has its interrupt cleared before the interrupt control
    // register is written, so an old transfer is not reported as a new one.
    for (std::uint32_t channel = 0; channel < 2; ++channel) {
        const std::uint32_t commandStatus = kPlxDmaCommandStatus0 + channel;
        if ((P9080_ReadRegByte(bridge, kBridgeRegisterSpace, commandStatus) & kPlxDmaDone) != 0)
            P9080_WriteRegByte(bridge, kBridgeRegisterSpace, commandStatus, kPlxDmaClearInterrupt);
    }
    const std::uint32_t control =
        P9080_ReadRegDword(bridge, kBridgeRegisterSpace, kPlxInterruptControl);
    // Bits 0x600 are cleared, bits 0xC0900 are set and the rest are kept: 0x0F00 becomes 0xC0900.
    P9080_WriteRegDword(bridge, kBridgeRegisterSpace, kPlxInterruptControl,
                        (control & ~0x600u) | 0xC0900u);
    return true;
}

void P9080_IntDisable(P9080Bridge& bridge) {
    if (!bridge.useInterrupt || !bridge.interruptThread) return;
    DisableDriverInterrupt(std::move(bridge.interruptThread));
    // P9080_IntEnable and P9080_Close test this handle, so it has to be empty before the interrupt
    // can be enabled again.
    bridge.interruptThread.reset();
}

}  // namespace driver
