#include <gtest/gtest.h>

#include "screens/setup/bitsync/FspPattern.h"

namespace screens::bitsync {
namespace {

TEST(FspPattern, StripRadixPrefixTakesOnlyALeadingPrefix) {
    struct Case {
        std::uint32_t radix;
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {2, "0xFE6B2840", "FE6B2840"},
        {2, "0XfE6b 2840", "FE6B2840"},
        {2, "$fe6b 2840", "FE6B2840"},
        {2, "0x", "0X"},  // nothing after the prefix: kept
        // A don't-care digit after a digit is no prefix.
        {0, "10X1", "10X1"},
        {2, "10X1", "10X1"},
        {1, "70X7", "70X7"},
        // In binary and octal "0X" is a 0 and a don't-care digit.
        {0, "0X1", "0X1"},
        {1, "0x17", "0X17"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripRadixPrefix(c.radix, c.text), c.stripped) << c.radix << " " << c.text;
    }
}

TEST(FspPattern, TextToBitsInEachRadix) {
    struct Case {
        std::uint32_t radix;
        const char* text;
        std::uint64_t value;
        std::uint64_t dontCare;  // bit i of the value is don't-care
    };
    const Case cases[] = {
        {2, "FE6B2840", 0xFE6B2840ull, 0},
        {2, "FE6BXX40", 0xFE6B0040ull, 0xFF00ull},
        {2, "FFFFFFFFFFFFFFFF", ~0ull, 0},
        {0, "1011", 0xBull, 0},
        {0, "10X1", 0x9ull, 0x2ull},
        {1, "177", 0x7Full, 0},
        {1, "1X7", 0x47ull, 0x38ull},
        // All 22 octal digits of a 64-bit pattern count, down to the last.
        {1, "1777777777777777777776", 0xFFFFFFFFFFFFFFFEull, 0},
        {1, "1234567012345670123456", 01234567012345670123456ull, 0},
        // Leading zeros beyond the width say nothing.
        {2, "000000000000000000FE", 0xFEull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FspBits bits;
        ASSERT_TRUE(FspTextToBits(c.radix, c.text, bits));
        EXPECT_EQ(bits.value, c.value);
        EXPECT_EQ(bits.High32(), static_cast<std::uint32_t>(c.value >> 32));
        EXPECT_EQ(bits.Low32(), static_cast<std::uint32_t>(c.value));
        ASSERT_EQ(bits.binaryText.size(), 64u);
        for (int bit = 0; bit < 64; ++bit) {
            EXPECT_EQ(bits.binaryText[63 - bit], (c.value >> bit & 1) ? '1' : '0') << bit;
            EXPECT_EQ(bits.dontCare[63 - bit], (c.dontCare >> bit & 1)) << bit;
        }
    }
}

TEST(FspPattern, TextsThatDoNotConvertLeaveTheBitsAlone) {
    struct Case {
        std::uint32_t radix;
        const char* text;
    };
    const Case cases[] = {
        {2, "FE6G"},                     // not a hex digit
        {0, "1021"},                     // not a binary digit
        {1, "2777777777777777777777"},   // beyond 64 bits
        {1, "17777777777777777777777"},  // 23 digits
        {2, "1FFFFFFFFFFFFFFFF"},        // 17 digits: the low ones would be lost
        {3, "FF"},                       // no such radix
    };
    for (const Case& c : cases) {
        FspBits bits;
        bits.value = 42;
        EXPECT_FALSE(FspTextToBits(c.radix, c.text, bits)) << c.text;
        EXPECT_EQ(bits.value, 42u) << c.text;
    }
}

}  // namespace
}  // namespace screens::bitsync
