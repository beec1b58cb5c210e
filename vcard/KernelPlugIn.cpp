#include "vcard/KernelPlugIn.h"

#include <cstring>

namespace vcard {

using namespace driver;

std::uint32_t KernelPlugIn::Open() {
    const std::uint32_t handle = nextHandle_++;
    open_.insert(handle);
    return handle;
}

std::uint32_t KernelPlugIn::Call(std::uint32_t message, void* data, std::uint32_t& result) {
    result = 0;
    if (data == nullptr) return kStatusInvalidParameter;
    std::lock_guard lock(mutex_);
    switch (message) {
        case kPlugInReadInterruptRecords:
            records_[0].version = version_;
            std::memcpy(data, records_.data(), sizeof records_);
            break;
        case kPlugInSetClearEntries: {
            PlugInClearEntry entry;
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
            if (message == kPlugInArmCard) {
                if (cardOf_[block.cardIndex] < 0) return kStatusInvalidParameter;  // no entries yet
                armed_[block.cardIndex] = true;
                break;
            }
            PlugInInterruptRecord& record = records_[block.cardIndex * 2 + block.channel];
            record.pending = 0;
            record.channel0Ready = 0;
            record.channel1Ready = 0;
            break;
        }
        default:
            return kStatusInvalidParameter;
    }
    result = 1;
    return kStatusSuccess;
}

std::uint32_t KernelPlugIn::SetClearEntry(const PlugInClearEntry& entry) {
    if (entry.cardIndex >= kCards || entry.spaceUsed == 0) return kStatusInvalidParameter;
    const int card = findCard_(entry.spaceAddress, entry.spaceIsMemory != 0);
    if (card < 0) return kStatusInvalidParameter;
    if (cardOf_[entry.cardIndex] != card) {
        // Another card now: its old entries and arming go.
        cardOf_[entry.cardIndex] = card;
        armed_[entry.cardIndex] = false;
        clearEntries_[entry.cardIndex] = {};
    }
    const int channel = entry.entryFlag != 0 ? 1 : 0;
    clearEntries_[entry.cardIndex][channel] = {true, entry.clearRegister, entry.clearValue};
    return kStatusSuccess;
}

int KernelPlugIn::DriverIndexOf(int cardNumber) const {
    for (std::size_t index = 0; index < kCards; ++index) {
        if (cardOf_[index] == cardNumber && armed_[index]) return static_cast<int>(index);
    }
    return -1;
}

void KernelPlugIn::CardInterrupt(int cardNumber, int channel, CardRegisters& registers) {
    std::lock_guard lock(mutex_);
    const int index = DriverIndexOf(cardNumber);
    if (index < 0) return;
    PlugInInterruptRecord& record = records_[static_cast<std::size_t>(index * 2 + channel)];
    record.pending = 1;
    ++record.value;
    (channel == 0 ? record.channel0Ready : record.channel1Ready) = 1;
    const ClearEntry& clear =
        clearEntries_[static_cast<std::size_t>(index)][static_cast<std::size_t>(channel)];
    if (clear.set)
        registers.Write(clear.reg,
                        static_cast<std::uint8_t>(registers.Written(clear.reg) | clear.value));
}

}  // namespace vcard
