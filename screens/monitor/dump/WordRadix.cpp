/*
 * Formats and parses words in four radixes, and extracts from a 16-bit slot the bits that belong
 * to the word.
 */
#include "screens/monitor/dump/WordRadix.h"

#include <algorithm>

#include "common/NumberText.h"

namespace screens::dump {
namespace {

constexpr int kDecimalChars = 5;
constexpr std::int32_t kWordBits = 16;

}  // namespace

std::string FormatWordRadix(std::uint32_t value, std::int32_t bits, std::uint32_t radix) {
    const int digits = std::clamp<std::int32_t>(bits, 1, 32);
    switch (radix) {
        case kRadixDecimal:
            return common::FloatToText(kDecimalChars, 0, static_cast<double>(value));
        case kRadixHex:
            // The division rounds up: 10 bits take 3 hexadecimal digits, and 4 octal ones below.
            return common::IntToHexText(value, (digits + 3) / 4, false);
        case kRadixBinary:
            return common::IntToBinaryText(value, digits);
        case kRadixOctal:
            return common::IntToOctalText(value, (digits + 2) / 3, false);
        default:
            return "BADD";
    }
}

std::optional<std::uint32_t> ParseWordRadix(std::string_view text, std::uint32_t radix) {
    const int base = radix == kRadixHex ? 16 : radix == kRadixBinary ? 2 : radix == kRadixOctal ? 8 : 10;
    // A minus sign anywhere refuses the text before the unsigned conversion sees it.
    if (text.empty() || text.find('-') != std::string_view::npos) return std::nullopt;
    std::uint32_t value = 0;
    if (!common::TextToUInt(text, value, base)) return std::nullopt;
    return value;
}

std::uint32_t AlignedWordValue(std::uint16_t word, std::int32_t bits, std::uint32_t wordAlignment) {
    // Lengths outside 1 to 15 return the slot whole, which also keeps both shifts below in range.
    if (bits <= 0 || bits >= kWordBits) return word;
    // For 10 bits, a left-aligned 0xFFC0 moves down by 6 to 0x3FF.
    const std::uint32_t value = wordAlignment == 0 ? word >> (kWordBits - bits) : word;
    return value & ((1u << bits) - 1);
}

}  // namespace screens::dump
