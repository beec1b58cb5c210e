/*
 * Emulates a PCI card's reaction to port accesses, DMA and incoming frame blocks. An I/O access is
 * split into bytes, and each byte goes either to the bridge, where some writes drive the EEPROM,
 * reset the card's parts or start DMA, or to the card registers. DMA runs to its end inside the
 * register write that starts it, copying between frame memory and locked host memory. Blocks
 * stored from outside land in the same frame memory and latch an interrupt, which then shows in
 * the bridge's interrupt control register.
 */
#include "vcard/VirtualCard.h"

#include <cstring>

namespace vcard {

namespace {

// DMA between the card's frame memory (local addresses) and locked host memory.
class CardDmaMemory final : public DmaMemory {
  public:
    CardDmaMemory(std::uint8_t* frameMemory, const DmaLocks& locks)
        : frameMemory_(frameMemory), locks_(locks) {}

    // Returns null unless the whole range lies in frame memory. The end is computed in 64 bits, so
    // an address near 4 GiB plus a length cannot wrap round to a small value and pass.
    std::uint8_t* Local(std::uint32_t address, std::uint32_t bytes) override {
        const std::uint64_t end = std::uint64_t{address} + bytes;
        if (address < kLocalFrameMemoryBase || end > kLocalFrameMemoryBase + kFrameMemoryBytes)
            return nullptr;
        return frameMemory_ + (address - kLocalFrameMemoryBase);
    }
    bool CopyPci(std::uint32_t busAddress, std::uint8_t* other, std::uint32_t bytes,
                 bool toPci) override {
        return locks_.Copy(busAddress, other, bytes, toPci);
    }

  private:
    std::uint8_t* frameMemory_;
    const DmaLocks& locks_;
};

}  // namespace

// The members are built in the header's order, and config_ needs bus_ to be ready. Only a
// reference to dmaLocks is kept, so it must outlive the card. The trailing () zeroes the frame
// memory.
VirtualCard::VirtualCard(int number, const CardDescription& description, const DmaLocks& dmaLocks)
    : number_(number),
      description_(description),
      bus_(BusAddressesFor(number)),
      dmaLocks_(dmaLocks),
      config_(description, bus_),
      bridge_(description.vendor, description.device),
      registers_(description),
      eeprom_(description.bridgeEeprom),
      frameMemory_(new std::uint8_t[kFrameMemoryBytes]()) {}

driver::PciLocation VirtualCard::Location() const {
    return {2, static_cast<std::uint32_t>(number_ + 1), 0};
}

// An unknown space, or frame memory on a card described without it, comes back with present false.
VirtualCard::Space VirtualCard::AddressSpace(int space) const {
    switch (space) {
        case kBridgeMemorySpace:
            return {true, true, bus_.bridgeMemory, kBridgeRegisterBytes};
        case kBridgeIoSpace:
            return {true, false, bus_.bridgePort, kBridgeRegisterBytes};
        case kFrameMemorySpace:
            return {description_.frameMemory, true, bus_.frameMemory, kFrameMemoryBytes};
        case kCardRegisterSpace:
            return {true, false, bus_.cardRegisterPort, kCardRegisterBytes};
        default:
            return {};
    }
}

void VirtualCard::FillResources(driver::CardResourceList& list) const {
    list = {};
    for (int space = kBridgeMemorySpace; space <= kCardRegisterSpace; ++space) {
        const Space s = AddressSpace(space);
        // An absent space leaves no gap: the next one takes its place in the list.
        if (!s.present) continue;
        driver::CardResourceItem& item = list.items[list.itemCount++];
        item.type = s.memory ? driver::kItemMemory : driver::kItemIo;
        item.base = s.base;
        item.size = s.bytes;
    }
    if (description_.interruptNumber) {
        driver::CardResourceItem& item = list.items[list.itemCount++];
        item.type = driver::kItemInterrupt;
        item.notSharable = 1;
        item.base = *description_.interruptNumber;
    }
}

// Gives the raw storage, so an access through this pointer does not itself run ReadBridgeByte or
// WriteBridgeByte.
std::uint8_t* VirtualCard::MemorySpaceBytes(int space) {
    if (space == kBridgeMemorySpace) return bridge_.Bytes();
    if (space == kFrameMemorySpace && description_.frameMemory) return frameMemory_.get();
    return nullptr;
}

std::uint32_t VirtualCard::ReadIo(int space, std::uint32_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Bridge offsets wrap for each byte separately, so an access across the end continues at
        // offset 0. Bytes 0x34 then 0x12 read as 0x1234.
        const std::uint32_t at = offset + static_cast<std::uint32_t>(i);
        const std::uint8_t byte = space == kBridgeIoSpace
                                      ? ReadBridgeByte(at % kBridgeRegisterBytes)
                                      : registers_.Read(at);
        value |= std::uint32_t{byte} << (8 * i);
    }
    return value;
}

VirtualCard::WriteTrace* VirtualCard::TraceOf(int space) {
    if (space == kBridgeIoSpace) return &bridgeTrace_;
    if (space == kCardRegisterSpace) return &cardRegisterTrace_;
    return nullptr;
}

void VirtualCard::TraceWrites(int space, bool on) {
    if (WriteTrace* trace = TraceOf(space)) {
        trace->on = on;
        // Switching off clears the trace too, so Writes must be read before that.
        trace->writes.clear();
    }
}

const std::vector<VirtualCard::BridgeWrite>& VirtualCard::Writes(int space) const {
    static const std::vector<BridgeWrite> kNone;
    if (space == kBridgeIoSpace) return bridgeTrace_.writes;
    if (space == kCardRegisterSpace) return cardRegisterTrace_.writes;
    return kNone;
}

void VirtualCard::WriteIo(int space, std::uint32_t offset, int bytes, std::uint32_t value) {
    // Bounded: a trace left on must not grow without end under a running card.
    constexpr std::size_t kMaxTracedWrites = 4096;
    // One entry holds the whole access with its offset before wrapping. Once the trace is full,
    // later writes still take effect but are not recorded.
    if (WriteTrace* trace = TraceOf(space);
        trace && trace->on && trace->writes.size() < kMaxTracedWrites)
        trace->writes.push_back({offset, static_cast<std::uint32_t>(bytes), value});
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t at = offset + static_cast<std::uint32_t>(i);
        const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
        if (space == kBridgeIoSpace) {
            WriteBridgeByte(at % kBridgeRegisterBytes, byte);
        } else {
            registers_.Write(at, byte);
        }
    }
}

std::uint8_t VirtualCard::ReadBridgeByte(std::uint32_t offset) {
    std::uint8_t value = bridge_.Byte(offset);
    if (offset == kEepromByte) {
        value = static_cast<std::uint8_t>((value & ~kEepromDataOut) |
                                          (eeprom_.DataOut() ? kEepromDataOut : 0));
    } else if (offset == kInterruptControl + 1 && registers_.InterruptLatched()) {
        // The latch is held in the card registers and merged in at read time. The flag is defined
        // for the whole register, hence the shift by 8 for its second byte.
        value |= kLocalInterruptActive >> 8;
    }
    return value;
}

void VirtualCard::WriteBridgeByte(std::uint32_t offset, std::uint8_t value) {
    if (offset == kEepromByte) {
        const std::uint8_t old = bridge_.Byte(offset);
        // These two bits belong to the card: a write leaves them as they were.
        const std::uint8_t kept = old & (kEepromDataOut | kEepromPresent);
        bridge_.SetByte(
            offset, static_cast<std::uint8_t>(kept | (value & ~(kEepromDataOut | kEepromPresent))));
        // The EEPROM's address width follows the bridge's device identity.
        const int addressBits = bridge_.Byte(kHostIdentity + 2) == 0x56 ? 8 : 6;
        eeprom_.Drive(value & kEepromWires, addressBits);
        // Only a change of the bit from 0 to 1 resets; writing 1 again does nothing. This is why
        // old is read before the byte is stored.
        if ((value & kSoftwareResetBit) != 0 && (old & kSoftwareResetBit) == 0) ResetBridge();
        return;
    }
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (offset != kDmaCommandStatus0 + static_cast<std::uint32_t>(channel)) continue;
        // Software cannot set or clear the done bit by writing it, and the start bit is never
        // stored. A transfer starts only when enable and start are set in the same write.
        const std::uint8_t done = bridge_.Byte(offset) & kDmaDone;
        bridge_.SetByte(offset, static_cast<std::uint8_t>(done | (value & kDmaEnable)));
        if ((value & (kDmaEnable | kDmaStart)) == (kDmaEnable | kDmaStart)) StartDma(channel);
        return;
    }
    bridge_.SetByte(offset, value);
}

void VirtualCard::StartDma(int channel) {
    const std::uint32_t offset = kDmaCommandStatus0 + static_cast<std::uint32_t>(channel);
    // Clears done from the previous transfer. A failed start returns with it still clear.
    bridge_.SetByte(offset, kDmaEnable);
    if (dmaFailures_ > 0) {
        // Each start uses up one failure: after FailDmaTransfers(2), two starts stay unfinished
        // and the third runs.
        --dmaFailures_;
        return;
    }
    CardDmaMemory memory(frameMemory_.get(), dmaLocks_);
    if (!RunDmaTransfer(bridge_.Dma(channel), memory)) return;
    // Done is set before the hold, so a held transfer already reads as complete.
    bridge_.SetByte(offset, kDmaEnable | kDmaDone);
    dmaHold_.AfterTransfer();
}

void VirtualCard::ResetBridge() {
    bridge_.SoftwareReset();
    config_.BridgeReset();
    registers_.LocalBusReset();
}

bool VirtualCard::StoreBlock(int channel, const std::uint8_t* data, std::uint32_t bytes) {
    // A longer block is cut to one window, so it cannot spill into the next channel's. The channel
    // must have a window within frame memory.
    if (bytes > kFrameWindowBytes) bytes = kFrameWindowBytes;
    std::memcpy(frameMemory_.get() + static_cast<std::uint32_t>(channel) * kFrameWindowBytes, data,
                bytes);
    return LatchBlock(channel);
}

bool VirtualCard::LatchBlock(int channel) {
    if (!registers_.InterruptEnabled(channel)) return false;
    // The latch is set even if the bridge does not pass interrupts. The result is then false, but
    // the interrupt still reads as active in the bridge.
    registers_.LatchInterrupt(channel);
    return (bridge_.Dword(kInterruptControl) & kInterruptsPassed) == kInterruptsPassed;
}

}  // namespace vcard
