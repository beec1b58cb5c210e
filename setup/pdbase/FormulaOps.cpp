/*
 * Turns formula text into a list of operation codes with 16-bit values. The text is cut at each
 * ';', the piece is matched against kRules, its number is parsed by WholeNumber and held to the
 * rule's range, and the result is appended. A piece that fails a step is passed over without
 * stopping the rest, so the list can be shorter than the text suggests.
 */
#include "setup/pdbase/FormulaOps.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "common/NumberScan.h"
#include "common/TextEdit.h"
#include "setup/pdbase/ParamTexts.h"

namespace setup {

namespace {

// The range applies to a number that was given; valueOptional lets a piece without one through
// with the value 0.
struct OpRule {
    std::string_view name;
    FormulaOpCode code;
    std::uint32_t lowest;
    std::uint32_t highest;
    bool valueOptional;
};

// In the order they are tried: "OR" before "ROR" is how the format reads.
constexpr OpRule kRules[] = {
    {"XOR", kOpXor, 0, 65535, false},      {"AND", kOpAnd, 0, 65535, false},
    {"OR", kOpOr, 0, 65535, false},        {"ROR", kOpRor, 0, 16, false},
    {"ROL", kOpRol, 0, 16, false},         {"SHR", kOpShr, 0, 16, false},
    {"SHL", kOpShl, 0, 16, false},         {"MULT", kOpMult, 1, 65535, false},
    {"DIV", kOpDiv, 1, 65535, false},      {"ADD", kOpAdd, 0, 65535, false},
    {"SUB", kOpSub, 0, 65535, false},      {"BYTESWAP", kOpByteSwap, 0, 65535, true},
    {"INVERT", kOpInvert, 0, 65535, true},
};

// Every character a digit of the radix (no sign, no blank); saturates.
std::optional<std::uint64_t> WholeNumber(std::string_view digits, int radix) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = common::RadixDigitValue(c);
        if (digit >= radix) return std::nullopt;
        // Tests for overflow before multiplying. Once the value reaches UINT64_MAX it stays there,
        // so an overlong number ends at the rule's highest value instead of wrapping to a small
        // one.
        value = value > (UINT64_MAX - digit) / radix ? UINT64_MAX : value * radix + digit;
    }
    return value;
}

}  // namespace

void BuildFormulaOpList(std::string_view text, FormulaOpList& list) {
    list = FormulaOpList{};
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view piece = text.substr(0, end);
        // The last piece has no ';' after it, so the cut is held to the text's length; the text
        // then becomes empty and the loop ends.
        text.remove_prefix(std::min(end + 1, text.size()));

        // The first rule in table order wins, wherever its name stands in the piece. "XOR" must
        // therefore precede "OR", which it contains.
        const OpRule* rule = std::find_if(
            std::begin(kRules), std::end(kRules),
            [&](const OpRule& r) { return piece.find(r.name) != std::string_view::npos; });
        if (rule == std::end(kRules)) continue;

        // Cuts by the name's length from the start of the piece, not from where the name was
        // found: "AND 0xFF" leaves "0xFF", while " AND 5" leaves "D5", which is dropped as no
        // number.
        const std::string valueText =
            common::RemoveChar(' ', piece.substr(std::min(rule->name.size(), piece.size())));
        std::uint64_t value = 0;
        if (valueText.empty()) {
            if (!rule->valueOptional) continue;
        } else {
            // Whatever precedes "0x" is ignored, and "0x" with no digits after it drops the piece.
            const std::size_t hex = valueText.find("0x");
            const auto number = hex == std::string::npos
                                    ? WholeNumber(valueText, 10)
                                    : WholeNumber(std::string_view(valueText).substr(hex + 2), 16);
            if (!number) continue;
            // Out-of-range numbers are limited, not refused: "SHL 20" is kept as 16 and "MULT 0"
            // as 1. No rule goes above 65535, so the narrowing below loses nothing.
            value = std::clamp<std::uint64_t>(*number, rule->lowest, rule->highest);
        }
        if (list.Count < static_cast<std::uint32_t>(kMaxFormulaOps)) {
            list.Code[list.Count] = rule->code;
            list.Value[list.Count] = static_cast<std::uint16_t>(value);
            ++list.Count;
        }
    }
}

}  // namespace setup
