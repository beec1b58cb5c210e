#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

// Frame-sync pattern texts: up to 64 bits written in binary, octal or
// hexadecimal, where an "X" digit marks its bits as don't-care.

inline constexpr std::uint32_t kRadixBinary = 0;
inline constexpr std::uint32_t kRadixOctal = 1;
inline constexpr std::uint32_t kRadixHex = 2;  // and any other radix value

// One entry per bit of the 64-bit pattern value, most significant first; 1
// marks a don't-care bit.
using DontCareMask = std::array<std::uint8_t, 64>;

// Without blanks, without a leading "$", "o" or "O" marker (only what follows
// the marker is kept when something follows it), upper case: "$fe6b 2840"
// gives "FE6B2840", "0o177" gives "177".
std::string NormalizePatternText(std::string_view text);

// Reads the text in its radix, "X" and "x" digits counting as 0 and marking
// their bits. The text is padded on the left with "0" to 64 binary, 22 octal
// or 16 hexadecimal digits, a longer text cut to that many of its first
// digits. False when a digit does not belong to the radix or the value needs
// more than 64 bits; the outputs are written only on success. binaryText
// receives the value as 64 binary digits.
bool PatternStringToBits(std::uint32_t radix, std::string_view text, std::string& binaryText,
                         DontCareMask& mask, std::uint64_t& value);

// The pattern in the given radix rewritten as 16 hexadecimal, 64 binary or 22
// octal digits, a digit being "X" when any bit it covers is don't-care. The
// text is normalized first; false (out untouched) when it does not parse.
bool PatternToHexText(std::string_view text, std::uint32_t radix, std::string& out);
bool PatternToBinaryText(std::string_view text, std::uint32_t radix, std::string& out);
bool PatternToOctalText(std::string_view text, std::uint32_t radix, std::string& out);

// The standard sync pattern of 7 to 32 bits, as length binary digits,
// ceil(length / 3) octal digits or hexadecimal digits without leading zeros.
// False (text untouched) for another length.
bool StandardSyncPattern(int length, std::uint32_t radix, std::string& text);

}  // namespace setup
