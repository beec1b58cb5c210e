/*
 * Checks number formatting and parsing through tables of exact inputs and outputs. The formatting
 * half covers length caps, rounding, padding and values that cannot be shown. The parsing half
 * looks at two results for most calls, the returned flag and the number stored, because a text
 * with trailing characters still stores what was read before them. The floating-point table is
 * shared with the last test, which runs it again under a decimal-comma locale and expects
 * identical texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/NumberText.h"
#include "support/ScopedLocale.h"

namespace common {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- numbers to text --------------------------------------------------------

struct FloatCase {
    // Upper limit on the length of the whole text, the point included. 123456789.5 with nine
    // decimals would need 19 characters, so at 18 the last zero is dropped.
    int maxChars;
    int decimals;
    double value;
    const char* text;
};

const FloatCase kFloatCases[] = {
    {16, 0, -5.0, "-5"},
    {18, 9, 0.1, "0.100000000"},
    {4, 2, 123.456, "123."},  // cut after four characters, no rounding
    {18, 9, 123456789.5, "123456789.50000000"},
    {16, 0, 2147483647.0, "2147483647"},
    {16, 0, -2147483648.0, "-2147483648"},
    {16, 0, 4294967295.0, "4294967295"},
    {16, 0, 2.5, "3"},  // halves away from zero
    {16, 0, -2.5, "-3"},
    {18, 9, 0.0009765625, "0.000976563"},  // an exact tie at the ninth decimal
    {16, 2, 0.006, "0.01"},                // rounding reaches a new leading digit
    {16, 2, 9.996, "10.00"},
    {16, 0, -0.4, "0"},  // no minus sign on a zero
    {18, 9, 0.0, "0.000000000"},
    {30, 20, 0.1, "0.100000000000000006"},  // 18 decimals at most, 18 digits
    {30, 2, 1e20, "1E+20"},                 // beyond 18 integer digits
    {30, 0, 123456789012345678.0, "123456789012345680"},
    {0, 3, 1.0, ""},
    {10, 2, kNaN, "Nan"},
    {10, 2, kInf, "Nan"},
};

TEST(FloatToText, CasesFromTheFormatRules) {
    for (const auto& c : kFloatCases) {
        EXPECT_EQ(FloatToText(c.maxChars, c.decimals, c.value), c.text)
            << c.maxChars << ", " << c.decimals << ", " << c.value;
    }
}

// The first argument counts mantissa digits, the second the least number of exponent digits.
// 0.000012 with 4 and 2 gives "1.200E-05". An exponent width of 0 still prints one digit, a single
// mantissa digit keeps its point ("2.E+00"), and 9.96 at two digits rounds up to 10, which moves
// the exponent to give "1.0E+01".
TEST(FloatToSciText, ExponentForm) {
    EXPECT_EQ(FloatToSciText(4, 2, 0.000012), "1.200E-05");
    EXPECT_EQ(FloatToSciText(4, 2, -123456.0), "-1.235E+05");
    EXPECT_EQ(FloatToSciText(3, 0, 5.0), "5.00E+0");
    EXPECT_EQ(FloatToSciText(2, 4, 0.0), "0.0E+0000");
    EXPECT_EQ(FloatToSciText(2, 2, 9.96), "1.0E+01");
    EXPECT_EQ(FloatToSciText(1, 2, 1.5), "2.E+00");
    EXPECT_EQ(FloatToSciText(4, 2, kNaN), "NaN");
    EXPECT_EQ(FloatToSciText(4, 2, -kInf), "NaN");
}

struct RadixCase {
    std::uint32_t value;
    int width;
    bool prefix;
    const char* text;
};

// The width counts digits without the prefix. Too many digits lose the low end, not the high one:
// 0x12345 at width 4 gives "1234". A negative width acts as zero, yet the prefix is still written.
TEST(IntToHexText, WidthPadsAndCaps) {
    const RadixCase cases[] = {
        {1023, 8, true, "0x000003FF"},
        {0x12345, 4, false, "1234"},
        {255, 2, true, "0xFF"},
        {255, 0, false, ""},
        {255, -3, true, "0x"},
        {0xDEADBEEF, 8, false, "DEADBEEF"},
        {0, 1, false, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntToHexText(c.value, c.width, c.prefix), c.text);
}

// The cap keeps the leading digits here too: 37777777777 at width 3 gives "377". Eleven digits
// hold any 32-bit value.
TEST(IntToOctalText, WidthPadsAndCaps) {
    EXPECT_EQ(IntToOctalText(8, 4, true), "o0010");
    EXPECT_EQ(IntToOctalText(0xFFFFFFFF, 11, false), "37777777777");
    EXPECT_EQ(IntToOctalText(1023, 11, false), "00000001777");
    EXPECT_EQ(IntToOctalText(0xFFFFFFFF, 3, false), "377");
}

TEST(IntToBinaryText, CutsAndPads) {
    EXPECT_EQ(IntToBinaryText(5, 6), "000101");
    EXPECT_EQ(IntToBinaryText(0x3F, 6), "111111");
    EXPECT_EQ(IntToBinaryText(0x1FF, 8), "00011111");  // hex 1FF is cut to 1F first
    EXPECT_EQ(IntToBinaryText(1023, 32), std::string(22, '0') + std::string(10, '1'));
    EXPECT_EQ(IntToBinaryText(0xFFFFFFFF, 32), std::string(32, '1'));
    EXPECT_EQ(IntToBinaryText(1, 1), "1");
    EXPECT_EQ(IntToBinaryText(7, 0), "");
}

// A character that is not an accepted digit gives "0000", so the result alone does not tell a
// caller that the input was bad.
TEST(NibbleToBinaryText, UpperCaseDigitsOnly) {
    EXPECT_EQ(NibbleToBinaryText('A'), "1010");
    EXPECT_EQ(NibbleToBinaryText('a'), "0000");
    EXPECT_EQ(NibbleToBinaryText('9'), "1001");
    EXPECT_EQ(NibbleToBinaryText('F'), "1111");
    EXPECT_EQ(NibbleToBinaryText('G'), "0000");
}

// The middle argument neither pads nor cuts: 1e300 at width 5 still yields 301 integer digits, the
// point and one decimal, 303 characters. A decimal count outside the supported range gives
// "INVALID" instead of a number.
TEST(FormatFixedStd, DecimalsWithoutPadding) {
    EXPECT_EQ(FormatFixedStd(3.14159, 10, 2), "3.14");
    EXPECT_EQ(FormatFixedStd(-2.5, 8, 0), "-2");  // printf rounds exact halves to even
    EXPECT_EQ(FormatFixedStd(1e300, 5, 1).size(), 303u);
    EXPECT_EQ(FormatFixedStd(1.0, 5, 100), "INVALID");
    EXPECT_EQ(FormatFixedStd(1.0, 5, -1), "INVALID");
}

TEST(BoolToYesNo, Texts) {
    EXPECT_EQ(BoolToYesNo(true), "YES");
    EXPECT_EQ(BoolToYesNo(false), "NO");
}

// ---- text to numbers --------------------------------------------------------

struct IntCase {
    const char* text;
    int radix;
    // The expected return value: true when nothing was left unread. The number in `value` is
    // expected in either case.
    bool whole;
    std::int32_t value;
};

// Values past the 32-bit limits are clamped and still count as whole. An empty text is whole with
// value 0, but blanks alone or a lone sign are not. Radix 0 chooses by prefix, so "017" is octal
// 15, and radixes 1 and 37 are refused with 0 stored.
TEST(TextToInt, StrtolRulesOnThirtyTwoBits) {
    const IntCase cases[] = {
        {"12 ", 10, false, 12},
        {"", 10, true, 0},
        {"2147483648", 10, true, 2147483647},
        {"-2147483649", 10, true, -2147483647 - 1},
        {"99999999999999999999999", 10, true, 2147483647},
        {"  -42", 10, true, -42},
        {"+7", 10, true, 7},
        {"   ", 10, false, 0},
        {"-", 10, false, 0},
        {"12abc", 10, false, 12},
        {"0x1F", 16, true, 31},
        {"1F", 16, true, 31},
        {"1F", 10, false, 1},
        {"0x", 16, false, 0},
        {"0x1F", 0, true, 31},
        {"017", 0, true, 15},
        {"101", 2, true, 5},
        {"12", 1, false, 0},
        {"12", 37, false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so each one also proves that the output was written, even where the
        // call returns false.
        std::int32_t value = -99;
        EXPECT_EQ(TextToInt(c.text, value, c.radix), c.whole) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(TextToInt, EmbeddedNulInAStringIsATrailingCharacter) {
    std::int32_t value = 0;
    // The explicit length 3 keeps the NUL in the string. Reading stops after "12" with one
    // character left, hence false with 12 stored.
    EXPECT_FALSE(TextToInt(std::string("12\0", 3), value));
    EXPECT_EQ(value, 12);
}

struct UIntCase {
    const char* text;
    int radix;
    bool whole;
    std::uint32_t value;
};

// A minus sign negates modulo 2^32, so "-4294967295" becomes 1. The magnitude is checked before
// that: "-4294967296" is already too large and gives the maximum. These rows hold the limit at 32
// bits even where the C library's unsigned long has 64.
TEST(TextToUInt, StrtoulRulesOnThirtyTwoBits) {
    const UIntCase cases[] = {
        {"0x10", 16, true, 16},
        {"-1", 10, true, 4294967295u},
        {"4294967295", 10, true, 4294967295u},
        {"4294967296", 10, true, 4294967295u},
        {"-4294967295", 10, true, 1u},
        {"-4294967296", 10, true, 4294967295u},
        {"FFFFFFFF", 16, true, 0xFFFFFFFFu},
        {"1FFFFFFFF", 16, true, 0xFFFFFFFFu},
        {"777", 8, true, 511u},
        {"8", 8, false, 0u},
        {" 12", 10, true, 12u},
    };
    for (const auto& c : cases) {
        std::uint32_t value = 99;
        EXPECT_EQ(TextToUInt(c.text, value, c.radix), c.whole) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Narrowing drops the high bits without reporting it: 70000 - 65536 = 4464, 300 - 256 = 44, and
// the low byte of -129 is 0x7F, or 127. The return value speaks only of unread characters, so
// callers must check the range themselves.
TEST(TextToNarrow, KeepTheLowBits) {
    std::uint16_t u16 = 0;
    EXPECT_TRUE(TextToUShort("70000", u16, 10));
    EXPECT_EQ(u16, 4464);
    EXPECT_TRUE(TextToUShort("-1", u16, 10));
    EXPECT_EQ(u16, 0xFFFF);
    std::int8_t s8 = 0;
    EXPECT_TRUE(TextToSByte("300", s8));
    EXPECT_EQ(s8, 44);
    EXPECT_TRUE(TextToSByte("-129", s8));
    EXPECT_EQ(s8, 127);
    EXPECT_FALSE(TextToSByte("5x", s8));
    EXPECT_EQ(s8, 5);
}

struct DoubleCase {
    const char* text;
    bool whole;
    double value;
};

// An incomplete exponent is left unread: "1e" gives 1 and false. Names such as "inf" and
// hexadecimal floats, which strtod would take, store 0. Underflow to zero counts as success,
// unlike overflow in the next test.
TEST(TextToDouble, DecimalSyntaxOnly) {
    const DoubleCase cases[] = {
        {"1.5", true, 1.5},    {"  -2.25e2", true, -225.0}, {"", true, 0.0},
        {".5", true, 0.5},     {"5.", true, 5.0},           {"1e", false, 1.0},
        {"1e+", false, 1.0},   {"1.5 ", false, 1.5},        {"1,5", false, 1.0},
        {"inf", false, 0.0},   {"nan", false, 0.0},         {"0x1p3", false, 0.0},
        {"1e-400", true, 0.0}, {"+.e1", false, 0.0},
    };
    for (const auto& c : cases) {
        double value = -99.0;
        EXPECT_EQ(TextToDouble(c.text, value), c.whole) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The whole text is read here, yet the result is false, so false does not always mean trailing
// characters. The stored infinity keeps the sign.
TEST(TextToDouble, OutOfRangeFailsWithTheCLibrarysValue) {
    double value = 0.0;
    EXPECT_FALSE(TextToDouble("1e999", value));
    EXPECT_EQ(value, kInf);
    EXPECT_FALSE(TextToDouble("-1e999", value));
    EXPECT_EQ(value, -kInf);
}

struct WideCase {
    const char* text;
    int radix;
    bool ok;
    std::uint64_t value;
};

// Each radix has its own rules. Hexadecimal uses at most 16 digits and rejects a bad character;
// decimal accepts "abc" as 0 and clamps to the signed 64-bit maximum; 22 octal sevens make 66
// bits, of which the top two are lost.
TEST(BinaryTextToInt, PaddedWholeTextInItsRadix) {
    const WideCase cases[] = {
        {"FFFFFFFF00000001", 16, true, 0xFFFFFFFF00000001ull},
        {"FFFFFFFF000000012", 16, true, 0xFFFFFFFF00000001ull},  // only the first 16 digits
        {"1F", 16, true, 0x1F},
        {"12x", 16, false, 0},
        {"1f", 16, true, 0x1F},
        {"77777777777", 8, true, 8589934591ull},
        {"1777777777777777777777", 8, true, 0xFFFFFFFFFFFFFFFFull},
        {"7777777777777777777777", 8, true, 0xFFFFFFFFFFFFFFFFull},  // 66 bits, low 64 kept
        {"123", 10, true, 123},
        {"abc", 10, true, 0},
        {"  -5", 10, true, static_cast<std::uint64_t>(-5)},
        {"99999999999999999999", 10, true, 0x7FFFFFFFFFFFFFFFull},
        {"", 2, true, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t value = 99;
        const bool ok = BinaryTextToInt(c.text, value, c.radix);
        EXPECT_EQ(ok, c.ok) << c.text;
        // What a failed conversion leaves in the output is not fixed for these rows, so it is
        // compared only on success.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Thirty-three ones make 2^33 - 1, one bit more than a 32-bit result could hold.
    std::uint64_t ones = 0;
    EXPECT_TRUE(BinaryTextToInt(std::string(33, '1'), ones, 2));
    EXPECT_EQ(ones, 0x1FFFFFFFFull);
    // An unsupported radix leaves the output alone, whereas TextToInt stores 0 for one.
    std::uint64_t untouched = 7;
    EXPECT_FALSE(BinaryTextToInt("12", untouched, 7));
    EXPECT_EQ(untouched, 7u);
}

// Reading stops at the first character outside the radix: "1012" is read as binary 101, which is
// 5, and "778" as octal 77, which is 63.
TEST(TextToRadixValue, LeadingValidCharacters) {
    EXPECT_EQ(TextToUIntBase2("1012"), 5u);
    EXPECT_EQ(TextToUIntBase8("778"), 63u);
    EXPECT_EQ(TextToUIntBase16("0xFFz"), 255u);
    // The flag starts opposite to the expected answer before each call, so both calls must set it
    // themselves.
    bool ok = true;
    EXPECT_EQ(TextToByteBase16("zz", ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextToByteBase16("7F", ok), 0x7Fu);
    EXPECT_TRUE(ok);
}

// ---- the same texts whatever the process locale ------------------------------

TEST(NumberTextUnderDecimalComma, FormatsAndParsesWithAPoint) {
    test::DecimalCommaLocale locale;
    // Without a decimal-comma locale in force the checks below would pass and prove nothing, so
    // the test stops here.
    ASSERT_TRUE(locale.Active()) << "no decimal-comma locale (de_DE) could be had";
    for (const auto& c : kFloatCases) {
        EXPECT_EQ(FloatToText(c.maxChars, c.decimals, c.value), c.text) << c.value;
    }
    EXPECT_EQ(FloatToSciText(4, 2, 0.000012), "1.200E-05");
    EXPECT_EQ(FormatFixedStd(3.14159, 10, 2), "3.14");
    double value = 0.0;
    EXPECT_TRUE(TextToDouble("1.5", value));
    EXPECT_EQ(value, 1.5);
    // Even where the locale writes a comma, it ends the number: 1 is stored and ",5" stays unread.
    EXPECT_FALSE(TextToDouble("1,5", value));
    EXPECT_EQ(value, 1.0);
}

}  // namespace
}  // namespace common
