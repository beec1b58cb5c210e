/*
 * These tests pin how pattern texts in binary, octal and hexadecimal are cleaned, parsed and
 * converted. Parsing fills a value, a 64-entry don't-care mask and a 64-digit binary text, and the
 * conversions write fixed-width texts in another radix. The expected results show how a don't-care
 * digit spreads when the digit size changes, and that refused input leaves the outputs as they
 * were. The last two tests tie the standard sync patterns to the parser by reading their texts
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "setup/PatternText.h"

namespace setup {
namespace {

TEST(NormalizePatternTextTest, BlanksMarkersAndCase) {
    // The radix marker and the blanks are dropped and letters become capitals, so the later digit
    // checks see one spelling only.
    EXPECT_EQ(NormalizePatternText("$fe6b 2840"), "FE6B2840");
    EXPECT_EQ(NormalizePatternText("0o177"), "177");
    EXPECT_EQ(NormalizePatternText("0O17 7"), "177");
    EXPECT_EQ(NormalizePatternText(" 1x0 1 "), "1X01");
    // A marker with nothing after it stays.
    EXPECT_EQ(NormalizePatternText("12$"), "12$");
    EXPECT_EQ(NormalizePatternText(""), "");
}

TEST(PatternStringToBitsTest, ValueMaskAndBinaryText) {
    std::string binary;
    DontCareMask mask;
    std::uint64_t value = 0;

    // The parser takes text that is already normalized, and X marks a digit whose bits do not
    // matter.
    ASSERT_TRUE(PatternStringToBits(kRadixHex, "FE6BXX40", binary, mask, value));
    EXPECT_EQ(value, 0xFE6B0040u);
    EXPECT_EQ(binary, std::string(32, '0') + "11111110011010110000000001000000");
    // Mask index 0 is the most significant of the 64 bits. The two X digits of FE6BXX40 cover bits
    // 8 to 15 counted from the low end, which are indices 63 - 15 = 48 to 63 - 8 = 55.
    for (int bit = 0; bit < 64; ++bit) {
        EXPECT_EQ(mask[bit], bit >= 48 && bit < 56 ? 1 : 0) << bit;
    }

    // An octal digit covers the three bits it stands for, at the low end.
    ASSERT_TRUE(PatternStringToBits(kRadixOctal, "7x", binary, mask, value));
    EXPECT_EQ(value, 070u);
    for (int bit = 0; bit < 64; ++bit) {
        EXPECT_EQ(mask[bit], bit >= 61 ? 1 : 0) << bit;
    }

    ASSERT_TRUE(PatternStringToBits(kRadixBinary, "1X0", binary, mask, value));
    // A don't-care bit counts as 0 in the value, so 1X0 gives binary 100, which is 4. The X is bit
    // 1 from the low end and lands at mask index 62.
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(mask[62], 1);
    EXPECT_EQ(mask[61] + mask[63], 0);

    // 22 octal digits hold all 64 bits; a first digit above 1 would need more.
    ASSERT_TRUE(PatternStringToBits(kRadixOctal, "1" + std::string(21, '7'), binary, mask, value));
    // The leading 1 gives one bit and the 21 sevens give 63, so the value is exactly 64 ones.
    EXPECT_EQ(value, UINT64_MAX);
    EXPECT_FALSE(PatternStringToBits(kRadixOctal, "2" + std::string(21, '0'), binary, mask, value));

    // A longer text is cut to its first digits.
    ASSERT_TRUE(PatternStringToBits(kRadixHex, "123456789ABCDEF01", binary, mask, value));
    EXPECT_EQ(value, 0x123456789ABCDEF0u);

    // An empty text is accepted as zero, and the value of the call before must not remain.
    ASSERT_TRUE(PatternStringToBits(kRadixHex, "", binary, mask, value));
    EXPECT_EQ(value, 0u);
}

TEST(PatternStringToBitsTest, RefusesDigitsOutsideTheRadixAndKeepsTheOutputs) {
    // The marker and the blank are refused here although the conversion functions accept both, so
    // a direct caller has to normalize first.
    for (auto [radix, text] :
         {std::pair{kRadixHex, "FG"}, std::pair{kRadixBinary, "102"}, std::pair{kRadixOctal, "18"},
          std::pair{kRadixHex, "$FE"}, std::pair{kRadixHex, " FE"}, std::pair{kRadixHex, "-1"}}) {
        std::string binary = "kept";
        DontCareMask mask{};
        // A mask entry is 0 or 1 after a parse, so 7 reveals even a partial write before the bad
        // digit is found.
        mask[0] = 7;
        std::uint64_t value = 42;
        EXPECT_FALSE(PatternStringToBits(radix, text, binary, mask, value)) << text;
        EXPECT_EQ(binary, "kept");
        EXPECT_EQ(mask[0], 7);
        EXPECT_EQ(value, 42u);
    }
}

// The results are padded to the full 64 bits: 16 hexadecimal, 22 octal or 64 binary digits,
// whatever the length of the input.
TEST(PatternConversionTest, EveryRadixToEveryRadix) {
    struct Case {
        std::uint32_t radix;
        const char* text;
        const char* hex;
        const char* octal;
        const char* binary;  // low 32 digits; the high 32 are zeros in every case
    };
    // An output digit becomes X as soon as one of its bits is don't-care, so known bits can be
    // lost. Octal 7X is 111XXX; regrouped by four that is 0011 and 1XXX, which gives hexadecimal
    // 3X. In the same way the two X digits of FE6BXX40 touch four octal digits.
    const Case cases[] = {
        {kRadixHex, "FE6B2840", "00000000FE6B2840", "0000000000037632624100",
         "11111110011010110010100001000000"},
        {kRadixHex, "$fe6b xx40", "00000000FE6BXX40", "0000000000037632XXXX00",
         "1111111001101011XXXXXXXX01000000"},
        {kRadixOctal, "0o37632624100", "00000000FE6B2840", "0000000000037632624100",
         "11111110011010110010100001000000"},
        {kRadixOctal, "7X", "000000000000003X", "000000000000000000007X",
         "00000000000000000000000000111XXX"},
        {kRadixBinary, "1011000", "0000000000000058", "0000000000000000000130",
         "00000000000000000000000001011000"},
        {kRadixBinary, "1X", "000000000000000X", "000000000000000000000X",
         "0000000000000000000000000000001X"},
    };
    for (const Case& c : cases) {
        std::string hex, octal, binary;
        ASSERT_TRUE(PatternToHexText(c.text, c.radix, hex)) << c.text;
        ASSERT_TRUE(PatternToOctalText(c.text, c.radix, octal)) << c.text;
        ASSERT_TRUE(PatternToBinaryText(c.text, c.radix, binary)) << c.text;
        EXPECT_EQ(hex, c.hex) << c.text;
        EXPECT_EQ(octal, c.octal) << c.text;
        EXPECT_EQ(binary, std::string(32, '0') + c.binary) << c.text;
    }

    std::string out = "kept";
    EXPECT_FALSE(PatternToHexText("12G", kRadixHex, out));
    EXPECT_FALSE(PatternToOctalText("9", kRadixOctal, out));
    EXPECT_EQ(out, "kept");
}

// Patterns of more than 32 bits survive every conversion and back.
TEST(PatternConversionTest, WideValuesRoundTripThroughEveryRadix) {
    // The fixed seed gives the same 200 values on every run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t value = random();
        std::string hex, octal, binary, back;
        char hexText[17];
        std::snprintf(hexText, sizeof hexText, "%016llX", static_cast<unsigned long long>(value));

        // Each step feeds the text of the step before into the next radix, so a bit lost anywhere
        // shows in the final hexadecimal text.
        ASSERT_TRUE(PatternToOctalText(hexText, kRadixHex, octal));
        ASSERT_TRUE(PatternToBinaryText(octal, kRadixOctal, binary));
        ASSERT_TRUE(PatternToHexText(binary, kRadixBinary, back));
        EXPECT_EQ(back, hexText);
        ASSERT_TRUE(PatternToHexText(octal, kRadixOctal, back));
        EXPECT_EQ(back, hexText);

        std::string readBack;
        DontCareMask mask;
        std::uint64_t parsed = 0;
        ASSERT_TRUE(PatternStringToBits(kRadixOctal, octal, readBack, mask, parsed));
        EXPECT_EQ(parsed, value);
    }
}

// Unlike the conversions, these texts are not padded to 64 bits. Seven bits are 1011000, which is
// 58 in hexadecimal, and the eight-bit pattern 10111000 groups as 10 111 000, which is octal 270.
TEST(StandardSyncPatternTest, EachRadixAndLength) {
    std::string text;
    ASSERT_TRUE(StandardSyncPattern(16, kRadixHex, text));
    EXPECT_EQ(text, "EB90");
    ASSERT_TRUE(StandardSyncPattern(32, 5, text));  // any other radix writes hexadecimal
    EXPECT_EQ(text, "FE6B2840");
    ASSERT_TRUE(StandardSyncPattern(7, kRadixHex, text));
    EXPECT_EQ(text, "58");
    ASSERT_TRUE(StandardSyncPattern(7, kRadixBinary, text));
    EXPECT_EQ(text, "1011000");
    ASSERT_TRUE(StandardSyncPattern(9, kRadixBinary, text));
    EXPECT_EQ(text, "101110000");
    ASSERT_TRUE(StandardSyncPattern(8, kRadixOctal, text));
    EXPECT_EQ(text, "270");
    ASSERT_TRUE(StandardSyncPattern(32, kRadixOctal, text));
    EXPECT_EQ(text, "37632624100");

    text = "kept";
    // Lengths 7 to 32 have a pattern; outside that range the call fails and the text stays.
    EXPECT_FALSE(StandardSyncPattern(6, kRadixHex, text));
    EXPECT_FALSE(StandardSyncPattern(33, kRadixBinary, text));
    EXPECT_FALSE(StandardSyncPattern(-1, kRadixOctal, text));
    EXPECT_EQ(text, "kept");
}

// Whatever the radix, the text a standard pattern gives reads back as the
// pattern, within the pattern's own length.
TEST(StandardSyncPatternTest, ReadsBackAsTheSameValue) {
    for (int length = 7; length <= 32; ++length) {
        std::string hex;
        ASSERT_TRUE(StandardSyncPattern(length, kRadixHex, hex));
        std::string ignored;
        DontCareMask mask;
        std::uint64_t expected = 0;
        ASSERT_TRUE(PatternStringToBits(kRadixHex, hex, ignored, mask, expected));
        // The value is compared, not the digit count, because 7 bits need two hexadecimal digits,
        // which could hold 8. The one is 64 bits wide so that a shift by 32 is defined.
        EXPECT_LT(expected, std::uint64_t{1} << length) << length;

        for (std::uint32_t radix : {kRadixBinary, kRadixOctal}) {
            std::string text;
            ASSERT_TRUE(StandardSyncPattern(length, radix, text));
            EXPECT_LE(text.size(), static_cast<std::size_t>(length));
            std::uint64_t value = 0;
            ASSERT_TRUE(PatternStringToBits(radix, text, ignored, mask, value));
            EXPECT_EQ(value, expected) << length << " radix " << radix;
        }
    }
}

}  // namespace
}  // namespace setup
