// Register, block and configuration access of an opened card.
#include <cstring>

#include "driver/kernel/KernelDriverRequests.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver {

// Every request for a bridge passes through here. The resolved device is preferred; a bridge
// without one, such as the probes of P9080_CountCards, uses the raw driver handle.
std::uint32_t SendBridgeRequest(const P9080Bridge& bridge, std::uint32_t code, void* record,
                                std::uint32_t recordSize) {
    return bridge.device ? SendDriverRequest(bridge.device, code, record, recordSize)
                         : SendDriverRequest(bridge.driverHandle, code, record, recordSize);
}

namespace {

// The space when it is used and the access lies inside it, else null.
const AddressSpaceEntry* SpaceFor(const P9080Bridge& bridge, int space, std::uint32_t offset,
                                  std::uint32_t bytes) {
    if (space < 0 || space >= kAddressSpaceCount) return nullptr;
    const AddressSpaceEntry& entry = bridge.spaces[static_cast<std::size_t>(space)];
    if (!entry.used) return nullptr;
    // Comparing against the remaining size avoids adding offset and length, which could wrap near
    // the 32-bit limit. In a space of 0x100 bytes, 4 bytes at 0xFE are refused because 4 exceeds
    // the 2 left. The range test covers memory spaces, where a pointer is followed.
    if (entry.isMemory &&
        (entry.user == nullptr || offset > entry.bytes || bytes > entry.bytes - offset))
        return nullptr;
    return &entry;
}

std::uint32_t ReadRegister(const P9080Bridge& bridge, int space, std::uint32_t offset,
                           std::uint32_t bytes) {
    const AddressSpaceEntry* entry = SpaceFor(bridge, space, offset, bytes);
    // A refused access reads as 0, which a caller cannot tell from a register that holds 0.
    if (entry == nullptr) return 0;
    // Zeroed because a one-byte read fills just the lowest byte and leaves the other three as they
    // are.
    std::uint32_t value = 0;
    if (entry->isMemory) {
        std::memcpy(&value, entry->user + offset, bytes);
        return value;
    }
    // I/O ports cannot be reached through a pointer, so the driver makes the access and leaves the
    // result in the record.
    TransferRecord transfer{};
    transfer.address = entry->address + offset;
    transfer.command = bytes == 1 ? kReadByte : kReadDword;
    SendBridgeRequest(bridge, kIoctlTransfer, transfer);
    return transfer.data;
}

// Mirrors ReadRegister. For memory, true means that the range was accepted and the copy made; for
// I/O it also means that the driver reported success.
bool WriteRegister(const P9080Bridge& bridge, int space, std::uint32_t offset, std::uint32_t bytes,
                   std::uint32_t value) {
    const AddressSpaceEntry* entry = SpaceFor(bridge, space, offset, bytes);
    if (entry == nullptr) return false;
    if (entry->isMemory) {
        std::memcpy(entry->user + offset, &value, bytes);
        return true;
    }
    TransferRecord transfer{};
    transfer.address = entry->address + offset;
    transfer.command = bytes == 1 ? kWriteByte : kWriteDword;
    transfer.data = value;
    return SendBridgeRequest(bridge, kIoctlTransfer, transfer) == kStatusSuccess;
}

// The value parameter doubles as the driver's data buffer: a read fills it and a write sends it. A
// failed request returns 0 in both directions.
std::uint32_t ConfigAccess(const P9080Bridge& bridge, std::uint32_t offset, std::uint32_t bytes,
                           bool read, std::uint32_t value) {
    // Declared before the record that carries its address, and alive until the request has
    // returned.
    RegisteredAddress data(&value);
    PciConfigRecord config{bridge.location, data.Get(), offset, bytes, read ? 1u : 0u, 0};
    if (SendBridgeRequest(bridge, kIoctlPciConfig, config) != kStatusSuccess) return 0;
    return value;
}

}  // namespace

std::uint8_t P9080_ReadRegByte(const P9080Bridge& bridge, int space, std::uint32_t offset) {
    return static_cast<std::uint8_t>(ReadRegister(bridge, space, offset, 1));
}

std::uint32_t P9080_ReadRegDword(const P9080Bridge& bridge, int space, std::uint32_t offset) {
    return ReadRegister(bridge, space, offset, 4);
}

bool P9080_WriteRegByte(const P9080Bridge& bridge, int space, std::uint32_t offset,
                        std::uint8_t value) {
    return WriteRegister(bridge, space, offset, 1, value);
}

bool P9080_WriteRegDword(const P9080Bridge& bridge, int space, std::uint32_t offset,
                         std::uint32_t value) {
    return WriteRegister(bridge, space, offset, 4, value);
}

// String commands for both kinds of space: a single command would move one
// value of the block.
bool P9080_ReadWriteBlock(const P9080Bridge& bridge, int space, std::uint32_t offset, bool read,
                          void* buffer, std::uint32_t bytes, int width) {
    // The width code is added to the base command below, so a code outside 0 to 2 would select
    // some other command.
    if (width < 0 || width > 2 || bytes == 0) return false;
    const AddressSpaceEntry* entry = SpaceFor(bridge, space, offset, bytes);
    if (entry == nullptr) return false;
    RegisteredAddress data(buffer);
    TransferRecord transfer{};
    // Uses the space's transfer address, not its user pointer, because the driver does the copying
    // for memory and I/O alike.
    transfer.address = entry->address + offset;
    transfer.command =
        (read ? kReadStringBytes : kWriteStringBytes) + static_cast<std::uint32_t>(width);
    transfer.byteCount = bytes;
    transfer.autoIncrement = 1;
    // The registered address of the caller's buffer goes in the field that holds the value itself
    // in a single transfer.
    transfer.data = data.Get();
    return SendBridgeRequest(bridge, kIoctlTransfer, transfer) == kStatusSuccess;
}

// Bytes to move at a configuration offset, following the fields of the standard header: 9 is the
// three-byte class code, and 44 covers the subsystem vendor and ID together. Offsets not listed,
// including those past 62, get 2.
std::uint32_t PciConfigWidth(std::uint32_t offset) {
    if (offset == 0) return 4;
    if (offset == 2 || offset == 4 || offset == 6) return 2;
    if (offset == 8) return 1;
    if (offset == 9) return 3;
    if (offset >= 12 && offset <= 15) return 1;
    if (offset >= 16 && offset <= 44 && offset % 4 == 0) return 4;
    if (offset == 46) return 2;
    if (offset == 48) return 4;
    if (offset >= 60 && offset <= 62) return 1;
    return 2;
}

std::uint32_t P9080_ReadPciConfig(const P9080Bridge& bridge, std::uint32_t offset) {
    const std::uint32_t bytes = PciConfigWidth(offset);
    const std::uint32_t value = ConfigAccess(bridge, offset, bytes, true, 0);
    // Keeps the register's own bytes: three bytes give the mask 0xFFFFFF. Four bytes are handled
    // apart because shifting a 32-bit value by 32 is undefined.
    return bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1);
}

// Only the register's own bytes: a wider write would change its neighbours.
void P9080_WritePciConfig(const P9080Bridge& bridge, std::uint32_t offset, std::uint32_t value) {
    // At offset 6 this sends two bytes, which lets P9080_ResetChip clear status bits without
    // touching the command register at offset 4.
    ConfigAccess(bridge, offset, PciConfigWidth(offset), false, value);
}

// Writes the register's current value back to it. PciConfigWidth gives 2 for this offset, so the
// bytes at 0xEA and 0xEB are not written.
void P9080_RewriteConfigE8(const P9080Bridge& bridge) {
    P9080_WritePciConfig(bridge, 0xE8, P9080_ReadPciConfig(bridge, 0xE8));
}

}  // namespace driver
