#pragma once

// The frame-sync pattern as the bit synchronizer's FSP mode takes it: the
// decommutator's pattern text cleaned of its radix prefix and read into
// 64 bits with its don't-care marks.

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/PatternText.h"

namespace screens::bitsync {

// Without blanks and upper case. In hexadecimal (radix 2) a leading "0x" or
// "0X" is the prefix; in binary and octal "0X" is a 0 and a don't-care
// digit and is kept. A leading "$", "o" or "O" marker goes as the pattern
// texts' readers take it ("$FE6B" gives "FE6B"). A prefix with nothing after
// it is kept.
std::string StripRadixPrefix(std::uint32_t radix, std::string_view text);

struct FspBits {
    std::string binaryText;  // the value as 64 binary digits, high bits first
    setup::DontCareMask dontCare{};
    std::uint64_t value = 0;

    std::uint32_t High32() const { return static_cast<std::uint32_t>(value >> 32); }
    std::uint32_t Low32() const { return static_cast<std::uint32_t>(value); }
};

// Reads a cleaned text in radix 0 (binary), 1 (octal) or 2 (hexadecimal):
// padded on the left to 64, 22 or 16 digits, "X" digits counting as 0 and
// marking their bits. A text with more significant digits than that, a
// digit outside the radix, a value beyond 64 bits or another radix gives
// false and leaves `bits` as it was, so nothing is sent.
bool FspTextToBits(std::uint32_t radix, std::string_view text, FspBits& bits);

}  // namespace screens::bitsync
