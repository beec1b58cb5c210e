// Finding, checking, opening and closing cards.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "driver/library/DebugLog.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "driver/library/NumberTexts.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

namespace {

constexpr std::int32_t kMinimumOpenLogCode = 716;
constexpr std::uint32_t kSubVendorOffset = 44;
// Base address registers 0-5, then the expansion ROM.
constexpr std::uint32_t kBaseRegisterOffsets[kAddressSpaceCount] = {16, 20, 24, 28, 32, 36, 48};

// The last failure, shared by all bridges and threads. The lock keeps code and text in step while
// they are being written.
struct LastBridgeError {
    std::mutex lock;
    std::string text;
    std::uint32_t code = kBridgeErrorNone;
};

// A function-local static is built on first use and its construction is thread-safe, so an error
// can be stored at any point of start-up.
LastBridgeError& LastError() {
    static LastBridgeError error;
    return error;
}

// Smallest run of low one bits that covers bytes - 1: 0x1000 gives 0xFFF and 0x1800 gives 0x1FFF.
// A size of 0 wraps around and ends at 0xFFFFFFFF, so the loop still stops.
std::uint32_t SizeMaskFor(std::uint32_t bytes) {
    std::uint32_t mask = 0;
    while (mask < bytes - 1) mask = mask << 1 | 1;
    return mask;
}

// Fills the address-space table and the interrupt handle from the bridge's
// registration; the last-error code of what is missing, or 0.
std::uint32_t ResolveAddressSpaces(P9080Bridge& bridge) {
    // Opening a card runs this twice, once for the check and once for the live registration, so
    // results of the earlier run are cleared first.
    bridge.spaces = {};
    bridge.interrupt = {};
    std::uint32_t registers[kAddressSpaceCount];
    for (int i = 0; i < kAddressSpaceCount; ++i)
        registers[i] = P9080_ReadPciConfig(bridge, kBaseRegisterOffsets[i]);

    bool interruptSeen = false;
    bool memorySeen = false;
    const CardResourceList& card = bridge.registration.card;
    // The count comes from the driver, so the array's own limit bounds the loop as well.
    for (std::uint32_t index = 0; index < card.itemCount && index < kMaxCardItems; ++index) {
        const CardResourceItem& item = card.items[index];
        if (item.type == kItemInterrupt) {
            // A card may list one interrupt; a second makes the item list unacceptable.
            if (interruptSeen) return kBridgeErrorInterruptItem;
            interruptSeen = true;
            bridge.interrupt.interruptHandle = item.kernelAddress;
            continue;
        }
        if (item.type != kItemMemory && item.type != kItemIo) continue;
        const bool memory = item.type == kItemMemory;
        memorySeen = memorySeen || memory;
        // Looks for the first free base register of the same kind that holds the item's base
        // address. An item without a match is passed over.
        for (int i = 0; i < kAddressSpaceCount; ++i) {
            const bool ioRegister = (registers[i] & 1) != 0;
            // The low bits are flags: two in an I/O register and four in a memory register. So
            // 0xE001 gives the port base 0xE000, and 0xFEB00008 gives 0xFEB00000.
            const std::uint32_t base = registers[i] & (ioRegister ? ~3u : ~15u);
            AddressSpaceEntry& entry = bridge.spaces[static_cast<std::size_t>(i)];
            // The first test rejects a register whose kind differs from the item's. The used flag
            // keeps two items with equal bases from claiming the same space.
            if (ioRegister == memory || entry.used || base != item.base) continue;
            entry.used = true;
            entry.itemIndex = index;
            entry.isMemory = memory;
            // The address that transfer requests take: the kernel mapping for memory and the port
            // number for I/O.
            entry.address = memory ? item.kernelAddress : item.base;
            entry.bytes = item.size;
            entry.sizeMask = SizeMaskFor(item.size);
            // Memory spaces also get a pointer for direct register access. I/O spaces have none
            // and are reached through driver requests.
            entry.user =
                memory ? static_cast<std::uint8_t*>(platform::ResolveAddress(item.userAddress))
                       : nullptr;
            break;
        }
    }
    // A card whose interrupt is to be used must list one.
    if (bridge.useInterrupt && !interruptSeen) return kBridgeErrorInterruptItem;
    // Fails when memory items were listed but no space at all could be matched. A card that lists
    // no memory passes this test.
    bool anyUsed = false;
    for (const AddressSpaceEntry& entry : bridge.spaces) anyUsed = anyUsed || entry.used;
    if (memorySeen && !anyUsed) return kBridgeErrorAddressSpaceItem;
    return kBridgeErrorNone;
}

// The handle is cleared first, so a nonzero value after the request was set by this registration.
std::uint32_t RegisterCard(P9080Bridge& bridge) {
    bridge.registration.checkOnly = 0;
    bridge.registration.cardHandle = 0;
    return SendBridgeRequest(bridge, kIoctlCardRegister, bridge.registration);
}

void UnregisterCard(P9080Bridge& bridge) {
    SendBridgeRequest(bridge, kIoctlCardUnregister, bridge.registration);
    bridge.registration.cardHandle = 0;
}

// Fills the card's item list, which registration and address matching both work from. The list is
// copied whether or not the request succeeds; the return value tells the two cases apart.
bool ReadCardResources(P9080Bridge& bridge) {
    CardInfoRequestRecord info{};
    info.location = bridge.location;
    const bool known =
        SendBridgeRequest(bridge, kIoctlCardInfo, info) == kStatusSuccess;
    bridge.registration.card = info.card;
    return known;
}

// The library's driver handle, or false with the failure as last error.
bool OpenDriverFor(const char* caller, platform::Handle& handle) {
    handle = OpenDriverDevice();
    if (handle != platform::kInvalidHandle) return true;
    SetLastBridgeError(kBridgeErrorDriverNotOpened,
                       std::string(caller) + " Failed opening WinDriver device\n");
    return false;
}

}  // namespace

// Code and text change under one lock. The text is taken by value and moved in, so a caller can
// pass a temporary.
void SetLastBridgeError(std::uint32_t code, std::string text) {
    std::lock_guard lock(LastError().lock);
    LastError().code = code;
    LastError().text = std::move(text);
}

// Returns a copy made under the lock, so a later error cannot change the text in the caller's
// hands.
std::string BridgeLastErrorText() {
    std::lock_guard lock(LastError().lock);
    return LastError().text;
}

std::uint32_t BridgeLastErrorCode() {
    std::lock_guard lock(LastError().lock);
    return LastError().code;
}

// Tests a card by registering it, matching its items and unregistering it again. The location, the
// item list and the interrupt choice must be set beforehand. The addresses left in the bridge
// belong to the registration that was undone.
bool P9080_CardIsUsable(P9080Bridge& bridge) {
    if (RegisterCard(bridge) != kStatusSuccess) {
        SetLastBridgeError(kBridgeErrorCardRegister, "P9080_CardIsUsable->Failed Card Register.\n");
        return false;
    }
    // The request can succeed and still return no handle, which is reported under its own code.
    if (bridge.registration.cardHandle == 0) {
        SetLastBridgeError(kBridgeErrorCardNotLocked,
                           "P9080_CardIsUsable->Failed locking device.\n");
        return false;
    }
    const std::uint32_t missing = ResolveAddressSpaces(bridge);
    // Unregistered before the result is examined, so the card is released whether or not items are
    // missing.
    UnregisterCard(bridge);
    if (missing == kBridgeErrorInterruptItem) {
        SetLastBridgeError(missing,
                           "P9080_CardIsUsable->Card does not have all items (Interrupt) expected "
                           "for the card\n");
    } else if (missing == kBridgeErrorAddressSpaceItem) {
        SetLastBridgeError(missing,
                           "P9080_CardIsUsable->Card does not have all items (Addr Space) expected "
                           "for the card\n");
    }
    return missing == kBridgeErrorNone;
}

// Sums up the item list in a fixed record: the first I/O range, and memory ranges in list order
// until the record is full. Further ranges are left out.
void FillCardInfoRecord(const P9080Bridge& bridge, CardInfoRecord& record) {
    record = {};
    record.bus = bridge.location.bus;
    record.slot = bridge.location.slot;
    record.function = bridge.location.function;
    // Preset so that a card without an interrupt item is recognisable.
    record.interruptNumber = kNoInterruptNumber;
    bool ioSeen = false;
    const CardResourceList& card = bridge.registration.card;
    for (std::uint32_t index = 0; index < card.itemCount && index < kMaxCardItems; ++index) {
        const CardResourceItem& item = card.items[index];
        if (item.type == kItemInterrupt) {
            record.interruptNumber = item.base;
        } else if (item.type == kItemIo && !ioSeen) {
            ioSeen = true;
            record.ioBase = item.base;
            record.ioBytes = item.size;
        } else if (item.type == kItemMemory && record.memorySpaceCount < kMaxCardMemorySpaces) {
            const std::uint32_t m = record.memorySpaceCount++;
            record.memoryBytes[m] = item.size;
            record.kernelAddress[m] = item.kernelAddress;
            record.userAddress[m] = item.userAddress;
            record.physicalAddress[m] = item.base;
        }
    }
}

// Counts the usable cards and writes one record for each, so the array must hold maxCount records.
// Returns 0 when the driver cannot be opened, the scan fails or nothing is found; the last error
// gives the reason.
int P9080_CountCards(std::uint32_t vendor, std::uint32_t device, std::uint32_t subVendor,
                     int maxCount, CardInfoRecord* cards) {
    SetLastBridgeError(kBridgeErrorNone, "");
    platform::Handle driver = platform::kInvalidHandle;
    if (!OpenDriverFor("P9080_GetJungoHandle()", driver)) return 0;
    auto scan = std::make_unique<PciScanRecord>();
    scan->search = {vendor, device};
    const std::uint32_t status = SendDriverRequest(driver, kIoctlPciScan, *scan);
    if (status != kStatusSuccess || scan->cardCount == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "P9080_CountCards->no cards found. Error code=%X\n",
                      status);
        SetLastBridgeError(kBridgeErrorNone, text);
        return 0;
    }

    int count = 0;
    auto probe = std::make_unique<P9080Bridge>();
    // The reported count is capped at the size of the location array before it is used as an index
    // limit.
    const std::uint32_t found = std::min<std::uint32_t>(scan->cardCount, kMaxScannedCards);
    for (std::uint32_t i = 0; i < found && count < maxCount; ++i) {
        *probe = P9080Bridge{};
        // No device is set on the probe, so SendBridgeRequest falls back to the plain driver
        // handle.
        probe->driverHandle = driver;
        probe->location = scan->locations[i];
        ReadCardResources(*probe);
        // Offset 44 is read as four bytes, so the comparison covers the subsystem vendor in the
        // low half and the subsystem ID in the high half. Vendor 0x1234 with ID 0x5678 must be
        // passed as 0x56781234.
        if (P9080_ReadPciConfig(*probe, kSubVendorOffset) != subVendor) continue;
        if (P9080_CardIsUsable(*probe)) {
            FillCardInfoRecord(*probe, cards[count++]);
            continue;
        }
        // A matching card that fails the check is logged with the error the check has just stored,
        // and the scan moves on without counting it.
        WriteLogText("----", 0);
        WriteLogText(BridgeLastErrorText(), static_cast<std::int32_t>(BridgeLastErrorCode()));
        WriteLogText("      For Vendor ID : " + FormatHex(scan->ids[i].vendor, 4, false) +
                         "  Device ID : " + FormatHex(scan->ids[i].device, 4, false),
                     0);
        WriteLogText("----", 0);
    }
    return count;
}

// Opens the card at a location in two rounds: a trial registration that is undone, then the one
// that is kept. The caller's pointer is emptied first and filled at the very end, so it is null
// after any failure.
bool P9080_GetJungoHandle(std::unique_ptr<P9080Bridge>& out, std::uint32_t options,
                          const PciLocation& location) {
    out.reset();
    platform::Handle driver = platform::kInvalidHandle;
    if (!OpenDriverFor("P9080_GetJungoHandle()", driver)) return false;
    auto bridge = std::make_unique<P9080Bridge>();
    bridge->driverHandle = driver;
    bridge->device = ResolveDriverDevice(driver);
    bridge->location = location;
    // Must be set before the check, because ResolveAddressSpaces demands an interrupt item when
    // this is true.
    bridge->useInterrupt = (options & kOpenUseInterrupt) != 0;
    ReadCardResources(*bridge);
    if (!P9080_CardIsUsable(*bridge)) return false;

    if (RegisterCard(*bridge) != kStatusSuccess || bridge->registration.cardHandle == 0) {
        SetLastBridgeError(kBridgeErrorCardRegister,
                           "P9080_GetJungoHandle->Failed Card Register.\n");
        return false;
    }
    // The check's registration was undone with its addresses: these are the live ones.
    ResolveAddressSpaces(*bridge);
    // The items are edited after the addresses are resolved, since ResolveAddressSpaces takes the
    // interrupt handle from the item while it still has its type.
    CardResourceList& card = bridge->registration.card;
    for (std::uint32_t index = 0; index < card.itemCount && index < kMaxCardItems; ++index) {
        card.items[index].notSharable = 0;
        if (!bridge->useInterrupt && card.items[index].type == kItemInterrupt)
            card.items[index].type = kItemNone;
    }
    out = std::move(bridge);
    return true;
}

// Gives a bridge with a driver handle and device but no card location or registration. The failed
// flag is the inverse of the return value.
bool P9080_Minimum_Open(std::unique_ptr<P9080Bridge>& out, bool& failed) {
    out.reset();
    platform::Handle driver = platform::kInvalidHandle;
    failed = !OpenDriverFor("P9080_Minimum_Open()", driver);
    if (failed) {
        WriteLogText("P9080_BareBones_Open failed", kMinimumOpenLogCode);
        return false;
    }
    out = std::make_unique<P9080Bridge>();
    out->driverHandle = driver;
    out->device = ResolveDriverDevice(driver);
    return true;
}

// The interrupt goes first because its thread works on the bridge, then the registration, then the
// memory. A null pointer is accepted, and the driver handle is left open.
void P9080_Close(std::unique_ptr<P9080Bridge>& bridge) {
    if (!bridge) return;
    if (bridge->useInterrupt && bridge->interruptThread) P9080_IntDisable(*bridge);
    if (bridge->registration.cardHandle != 0) UnregisterCard(*bridge);
    bridge.reset();
}

}  // namespace driver
