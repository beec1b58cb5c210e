#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/kernel/KernelDriverInterface.h"
#include "vcard/BridgeRegisters.h"
#include "vcard/BusLayout.h"
#include "vcard/CardDescription.h"
#include "vcard/CardRegisters.h"
#include "vcard/ConfigSpace.h"
#include "vcard/DmaHold.h"
#include "vcard/DmaLocks.h"
#include "vcard/SerialEeprom.h"

namespace vcard {

// One virtual PCI card: its configuration space, its four address spaces
// (BusLayout.h) and what accesses to them set in motion. Not thread-safe:
// its own lock (Mutex) guards it, or the stand-in's lock held alone.
class VirtualCard {
  public:
    struct Space {
        bool present = false;
        bool memory = false;
        std::uint32_t base = 0;  // physical address or port
        std::uint32_t bytes = 0;
    };

    VirtualCard(int number, const CardDescription& description, const DmaLocks& dmaLocks);

    int Number() const { return number_; }
    std::mutex& Mutex() { return mutex_; }
    const CardDescription& Description() const { return description_; }
    driver::PciLocation Location() const;
    driver::PciIdentity Identity() const { return {description_.vendor, description_.device}; }
    Space AddressSpace(int space) const;
    // The resource items the card information hands out, in base register order, interrupt last.
    void FillResources(driver::CardResourceList& list) const;

    ConfigSpace& Config() { return config_; }
    BridgeRegisters& Bridge() { return bridge_; }
    CardRegisters& Registers() { return registers_; }
    std::uint8_t* FrameMemory() { return frameMemory_.get(); }
    std::uint8_t* MemorySpaceBytes(int space);

    // An I/O access of 1, 2 or 4 bytes, little-endian, in space 1 or 3.
    std::uint32_t ReadIo(int space, std::uint32_t offset, int bytes);
    void WriteIo(int space, std::uint32_t offset, int bytes, std::uint32_t value);

    // The next `count` DMA starts on this card do not complete.
    void FailDmaTransfers(int count) { dmaFailures_ = count; }
    // Holds a completed transfer before its request returns (tests).
    DmaHold& HeldDma() { return dmaHold_; }

    // Writes to the bridge's registers through space 1, in order, while
    // traced (so tests can check sequences the end state does not show).
    struct BridgeWrite {
        std::uint32_t offset;
        std::uint32_t bytes;
        std::uint32_t value;
    };
    void TraceBridgeWrites(bool on) { TraceWrites(kBridgeIoSpace, on); }
    const std::vector<BridgeWrite>& BridgeWrites() const { return Writes(kBridgeIoSpace); }
    // The same for any I/O space (1 bridge, 3 card registers), each traced on its own.
    void TraceWrites(int space, bool on);
    const std::vector<BridgeWrite>& Writes(int space) const;

    // A channel's block of frames lands in its frame window; true when the
    // card then raises its interrupt (the channel's interrupt enabled and the
    // bridge passing interrupts).
    bool StoreBlock(int channel, const std::uint8_t* data, std::uint32_t bytes);
    // A block already lies in the channel's frame window: as StoreBlock after its copy.
    bool LatchBlock(int channel);

  private:
    std::uint8_t ReadBridgeByte(std::uint32_t offset);
    void WriteBridgeByte(std::uint32_t offset, std::uint8_t value);
    void StartDma(int channel);
    void ResetBridge();

    std::mutex mutex_;
    int number_;
    CardDescription description_;
    CardBusAddresses bus_;
    const DmaLocks& dmaLocks_;
    ConfigSpace config_;
    BridgeRegisters bridge_;
    CardRegisters registers_;
    SerialEeprom eeprom_;
    std::unique_ptr<std::uint8_t[]> frameMemory_;
    int dmaFailures_ = 0;
    DmaHold dmaHold_;
    struct WriteTrace {
        bool on = false;
        std::vector<BridgeWrite> writes;
    };
    WriteTrace* TraceOf(int space);
    WriteTrace bridgeTrace_;
    WriteTrace cardRegisterTrace_;
};

}  // namespace vcard
