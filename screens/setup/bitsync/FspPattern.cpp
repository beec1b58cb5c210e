/*
 * Cleaning and reading are separate steps: StripRadixPrefix drops blanks and the prefix, then
 * FspTextToBits holds the cleaned text to the radix's width before PatternStringToBits reads it.
 */
#include "screens/setup/bitsync/FspPattern.h"

#include <cctype>

namespace screens::bitsync {
namespace {

// 22 octal digits span 66 bits, so a text can pass the width test and still be too large a value;
// PatternStringToBits has to refuse that.
constexpr std::size_t DigitsOf(std::uint32_t radix) {
    return radix == setup::kRadixBinary ? 64 : radix == setup::kRadixOctal ? 22 : 16;
}

bool StartsWithHexPrefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::string StripRadixPrefix(std::uint32_t radix, std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != ' ') compact += c;
    }
    // Blanks are gone by now, so "0 x1F" still shows its prefix and gives "1F".
    std::string_view rest(compact);
    if (radix == setup::kRadixHex && StartsWithHexPrefix(rest)) rest.remove_prefix(2);
    return setup::NormalizePatternText(rest);
}

bool FspTextToBits(std::uint32_t radix, std::string_view text, FspBits& bits) {
    if (radix > setup::kRadixHex) return false;
    // Leading zeros beyond the width say nothing; any other digit there would be cut.
    const std::size_t width = DigitsOf(radix);
    while (text.size() > width && text.front() == '0') text.remove_prefix(1);
    if (text.size() > width) return false;
    // Read into a local, so a refusal leaves the caller's bits untouched.
    FspBits read;
    if (!setup::PatternStringToBits(radix, text, read.binaryText, read.dontCare, read.value)) {
        return false;
    }
    bits = std::move(read);
    return true;
}

}  // namespace screens::bitsync
