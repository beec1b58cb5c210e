// A word's text in the four radices, and back, as tables.

#include <gtest/gtest.h>

#include "screens/monitor/dump/WordRadix.h"

namespace {

using namespace screens::dump;

TEST(WordRadix, FormatTable) {
    struct Case {
        std::uint32_t value;
        std::int32_t bits;
        std::uint32_t radix;
        const char* text;
    };
    const Case cases[] = {
        {0xABC, 12, kRadixHex, "ABC"},       {0xABC, 12, kRadixOctal, "5274"},
        {0xABC, 12, 7, "BADD"},              {0xABC, 12, kRadixDecimal, "2748"},
        {0xABC, 12, kRadixBinary, "101010111100"},
        {0xFE6B, 16, kRadixHex, "FE6B"},     {0x0005, 16, kRadixHex, "0005"},
        {65535, 16, kRadixDecimal, "65535"}, {0, 16, kRadixDecimal, "0"},
        {0x0003, 16, kRadixBinary, "0000000000000011"},
        {0x7, 3, kRadixOctal, "7"},          {0x1F, 5, kRadixHex, "1F"},
        {0x1F, 5, kRadixOctal, "37"},        {0x1, 1, kRadixBinary, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatWordRadix(c.value, c.bits, c.radix), c.text)
            << std::hex << c.value << " bits " << std::dec << c.bits << " radix " << c.radix;
    }
}

TEST(WordRadix, ParseTable) {
    struct Case {
        const char* text;
        std::uint32_t radix;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"ABC", kRadixHex, 0xABC}, {"0xabc", kRadixHex, 0xABC}, {"5274", kRadixOctal, 05274},
        {"101", kRadixBinary, 5},  {"2748", kRadixDecimal, 2748}, {"2748", 9, 2748},
        {"12G", kRadixHex, std::nullopt}, {"8", kRadixOctal, std::nullopt},
        {"2", kRadixBinary, std::nullopt}, {"", kRadixDecimal, std::nullopt},
        {"-1", kRadixDecimal, std::nullopt}, {"1.5", kRadixDecimal, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWordRadix(c.text, c.radix), c.value) << c.text;
    // Every 12-bit value goes out and back in each radix.
    for (std::uint32_t radix : {kRadixDecimal, kRadixHex, kRadixBinary, kRadixOctal}) {
        for (std::uint32_t value : {0u, 1u, 0x555u, 0xABCu, 0xFFFu}) {
            EXPECT_EQ(ParseWordRadix(FormatWordRadix(value, 12, radix), radix), value) << radix;
        }
    }
}

// A word shows its own bits: shifted down when left-aligned (eWordAlignment
// 0), and nothing from above them when right-aligned, where a simulated
// word set wider than its length, or a foreign frame source, may put bits.
TEST(WordRadix, AWordShowsItsOwnBits) {
    struct Case {
        std::uint16_t word;
        std::int32_t bits;
        std::uint32_t alignment;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0xABC0, 12, 0, 0xABC}, {0x0ABC, 12, 1, 0xABC}, {0xABC0, 12, 1, 0xBC0},
        {0x01FF, 8, 1, 0xFF},   {0xABC0, 16, 0, 0xABC0}, {0xABC0, 16, 1, 0xABC0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlignedWordValue(c.word, c.bits, c.alignment), c.value)
            << std::hex << c.word << " " << std::dec << c.bits << " bits, alignment " << c.alignment;
    }
    // The text routine alone keeps a wider value's top digits: never fed one.
    EXPECT_EQ(FormatWordRadix(0x1FF, 8, kRadixHex), "1F");
    EXPECT_EQ(FormatWordRadix(AlignedWordValue(0x01FF, 8, 1), 8, kRadixHex), "FF");
}

}  // namespace
