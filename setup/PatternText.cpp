/*
 * Rewrites sync-pattern texts from one radix to another by way of a 64-bit value and a mask with
 * one entry per bit. A text is normalized, parsed into value and mask, written out as full-width
 * digits of the target radix, and then overlaid with "X" where the mask says so. Standard patterns
 * come from a table and take the same route, starting as hexadecimal text. No state is kept
 * between calls, and callers' outputs are assigned only once the work has succeeded.
 */
#include "setup/PatternText.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/TextEdit.h"
#include "platform/AsciiCase.h"

namespace setup {

namespace {

constexpr int kPatternBits = 64;

// How a radix writes the 64-bit value. An octal text has 22 digits, 66 bits:
// its first digit holds the value's top bit after two bits that are always 0.
struct RadixLayout {
    int base;
    int digits;
    int bitsPerDigit;

    // The first value bit (from the most significant) that digit i covers.
    int FirstBit(int digit) const {
        // Subtracts the layout's surplus bits, which only octal has: 22 * 3 - 64 = 2. Octal digit
        // 0 thus starts at bit -2, digit 1 at bit 1 and digit 21 at bit 61, while binary and
        // hexadecimal digits start at digit * bitsPerDigit.
        return digit * bitsPerDigit - (digits * bitsPerDigit - kPatternBits);
    }
};

RadixLayout LayoutOf(std::uint32_t radix) {
    switch (radix) {
        case kRadixBinary:
            return {2, 64, 1};
        case kRadixOctal:
            return {8, 22, 3};
        default:
            return {16, 16, 4};
    }
}

void MarkDigit(const RadixLayout& layout, int digit, DontCareMask& mask) {
    const int first = layout.FirstBit(digit);
    // Octal digit 0 spans bits -2 to 0; starting at 0 skips the two bits that do not exist, which
    // would otherwise index outside the mask.
    for (int bit = std::max(first, 0); bit < first + layout.bitsPerDigit; ++bit) {
        mask[static_cast<std::size_t>(bit)] = 1;
    }
}

// One marked bit is enough, so a conversion can widen a don't-care: a binary text whose last digit
// alone is "X" gives a last hexadecimal digit of "X", and converting that back marks four bits.
bool DigitIsDontCare(const RadixLayout& layout, int digit, const DontCareMask& mask) {
    const int first = layout.FirstBit(digit);
    for (int bit = std::max(first, 0); bit < first + layout.bitsPerDigit; ++bit) {
        if (mask[static_cast<std::size_t>(bit)] != 0) {
            return true;
        }
    }
    return false;
}

std::uint32_t High32(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }
std::uint32_t Low32(std::uint64_t value) { return static_cast<std::uint32_t>(value); }

// The value as all the digits of the layout, zero-padded.
std::string ValueDigits(const RadixLayout& layout, std::uint64_t value) {
    // Each branch must return exactly layout.digits characters, leading zeros included, because
    // callers use a character's index as the digit number for FirstBit.
    switch (layout.base) {
        case 2:
            return common::IntToBinaryText(High32(value), 32) +
                   common::IntToBinaryText(Low32(value), 32);
        case 8: {
            // Octal groups of 30 bits fit the 32-bit formatter: 2 + 10 + 10 digits.
            constexpr std::uint64_t kThirtyBits = 0x3FFFFFFF;
            // The shift by 60 leaves four bits, at most 15 or octal 17, so two digits are enough.
            return common::IntToOctalText(static_cast<std::uint32_t>(value >> 60), 2, false) +
                   common::IntToOctalText(static_cast<std::uint32_t>(value >> 30 & kThirtyBits), 10,
                                          false) +
                   common::IntToOctalText(static_cast<std::uint32_t>(value & kThirtyBits), 10,
                                          false);
        }
        default:
            return common::IntToHexText(High32(value), 8, false) +
                   common::IntToHexText(Low32(value), 8, false);
    }
}

bool ConvertPattern(std::string_view text, std::uint32_t fromRadix, std::uint32_t toRadix,
                    std::string& out) {
    std::string binaryText;
    DontCareMask mask;
    std::uint64_t value = 0;
    if (!PatternStringToBits(fromRadix, NormalizePatternText(text), binaryText, mask, value)) {
        return false;
    }
    const RadixLayout layout = LayoutOf(toRadix);
    std::string digits = ValueDigits(layout, value);
    for (int digit = 0; digit < layout.digits; ++digit) {
        if (DigitIsDontCare(layout, digit, mask)) {
            digits[static_cast<std::size_t>(digit)] = 'X';
        }
    }
    // Assigned last, after the final use of the input, so text may be a view into the same string
    // as out.
    out = std::move(digits);
    return true;
}

// Index = length - 7; each pattern sits in the low length bits.
constexpr std::array<std::uint32_t, 26> kStandardPatterns = {
    0x58,      0xB8,       0x170,      0x370,      0x5B8,     0xB60,     0x1D60,
    0x39A0,    0x7650,     0xEB90,     0x1E6A0,    0x3CD40,   0x7CCA0,   0xEDE20,
    0x1DD2C0,  0x3CDA80,   0x7AE680,   0xFAF320,   0x1F2DC40, 0x3E9AC40, 0x7D69980,
    0xF5E5980, 0x1EBCCD00, 0x3EBCCD00, 0x7F37D420, 0xFE6B2840};
// Length 7 maps to index 0 and length 32 to index 25, the last entry; this has to change if the
// table gains shorter patterns.
constexpr int kShortestStandardPattern = 7;

// The min keeps the subtraction from wrapping below zero: a count beyond the text's size returns
// the whole text.
std::string LastDigits(const std::string& digits, std::size_t count) {
    return digits.substr(digits.size() - std::min(count, digits.size()));
}

}  // namespace

std::string NormalizePatternText(std::string_view text) {
    std::string normalized = common::RemoveChar(' ', text);
    for (std::string_view marker : {"$", "o", "O"}) {
        std::string remainder = common::TextAfter(normalized, marker);
        // An empty remainder leaves the text as it was, so each marker is looked for in what the
        // previous one left.
        if (!remainder.empty()) {
            normalized = std::move(remainder);
        }
    }
    return platform::AsciiUppered(normalized);
}

bool PatternStringToBits(std::uint32_t radix, std::string_view text, std::string& binaryText,
                         DontCareMask& mask, std::uint64_t& value) {
    const RadixLayout layout = LayoutOf(radix);
    // Full width ties a digit's index to its bits: hexadecimal "FE6B2840" gets eight zeros in
    // front, so its "F" is digit 8 and covers bits 32-35.
    std::string digits = common::PadLeft(layout.digits, '0', text);
    DontCareMask marks{};
    for (int digit = 0; digit < layout.digits; ++digit) {
        char& c = digits[static_cast<std::size_t>(digit)];
        if (c == 'X' || c == 'x') {
            // The number parser must see only real digits, so the mark is kept in the mask and the
            // digit itself counts as 0.
            c = '0';
            MarkDigit(layout, digit, marks);
        }
    }
    std::uint64_t parsed = 0;
    if (!common::BinaryTextToInt(digits, parsed, layout.base)) {
        return false;
    }
    // The first of 22 octal digits carries only the top bit, so 0 and 1 are its only valid values;
    // a 2 followed by 21 zeros would be 2 to the power 64. A leading "X" passes, having become 0
    // above.
    if (layout.base == 8 && digits.front() > '1') {
        return false;  // beyond 64 bits
    }
    binaryText = ValueDigits(LayoutOf(kRadixBinary), parsed);
    mask = marks;
    value = parsed;
    return true;
}

bool PatternToHexText(std::string_view text, std::uint32_t radix, std::string& out) {
    return ConvertPattern(text, radix, kRadixHex, out);
}

bool PatternToBinaryText(std::string_view text, std::uint32_t radix, std::string& out) {
    return ConvertPattern(text, radix, kRadixBinary, out);
}

bool PatternToOctalText(std::string_view text, std::uint32_t radix, std::string& out) {
    return ConvertPattern(text, radix, kRadixOctal, out);
}

// Each radix starts from the same eight-digit hexadecimal text. The conversion results need no
// check, since text made from a table value always parses.
bool StandardSyncPattern(int length, std::uint32_t radix, std::string& text) {
    const int index = length - kShortestStandardPattern;
    if (index < 0 || index >= static_cast<int>(kStandardPatterns.size())) {
        return false;
    }
    const std::string hex =
        common::IntToHexText(kStandardPatterns[static_cast<std::size_t>(index)], 8, false);
    std::string digits;
    switch (radix) {
        case kRadixBinary:
            PatternToBinaryText(hex, kRadixHex, digits);
            // Keeps the low length digits of the 64: length 7 holds 0x58 and gives "1011000".
            text = LastDigits(digits, static_cast<std::size_t>(length));
            break;
        case kRadixOctal:
            // Only the digits the length needs, so that every reader of the
            // record's octal text, however many digits it takes, reads the value.
            PatternToOctalText(hex, kRadixHex, digits);
            // Adding 2 before dividing rounds up: length 7 needs (7 + 2) / 3 = 3 digits, and 0x58
            // gives "130".
            text = LastDigits(digits, static_cast<std::size_t>((length + 2) / 3));
            break;
        default:
            text = common::TrimLeftChar('0', hex);
            break;
    }
    return true;
}

}  // namespace setup
