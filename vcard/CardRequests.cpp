// The stand-in's requests on PCI cards: scan, information, registration,
// configuration, port and memory transfers, DMA locks.
#include <cstring>

#include "vcard/StandInDriver.h"

namespace vcard {

using namespace driver;

namespace {

// Checks nothing: the record must be at least as large as the type asked for.
template <class Record>
Record& As(void* record) {
    return *static_cast<Record*>(record);
}

bool SameLocation(const PciLocation& a, const PciLocation& b) {
    return a.bus == b.bus && a.slot == b.slot && a.function == b.function;
}

// Transfer commands: direction, width and single or string.
struct Command {
    bool valid = false;
    bool read = false;
    bool string = false;
    // Bytes moved per access: 1, 2 or 4.
    int unit = 0;
};

Command Decode(std::uint32_t command) {
    const bool single = command >= kReadByte && command <= kWriteDword;
    const bool string = command >= kReadStringBytes && command <= kWriteStringDwords;
    if (!single && !string) return {};
    // Relies on each group being six consecutive codes, reads before writes and each in the order
    // byte, word, dword. Index 4 is therefore a write of 1 << 1, two bytes.
    const std::uint32_t index = command - (single ? kReadByte : kReadStringBytes);
    return {true, index < 3, string, 1 << (index % 3)};
}

// The card's space that holds the address (a port for I/O, a kernel address
// for memory), with the address's offset in it; -1 when none does.
int SpaceHolding(const VirtualCard& card, std::uint32_t address, bool memory,
                 std::uint32_t& offset) {
    for (int space = kBridgeMemorySpace; space <= kCardRegisterSpace; ++space) {
        const VirtualCard::Space s = card.AddressSpace(space);
        if (!s.present || s.memory != memory) continue;
        const std::uint32_t base = memory ? KernelAddressOf(s.base) : s.base;
        // Subtracting after the first test avoids base + bytes, which could wrap for a space at
        // the top of the address range.
        if (address >= base && address - base < s.bytes) {
            offset = address - base;
            return space;
        }
    }
    return -1;
}

}  // namespace

// The card stays owned by cards_; null means nothing sits at that location.
VirtualCard* StandInDriver::CardAt(const PciLocation& location) {
    for (auto& card : cards_) {
        if (SameLocation(card->Location(), location)) return card.get();
    }
    return nullptr;
}

// A count and not a flag, because a card can be registered several times and stays reachable until
// the last registration goes.
bool StandInDriver::Registered(int card) const {
    return card >= 0 && card < static_cast<int>(registrationsOfCard_.size()) &&
           registrationsOfCard_[static_cast<std::size_t>(card)] > 0;
}

// The card whose address space holds the address: a port for I/O, a kernel address for memory.
int StandInDriver::CardOfSpace(std::uint32_t address, bool memory, bool registeredOnly) const {
    for (const auto& card : cards_) {
        // CardRegister passes false here, as it has to find a card that may not be registered yet.
        if (registeredOnly && !Registered(card->Number())) continue;
        std::uint32_t offset = 0;
        if (SpaceHolding(*card, address, memory, offset) >= 0) return card->Number();
    }
    return -1;
}

StandInDriver::Place StandInDriver::FindPlace(std::uint32_t address, std::uint32_t span,
                                              bool memory) {
    for (const auto& card : cards_) {
        // Transfers reach registered cards only; the addresses of any other card are treated as
        // belonging to nobody.
        if (!Registered(card->Number())) continue;
        std::uint32_t offset = 0;
        const int space = SpaceHolding(*card, address, memory, offset);
        if (space < 0) continue;
        // The space that holds the first byte must hold the whole span: offset 60 with span 8
        // fails in a 64-byte space. The sum is made in 64 bits so that a huge span cannot wrap and
        // pass.
        if (std::uint64_t{offset} + span > card->AddressSpace(space).bytes) return {};
        return {card.get(), space, offset};
    }
    return {};
}

std::uint32_t StandInDriver::PciScan(void* record, std::uint32_t, Lock&) {
    auto& scan = As<PciScanRecord>(record);
    scan.cardCount = 0;
    for (const auto& card : cards_) {
        const PciIdentity id = card->Identity();
        // Zero in the search matches any vendor or any device, so a search of two zeros lists
        // every card up to the limit.
        if ((scan.search.vendor != 0 && scan.search.vendor != id.vendor) ||
            (scan.search.device != 0 && scan.search.device != id.device))
            continue;
        // Tested before storing, so the arrays are never overrun; matches beyond the limit are
        // dropped and the scan still succeeds.
        if (scan.cardCount == kMaxScannedCards) break;
        scan.ids[scan.cardCount] = id;
        scan.locations[scan.cardCount] = card->Location();
        ++scan.cardCount;
    }
    return kStatusSuccess;
}

std::uint32_t StandInDriver::CardInfo(void* record, std::uint32_t, Lock&) {
    auto& info = As<CardInfoRequestRecord>(record);
    const VirtualCard* card = CardAt(info.location);
    if (card == nullptr) return kStatusDeviceNotFound;
    card->FillResources(info.card);
    return kStatusSuccess;
}

// The items must be the card's own, as its card information listed them.
std::uint32_t StandInDriver::CardRegister(void* record, std::uint32_t, Lock&) {
    auto& registration = As<CardRegistrationRecord>(record);
    // Cleared first, so that a refused registration returns no handle.
    registration.cardHandle = 0;
    CardResourceList& list = registration.card;
    // The count comes from the caller and bounds both loops below, so it is checked before any
    // item is touched.
    if (list.itemCount > kMaxCardItems) return kStatusInvalidParameter;

    VirtualCard* card = nullptr;
    // This first pass only finds out which card is meant and creates nothing, so its failures need
    // no cleanup.
    for (std::uint32_t i = 0; i < list.itemCount; ++i) {
        const CardResourceItem& item = list.items[i];
        // An interrupt number does not identify a card; it is compared in the second pass, once
        // the card is known.
        if (item.type != kItemMemory && item.type != kItemIo) continue;
        const bool memory = item.type == kItemMemory;
        const int number =
            CardOfSpace(memory ? KernelAddressOf(item.base) : item.base, memory, false);
        // All memory and I/O items must lead to the same card.
        if (number < 0 || (card != nullptr && card->Number() != number))
            return kStatusInvalidParameter;
        // Card numbers double as indexes into cards_.
        card = cards_[static_cast<std::size_t>(number)].get();
    }
    // A list with no memory or I/O item names no card and is refused.
    if (card == nullptr) return kStatusInvalidParameter;

    Registration kept;
    kept.card = card->Number();
    for (std::uint32_t i = 0; i < list.itemCount; ++i) {
        CardResourceItem& item = list.items[i];
        if (item.type == kItemInterrupt) {
            // Refuses a number that is not the card's, any number when the card has no interrupt,
            // and a second interrupt item. Earlier items may already have created handles, hence
            // the release.
            if (card->Description().interruptNumber != item.base || kept.interruptHandle != 0) {
                ReleaseRegistration(kept);
                return kStatusInvalidParameter;
            }
            kept.interruptHandle = interrupts_.Create(card->Number());
            // The interrupt handle goes back to the caller in the item's kernel address field.
            item.kernelAddress = kept.interruptHandle;
        } else if (item.type == kItemMemory) {
            for (int space = kBridgeMemorySpace; space <= kCardRegisterSpace; ++space) {
                const VirtualCard::Space s = card->AddressSpace(space);
                if (!s.present || !s.memory || s.base != item.base) continue;
                item.kernelAddress = KernelAddressOf(s.base);
                item.userAddress = platform::RegisterAddress(card->MemorySpaceBytes(space));
                // Remembered so that ReleaseRegistration can close it.
                kept.userAddresses.push_back(item.userAddress);
            }
        }
    }
    // The handle and the count change only once every item has been accepted, so a failed request
    // leaves the card's registrations as they were.
    registration.cardHandle = nextCardHandle_++;
    ++registrationsOfCard_[static_cast<std::size_t>(kept.card)];
    registrations_[registration.cardHandle] = std::move(kept);
    return kStatusSuccess;
}

// Leaves the registration empty, so a second call does nothing. It does not touch the card's
// count: a failed CardRegister has not raised it yet, and CardUnregister lowers it itself.
void StandInDriver::ReleaseRegistration(Registration& registration) {
    for (const platform::Handle handle : registration.userAddresses) platform::CloseHandle(handle);
    registration.userAddresses.clear();
    if (registration.interruptHandle != 0) interrupts_.Remove(registration.interruptHandle);
    registration.interruptHandle = 0;
}

std::uint32_t StandInDriver::CardUnregister(void* record, std::uint32_t, Lock&) {
    const auto found = registrations_.find(As<CardRegistrationRecord>(record).cardHandle);
    if (found == registrations_.end()) return kStatusInvalidHandle;
    ReleaseRegistration(found->second);
    // Has to come before the erase, which destroys the entry that holds the card number.
    --registrationsOfCard_[static_cast<std::size_t>(found->second.card)];
    registrations_.erase(found);
    return kStatusSuccess;
}

std::uint32_t StandInDriver::PciConfig(void* record, std::uint32_t, Lock&) {
    auto& config = As<PciConfigRecord>(record);
    // Stays 0 on each failure below, so the caller never sees bytes reported for a refused
    // request.
    config.bytesTransferred = 0;
    // Found by location alone; unlike port and memory transfers, this works on a card that is not
    // registered.
    VirtualCard* card = CardAt(config.location);
    if (card == nullptr) return kStatusDeviceNotFound;
    auto* data = static_cast<std::uint8_t*>(platform::ResolveAddress(config.data));
    if (data == nullptr || config.byteCount > ConfigSpace::kBytes) return kStatusInvalidParameter;
    if (config.read != 0) {
        card->Config().Read(config.offset, data, config.byteCount);
    } else {
        card->Config().Write(config.offset, data, config.byteCount);
    }
    config.bytesTransferred = config.byteCount;
    return kStatusSuccess;
}

std::uint32_t StandInDriver::Transfer(void* record, std::uint32_t, SharedLock&, bool& reschedule) {
    auto& transfer = As<TransferRecord>(record);
    const Command command = Decode(transfer.command);
    if (!command.valid) return kStatusInvalidParameter;
    const auto unit = static_cast<std::uint32_t>(command.unit);
    // A string of 16 bytes in dwords is 4 units; a single transfer is one unit whatever byteCount
    // says.
    const std::uint32_t count = command.string ? transfer.byteCount / unit : 1;
    if (command.string && transfer.byteCount % unit != 0) return kStatusInvalidParameter;
    // Without auto-increment each unit goes to the same address, so only one unit has to fit: 4
    // dwords span 16 bytes with it and 4 without.
    const std::uint32_t span = transfer.autoIncrement != 0 ? count * unit : unit;

    // A port belongs to an I/O space, anything else must be a kernel address.
    Place place = FindPlace(transfer.address, span, false);
    // The I/O spaces are searched first, so an address that fits both kinds is taken as a port.
    if (place.card == nullptr) place = FindPlace(transfer.address, span, true);
    if (place.card == nullptr) return kStatusInvalidParameter;
    // A string transfer names its buffer by an address to resolve, while a single one carries the
    // value in the data field itself.
    auto* buffer = static_cast<std::uint8_t*>(
        command.string ? platform::ResolveAddress(transfer.data) : &transfer.data);
    if (buffer == nullptr) return kStatusInvalidParameter;
    // A byte or word read fills only part of the field; this keeps the caller's old bytes out of
    // the rest.
    if (!command.string && command.read) transfer.data = 0;

    // Held across the whole string and the generator update below, so others taking this mutex see
    // the transfer as one step.
    const std::lock_guard cardLock(place.card->Mutex());
    // Null for an I/O space, whose accesses go through ReadIo and WriteIo below.
    std::uint8_t* memory = place.card->MemorySpaceBytes(place.space);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = place.offset + (transfer.autoIncrement != 0 ? i * unit : 0);
        // The buffer moves on even when the card address does not, so repeated reads of one
        // register fill successive units.
        std::uint8_t* value = buffer + i * unit;
        if (memory != nullptr) {
            command.read ? std::memcpy(value, memory + offset, unit)
                         : std::memcpy(memory + offset, value, unit);
            continue;
        }
        // Starts at zero so that a byte or word write passes on clean upper bits; the copies use
        // the low end of the word, as a little-endian host stores it.
        std::uint32_t word = 0;
        if (command.read) {
            word = place.card->ReadIo(place.space, offset, command.unit);
            std::memcpy(value, &word, unit);
        } else {
            std::memcpy(&word, value, unit);
            place.card->WriteIo(place.space, offset, command.unit, word);
        }
    }
    // A register write may start or stop a channel (a bridge reset clears
    // the card's registers): taken up before the card's lock goes, so no
    // wait makes a block for a channel that has stopped.
    reschedule = !command.read && generator_.UpdateCard(place.card->Number());
    return kStatusSuccess;
}

std::uint32_t StandInDriver::DmaLock(void* record, std::uint32_t size, Lock&) {
    auto& dma = As<DmaRecord>(record);
    // Both outputs start at 0, so a failure before the lock is made reports neither a handle nor
    // pages.
    dma.dmaHandle = 0;
    dma.pageCount = 0;
    const auto registration = registrations_.find(dma.cardHandle);
    if (registration == registrations_.end()) return kStatusInvalidHandle;
    // For a kernel buffer no user address is resolved: a null pointer goes to Add, and the handle
    // of the buffer it provides is returned in userAddress below.
    const bool kernelBuffer = (dma.options & kDmaKernelBuffer) != 0;
    auto* buffer = static_cast<std::uint8_t*>(
        kernelBuffer ? nullptr : platform::ResolveAddress(dma.userAddress));
    if ((!kernelBuffer && buffer == nullptr) || dma.byteCount == 0) return kStatusInvalidParameter;

    const DmaLocks::Lock* lock = dmaLocks_.Add(registration->second.card, buffer, dma.byteCount);
    if (lock == nullptr) return kStatusInsufficientResources;
    // The size of the caller's record, less its fixed part, decides how many page entries can be
    // returned.
    const std::size_t room = (size - DmaRecordBytes(0)) / sizeof(DmaPage);
    if (lock->pages.size() > room) {
        dma.pageCount = static_cast<std::uint32_t>(lock->pages.size());  // what it would take
        // The page count is taken before this, since the lock must not be used once removed. The
        // handle stays 0, and the caller can try again with room for that many pages.
        dmaLocks_.Remove(lock->handle);
        return kStatusInsufficientResources;
    }
    dma.dmaHandle = lock->handle;
    dma.pageCount = static_cast<std::uint32_t>(lock->pages.size());
    if (kernelBuffer) dma.userAddress = lock->kernelBufferHandle;
    // The page list runs on past the record's 256 entries when the caller made room for more.
    auto* pages =
        reinterpret_cast<DmaPage*>(static_cast<std::uint8_t*>(record) + DmaRecordBytes(0));
    // The size test above guarantees that each entry written here lies inside the caller's record.
    for (std::size_t k = 0; k < lock->pages.size(); ++k)
        pages[k] = {lock->pages[k].busAddress, lock->pages[k].length, 0};
    return kStatusSuccess;
}

std::uint32_t StandInDriver::DmaUnlock(void* record, std::uint32_t, Lock&) {
    return dmaLocks_.Remove(As<DmaRecord>(record).dmaHandle) ? kStatusSuccess
                                                             : kStatusInvalidHandle;
}

// Copies no data: success only says that the handle belongs to an existing lock.
std::uint32_t StandInDriver::DmaSync(void* record, std::uint32_t, SharedLock&, bool&) {
    return dmaLocks_.Has(As<DmaRecord>(record).dmaHandle) ? kStatusSuccess : kStatusInvalidHandle;
}

}  // namespace vcard
