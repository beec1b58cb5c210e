#pragma once

// The number texts of the library log. Where the behaviour is that of the
// common conversions, the common function serves under the library's name;
// ParseNumberText, FormatHex64 and FormatNumber have rules of their own.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/NumberText.h"

namespace driver {

// 2^n - 1 for n = 1..32 (0 for other n).
std::uint32_t LowBitMask(int n);

// Radix 10: leading blanks, sign and digits as a signed 64-bit number,
// always true. Radix 16 and 2: the text zero-padded on the left to 16 or 64
// characters, whose first and second halves are converted as unsigned 32-bit
// numbers by strtoul rules (the high and the low word); true only when each
// half is taken whole, so a half may carry leading blanks, a sign or (radix
// 16) "0x". Radix 8: the text padded to 22 digits read as one octal number
// (its low 64 bits), true only when all are octal digits. A text longer than
// those widths, and any other radix: false, nothing stored. Otherwise the
// value is stored whether or not the text was taken whole.
bool ParseNumberText(std::string_view text, std::uint64_t& value, int radix);

// Upper-case hexadecimal in exactly `width` digits, "0x" in front when asked.
inline std::string FormatHex(std::uint32_t value, int width, bool prefix) {
    return common::IntToHexText(value, width, prefix);
}

// The value as a 64-bit integer (truncated; negative values as two's
// complement) in 16 upper-case hexadecimal digits made to `width` as
// FormatHex does; "OVERFLOW" outside -2^63 .. 2^64 - 1 and for NaN.
std::string FormatHex64(double value, int width, bool prefix);

// 32 binary digits, most significant first.
inline std::string FormatBinaryText(std::uint32_t value) {
    return common::IntToBinaryText(value, 32);
}

// The value with `digits` significant digits in the shortest form (as %g),
// then: decimals below 1 keep the integer part only; otherwise exactly
// `decimals` digits follow the point (zeros added, surplus cut, no further
// rounding). An exponent form is left as it is. "INVALID" when not finite.
std::string FormatNumber(double value, int digits, int decimals);

}  // namespace driver
