#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

#include "driver/kernel/KernelDriverInterface.h"
#include "vcard/CardRegisters.h"

namespace vcard {

// The card's kernel plug-in. Message 30 tells it, per driver card index and
// channel, which register clears the channel's interrupt (and, by the
// register space's address, which card that index is); message 70 arms the
// card. On an interrupt of an armed card it marks each channel with a block
// ready in the 16 interrupt records (pending, ready, value = the channel's
// count of blocks) and clears the channel's interrupt on the card; message
// 20 reads the records, message 60 acknowledges one channel.
//
// Opening and closing come under the stand-in's lock held alone; messages
// and card interrupts of several cards come at once, so the records and
// entries have a lock of their own, taken after the card's.
class KernelPlugIn {
  public:
    static constexpr char kName[] = "ORVANE";
    static constexpr std::uint16_t kVersion = 9;
    static constexpr std::size_t kCards = driver::kPlugInInterruptRecordCount / 2;

    // Which virtual card a register space address (port or kernel address) belongs to; -1 for none.
    using CardFinder = std::function<int(std::uint32_t address, bool memory)>;

    explicit KernelPlugIn(CardFinder findCard) : findCard_(std::move(findCard)) {}

    std::uint32_t Open();
    bool Close(std::uint32_t handle) { return open_.erase(handle) != 0; }
    bool IsOpen(std::uint32_t handle) const { return open_.count(handle) != 0; }
    std::size_t OpenCount() const { return open_.size(); }

    // Runs a message; `data` is its block. Returns the request's status.
    std::uint32_t Call(std::uint32_t message, void* data, std::uint32_t& result);

    // The card (by its number) raised its interrupt for this channel.
    void CardInterrupt(int cardNumber, int channel, CardRegisters& registers);

    void SetVersion(std::uint16_t version) { version_ = version; }

  private:
    struct ClearEntry {
        bool set = false;
        std::uint8_t reg = 0;
        std::uint8_t value = 0;
    };

    std::uint32_t SetClearEntry(const driver::PlugInClearEntry& entry);
    int DriverIndexOf(int cardNumber) const;

    CardFinder findCard_;
    std::mutex mutex_;  // guards the arrays below
    std::set<std::uint32_t> open_;
    std::uint32_t nextHandle_ = 0x2000;
    std::uint16_t version_ = kVersion;
    std::array<int, kCards> cardOf_ = MakeUnmapped();
    std::array<bool, kCards> armed_{};
    std::array<std::array<ClearEntry, 2>, kCards> clearEntries_{};
    std::array<driver::PlugInInterruptRecord, driver::kPlugInInterruptRecordCount> records_{};

    static std::array<int, kCards> MakeUnmapped() {
        std::array<int, kCards> unmapped;
        unmapped.fill(-1);
        return unmapped;
    }
};

}  // namespace vcard
