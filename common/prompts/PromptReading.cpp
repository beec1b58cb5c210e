/*
 * Turns the text typed at a numeric prompt into a 32-bit value and prepares the strings the prompt
 * opens with. One set of templates serves signed and unsigned numbers, with a small traits type
 * supplying the integer reading and formatting that differ. The prompt's texts are built first
 * from the value, limits and radix, and the same texts then go to the finishing step, which
 * compares, reads and clamps. The caller's value is written only after a successful read or when
 * the range test moves it.
 */
#include "common/prompts/PromptReading.h"

#include <cmath>
#include <limits>

#include "common/NumberOps.h"
#include "common/NumberText.h"
#include "common/Speaker.h"
#include "common/TextEdit.h"
#include "platform/UiHooks.h"

namespace common {
namespace {

// The two prompt types differ only in how integers are read and shown.
template <class T>
struct PromptType;

template <>
struct PromptType<std::int32_t> {
    static bool ReadInteger(std::string_view text, int radix, std::int32_t& value) {
        return TextToInt(text, value, radix);
    }
    static std::string ValueText(int radix, std::int32_t value) {
        return IntToRadixText(radix, value);
    }
    // Without hex display the signed edit opens empty, so OK on an untouched edit reads an empty
    // text, not the current value.
    static std::string StartText(const PromptTexts& texts) {
        return texts.hexDisplay ? "0x" + texts.valueText : std::string();
    }
};

template <>
struct PromptType<std::uint32_t> {
    static bool ReadInteger(std::string_view text, int radix, std::uint32_t& value) {
        return TextToUInt(text, value, radix);
    }
    static std::string ValueText(int radix, std::uint32_t value) {
        // These radices show the bit pattern, so the signed formatter serves. Decimal must stay
        // off that path, because the cast turns 4294967295 into -1.
        if (radix == 2 || radix == 8 || radix == 16)
            return IntToRadixText(radix, static_cast<std::int32_t>(value));
        return std::to_string(value);
    }
    static std::string StartText(const PromptTexts& texts) {
        return (texts.hexDisplay ? "0x" : "") + texts.valueText;
    }
};

// The product of the exponent form, false when the text has none.
bool ExponentProduct(std::string_view text, double& product) {
    // A lower-case "e" wins wherever it stands: "2E3e1" splits into "2E3" and "1", not at the
    // first letter.
    std::size_t letter = text.find('e');
    if (letter == std::string_view::npos) letter = text.find('E');
    if (letter == std::string_view::npos) return false;
    double mantissa = 0, exponent = 0;
    if (!TextToDouble(text.substr(0, letter), mantissa) ||
        !TextToDouble(text.substr(letter + 1), exponent)) {
        return false;
    }
    // The power can overflow to infinity, and zero times infinity is not a number, so callers must
    // test the product with isfinite before rounding it.
    product = mantissa * std::pow(10.0, exponent);
    return true;
}

// Nearest whole number, halves down, held inside the type's range.
template <class T>
T SaturatingRound(double x) {
    // 2.5 gives ceil(2.0) = 2, 2.6 gives ceil(2.1) = 3 and -2.5 gives ceil(-3.0) = -3.
    const double rounded = std::ceil(x - 0.5);
    // The limits are tested before the cast because converting a double outside the type's range
    // is undefined. For the unsigned type a product of -4 ends here as 0.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

template <class T>
TextReading ReadText(std::string_view text, int radix, T& value) {
    // Reads into a local, so a text that fails leaves the caller's value as it was.
    T read = 0;
    // The prefix is tested before the exponent form; otherwise "0x1E" would be split at its "E".
    // Only a lower-case "x" is recognised here.
    if (text.starts_with("0x")) {
        if (!PromptType<T>::ReadInteger(text, 16, read)) return TextReading::Unreadable;
    } else if (double product = 0; radix != 16 && ExponentProduct(text, product)) {
        if (!std::isfinite(product)) return TextReading::NotFinite;
        read = SaturatingRound<T>(product);
    } else if (!PromptType<T>::ReadInteger(text, radix, read)) {
        return TextReading::Unreadable;
    }
    value = read;
    return TextReading::Number;
}

template <class T>
PromptTexts TextsFor(T value, T upper, T lower, int radix) {
    PromptTexts texts;
    texts.hexDisplay = radix == -16;
    texts.radix = texts.hexDisplay ? 16 : radix;
    // The value's text must be set before the start text, which is built from it.
    texts.valueText = PromptType<T>::ValueText(texts.radix, value);
    texts.startText = PromptType<T>::StartText(texts);
    // Only radix 16 shows its limits in hexadecimal; prompts in radix 2 or 8 go through the same
    // number formatting as decimal ones.
    auto limitText = [&texts](T limit) {
        return texts.radix == 16 ? IntToHexText(static_cast<std::uint32_t>(limit), 8, true)
                                 : FloatToText(16, 0, static_cast<double>(limit));
    };
    texts.caption = "Input Range " + limitText(lower) + " - " + limitText(upper);
    return texts;
}

template <class T, class Read>
bool Finish(const PromptTexts& texts, const std::string* typed, T& value, T upper, T lower,
            Read read) {
    // A cancelled prompt takes the value's own text, so it skips the reading below but still goes
    // through the range test.
    const std::string& text = typed ? *typed : texts.valueText;
    // Text equal to the value's text is not read at all. This matters for negative values in radix
    // 16, whose 32-bit pattern would not read back as the same signed number.
    if (text != texts.valueText) {
        T number = 0;
        switch (read(text, number)) {
            case TextReading::Unreadable:
                return false;
            case TextReading::NotFinite:
                SpeakerWarningBeep();
                platform::ShowMessageBox(texts.caption, "WARNING",
                                         platform::kMbOk | platform::kMbIconExclamation);
                return false;
            case TextReading::Number:
                value = number;
                break;
        }
    }
    const double asDouble = static_cast<double>(value);
    // With limits 0 and 255 a value of 300 beeps and becomes 255, and the prompt still succeeds.
    if (!InRangeDouble(asDouble, static_cast<double>(lower), static_cast<double>(upper))) {
        SpeakerWarningBeep();
        value = static_cast<T>(
            LimitDouble(static_cast<double>(lower), static_cast<double>(upper), asDouble));
    }
    return true;
}

}  // namespace

std::string IntToRadixText(int radix, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text;
    switch (radix) {
        case 2:
            text = IntToBinaryText(bits, 32);
            break;
        case 16:
            text = IntToHexText(bits, 32, true);
            break;
        case 8:
            text = IntToOctalText(bits, 32, true);
            break;
        default:
            text = FloatToText(16, 0, value);
            break;
    }
    // The order matters: the first pass takes the zero of a prefix, the next two its letter, and
    // the last the zeros behind it, so "0x00FF" goes through "x00FF" and "00FF" to "FF". A zero
    // value loses every digit, hence the fallback below.
    for (char trimmed : {'0', 'x', 'o', '0'}) text = TrimLeftChar(trimmed, text);
    return text.empty() ? "0" : text;
}

bool SciTextToInt(std::string_view text, std::int32_t& value) {
    double product = 0;
    if (!ExponentProduct(text, product) || !std::isfinite(product)) return false;
    value = SaturatingRound<std::int32_t>(product);
    return true;
}

PromptTexts SignedPromptTexts(std::int32_t value, std::int32_t upper, std::int32_t lower,
                              int radix) {
    return TextsFor(value, upper, lower, radix);
}

PromptTexts UnsignedPromptTexts(std::uint32_t value, std::uint32_t upper, std::uint32_t lower,
                                int radix) {
    return TextsFor(value, upper, lower, radix);
}

TextReading ReadSignedText(std::string text, int radix, std::int32_t& value) {
    static constexpr struct {
        char lower, upper;
        const char* zeros;
    } kSuffixes[] = {{'g', 'G', "000000000"}, {'m', 'M', "000000"}, {'k', 'K', "000"}};
    // The zeros are inserted as text, once for each suffix, before any radix applies: "2k" becomes
    // "2000", which is 8192 in radix 16, and "1k5" becomes "10005".
    for (const auto& suffix : kSuffixes) {
        std::size_t at = text.find(suffix.lower);
        if (at == std::string::npos) at = text.find(suffix.upper);
        if (at != std::string::npos) text.replace(at, 1, suffix.zeros);
    }
    return ReadText(text, radix, value);
}

TextReading ReadUnsignedText(std::string_view text, int radix, std::uint32_t& value) {
    return ReadText(text, radix, value);
}

bool FinishSignedPrompt(const PromptTexts& texts, const std::string* typed, std::int32_t& value,
                        std::int32_t upper, std::int32_t lower) {
    return Finish(texts, typed, value, upper, lower,
                  [&texts](const std::string& text, std::int32_t& number) {
                      // Uses the radix stored in the texts, where -16 has already become 16.
                      return ReadSignedText(text, texts.radix, number);
                  });
}

bool FinishUnsignedPrompt(const PromptTexts& texts, const std::string* typed, std::uint32_t& value,
                          std::uint32_t upper, std::uint32_t lower) {
    return Finish(texts, typed, value, upper, lower,
                  [&texts](const std::string& text, std::uint32_t& number) {
                      return ReadUnsignedText(text, texts.radix, number);
                  });
}

}  // namespace common
