#pragma once

#include <array>
#include <atomic>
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
// and card interrupts of several cards come at once, so each driver card
// index keeps its entries under a lock of its own, taken after the card's,
// and its records' changes are made under it too: cards do not wait for
// each other here. A read of the records, which every card's interrupt
// makes, takes no lock: it reads each record's fields as they stand, as a
// reader of the kernel's records sees each card's interrupts as they come
// (a record's count is in place before it shows pending).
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

    void SetVersion(std::uint16_t version) { version_.store(version); }

  private:
    struct ClearEntry {
        bool set = false;
        std::uint8_t reg = 0;
        std::uint8_t value = 0;
    };

    // What an interrupt and an acknowledgement change in one channel's
    // record (its ready flag is channel0Ready in record 0, channel1Ready in
    // record 1; the rest of a record is zero).
    struct LiveRecord {
        std::atomic<std::uint32_t> value{0};
        std::atomic<std::uint32_t> pending{0};
        std::atomic<std::uint32_t> ready{0};
    };

    // One driver card index, on lines of its own: each card's interrupts
    // and acknowledgements write its index alone.
    struct alignas(64) Slot {
        std::mutex lock;  // guards the members below; records change under it
        int card = -1;    // the virtual card the index stands for; -1 none
        std::array<ClearEntry, 2> clearEntries{};
        std::array<LiveRecord, 2> records{};
        // The card while armed, else -1; an atomic, so that an interrupt
        // finds its index without taking every index's lock.
        std::atomic<int> armedCard{-1};
    };

    std::uint32_t SetClearEntry(const driver::PlugInClearEntry& entry);
    void ReadRecords(void* data);

    CardFinder findCard_;
    std::set<std::uint32_t> open_;
    std::uint32_t nextHandle_ = 0x2000;
    std::atomic<std::uint16_t> version_{kVersion};
    std::array<Slot, kCards> slots_;
};

}  // namespace vcard
