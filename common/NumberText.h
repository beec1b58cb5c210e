#pragma once

// Number <-> text conversions shared by every screen, settings file and log.
// All number text is in the C locale whatever the process locale: '.' is the
// decimal point, there are no group separators, and nothing here reads the
// locale. Nothing here keeps state, so every function may run on any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// ---- Numbers to text -------------------------------------------------------
// Formatters never throw; where a value cannot be shown they return a fixed
// fallback text ("INVALID", "Nan", "NaN").

std::string BoolToYesNo(bool value);  // "YES" / "NO"

// Fixed notation with `decimals` decimals (0..18) computed from 18 significant
// digits, halves rounded away from zero, then cut to its first `maxChars`
// characters without rounding. More than 18 integer digits: exponent form.
// Not finite: "Nan".
std::string FloatToText(int maxChars, int decimals, double value);

// Exponent notation: one digit, '.', precision - 1 digits (precision 1..18),
// "E", the exponent's sign and at least `exponentDigits` (0..4) digits:
// FloatToSciText(4, 2, 0.000012) is "1.200E-05". Not finite: "NaN".
std::string FloatToSciText(int precision, int exponentDigits, double value);

// Upper-case hexadecimal, zero-padded to `width` digits; a value needing more
// digits keeps its leading `width` ones (the width caps the length too).
// "0x" in front when `prefix`. IntToHexText(1023, 8, true) is "0x000003FF".
std::string IntToHexText(std::uint32_t value, int width, bool prefix);

// As IntToHexText with octal digits and the prefix "o".
std::string IntToOctalText(std::uint32_t value, int width, bool prefix);

// `bits` binary digits: the hexadecimal text of bits/4 (rounded up) digits,
// expanded nibble by nibble, leading zeros dropped when longer than `bits`
// then cut to `bits`, zero-padded when shorter. (0x1FF, 8) is "00011111".
// Empty for bits <= 0.
std::string IntToBinaryText(std::uint32_t value, int bits);

// The 4-character binary text of one upper-case hexadecimal digit; "0000"
// for any other character (lower-case letters included). Serves the Std form.
std::string_view NibbleToBinaryText(char hexDigit);

// printf-style "%.<decimals>f" in the C locale, without padding or blanks.
// Decimals outside 0..99: "INVALID". `width` only ever padded, so it does
// not change the text.
std::string FormatFixedStd(double value, int width, int decimals);

// ---- Text to numbers -------------------------------------------------------
// The rules of the C library's strtol/strtoul/strtod on a 32-bit system:
// leading blanks (space, \t \n \v \f \r) and a sign are accepted, trailing
// characters are not; an empty text converts to 0 and succeeds. Radix 16
// accepts a "0x" prefix; radix 0 picks 8, 10 or 16 from the prefix; any
// other radix outside 2..36 stores 0 and fails. The value is ALWAYS stored
// (what the C function returns for the leading characters); the result is
// true only when the whole text was consumed. Callers that must keep their
// old value on failure convert into a temporary first.
//   signed 32-bit:   saturates at -2147483648 / 2147483647
//   unsigned 32-bit: beyond 4294967295 gives 4294967295; "-1" gives 4294967295
//   16 and 8 bits:   the low bits of the 32-bit result
// One function serves each form the system has for several string types:
//   TextToInt    also TextToIntStd, TextToIntPChar
//   TextToUInt   also TextToUIntRadix, TextToUIntStd, TextToUIntPChar
//   TextToDouble also TextToDoubleStd

bool TextToInt(std::string_view text, std::int32_t& value, int radix = 10);
bool TextToSByte(std::string_view text, std::int8_t& value);  // radix 10
bool TextToUInt(std::string_view text, std::uint32_t& value, int radix);
bool TextToUShort(std::string_view text, std::uint16_t& value, int radix);

// Decimal syntax only: digits, an optional '.', an optional exponent. No hex
// floats, "inf" or "nan" (they convert as no number: 0, false). A value
// beyond the double range stores +-HUGE_VAL and fails.
bool TextToDouble(std::string_view text, double& value);

// Radix 10: leading blanks, sign and digits as a signed 64-bit number
// (saturating), always true; "abc" gives 0 and true.
// Radix 16, 2, 8: the text zero-padded on the left (or cut, keeping its first
// characters) to 16, 64 or 22 characters, read as one unsigned number kept to
// its low 64 bits; true only when every character is a digit of the radix
// (the value is stored either way). Other radixes: false, nothing stored.
bool BinaryTextToInt(std::string_view text, std::uint64_t& value, int radix);

// strtoul of the leading valid characters, without a success indication.
std::uint32_t TextToUIntBase2(std::string_view text);
std::uint32_t TextToUIntBase8(std::string_view text);
std::uint32_t TextToUIntBase16(std::string_view text);
std::uint32_t TextToByteBase16(std::string_view text, bool& ok);

}  // namespace common
