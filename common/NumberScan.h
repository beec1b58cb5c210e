#pragma once

// Scanning of number text by the C library's rules, without its locale.
// Internal to the number conversions.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

// The C locale's blanks: space, \t, \n, \v, \f, \r.
bool IsCBlank(char c);

// 0-9 for '0'-'9', 10-35 for letters of either case, 99 for anything else.
int RadixDigitValue(char c);

struct ScannedInteger {
    std::uint64_t magnitude = 0;  // saturates at 2^64 - 1
    bool negative = false;
    bool valid = true;    // false for a radix outside 0, 2..36
    std::size_t end = 0;  // after the last character taken; 0 when no digit
};

// strtol/strtoul scanning: leading blanks, a sign, for radix 16 (and radix 0)
// a "0x"/"0X" prefix when a hexadecimal digit follows, radix 0 choosing 8, 10
// or 16 by the prefix, then the digits of the radix.
ScannedInteger ScanInteger(std::string_view text, int radix);

// Length of the leading decimal number as strtod takes it (blanks, sign,
// digits with an optional '.', an optional exponent), or 0 when the text does
// not start with one. Hexadecimal floats, "inf" and "nan" are not numbers here.
std::size_t DecimalPrefixLength(std::string_view text);

}  // namespace common
