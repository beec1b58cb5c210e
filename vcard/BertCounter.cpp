/*
 * Splits a channel's error count and flags over three byte registers, and stores new bit and error
 * counts in a card while holding the driver's lock.
 */
#include "vcard/BertCounter.h"

#include "vcard/StandInDriver.h"

namespace vcard {

void LatchBertCounter(const BertCounter& counter, std::uint8_t* channelReadSide) {
    const std::uint32_t errors = counter.errors & kBertErrorMask;
    channelReadSide[kBertErrorsLowRegister] = static_cast<std::uint8_t>(errors);
    channelReadSide[kBertErrorsMiddleRegister] = static_cast<std::uint8_t>(errors >> 8);
    // The mask leaves at most 0x0F of the count here, clear of the flag bits: errors 0xABCDE with
    // flags 0x20 give 0xDE, 0xBC and 0x2A.
    channelReadSide[kBertStatusRegister] =
        static_cast<std::uint8_t>((errors >> 16) | (counter.flags & kBertFlagMask));
}

bool StandInDriver::SetBertCounts(int card, int channel, std::uint32_t bits, std::uint32_t errors,
                                  std::uint8_t flags) {
    Lock lock(mutex_);
    if (!HasChannel(card, channel)) return false;
    CardRegisters& registers = CardNumbered(card).Registers();
    registers.SetClockCount(channel, bits, false);
    registers.SetBertCounter(channel, BertCounter{errors, flags});
    return true;
}

}  // namespace vcard
