/*
 * Finds how much of a text is a number and, for integers, its magnitude. ScanInteger and
 * DecimalPrefixLength both step over blanks and one sign, then take digits until a character does
 * not fit. An end or length of 0 means that no digit was found, even if blanks or a sign were
 * passed.
 */
#include "common/NumberScan.h"

namespace common {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanksAndSign(std::string_view text, bool* negative) {
    std::size_t i = 0;
    while (i < text.size() && IsCBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (negative) *negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Without a hexadecimal digit after the x the prefix is not taken: "0xg" scans as the digit 0 and
// stops at the x.
bool HasHexPrefix(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
           RadixDigitValue(text[i + 2]) < 16;
}

}  // namespace

int RadixDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

bool IsCBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

ScannedInteger ScanInteger(std::string_view text, int radix) {
    ScannedInteger scan;
    if (radix < 0 || radix == 1 || radix > 36) {
        scan.valid = false;
        return scan;
    }
    std::size_t i = SkipBlanksAndSign(text, &scan.negative);
    if ((radix == 16 || radix == 0) && HasHexPrefix(text, i)) {
        radix = 16;
        i += 2;
    } else if (radix == 0) {
        radix = i < text.size() && text[i] == '0' ? 8 : 10;
    }
    const std::size_t firstDigit = i;
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    for (; i < text.size(); ++i) {
        const int digit = RadixDigitValue(text[i]);
        if (digit >= radix) break;
        const auto r = static_cast<std::uint64_t>(radix);
        const auto d = static_cast<std::uint64_t>(digit);
        // The test comes before the multiplication because the product could wrap. Once saturated,
        // the magnitude stays at kMax while further digits still move the end.
        scan.magnitude = scan.magnitude > (kMax - d) / r ? kMax : scan.magnitude * r + d;
    }
    scan.end = i > firstDigit ? i : 0;
    return scan;
}

std::size_t DecimalPrefixLength(std::string_view text) {
    std::size_t i = SkipBlanksAndSign(text, nullptr);
    std::size_t digits = 0;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDecimalDigit(text[j])) {
            while (j < text.size() && IsDecimalDigit(text[j])) ++j;
            // The exponent is taken only when it has a digit: "1e+" keeps length 1.
            i = j;
        }
    }
    return i;
}

}  // namespace common
