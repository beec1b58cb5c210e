#pragma once

// The bit-error-rate tester's error counter of a channel. The card latches
// it with the clock counter (a write of 1 to register 6): the count's 20
// bits go to registers 1, 2 and the low nibble of 3, the status flags to
// bits 5-7 of register 3.

#include <cstdint>

namespace vcard {

inline constexpr std::uint32_t kBertErrorsLowRegister = 1;
inline constexpr std::uint32_t kBertErrorsMiddleRegister = 2;
inline constexpr std::uint32_t kBertStatusRegister = 3;
inline constexpr std::uint32_t kBertErrorMask = 0xFFFFF;
inline constexpr std::uint8_t kBertFlagMask = 0xE0;

struct BertCounter {
    std::uint32_t errors = 0;  // counts past 20 bits keep their low bits, as the card's counter
    std::uint8_t flags = 0;    // bits 5-7 of the status register
};

// Puts the counter into the read side of the channel's register block.
void LatchBertCounter(const BertCounter& counter, std::uint8_t* channelReadSide);

}  // namespace vcard
