/*
 * Checks the conversions between numbers and text at their edges: full widths, overflow, signs,
 * prefixes and unreadable input. Parsing reports success by its return value and delivers the
 * number through a reference, so the tests preset that variable to see whether a refusal touched
 * it. Hexadecimal text is read in halves of eight digits, and several cases exist only because of
 * that. One table of FormatNumber cases runs twice, the second time under a locale with a decimal
 * comma, and must give the same texts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "driver/library/NumberTexts.h"
#include "support/ScopedLocale.h"

namespace driver {
namespace {

// 32 is the edge case: shifting a 32-bit one by 32 places is undefined in C++, so the full mask
// cannot come from a plain shift and subtract.
TEST(LowBitMask, OneToThirtyTwoBits) {
    EXPECT_EQ(LowBitMask(1), 1u);
    EXPECT_EQ(LowBitMask(16), 0xFFFFu);
    EXPECT_EQ(LowBitMask(31), 0x7FFFFFFFu);
    EXPECT_EQ(LowBitMask(32), 0xFFFFFFFFu);
}

TEST(FormatHex, SharedWithTheCommonHexText) {
    EXPECT_EQ(FormatHex(0x1A, 4, true), "0x001A");
    // When there are more digits than asked for, the leading ones stay: 12345 cut to four is 1234,
    // not 2345.
    EXPECT_EQ(FormatHex(0x12345, 4, false), "1234");
    EXPECT_EQ(FormatBinaryText(5), std::string(29, '0') + "101");
}

// For a text that fails, the value is what parsing leaves behind. It is compared only in radix 16,
// where 1G leaves the 1 read before the bad digit.
struct ParseCase {
    const char* text;
    int radix;
    bool ok;
    std::uint64_t value;
};

TEST(ParseNumberText, HalvesByStrtoulRules) {
    // A half is eight characters, so FFFFFFFF00000001 splits evenly. In -0000001 the sign belongs
    // to the low half alone: negation wraps within 32 bits to FFFFFFFF and the upper half stays
    // zero. The decimal -1 is read as one number and fills all 64 bits.
    const ParseCase cases[] = {
        {"1F", 16, true, 0x1F},
        {"1G", 16, false, 0x1},
        {"FFFFFFFF00000001", 16, true, 0xFFFFFFFF00000001ull},
        {"-1", 10, true, ~0ull},
        {"  42abc", 10, true, 42},
        // Where the halves' strtoul rules differ from the whole-text reading:
        {"-0000001", 16, true, 0xFFFFFFFFull},  // a sign opening a half
        {"0x00001F", 16, true, 0x1F},           // a prefix opening a half
        {"  00001F", 16, true, 0x1F},           // blanks opening a half
        {"1234 678", 16, false, 0x1234},        // a blank inside a half
        // Octal is one 22-digit number, not two 11-digit halves.
        {"77777777777", 8, true, 8589934591ull},
        {"40000000000", 8, true, 0x100000000ull},
        {"1777777777777777777777", 8, true, ~0ull},
        {"78", 8, false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t value = 12345;
        EXPECT_EQ(ParseNumberText(c.text, value, c.radix), c.ok) << c.text << " radix " << c.radix;
        // A failed octal or decimal text makes no promise about the value, so nothing is compared
        // for it.
        if (c.ok || c.radix == 16) {
            EXPECT_EQ(value, c.value) << c.text << " radix " << c.radix;
        }
    }
    // 33 binary digits are one more than a half holds: the first lands in the upper 32 bits and
    // the other 32 fill the lower.
    std::uint64_t ones = 0;
    EXPECT_TRUE(ParseNumberText(std::string(33, '1'), ones, 2));
    EXPECT_EQ(ones >> 32, 1u);
    EXPECT_EQ(ones & 0xFFFFFFFFu, 0xFFFFFFFFu);
    std::uint64_t untouched = 9;
    // An unsupported radix is refused before the value is touched.
    EXPECT_FALSE(ParseNumberText("12", untouched, 7));
    EXPECT_EQ(untouched, 9u);
}

// One digit more than the width would be cut off and its cut value taken
// for the whole; such a text is not parsed, and the value is left alone.
TEST(ParseNumberText, RefusesATextLongerThanItsWidth) {
    // The widths are 16 hexadecimal, 64 binary and 22 octal digits. Every character counts,
    // leading zeros and the 0x prefix included, so 0x000000000000001F is refused at 18 characters
    // although its number is small.
    const struct {
        std::string text;
        int radix;
    } cases[] = {
        {"123456789ABCDEF01", 16},
        {"00000000000000001", 16},
        {"0x000000000000001F", 16},
        {std::string(65, '1'), 2},
        {"0" + std::string(64, '1'), 2},
        {"17777777777777777777777", 8},
        {"00000000000000000000001", 8},
    };
    for (const auto& c : cases) {
        std::uint64_t value = 12345;
        EXPECT_FALSE(ParseNumberText(c.text, value, c.radix)) << c.text << " radix " << c.radix;
        EXPECT_EQ(value, 12345u) << c.text << " radix " << c.radix;
    }
    // Exactly the width still reads.
    std::uint64_t value = 0;
    EXPECT_TRUE(ParseNumberText("123456789ABCDEF0", value, 16));
    EXPECT_EQ(value, 0x123456789ABCDEF0ull);
    EXPECT_TRUE(ParseNumberText(std::string(64, '1'), value, 2));
    EXPECT_EQ(value, ~0ull);
    EXPECT_TRUE(ParseNumberText("1777777777777777777777", value, 8));
    EXPECT_EQ(value, ~0ull);
    // Decimal has no width: it reads to the first non-digit as before.
    EXPECT_TRUE(ParseNumberText("123456789012345678901234", value, 10));
    // The 24-digit text exceeds 64 bits. It still counts as read, and the value stops at the
    // largest signed 64-bit number.
    EXPECT_EQ(value, 0x7FFFFFFFFFFFFFFFull);
}

TEST(ParseNumberText, DiffersFromTheCommonReadingOnlyWhereTheHalvesSaySo) {
    // The common reading accepts digits only.
    std::uint64_t value = 0;
    // The x is no digit to the common reading, while strtoul accepts 0x at the start of a half.
    EXPECT_FALSE(common::BinaryTextToInt("0x00001F", value, 16));
    EXPECT_TRUE(ParseNumberText("0x00001F", value, 16));
    // Three of these texts are read by both functions and 12x is refused by both. Values are
    // compared only after success, as a refusal may leave different remains.
    for (const char* text : {"123", "DEADBEEF", "FFFFFFFFFFFFFFFF", "12x"}) {
        std::uint64_t a = 0, b = 0;
        const bool ok = common::BinaryTextToInt(text, a, 16);
        EXPECT_EQ(ParseNumberText(text, b, 16), ok) << text;
        if (ok) {
            EXPECT_EQ(a, b) << text;
        }
    }
}

TEST(FormatHex64, SixteenDigitsOrOverflow) {
    EXPECT_EQ(FormatHex64(255.0, 16, true), "0x00000000000000FF");
    EXPECT_EQ(FormatHex64(-1.0, 16, false), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(FormatHex64(4294967296.0, 16, false), "0000000100000000");
    EXPECT_EQ(FormatHex64(255.9, 16, false), "00000000000000FF");
    EXPECT_EQ(FormatHex64(4294967296.0, 8, false), "00000001");  // the leading 8 of 16
    // Doubles just below 2^64 lie 2048 apart, so this is the largest one that fits; the next, 2^64
    // itself, overflows. On the negative side -2^63 still fits and its neighbour 2048 lower does
    // not.
    EXPECT_EQ(FormatHex64(18446744073709549568.0, 16, false), "FFFFFFFFFFFFF800");
    EXPECT_EQ(FormatHex64(-9223372036854775808.0, 16, false), "8000000000000000");
    EXPECT_EQ(FormatHex64(18446744073709551616.0, 16, false), "OVERFLOW");
    EXPECT_EQ(FormatHex64(-9223372036854777856.0, 16, false), "OVERFLOW");
    // NaN gives the bare word even though the prefix was asked for.
    EXPECT_EQ(FormatHex64(std::numeric_limits<double>::quiet_NaN(), 16, true), "OVERFLOW");
}

struct FormatNumberCase {
    double value;
    int digits, decimals;
    const char* text;
};

// The value is first rounded to the significant digits, then given its decimals: 1.239 with 3
// digits becomes 1.24, and 4 decimals make it 1.2400. With no decimals the fraction is cut, so
// 3.75 gives 3. A value that needs an exponent, such as 1e20 at 5 digits, gets no decimals
// appended.
const FormatNumberCase kFormatNumberCases[] = {
    {212.0, 10, 0, "212"},
    {1.5, 10, 3, "1.500"},
    {1.23456, 10, 2, "1.23"},
    {1.239, 3, 4, "1.2400"},
    {1024000.0, 10, 0, "1024000"},
    {-0.5, 5, 0, "-0"},
    {3.75, 10, 0, "3"},
    {7.0, 5, 2, "7.00"},
    {1e20, 5, 2, "1e+20"},
    {std::numeric_limits<double>::infinity(), 5, 2, "INVALID"},
};

TEST(FormatNumber, SignificantDigitsThenDecimals) {
    for (const auto& c : kFormatNumberCases) {
        EXPECT_EQ(FormatNumber(c.value, c.digits, c.decimals), c.text) << c.value;
    }
}

// The library's log texts keep a point whatever the process locale.
TEST(FormatNumber, SameUnderADecimalCommaLocale) {
    test::DecimalCommaLocale locale;
    // Without such a locale the comparisons below would pass and prove nothing, so the test stops
    // here.
    ASSERT_TRUE(locale.Active()) << "no decimal-comma locale (de_DE) could be had";
    for (const auto& c : kFormatNumberCases) {
        EXPECT_EQ(FormatNumber(c.value, c.digits, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(FormatHex64(4294967296.5, 16, true), "0x0000000100000000");
    std::uint64_t value = 0;
    EXPECT_TRUE(ParseNumberText(" -12", value, 10));
    EXPECT_EQ(value, static_cast<std::uint64_t>(-12));
}

}  // namespace
}  // namespace driver
