// The window's texts, lamps and soft-bit histogram as tables.
#include <gtest/gtest.h>

#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/tarn/TarnTexts.h"

namespace screens::tarn {
namespace {

using panels::kBlack;
using panels::kGreen;
using panels::kGrey;
using panels::kRed;
using panels::kYellow;

// The unit changes at 1'000 and at 1'000'000: below the first the rate prints as a whole number,
// above it with two rounded decimals. So 999 stays "999 bps", 999'990 is still in K, and
// 12'345'678 / 1'000'000 = 12.345678 prints as "12.35M bps".
TEST(TarnTexts, RatesFirmwareAndNames) {
    const std::pair<std::int64_t, const char*> rates[] = {
        {300, "300 bps"},           {999, "999 bps"},           {1'000, "1.00K bps"},
        {2'400, "2.40K bps"},       {999'990, "999.99K bps"},   {1'000'000, "1.00M bps"},
        {12'345'678, "12.35M bps"}, {45'000'000, "45.00M bps"}, {0, "0 bps"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(RateText(rate), text) << rate;
    // The version is the word's eight hex digits, leading zeros kept, with a dot between the upper
    // and lower 16 bits: 0x0001ABCD splits into 0001 and ABCD.
    EXPECT_EQ(FirmwareText(0x20240115), "2024.0115");
    EXPECT_EQ(FirmwareText(0x0001ABCD), "0001.ABCD");
    EXPECT_EQ(WithoutLeadingBlanks("   BSYNC_LOOPBACK_TEST"), "BSYNC_LOOPBACK_TEST");
    // A null pointer has to give an empty text rather than be read.
    EXPECT_EQ(WithoutLeadingBlanks(nullptr), "");
    // One flag for each impedance item, in menu order: the first four belong to single-ended
    // inputs and the last two to differential ones, so an input's name enables one group and
    // disables the other.
    const std::array<bool, kImpedances> singleEnded = {true, true, true, true, false, false};
    const std::array<bool, kImpedances> differential = {false, false, false, false, true, true};
    EXPECT_EQ(ImpedanceItemsEnabled("SINGLE_ENDED_ONE_INPUT"), singleEnded);
    EXPECT_EQ(ImpedanceItemsEnabled("DIFFERENTIAL_PAIR_INPUT"), differential);
}

TEST(TarnTexts, LampsFollowTheStatusFlags) {
    struct Case {
        std::int32_t laEnabled, laLocked;
        std::int64_t errors, bits;
        std::uint32_t bertLamp;
        const char* ber;
    };
    // The rows pin the order of the checks: link analysis off wins even over a set lock flag, and
    // only then do lock and errors count. The error rate is errors / bits, 1 / 1000 = 1.00E-03,
    // and with no bits counted it stays "0.0" instead of dividing by zero.
    const Case cases[] = {
        {0, 1, 0, 1000, kGrey, "0.0"},   // link analysis off
        {1, 0, 0, 1000, kRed, "0.0"},    // not locked
        {1, 1, 0, 1000, kGreen, "0.0"},  // locked, no errors
        {1, 1, 5, 0, kYellow, "0.0"},    // errors but no bits counted
        {1, 1, 1, 1000, kYellow, "1.00E-03"},
    };
    for (const Case& c : cases) {
        TarnStatusReading reading;
        reading.laEnabled = c.laEnabled;
        reading.laLocked = c.laLocked;
        reading.bertErrors = c.errors;
        reading.bertBits = c.bits;
        const TarnStatusView view = ComposeTarnStatus(reading, 0);
        EXPECT_EQ(view.bertLamp, c.bertLamp) << c.laEnabled << c.laLocked << c.errors;
        EXPECT_EQ(view.ber, c.ber);
    }
    TarnStatusReading flags;
    EXPECT_EQ(ComposeTarnStatus(flags, 0).putLamp, kGrey);
    EXPECT_EQ(ComposeTarnStatus(flags, 0).qualLamp, kGrey);
    EXPECT_EQ(ComposeTarnStatus(flags, 0).thresLamp, kGrey);
    // The flags do not share a sense: a set voltageBad turns its lamp red, while the other two
    // turn green when set. Unset, all three are grey.
    flags.voltageBad = flags.signalQuality = flags.threshold = 1;
    EXPECT_EQ(ComposeTarnStatus(flags, 0).putLamp, kRed);
    EXPECT_EQ(ComposeTarnStatus(flags, 0).qualLamp, kGreen);
    EXPECT_EQ(ComposeTarnStatus(flags, 0).thresLamp, kGreen);
}

TEST(TarnTexts, EsN0RatesAndIdentity) {
    TarnStatusReading reading;
    // Two decimals are shown above -10. From -10 down the text stops at "-10.0" with one decimal,
    // so -42.0 reads the same as -10.0.
    const std::pair<double, const char*> esN0[] = {
        {12.5, "12.50"}, {-3.25, "-3.25"}, {-10.0, "-10.0"}, {-42.0, "-10.0"}};
    for (const auto& [value, text] : esN0) {
        reading.esN0 = value;
        EXPECT_EQ(ComposeTarnStatus(reading, 0).esN0, text) << value;
    }
    // The offset is the gap between the rate passed in and the measured one: 2'000'000 - 1'999'000
    // = 1000. The measured rate itself rounds from 1.999 to "2.00M bps", so only the offset
    // reveals the difference. The blank after "Hz" is part of the text.
    reading.symbolRateRead = true;
    reading.symbolRate = 1'999'000;
    TarnStatusView view = ComposeTarnStatus(reading, 2'000'000);
    EXPECT_TRUE(view.measuredRateShown);
    EXPECT_EQ(view.measuredRate, "2.00M bps");
    EXPECT_EQ(view.offsetFrequency, "1000 Hz ");
    // symbolRate still holds 1'999'000, but without the read flag it counts as 0, so the offset
    // becomes the whole 2'000'000.
    reading.symbolRateRead = false;
    view = ComposeTarnStatus(reading, 2'000'000);
    EXPECT_FALSE(view.measuredRateShown);
    EXPECT_EQ(view.offsetFrequency, "2000000 Hz ");
    EXPECT_FALSE(view.identityShown);
    // The FPGA version has a condition of its own: a read identity with only the DSP word filled
    // in leaves it hidden.
    reading.identityRead = true;
    reading.dspFirmware = 0x00010203;
    view = ComposeTarnStatus(reading, 0);
    EXPECT_TRUE(view.identityShown);
    EXPECT_FALSE(view.fpgaShown);
    EXPECT_EQ(view.dspVersion, "0001.0203");
}

// Packs the eight counts into one word, s[0] in the lowest byte and s[7] in the highest, so 10 and
// 20 in front give 0x140A in the low 16 bits. Entries must lie in 0 to 255, or they would spill
// into their neighbours' bytes.
std::uint64_t SoftBits(std::array<int, 8> s) {
    std::uint64_t value = 0;
    // The cast comes before the shift because shifts of up to 56 bits do not fit an int.
    for (int n = 0; n < 8; ++n) value |= static_cast<std::uint64_t>(s[n]) << (8 * n);
    return value;
}

TEST(TarnTexts, TheSoftBitHistogram) {
    struct Case {
        std::array<int, 8> s;
        std::int32_t threshold;
        double esN0;
        // In this order the bars come from s5, s6, s0 + s4, s1 and s2. In the first row the centre
        // is (10 + 40) div 2 x 4 = 100, and in the second (11 + 41) div 2 x 4 = 104, as the two
        // are added before halving.
        std::array<int, kSoftBitBars>
            heights;  // Strong 1, Probable 1, centre, Strong 0, Probable 0
        // Zeros add s0 to s3 and ones s4 to s7: 10 + 20 + 30 + 5 = 65 and 40 + 50 + 60 + 7 = 157.
        // These sums wrap at 256, so 200 + 100 gives 44, while the centre bar of the same row
        // still reaches 400.
        int zeros, ones;
        const char* confidence;
    };
    const Case cases[] = {
        // Above the threshold: bars (s div 2) x 4, sums of each side.
        {{10, 20, 30, 5, 40, 50, 60, 7}, 1, 12.0, {100, 120, 100, 40, 60}, 65, 157, "120 % "},
        // Odd values lose their half before the x 4.
        {{11, 21, 31, 0, 41, 51, 61, 0}, 1, 0.0, {100, 120, 104, 40, 60}, 63, 153, "124 % "},
        // The card sums in 8 bits.
        {{200, 100, 0, 0, 0, 0, 0, 0}, 1, 0.0, {0, 0, 400, 200, 0}, 44, 0, "44 % "},
        // Below the threshold s0, s1, s2, s5, s6 and the sums are 0; s4 stays.
        {{10, 20, 30, 5, 40, 50, 60, 7}, 0, 12.0, {0, 0, 80, 0, 0}, 0, 0, "0 % "},
        // So at Es/N0 of -10 dB or less.
        {{10, 20, 30, 5, 40, 50, 60, 7}, 1, -10.0, {0, 0, 80, 0, 0}, 0, 0, "0 % "},
    };
    for (const Case& c : cases) {
        TarnStatusReading reading;
        reading.softBits = SoftBits(c.s);
        reading.threshold = c.threshold;
        reading.esN0 = c.esN0;
        const TarnStatusView view = ComposeTarnStatus(reading, 0);
        for (int bar = 0; bar < kSoftBitBars; ++bar) {
            EXPECT_EQ(view.softBitBars[bar].height, c.heights[bar]) << "bar " << bar;
        }
        EXPECT_EQ(view.zerosBar.height, c.zeros);
        EXPECT_EQ(view.onesBar.height, c.ones);
        EXPECT_EQ(view.confidence, c.confidence);
    }
    TarnStatusReading reading;
    reading.softBits = SoftBits({10, 20, 30, 5, 40, 50, 60, 7});
    // Both the threshold flag and an Es/N0 above -10 are needed here, or the hints would show the
    // zeroed values.
    reading.threshold = 1;
    reading.esN0 = 5.0;
    const TarnStatusView view = ComposeTarnStatus(reading, 0);
    // Hints carry the counts, not the bar heights: s5 = 50 reads 50% though its bar is 100 high.
    // The centre shows half its sum, (10 + 40) / 2 = 25, and nothing caps a hint at 100%.
    EXPECT_EQ(view.softBitBars[0].hint, "Strong Ones 50%");
    EXPECT_EQ(view.softBitBars[1].hint, "Probable Ones 60%");
    EXPECT_EQ(view.softBitBars[2].hint, "Total Ones and Zeris 25%");
    EXPECT_EQ(view.softBitBars[3].hint, "Strong Zeros 20%");
    EXPECT_EQ(view.softBitBars[4].hint, "Probable Zeros 30%");
    EXPECT_EQ(view.zerosBar.hint, "Zeros 65%");
    EXPECT_EQ(view.onesBar.hint, "Ones 157%");
}

TEST(TarnTexts, TheStreamsLockFramesAndClock) {
    struct Case {
        std::int32_t bitsync, major, minor;
        bool clockValid;
        const char* lock;
        std::uint32_t lockLamp;
        const char *majorText, *minorText, *clock, *rate;
        std::uint32_t majorColour, minorColour;
    };
    // Only bit sync state 2 counts as locked. For the frame locks 1 is Search, 2 is Lock, and both
    // 0 and 3 read Verify.
    const Case cases[] = {
        {2, 2, 1, true, "LOCKED", kGreen, "Lock", "Search", "Valid Clock", "2.5 Mbps", kGreen,
         kBlack},
        {1, 0, 3, false, "SEARCH", kBlack, "Verify", "Verify", "InValid Clock", "0.0 Mbps", kYellow,
         kYellow},
        {0, 1, 2, true, "SEARCH", kBlack, "Search", "Lock", "Valid Clock", "2.5 Mbps", kBlack,
         kGreen},
    };
    for (const Case& c : cases) {
        streamcards::SetupStatusSnapshot status;
        status.bitsyncState = c.bitsync;
        status.majorLock = c.major;
        status.minorLock = c.minor;
        status.clockValid = c.clockValid;
        // The same rate goes into every case, so the "0.0 Mbps" row shows that an invalid clock
        // suppresses it.
        status.bitRate = 2'500'000;
        const TarnLinkView view = ComposeTarnLink(status);
        EXPECT_EQ(view.lockText, c.lock);
        EXPECT_EQ(view.lockLamp, c.lockLamp);
        EXPECT_EQ(view.majorText, c.majorText);
        EXPECT_EQ(view.minorText, c.minorText);
        EXPECT_EQ(view.majorColour, c.majorColour);
        EXPECT_EQ(view.minorColour, c.minorColour);
        EXPECT_EQ(view.clockText, c.clock);
        EXPECT_EQ(view.clockRate, c.rate);
    }
}

}  // namespace
}  // namespace screens::tarn
