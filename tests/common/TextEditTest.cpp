/*
 * Pins down with fixed inputs the helpers that pad, trim, replace and split text, the search and
 * replacement by one-based position, and the small integer and floating-point helpers. The tests
 * share no state and can run in any order. Several text helpers both change their argument and
 * return the result, so those tests compare the two.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/NumberOps.h"
#include "common/OneBasedText.h"
#include "common/TextEdit.h"

namespace common {
namespace {

TEST(TextEdit, PaddingFillsOrCuts) {
    EXPECT_EQ(PadRight(5, '*', "ab"), "ab***");
    EXPECT_EQ(PadRight(2, '*', "abcd"), "ab");
    // A cut keeps the leading characters even when padding goes on the left: width 2 turns "12345"
    // into "12", not "45".
    EXPECT_EQ(PadLeft(2, '0', "12345"), "12");
    EXPECT_EQ(PadLeft(5, '0', "12"), "00012");
    EXPECT_EQ(PadLeft(-1, '0', "12"), "");
    std::string text = "7";
    FitToWidth(3, ' ', text);
    EXPECT_EQ(text, "  7");
}

TEST(TextEdit, RemovingAndTrimming) {
    EXPECT_EQ(RemoveChar(' ', " a b  c "), "abc");
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\n"), "ab");
    EXPECT_EQ(TrimLeftChar('0', "000120"), "120");
    EXPECT_EQ(TrimLeftChar('0', "000"), "");
    std::string text = "1.5000";
    EXPECT_EQ(TrimRightChar(text, '0'), "1.5");
    EXPECT_EQ(text, "1.5");
}

TEST(TextEdit, ReplaceCharWritesBackOnlyIntoANonEmptyString) {
    std::string text = "a_b__";
    // With true the blanks left at the end go too: "a_b__" becomes "a b" plus two blanks, then "a
    // b".
    EXPECT_EQ(ReplaceChar(text, '_', ' ', true), "a b");
    EXPECT_EQ(text, "a b");
    text = "a_b_";
    EXPECT_EQ(ReplaceChar(text, '_', '-', false), "a-b-");
    std::string empty;
    EXPECT_EQ(ReplaceChar(empty, '_', '-', false), "");
}

TEST(TextEdit, TextAroundAPart) {
    // Both functions split at the first match. A part that is not found gives an empty text, and
    // so does a match at the very start for TextBefore, so the result alone cannot tell these
    // apart.
    EXPECT_EQ(TextAfter("key=value=x", "="), "value=x");
    EXPECT_EQ(TextBefore("key=value=x", "="), "key");
    EXPECT_EQ(TextBefore("abc", "x"), "");
    EXPECT_EQ(TextAfter("abc", "x"), "");
    EXPECT_EQ(TextAfter("abc", ""), "");
    EXPECT_EQ(TextBefore("=def", "="), "");
}

TEST(OneBasedText, PositionsCountFromOne) {
    // The start position limits the search only; the result still counts from the beginning of the
    // whole text. From 3 on, the second "bc" is found at 5.
    EXPECT_EQ(PosFrom("abcabc", "bc", 3), 5);
    EXPECT_EQ(PosFrom("abcabc", "bc", 1), 2);
    EXPECT_EQ(PosFrom("abcabc", "bc", -4), 2);
    EXPECT_EQ(PosFrom("abc", "x", 1), -1);
    EXPECT_EQ(PosFrom("abc", "c", 4), -1);
    EXPECT_EQ(PosFrom("abc", "", 1), -1);
}

TEST(OneBasedText, ReplaceAtRemovesThenInserts) {
    struct Case {
        int position;
        int count;
        const char* text;
        const char* inserted;
        const char* result;
    };
    // Position 4 of "abc" is one past the end, so the text is appended, and a count of 9 stops at
    // the end. Position 0 inserts in front and removes nothing, although the count is 2.
    const Case cases[] = {
        {2, 2, "abcde", "XY", "aXYde"}, {1, 0, "abc", ">", ">abc"}, {4, 9, "abc", "!", "abc!"},
        {0, 2, "abc", "<", "<abc"},     {3, 9, "abcde", "", "ab"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReplaceAt(c.position, c.count, text, c.inserted), c.result);
        EXPECT_EQ(text, c.result);
    }
}

TEST(NumberOps, BitsAndAbsoluteValue) {
    EXPECT_EQ(AbsInt(-5), 5);
    // The lowest 32-bit value has no positive counterpart and comes back unchanged.
    EXPECT_EQ(AbsInt(-2147483647 - 1), -2147483647 - 1);
    EXPECT_TRUE(IsBitSet(0x80000000u, 31));
    EXPECT_TRUE(IsBitSet(0x2u, 33));  // bit number mod 32
    EXPECT_FALSE(IsBitSet(0x2u, 0));
    // 36 mod 32 is 4, hence 0x10.
    EXPECT_EQ(SetBit(0, 36), 0x10u);
    EXPECT_EQ(CountBits(0xFFFFFFFFu), 32);
    EXPECT_EQ(CountBits(0x80000001u), 2);
    EXPECT_EQ(BitWidth(0), 0);
    EXPECT_EQ(BitWidth(1), 1);
    EXPECT_EQ(BitWidth(0x80000000u), 32);
}

TEST(NumberOps, RangesInEitherOrder) {
    EXPECT_EQ(LimitDouble(11.0, 3.0, 20.0), 11.0);
    // LimitDouble takes the value last, after two limits in either order; InRangeDouble takes it
    // first. NaN is limited to the lower bound but is in no range.
    EXPECT_EQ(LimitDouble(3.0, 11.0, -1.0), 3.0);
    EXPECT_EQ(LimitDouble(3.0, 11.0, 5.0), 5.0);
    EXPECT_EQ(LimitDouble(11.0, 3.0, std::nan("")), 3.0);
    EXPECT_TRUE(InRangeDouble(3.0, 11.0, 3.0));
    EXPECT_TRUE(InRangeDouble(11.0, 11.0, 3.0));
    EXPECT_FALSE(InRangeDouble(11.5, 3.0, 11.0));
    EXPECT_FALSE(InRangeDouble(std::nan(""), 3.0, 11.0));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomMasked(0x0F) & ~0x0F, 0);
}

}  // namespace
}  // namespace common
