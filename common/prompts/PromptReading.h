#pragma once

// What the numeric prompts do with a typed text, without a display: the
// dialog's texts, the reading of decimal, radix, "0x", exponent and (signed
// only) k/m/g suffix forms, and the range test with its warning beep. The
// dialogs in common/qt/ are thin over these.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The text of a value in a radix, leading zeros and prefixes trimmed: 255
// gives "FF" (16), "377" (8), "11111111" (2) and "255" (any other radix);
// 0 gives "0". Radix 16 and 2 show the 32-bit pattern of negative values.
std::string IntToRadixText(int radix, std::int32_t value);

// Mantissa "e" exponent (the first "e", else the first "E"), both decimal,
// an empty part reading as 0: "1.5e3" gives 1500, "7e" gives 7. The product
// is rounded (halves down) and saturates at the 32-bit limits. False, value
// untouched, when the text has no such form or the product is not finite
// ("1e999", "0e999").
bool SciTextToInt(std::string_view text, std::int32_t& value);

// How a prompt opens, from its value, limits and radix.
struct PromptTexts {
    std::string caption;    // "Input Range " + lower + " - " + upper
    std::string valueText;  // the value's text: typing it again changes nothing
    std::string startText;  // what the edit shows first
    int radix = 10;         // -16 (hex display) becomes 16
    bool hexDisplay = false;
};
PromptTexts SignedPromptTexts(std::int32_t value, std::int32_t upper, std::int32_t lower,
                              int radix);
PromptTexts UnsignedPromptTexts(std::uint32_t value, std::uint32_t upper, std::uint32_t lower,
                                int radix);

// One typed text read as a number.
enum class TextReading {
    Number,      // stored
    Unreadable,  // no rule takes the text
    NotFinite,   // an exponent form whose value is infinite or not a number
};

// Signed: k, m, g (or K, M, G) become 3, 6 and 9 zeros where they stand; a
// text beginning "0x" is hexadecimal; otherwise the exponent form (never in
// radix 16, where "1E" is a number), then an integer in the radix. Integers
// follow strtol (leading blanks and a sign, the whole text, an empty text is
// 0) and saturate at the 32-bit limits. The value is stored only for Number.
TextReading ReadSignedText(std::string text, int radix, std::int32_t& value);
// Unsigned: the same without suffixes, integers by the strtoul rules, the
// exponent form saturating at 0 and 4294967295.
TextReading ReadUnsignedText(std::string_view text, int radix, std::uint32_t& value);

// The end of a prompt: `typed` is the edit's text, or null when the operator
// cancelled (the value's text then stands). A text other than the value's
// text is read; an unreadable one returns false and leaves the value; a
// non-finite one also sounds the warning beep and shows the caption's range
// in a "WARNING" box. Then the range test, limits inclusive in either order:
// a value outside sounds the warning beep and becomes the nearer limit.
bool FinishSignedPrompt(const PromptTexts& texts, const std::string* typed, std::int32_t& value,
                        std::int32_t upper, std::int32_t lower);
bool FinishUnsignedPrompt(const PromptTexts& texts, const std::string* typed, std::uint32_t& value,
                          std::uint32_t upper, std::uint32_t lower);

}  // namespace common
