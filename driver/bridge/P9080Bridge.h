#pragma once

// The card's PCI bridge (PLX 9080 family) through the kernel driver: finding
// and opening a card by its PCI identity, its address spaces, registers and
// configuration space, the bridge reset, and its interrupt. Failures leave a
// text and a code in the library's last bridge error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/kernel/DriverInterrupts.h"
#include "driver/kernel/KernelDriverInterface.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "platform/Handles.h"

namespace driver {

// Address spaces of the card: the bridge's registers act only through
// space 1 (space 0 is a plain view of them), frame memory is space 2, the
// card registers are space 3.
inline constexpr int kBridgeRegisterSpace = 1;
inline constexpr int kFrameMemorySpace = 2;
inline constexpr int kCardRegisterSpace = 3;
inline constexpr int kAddressSpaceCount = 7;  // base address registers 0-5 and the expansion ROM

// Open option bit 0: the card's interrupt is used.
inline constexpr std::uint32_t kOpenUseInterrupt = 0x1;

// Last bridge error codes.
inline constexpr std::uint32_t kBridgeErrorNone = 0;
inline constexpr std::uint32_t kBridgeErrorDriverNotOpened = 1;
inline constexpr std::uint32_t kBridgeErrorCardNotLocked = 5;
inline constexpr std::uint32_t kBridgeErrorInterruptItem = 6;
inline constexpr std::uint32_t kBridgeErrorAddressSpaceItem = 7;
inline constexpr std::uint32_t kBridgeErrorCardRegister = 9;

struct AddressSpaceEntry {
    std::uint32_t itemIndex = 0;  // into the registration's items
    std::uint32_t sizeMask = 0;   // the smallest 2^k - 1 not below size - 1
    bool isMemory = false;
    bool used = false;
    std::uint32_t address = 0;  // kernel address (memory) or port (I/O)
    std::uint32_t bytes = 0;
    std::uint8_t* user = nullptr;  // memory: the user-mode mapping of the live registration
};

// What the handler gets on every interrupt.
struct InterruptHandlerBlock {
    std::uint32_t interruptCount;
    std::uint32_t lostCount;
    std::uint32_t stopState;
    std::uint32_t reserved;
};

struct P9080Bridge;
using BridgeInterruptHandler = void (*)(P9080Bridge* bridge, const InterruptHandlerBlock& block);

// One opened card.
struct P9080Bridge {
    platform::Handle driverHandle = platform::kInvalidHandle;  // the library's, never closed here
    // driverHandle's device, resolved at open: the requests a card sends on
    // every interrupt reach no handle table. Null on a probe.
    DriverDevice device;
    bool useInterrupt = false;
    PciLocation location{};
    CardRegistrationRecord registration{};
    std::array<AddressSpaceEntry, kAddressSpaceCount> spaces{};
    InterruptRecord interrupt{};
    std::unique_ptr<InterruptThreadObject> interruptThread;
    BridgeInterruptHandler handler = nullptr;
    std::uint32_t reserved = 0;
};

// A request on the bridge's device: its resolved object where the open kept
// one, else its handle.
std::uint32_t SendBridgeRequest(const P9080Bridge& bridge, std::uint32_t code, void* record,
                                std::uint32_t recordSize);

template <class Record>
std::uint32_t SendBridgeRequest(const P9080Bridge& bridge, std::uint32_t code, Record& record) {
    return SendBridgeRequest(bridge, code, &record, sizeof record);
}

// What the enumeration learns of a card (logged by LogPciCardInfo). The
// user-mode address words hold handles of the registration they were read
// from: the enumeration's own, which it undoes.
inline constexpr std::size_t kMaxCardMemorySpaces = 8;
inline constexpr std::uint32_t kNoInterruptNumber = 0xFFFF;

struct CardInfoRecord {
    std::uint32_t bus;
    std::uint32_t slot;
    std::uint32_t function;
    std::uint32_t memorySpaceCount;
    std::uint32_t interruptNumber;  // kNoInterruptNumber when none
    std::uint32_t ioBase;
    std::uint32_t ioBytes;
    std::uint32_t memoryBytes[kMaxCardMemorySpaces];
    std::uint32_t kernelAddress[kMaxCardMemorySpaces];
    std::uint32_t userAddress[kMaxCardMemorySpaces];
    std::uint32_t physicalAddress[kMaxCardMemorySpaces];
};

static_assert(sizeof(CardInfoRecord) == 156);
static_assert(offsetof(CardInfoRecord, memorySpaceCount) == 12);
static_assert(offsetof(CardInfoRecord, interruptNumber) == 16);
static_assert(offsetof(CardInfoRecord, ioBase) == 20);
static_assert(offsetof(CardInfoRecord, ioBytes) == 24);
static_assert(offsetof(CardInfoRecord, memoryBytes) == 28);
static_assert(offsetof(CardInfoRecord, kernelAddress) == 60);
static_assert(offsetof(CardInfoRecord, userAddress) == 92);
static_assert(offsetof(CardInfoRecord, physicalAddress) == 124);

std::string BridgeLastErrorText();
std::uint32_t BridgeLastErrorCode();
// The bridge library's own failures.
void SetLastBridgeError(std::uint32_t code, std::string text);

// Scans for the identities and counts, in scan order and at most maxCount,
// the cards whose configuration word 44 equals subVendor and that are
// usable, filling their records. A matching card that is not usable is
// logged with the last error.
int P9080_CountCards(std::uint32_t vendor, std::uint32_t device, std::uint32_t subVendor,
                     int maxCount, CardInfoRecord* cards);

// Opens the card at the location: registered, its address spaces resolved
// from this registration, the interrupt kept when option bit 0 asks for it
// (a card without an interrupt item then does not open). False with
// nothing allocated.
bool P9080_GetJungoHandle(std::unique_ptr<P9080Bridge>& out, std::uint32_t options,
                          const PciLocation& location);

// Registers the card for a check, resolves its address spaces and
// unregisters again; true when it has what the card needs.
bool P9080_CardIsUsable(P9080Bridge& bridge);

// A bridge with only the driver handle, for requests that need no card.
bool P9080_Minimum_Open(std::unique_ptr<P9080Bridge>& out, bool& failed);

// Disables the interrupt, unregisters the card and frees the object.
void P9080_Close(std::unique_ptr<P9080Bridge>& bridge);

// The information record of the bridge's registration.
void FillCardInfoRecord(const P9080Bridge& bridge, CardInfoRecord& record);

// ---- Registers and configuration -------------------------------------------

// Memory spaces are accessed directly, I/O spaces by a transfer request. An
// access to a space that is not used, or beyond a memory space, does nothing
// (a read answers 0). A write is true when it was done: false for such an
// access or a transfer the kernel driver refused.
std::uint8_t P9080_ReadRegByte(const P9080Bridge& bridge, int space, std::uint32_t offset);
std::uint32_t P9080_ReadRegDword(const P9080Bridge& bridge, int space, std::uint32_t offset);
bool P9080_WriteRegByte(const P9080Bridge& bridge, int space, std::uint32_t offset,
                        std::uint8_t value);
bool P9080_WriteRegDword(const P9080Bridge& bridge, int space, std::uint32_t offset,
                         std::uint32_t value);

// One string transfer of `bytes` (a multiple of the width: 0 bytes, 1 words,
// 2 32-bit words) between the space and the buffer; true when it was done.
bool P9080_ReadWriteBlock(const P9080Bridge& bridge, int space, std::uint32_t offset, bool read,
                          void* buffer, std::uint32_t bytes, int width);

// Configuration registers with the width the offset has in the standard
// header; reads are masked to it and writes touch only it.
std::uint32_t PciConfigWidth(std::uint32_t offset);
std::uint32_t P9080_ReadPciConfig(const P9080Bridge& bridge, std::uint32_t offset);
void P9080_WritePciConfig(const P9080Bridge& bridge, std::uint32_t offset, std::uint32_t value);
void P9080_RewriteConfigE8(const P9080Bridge& bridge);

// Resets the bridge through its control register, keeping the registers a
// reset would lose when the EEPROM is present.
void P9080_ResetChip(const P9080Bridge& bridge);

// ---- Interrupt -----------------------------------------------------------------

// Enables the card's interrupt for the handler, handled in the kernel by the
// plug-in whose handle is given, and lets the bridge pass it. False without
// the interrupt option, when already enabled, or when the enable fails.
bool P9080_IntEnable(P9080Bridge& bridge, std::uint32_t plugInHandle,
                     BridgeInterruptHandler handler);
void P9080_IntDisable(P9080Bridge& bridge);

}  // namespace driver
