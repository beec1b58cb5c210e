/*
 * Converts between numbers and the texts used in the library log. Parsing splits hexadecimal and
 * binary text into two 32-bit halves, and FormatHex64 likewise builds its digits from two words.
 */
#include "driver/library/NumberTexts.h"

#include <charconv>
#include <cmath>

#include "common/TextEdit.h"

namespace driver {

std::uint32_t LowBitMask(int n) {
    // 32 is handled apart because shifting a 32-bit value by 32 is undefined; n = 5 gives 31.
    if (n < 1 || n > 32) return 0;
    return n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

namespace {

// The digits a 64-bit value takes in each radix read in fixed width; 0 for
// the others.
std::size_t FixedWidth(int radix) {
    switch (radix) {
        case 16:
            return 16;
        case 2:
            return 64;
        case 8:
            // 22 octal digits carry 66 bits, the fewest digits that cover 64.
            return 22;
        default:
            return 0;
    }
}

}  // namespace

bool ParseNumberText(std::string_view text, std::uint64_t& value, int radix) {
    if (radix == 10) return common::BinaryTextToInt(text, value, radix);
    const std::size_t width = FixedWidth(radix);
    // A longer text would be cut to its first digits, and the value of those
    // passed off as the value of the whole.
    if (width == 0 || text.size() > width) return false;
    if (radix == 8) return common::BinaryTextToInt(text, value, radix);
    // Each half fills one 32-bit word: hexadecimal "1FFFFFFFF" is padded to "00000001FFFFFFFF",
    // giving high 1 and low FFFFFFFF.
    const int half = static_cast<int>(width / 2);
    const std::string padded = common::PadLeft(2 * half, '0', text);
    std::uint32_t high = 0, low = 0;
    const bool highWhole =
        common::TextToUInt(std::string_view(padded).substr(0, half), high, radix);
    const bool lowWhole = common::TextToUInt(std::string_view(padded).substr(half), low, radix);
    value = static_cast<std::uint64_t>(high) << 32 | low;
    return highWhole && lowWhole;
}

std::string FormatHex64(double value, int width, bool prefix) {
    constexpr double kLowest = -9'223'372'036'854'775'808.0;  // -2^63
    constexpr double kBeyond = 18'446'744'073'709'551'616.0;  // 2^64
    // Written as a negated range test so that NaN, which fails every comparison, also ends here.
    if (!(value >= kLowest && value < kBeyond)) return "OVERFLOW";
    // Negative values pass through the signed type, since converting a negative double directly to
    // unsigned is undefined; -1 becomes sixteen F digits.
    const std::uint64_t bits = value < 0
                                   ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                   : static_cast<std::uint64_t>(value);
    const std::string digits =
        common::IntToHexText(static_cast<std::uint32_t>(bits >> 32), 8, false) +
        common::IntToHexText(static_cast<std::uint32_t>(bits), 8, false);
    const std::string text = common::PadLeft(width, '0', digits);
    return prefix ? "0x" + text : text;
}

std::string FormatNumber(double value, int digits, int decimals) {
    if (!std::isfinite(value)) return "INVALID";
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                         std::chars_format::general, digits < 1 ? 1 : digits);
    if (ec != std::errc()) return "INVALID";
    std::string text(buffer, end);
    if (text.find('e') != std::string::npos) return text;
    const std::size_t point = text.find('.');
    const bool hasPoint = point != std::string::npos && point > 0;
    // Digits are cut from the text, not rounded: 12.75 gives "12" for 0 decimals and "12.7" for 1,
    // while 3 gives "12.750".
    if (decimals < 1) return hasPoint ? text.substr(0, point) : text;
    if (!hasPoint) return text + "." + std::string(static_cast<std::size_t>(decimals), '0');
    return text.substr(0, point + 1) +
           common::PadRight(decimals, '0', std::string_view(text).substr(point + 1));
}

}  // namespace driver
