/*
 * These tests cover lookups that turn codes into texts and names into indices, the choice of a
 * loop bandwidth from bit rate and code, and two statistics on received data. Each compares fixed
 * inputs with known results, with weight on unknown codes, the edges of ranges and divisors of
 * zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "setup/ApiErrorText.h"
#include "setup/CodeNames.h"
#include "setup/FrameStatistics.h"

namespace setup {
namespace {

TEST(ApiErrorTextTest, KnownCodesUnknownCodesAndSuccess) {
    EXPECT_EQ(ApiErrorText(0), "");
    // The texts are compared whole, spelling included, so any rewording has to be made here too.
    EXPECT_EQ(ApiErrorText(2), "ApiOpen() has not been called before any othe call was made");
    EXPECT_EQ(ApiErrorText(15),
              "Decom..There are not enough bits assigned to the sfid word for the number of "
              "minor frames to count that high");
    EXPECT_EQ(ApiErrorText(25), "Simulator has an undeflow condition");
    EXPECT_EQ(ApiErrorText(44), "Bitsync Set Quick React Mode FAILED");
    EXPECT_EQ(ApiErrorText(46), "Bitsync Get Confidence Level FAILED");
    EXPECT_EQ(ApiErrorText(52), "No Wend Installed");
    // Gaps between known codes, such as 4 and 45, get the same text as codes beyond the table or
    // below zero.
    for (int code : {4, 34, 35, 36, 45, 53, 1000, -1}) {
        EXPECT_EQ(ApiErrorText(code), "UNK API ERROR") << code;
    }
}

// Indices count from 0, so a result of 0 means either the first entry or no match, and a caller
// cannot tell which.
TEST(BitsyncNameIndexTest, FirstEqualEntryOrZero) {
    EXPECT_EQ(BitsyncNameIndex(kPcmCodeNames, "INV_RNRZ9"), 31);
    EXPECT_EQ(BitsyncNameIndex(kShortPcmCodeNames, "RNRZ9"), 18);
    EXPECT_EQ(BitsyncNameIndex(kBitsyncInputNames, "SE_INPUT 7 ( J1-35)"), 6);
    EXPECT_EQ(BitsyncNameIndex(kLoopBandwidthNamesA, "3.0"), 16);
    EXPECT_EQ(BitsyncNameIndex(kLoopBandwidthNamesB, "0.01"), 7);
    EXPECT_EQ(BitsyncNameIndex(kBitsyncStatusNames, "LOCK"), 2);
    EXPECT_EQ(BitsyncNameIndex(kBitsyncModelNames, "0x0"), 6);
    // Exact comparison only: no case folding, no trimming.
    EXPECT_EQ(BitsyncNameIndex(kPcmCodeNames, "nrzm"), 0);
    EXPECT_EQ(BitsyncNameIndex(kPcmCodeNames, "NRZM "), 0);
    EXPECT_EQ(BitsyncNameIndex(kBitsyncInputNames, "SE_INPUT 1"), 0);
}

TEST(LoopBandwidthForBitRateTest, ClassBoundaries) {
    constexpr std::uint32_t kNrzl = 0, kBiol = 3, kRnrz11 = 14, kInvNrzm = 18, kRz = 12;
    struct Case {
        std::uint32_t rate;
        std::uint32_t code;
        std::int32_t expected;
    };
    // For NRZ names each step begins at the listed rate: 400,009 is class 0 and 400,010 is class
    // 1. The other codes have lower steps, changing just above 200,000. Beyond 25,000,000 both
    // fall back to 0.
    const Case cases[] = {
        {49, kNrzl, 0},       {50, kNrzl, 0},        {400009, kNrzl, 0},   {400010, kNrzl, 1},
        {800010, kNrzl, 2},   {1600100, kNrzl, 3},   {3200099, kNrzl, 3},  {3200100, kNrzl, 4},
        {5000100, kNrzl, 5},  {10001000, kNrzl, 6},  {25000000, kNrzl, 6}, {25000001, kNrzl, 0},
        {400010, kRnrz11, 1}, {400010, kInvNrzm, 1},  // "NRZ" anywhere in the name
        {200000, kBiol, 0},   {200001, kBiol, 1},    {700001, kBiol, 2},   {1200001, kBiol, 3},
        {2500001, kRz, 4},    {4000001, kRz, 5},     {9000001, kRz, 6},    {25000001, kBiol, 0},
        {1024000, kBiol, 2},  {400010, 99, 1},  // a code without a name follows the other codes'
                                                // steps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoopBandwidthForBitRate(c.rate, c.code), c.expected)
            << c.rate << " code " << c.code;
    }
}

TEST(FrameStatisticsTest, OnesPercentSkipsTheHeader) {
    // Five header words come first, so the data are the last two: one of all ones and one of
    // zeros. That is 16 ones in 32 bits, or 50 percent; counting from the header would give 100.
    const std::uint16_t frame[] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000};
    EXPECT_DOUBLE_EQ(FrameOnesPercent(frame, 2, 16), 50.0);
    EXPECT_DOUBLE_EQ(FrameOnesPercent(frame, 1, 16), 100.0);
    EXPECT_DOUBLE_EQ(FrameOnesPercent(frame, 2, 8), 100.0);  // bits counted as given
    // No words or no bits per word gives 0 instead of a division by zero.
    EXPECT_EQ(FrameOnesPercent(frame, 0, 16), 0.0);
    EXPECT_EQ(FrameOnesPercent(frame, 2, 0), 0.0);
}

TEST(FrameStatisticsTest, LinkAnalysisErrorRate) {
    BitsyncOptionsRecord status;
    std::memset(&status, 0, sizeof status);
    // With no bits counted the rate is 0, not the NaN of 0 / 0.
    EXPECT_EQ(CalcLinkAnalysisErrorRate(status), 0.0);
    status.ErrorCount = 3;
    // Read as a signed 32-bit number this count would be negative, and so would the rate.
    status.BitCount = 4000000000u;  // unsigned counts beyond the signed range
    EXPECT_DOUBLE_EQ(CalcLinkAnalysisErrorRate(status), 3.0 / 4.0e9);
}

}  // namespace
}  // namespace setup
