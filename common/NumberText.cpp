/*
 * Converts numbers to text and text to numbers. FloatToText and FloatToSciText expand a double to
 * 18 decimal digits, round those digits as characters and lay them out, while FormatFixedStd
 * leaves the rounding to std::to_chars. TextToInt and TextToUInt scan with ScanInteger, then clamp
 * the 64-bit magnitude to 32 bits; the 8- and 16-bit readers narrow their results. These readers
 * report success by whether the scan reached the end of the text, so a clamped or narrowed value
 * is not a failure.
 */
#include "common/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/CLocale.h"
#include "common/NumberScan.h"
#include "common/TextEdit.h"

namespace common {

namespace {

// ---- 18 significant decimal digits, as the class library's formatters use --

constexpr int kSignificantDigits = 18;

// value = 0.d0 d1 ... d17 x 10^(exponent + 1), i.e. d0 is the digit of
// 10^exponent. Rounded correctly from the double.
struct Decimal18 {
    std::array<char, kSignificantDigits> digits{};
    int exponent = 0;
    bool negative = false;
};

Decimal18 ToDecimal18(double value) {
    Decimal18 d;
    d.negative = std::signbit(value);
    if (value == 0.0) {
        d.digits.fill('0');
        return d;
    }
    char text[40];
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), std::fabs(value),
                                         std::chars_format::scientific, kSignificantDigits - 1);
    (void)ec;  // 40 characters always hold "d.<17 digits>e-308"
    d.digits[0] = text[0];
    for (int i = 1; i < kSignificantDigits; ++i) d.digits[i] = text[i + 1];
    // The text is one digit, the point, 17 digits, "e" and then the sign at index 20.
    // std::from_chars refuses a leading '+', so that sign is stepped over, while '-' is parsed.
    std::from_chars(text + kSignificantDigits + 2 + (text[kSignificantDigits + 2] == '+'), end,
                    d.exponent);
    return d;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
// keep < 0 rounds everything away (the value becomes zero).
void RoundDigits(Decimal18& d, int keep) {
    if (keep >= kSignificantDigits) return;
    if (keep < 0) {
        d.digits.fill('0');
        return;
    }
    // The first dropped digit alone decides: with keep 2, the digits 125 become 13.
    const bool up = d.digits[keep] >= '5';
    for (int i = keep; i < kSignificantDigits; ++i) d.digits[i] = '0';
    if (!up) return;
    for (int i = keep - 1; i >= 0; --i) {
        if (d.digits[i] != '9') {
            ++d.digits[i];
            return;
        }
        d.digits[i] = '0';
    }
    // Carry out of the first digit (also keep == 0: 0.006 to 2 decimals).
    d.digits.fill('0');
    // 9.996 to two decimals keeps 999, which carries to a 1 with exponent 1 and so prints as
    // 10.00.
    d.digits[0] = '1';
    d.exponent += 1;
}

bool AllZero(const Decimal18& d) {
    for (char c : d.digits)
        if (c != '0') return false;
    return true;
}

// The digit of 10^power, '0' outside the 18 kept.
char DigitOf(const Decimal18& d, int power) {
    // For 0.05 the exponent is -2: power -1 gives index -1 and so '0', power -2 gives index 0 and
    // so '5'.
    const int index = d.exponent - power;
    return index >= 0 && index < kSignificantDigits ? d.digits[index] : '0';
}

// mantissaDigits must be 1 to 18. It counts the digit before the point, and the point is written
// even when no digit follows it.
std::string ExponentText(const Decimal18& d, int mantissaDigits, int exponentDigits) {
    std::string text;
    if (d.negative) text += '-';
    text += d.digits[0];
    text += '.';
    text.append(d.digits.data() + 1, mantissaDigits - 1);
    text += 'E';
    const int exponent = AllZero(d) ? 0 : d.exponent;
    text += exponent < 0 ? '-' : '+';
    std::string magnitude = std::to_string(std::abs(exponent));
    if (static_cast<int>(magnitude.size()) < exponentDigits)
        magnitude.insert(0, exponentDigits - magnitude.size(), '0');
    return text + magnitude;
}

// Beyond 18 integer digits the fixed form gives way to the shortest exponent
// form: significant digits without trailing zeros, "E", sign, exponent.
std::string GeneralExponentText(const Decimal18& d) {
    int digits = kSignificantDigits;
    while (digits > 1 && d.digits[digits - 1] == '0') --digits;
    std::string text = ExponentText(d, digits, 0);
    // A single digit would leave a bare point: 1e18 gives "1E+18", while 1.5e20 keeps its point as
    // "1.5E+20".
    if (digits == 1) text.erase(text.find('.'), 1);
    return text;
}

std::string FixedText(double value, int decimals) {
    Decimal18 d = ToDecimal18(value);
    if (d.exponent + 1 > kSignificantDigits) return GeneralExponentText(d);
    // exponent + 1 is the number of integer digits, so 12.345 to one decimal keeps three digits.
    // For 0.0001 to two decimals the sum is -1, and the value becomes zero.
    RoundDigits(d, d.exponent + 1 + decimals);
    std::string text;
    // Tested after rounding, so -0.001 to two decimals gives "0.00" without a sign.
    if (d.negative && !AllZero(d)) text += '-';
    if (d.exponent < 0) {
        text += '0';
    } else {
        for (int power = d.exponent; power >= 0; --power) text += DigitOf(d, power);
    }
    if (decimals > 0) {
        text += '.';
        for (int power = -1; power >= -decimals; --power) text += DigitOf(d, power);
    }
    return text;
}

std::string RadixText(std::uint32_t value, int width, int radix) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value, radix).ptr;
    return PadLeft(width, '0', std::string_view(digits, end - digits));
}

// The value the C library's strtol (32-bit long) returns for a scan.
std::int32_t SignedResult(const ScannedInteger& scan) {
    constexpr std::uint64_t kMaxMagnitude = 0x7FFFFFFFull;
    if (scan.negative) {
        // A magnitude of 2147483648 still fits with a minus sign; it is negated in 64 bits because
        // it has no positive 32-bit form.
        return scan.magnitude > kMaxMagnitude + 1
                   ? std::numeric_limits<std::int32_t>::min()
                   : static_cast<std::int32_t>(-static_cast<std::int64_t>(scan.magnitude));
    }
    return scan.magnitude > kMaxMagnitude ? std::numeric_limits<std::int32_t>::max()
                                          : static_cast<std::int32_t>(scan.magnitude);
}

// The value the C library's strtoul (32-bit unsigned long) returns for a scan.
std::uint32_t UnsignedResult(const ScannedInteger& scan) {
    // Saturation comes before the sign: "-1" wraps to 4294967295, and a magnitude beyond 32 bits
    // gives the same number with either sign.
    if (scan.magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const auto magnitude = static_cast<std::uint32_t>(scan.magnitude);
    return scan.negative ? 0u - magnitude : magnitude;
}

}  // namespace

std::string BoolToYesNo(bool value) { return value ? "YES" : "NO"; }

std::string FloatToText(int maxChars, int decimals, double value) {
    if (!std::isfinite(value)) return "Nan";
    const int clampedDecimals = decimals < 0 ? 0 : (decimals > 18 ? 18 : decimals);
    std::string text = FixedText(value, clampedDecimals);
    if (maxChars < 0) maxChars = 0;
    // The cut can take integer digits too: 12345 with maxChars 3 becomes "123". The text for a
    // value that is not finite has already been returned, uncut.
    if (text.size() > static_cast<std::size_t>(maxChars)) text.resize(maxChars);
    return text;
}

std::string FloatToSciText(int precision, int exponentDigits, double value) {
    if (!std::isfinite(value)) return "NaN";
    precision =
        precision < 1 ? 1 : (precision > kSignificantDigits ? kSignificantDigits : precision);
    exponentDigits = exponentDigits < 0 ? 0 : (exponentDigits > 4 ? 4 : exponentDigits);
    Decimal18 d = ToDecimal18(value);
    // A carry moves the exponent: 9.99 with precision 2 and exponentDigits 2 gives "1.0E+01".
    RoundDigits(d, precision);
    return ExponentText(d, precision, exponentDigits);
}

std::string IntToHexText(std::uint32_t value, int width, bool prefix) {
    std::string text = RadixText(value, width, 16);
    // std::to_chars writes lower-case letters, which NibbleToBinaryText would turn into "0000".
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return prefix ? "0x" + text : text;
}

std::string IntToOctalText(std::uint32_t value, int width, bool prefix) {
    std::string text = RadixText(value, width, 8);
    return prefix ? "o" + text : text;
}

std::string IntToBinaryText(std::uint32_t value, int bits) {
    if (bits <= 0) return {};
    const int nibbles = bits / 4 + (bits % 4 != 0 ? 1 : 0);
    std::string text;
    for (char digit : IntToHexText(value, nibbles, false)) text += NibbleToBinaryText(digit);
    const auto wanted = static_cast<std::size_t>(bits);
    if (text.size() > wanted) {
        // 5 in 3 bits expands to 0101 and is trimmed to 101. 0x1FF in 6 bits starts from the two
        // digits 1F, is trimmed to 11111 and padded to 011111. A text of zeros is erased whole and
        // rebuilt by the padding.
        text.erase(0, text.find_first_not_of('0') == std::string::npos
                          ? text.size()
                          : text.find_first_not_of('0'));
        if (text.size() > wanted) text.resize(wanted);
    }
    return PadLeft(bits, '0', text);
}

std::string_view NibbleToBinaryText(char hexDigit) {
    static constexpr std::string_view kNibbles[16] = {
        "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
        "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
    if (hexDigit >= '0' && hexDigit <= '9') return kNibbles[hexDigit - '0'];
    if (hexDigit >= 'A' && hexDigit <= 'F') return kNibbles[hexDigit - 'A' + 10];
    return kNibbles[0];
}

std::string FormatFixedStd(double value, int width, int decimals) {
    (void)width;  // only ever padded with blanks, which the text drops
    if (decimals < 0 || decimals > 99) return "INVALID";
    // 309 integer digits, the point and 99 decimals fit.
    char text[420];
    // Rounds the exact binary value as printf does: 0.125 to two decimals gives "0.12", where
    // FloatToText gives "0.13".
    const auto [end, ec] =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "INVALID";
    return std::string(text, end);
}

bool TextToInt(std::string_view text, std::int32_t& value, int radix) {
    const ScannedInteger scan = ScanInteger(text, radix);
    value = SignedResult(scan);
    // An empty text passes because end and size are both 0; blanks alone fail, since end stays 0
    // while the size does not.
    return scan.valid && scan.end == text.size();
}

bool TextToSByte(std::string_view text, std::int8_t& value) {
    std::int32_t wide = 0;
    const bool whole = TextToInt(text, wide, 10);
    // Keeps the low 8 bits: "200" is stored as -56 and still reports success.
    value = static_cast<std::int8_t>(static_cast<std::uint8_t>(wide & 0xFF));
    return whole;
}

bool TextToUInt(std::string_view text, std::uint32_t& value, int radix) {
    const ScannedInteger scan = ScanInteger(text, radix);
    value = UnsignedResult(scan);
    return scan.valid && scan.end == text.size();
}

bool TextToUShort(std::string_view text, std::uint16_t& value, int radix) {
    std::uint32_t wide = 0;
    const bool whole = TextToUInt(text, wide, radix);
    value = static_cast<std::uint16_t>(wide & 0xFFFF);
    return whole;
}

bool TextToDouble(std::string_view text, double& value) {
    const std::size_t end = DecimalPrefixLength(text);
    if (end == 0) {
        value = 0.0;
        return text.empty();
    }
    // strtod_l needs a terminated string, and the cut keeps it from reading forms the scan leaves
    // out: for "0x10" it sees just "0".
    const std::string prefix(text.substr(0, end));
    errno = 0;
    value = strtod_l(prefix.c_str(), nullptr, CLocale());
    // ERANGE can also report a result that is too small, so infinity is required as well: "1e-400"
    // succeeds.
    const bool overflow = errno == ERANGE && std::isinf(value);
    return !overflow && end == text.size();
}

bool BinaryTextToInt(std::string_view text, std::uint64_t& value, int radix) {
    std::size_t length = 0;
    switch (radix) {
        case 10: {
            const ScannedInteger scan = ScanInteger(text, 10);
            constexpr std::uint64_t kMaxMagnitude = 0x7FFFFFFFFFFFFFFFull;
            if (scan.negative) {
                // The negative is stored as two's complement in the unsigned output: "-1" gives
                // 2^64 - 1.
                value = scan.magnitude > kMaxMagnitude ? kMaxMagnitude + 1 : 0 - scan.magnitude;
            } else {
                value = scan.magnitude > kMaxMagnitude ? kMaxMagnitude : scan.magnitude;
            }
            return true;
        }
        case 16:
            length = 16;
            break;
        case 2:
            length = 64;
            break;
        case 8:
            // 22 octal digits carry 66 bits, so the top two are lost when the result wraps at 64.
            length = 22;
            break;
        default:
            return false;
    }
    const std::string digits = PadLeft(static_cast<int>(length), '0', text);
    bool allDigits = true;
    std::uint64_t result = 0;
    for (char c : digits) {
        // Blanks, signs and prefixes are not skipped here: the x of "0x1F" is no digit, so the
        // result is false.
        const int digit = RadixDigitValue(c);
        if (digit >= radix) allDigits = false;
        result = result * static_cast<unsigned>(radix) + static_cast<unsigned>(digit % radix);
    }
    value = result;
    return allDigits;
}

// Stops at the first character that does not fit: "102" gives 2.
std::uint32_t TextToUIntBase2(std::string_view text) {
    return UnsignedResult(ScanInteger(text, 2));
}
std::uint32_t TextToUIntBase8(std::string_view text) {
    return UnsignedResult(ScanInteger(text, 8));
}
std::uint32_t TextToUIntBase16(std::string_view text) {
    return UnsignedResult(ScanInteger(text, 16));
}

// The value keeps its 32 bits: "1FF" gives 511 with ok true.
std::uint32_t TextToByteBase16(std::string_view text, bool& ok) {
    std::uint32_t value = 0;
    ok = TextToUInt(text, value, 16);
    return value;
}

}  // namespace common
