/*
 * Serves plug-in messages and card interrupts from a table with one slot per driver card index.
 * SetClearEntry ties a slot to a virtual card and stores the register write that clears a channel;
 * arming then publishes the card's number, and only after that does CardInterrupt find the slot.
 * CardInterrupt raises the channel's record and clears the card's interrupt, ReadRecords copies
 * the records out, and an acknowledgement lowers the flags again.
 */
#include "vcard/KernelPlugIn.h"

#include <cstddef>
#include <cstring>

namespace vcard {

using namespace driver;

std::uint32_t KernelPlugIn::Open() {
    const std::uint32_t handle = nextHandle_++;
    open_.insert(handle);
    return handle;
}

// `result` is 1 on success and 0 on each failure. No size comes with `data`, so the caller must
// supply a block as large as the message's structure or, for a read, as all the records together.
std::uint32_t KernelPlugIn::Call(std::uint32_t message, void* data, std::uint32_t& result) {
    result = 0;
    if (data == nullptr) return kStatusInvalidParameter;
    switch (message) {
        case kPlugInReadInterruptRecords:
            ReadRecords(data);
            break;
        case kPlugInSetClearEntries: {
            PlugInClearEntry entry;
            // Copied out, so the block need not be aligned for the structure.
            std::memcpy(&entry, data, sizeof entry);
            if (const std::uint32_t status = SetClearEntry(entry); status != kStatusSuccess)
                return status;
            break;
        }
        case kPlugInAcknowledge:
        case kPlugInArmCard: {
            PlugInCardChannel block;
            std::memcpy(&block, data, sizeof block);
            if (block.cardIndex >= kCards || block.channel > 1) return kStatusInvalidParameter;
            Slot& slot = slots_[block.cardIndex];
            std::lock_guard lock(slot.lock);
            if (message == kPlugInArmCard) {
                if (slot.card < 0) return kStatusInvalidParameter;  // no entries yet
                slot.armedCard.store(slot.card, std::memory_order_release);
                break;
            }
            LiveRecord& record = slot.records[block.channel];
            // `value` stays, so the count of blocks runs on across acknowledgements.
            record.pending.store(0, std::memory_order_relaxed);
            record.ready.store(0, std::memory_order_relaxed);
            break;
        }
        default:
            return kStatusInvalidParameter;
    }
    result = 1;
    return kStatusSuccess;
}

void KernelPlugIn::ReadRecords(void* data) {
    auto* out = static_cast<unsigned char*>(data);
    for (std::size_t index = 0; index < kCards; ++index) {
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const LiveRecord& live = slots_[index].records[channel];
            PlugInInterruptRecord record{};
            // Loaded first, with acquire, to pair with the release store in CardInterrupt: a
            // reader that sees pending set by an interrupt also sees that interrupt's count.
            record.pending = live.pending.load(std::memory_order_acquire);
            record.value = live.value.load(std::memory_order_relaxed);
            (channel == 0 ? record.channel0Ready : record.channel1Ready) =
                live.ready.load(std::memory_order_relaxed);
            // Two records per index: index 3, channel 1 lands in record 7.
            std::memcpy(out + (2 * index + channel) * sizeof record, &record, sizeof record);
        }
    }
    const std::uint16_t version = version_.load();
    // Goes into record 0 alone, and after the loop, which would otherwise overwrite it.
    std::memcpy(out + offsetof(PlugInInterruptRecord, version), &version, sizeof version);
}

std::uint32_t KernelPlugIn::SetClearEntry(const PlugInClearEntry& entry) {
    if (entry.cardIndex >= kCards || entry.spaceUsed == 0) return kStatusInvalidParameter;
    const int card = findCard_(entry.spaceAddress, entry.spaceIsMemory != 0);
    if (card < 0) return kStatusInvalidParameter;
    Slot& slot = slots_[entry.cardIndex];
    std::lock_guard lock(slot.lock);
    // An entry for the same card skips this, so the other channel's entry and the arming survive.
    if (slot.card != card) {
        // Another card now: its old entries and arming go.
        slot.card = card;
        slot.armedCard.store(-1, std::memory_order_release);
        slot.clearEntries = {};
    }
    const int channel = entry.entryFlag != 0 ? 1 : 0;
    slot.clearEntries[static_cast<std::size_t>(channel)] = {true, entry.clearRegister,
                                                            entry.clearValue};
    return kStatusSuccess;
}

// Does nothing for a card that no index is armed for. The unlocked test only skips other slots
// cheaply; the one under the lock decides, since SetClearEntry may have moved the slot to another
// card in between.
void KernelPlugIn::CardInterrupt(int cardNumber, int channel, CardRegisters& registers) {
    if (channel < 0 || channel > 1) return;
    // The first index armed for this card, as the kernel's plug-in finds it.
    for (Slot& slot : slots_) {
        if (slot.armedCard.load(std::memory_order_acquire) != cardNumber) continue;
        std::lock_guard lock(slot.lock);
        if (slot.armedCard.load(std::memory_order_relaxed) != cardNumber) continue;  // changed meanwhile
        LiveRecord& record = slot.records[static_cast<std::size_t>(channel)];
        // A separate load and store are enough, because the writers of a record hold the slot's
        // lock.
        record.value.store(record.value.load(std::memory_order_relaxed) + 1,
                           std::memory_order_relaxed);
        record.pending.store(1, std::memory_order_release);
        record.ready.store(1, std::memory_order_relaxed);
        const ClearEntry& clear = slot.clearEntries[static_cast<std::size_t>(channel)];
        if (clear.set)
            registers.Write(clear.reg,
                            static_cast<std::uint8_t>(registers.Written(clear.reg) | clear.value));
        // A later index armed for the same card gets nothing.
        return;
    }
}

}  // namespace vcard
