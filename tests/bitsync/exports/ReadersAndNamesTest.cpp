// Readers against the stand-in's Tarn, the getters' defaults and the name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ExportFixture.h"

namespace bitsync::test {
namespace {

using ReadersTest = ExportTest;

// The Read calls fetch from the Tarn into the library's cache, and the Get calls after them answer
// from there, so each Get has to follow its Read. The last argument is the card; where a channel
// is taken, it comes before it.
TEST_F(ReadersTest, PingAndStatusReadsFillTheCache) {
    Tarn().SetLocked(true);
    // The rate has to lie in the range the Tarn takes. Fed 0, the channel would report an Es/N0 of
    // 0.0 and a symbol rate of 0, and the 12.5 and 1,000,000 expected below would fail.
    Tarn().SetInputRate(0, 1'000'000);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
    ASSERT_EQ(TarnReadGeneralStatus(0, 0), 1);
    EXPECT_EQ(TarnGetThreshold(1, 0), 1);
    EXPECT_DOUBLE_EQ(TarnGetEsN0(0, 0), 12.5);
    ASSERT_EQ(TarnReadExtendedStatus(1, 0), 1);
    EXPECT_EQ(TarnGetTransitionDensity(1, 0), 50);
    EXPECT_DOUBLE_EQ(TarnGetPeakToPeakVoltage(1, 0), 2.5);
    std::uint64_t softBits = 0;
    ASSERT_EQ(TarnBorGetSoftBitValues(1, &softBits, 0), 1);
    // Copying to bytes checks the order in memory, so the test holds whatever the host's byte
    // order: the first soft bit value lies at the lowest address.
    std::uint8_t bytes[8];
    std::memcpy(bytes, &softBits, 8);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[7], 8);
    EXPECT_EQ(TarnGetSoftBitValues(1, 0), softBits);
    ASSERT_EQ(TarnRead_rxBertStatus(0, 0), 1);
    EXPECT_EQ(TarnGet_rxBertBitCount(0, 0), 1'000'000);
    ASSERT_EQ(TarnReadSymbolRate(0, 0), 1);
    EXPECT_EQ(TarnGetSymbolRate(0, 0), 1'000'000u);
    EXPECT_EQ(TarnReadIdentityValues(0), 1);
    EXPECT_EQ(TarnGetDSP_FW(0), 0x00010203u);
    EXPECT_EQ(TarnGetFPGA_FW(0), 7u);
    EXPECT_EQ(TarnReadFPGA_FirmwareVersionDate(0), 1);
    EXPECT_EQ(TarnGetFPGA_FirmwareVersionDate(0), 0x20240115u);
}

// The stand-in's Tarn as an operator meets it: a channel fed at a rate it
// takes locks and measures that rate; one fed nothing, or beyond its
// maximum, searches and measures nothing.
TEST_F(ReadersTest, AChannelFedInItsRangeLocksAndMeasuresItsRate) {
    struct Case {
        std::uint32_t fed;
        std::int32_t pllLock;
        double esN0;
        std::uint32_t measured;
    };
    // The last two rated rows sit on either side of the limit: 20,000,000 still locks, 20,000,001
    // no longer does. That limit is also what TarnMaxBitRate gives for this card.
    const Case cases[] = {
        {2'000'000, 1, 12.5, 2'000'000},
        {20'000'000, 1, 12.5, 20'000'000},
        {0, 0, 0.0, 0},
        {20'000'001, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        // The rows share the same checks, so the trace puts the fed rate into a failure message to
        // tell which row broke.
        SCOPED_TRACE(c.fed);
        Tarn().SetInputRate(1, c.fed);
        // Both reads are repeated for each row because the getters would otherwise still give the
        // previous row's values, such as 20,000,000 where the row fed nothing expects 0.
        ASSERT_EQ(TarnReadGeneralStatus(1, 0), 1);
        EXPECT_EQ(TarnGetPLL_Lock(1, 0), c.pllLock);
        // The threshold is 1 in locked and unlocked rows alike, so it must not be taken as a sign
        // of lock.
        EXPECT_EQ(TarnGetThreshold(1, 0), 1);
        EXPECT_DOUBLE_EQ(TarnGetEsN0(1, 0), c.esN0);
        ASSERT_EQ(TarnReadSymbolRate(1, 0), 1);
        EXPECT_EQ(TarnGetSymbolRate(1, 0), c.measured);
    }
}

TEST_F(ReadersTest, ATarnComesUpSetToTheRatesItIsFed) {
    Tarn() = vcard::TarnResponder({1'500'000, 1'250'000});
    ASSERT_EQ(TarnReadCurrentSetup(0, 0), 1);
    EXPECT_EQ(TarnGetBitRate(0, 0), 1'500'000);
    ASSERT_EQ(TarnReadCurrentSetup(1, 0), 1);
    EXPECT_EQ(TarnGetBitRate(1, 0), 1'250'000);
}

TEST_F(ReadersTest, SetupReadBringsBackWhatTheCardTook) {
    // Row 18 has no name, since the named patterns are rows 0 to 17, yet the setter takes it and
    // it must survive the round trip.
    ASSERT_EQ(TarnSetBertPattern(1, 18, 0), 1);
    ASSERT_EQ(TarnSetPCM_InputCode(1, 38, 0), 1);
    // The setters have cached 18 and 38 themselves. Without this reset the getters could pass on
    // those values even if the read brought nothing back.
    ResetLibraryState();  // a fresh library on a card that was set up before
    CardAt(0)->Link = &link_;
    ASSERT_EQ(TarnReadCurrentSetup(1, 0), 1);
    EXPECT_EQ(TarnGetBertPattern(1, 0), 18);
    EXPECT_EQ(TarnGetePCM_InputCode(1, 0), 38);
    // No call set this rate. A setter sends the whole setup, so the default of 2,000,000 went to
    // the card along with the pattern and comes back with it.
    EXPECT_EQ(TarnGetBitRate(1, 0), 2'000'000);
}

TEST_F(ReadersTest, AnIdentityReadOfASilentCardReportsTheFailure) {
    Tarn().SetBehaviour(vcard::TarnBehaviour::Silent, 0);
    EXPECT_EQ(TarnReadIdentityValues(0), 0);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 0);
}

TEST_F(ReadersTest, FeaturesAreReadOnFirstUseOnly) {
    EXPECT_EQ(TarnGetEnabledFeaturesRead(0, 0), 0);
    EXPECT_EQ(TarnMaxBitRate(0), 20'000'000u);
    // Counted after TarnMaxBitRate has caused the one read. An exchange by a later feature getter
    // would raise the count, and the getter for channel 1 must manage without one too.
    const int frames = link_.Frames();
    EXPECT_EQ(TarnGetBS2Enabled(0), 1);
    EXPECT_EQ(TarnGetCOMB_FeatureEnabled(0, 0), 1);
    EXPECT_EQ(TarnGetBS1_FeatureEnabled(1, 0), 1);
    EXPECT_EQ(link_.Frames(), frames);
    EXPECT_EQ(TarnGetEnabledFeaturesRead(0, 0), 1);
}

TEST_F(ReadersTest, DefaultsOfANeverSetChannel) {
    EXPECT_EQ(TarnGetBitRate(1, 0), 2'000'000);
    EXPECT_EQ(TarnGetBertUserPatternLength(1, 0), 1u);
    EXPECT_EQ(TarnGetStateBitDecisionMethod(1, 0), 0);
    EXPECT_EQ(TarnGetPCM_TapeOutClockPhase(1, 0), 0);
    EXPECT_EQ(TarnMaxBitRate(5), 10'000'000u) << "no link: the read fails, the default stays";
}

// It bound its driver into card 0's PCI link whether or not there was one.
TEST(LoadersTest, TheOwnDriverNeedsCardZerosPciLinkFirst) {
    // This test has no fixture to clear the state, and a link left on card 0 by an earlier test
    // would spoil both checks.
    ResetLibraryState();
    EXPECT_EQ(TarnLoadOrvaneDLL(), 0);
    EXPECT_EQ(CardAt(0)->Link, nullptr);
}

TEST(NameTablesTest, CountsAndNames) {
    EXPECT_EQ(TarnNumInputSources(), 4);
    EXPECT_EQ(TarnNumClockPhase(), 4);
    EXPECT_EQ(TarnNumLoopBandWidths(), 8);
    EXPECT_EQ(TarnNumPCMOutputs(), 54);
    EXPECT_EQ(TarnNumTapeOutputs(), 54);
    EXPECT_EQ(TarnNumOutputsDisabling(), 6);
    EXPECT_EQ(TarnNumBertPatterns(), 18);
    EXPECT_EQ(TarnNumBertForceErrors(), 2);
    // The name functions take the row through a pointer, so the rows need addresses: &rows[4]
    // passes 53, the last of the 54 PCM rows.
    const std::int32_t rows[] = {0, 1, 3, 17, 53};
    EXPECT_STREQ(TarnEnumInputSources(&rows[1]), "   SINGLE_ENDED_TWO_INPUT");
    EXPECT_STREQ(TarnEnumPCMInputs(&rows[4]), "Inv.K7 Viterbi NRZ-M");
    EXPECT_STREQ(TarnEnumTapeOutputs(&rows[2]), "Inv.NRZ-L");
    EXPECT_STREQ(TarnEnumBertPatterns(&rows[3]), "2^23-1, PN 8,388,607-bit");
    // The two escaped bytes are the degree sign in UTF-8.
    EXPECT_STREQ(TarnEnumClockPhase(&rows[2]), "270\xC2\xB0");
    EXPECT_STREQ(TarnEnumOutputsDisabling(&rows[0]), "Enable all PCM Outputs (default)");
    EXPECT_STREQ(TarnEnumLoopBandWidths(&rows[2]), "0.10%");
    EXPECT_STREQ(TarnEnumBertForceErrors(&rows[1]), "Enabled");
}

// A window shows the name it gets; past a table that is an empty name, never null.
TEST(NameTablesTest, RowsPastATableGiveAnEmptyName) {
    // Each number but the last is the size of a table and so its first row past the end: 54 for
    // the PCM codes, 8 for the loop bandwidths. The -1 tries the other side.
    const std::int32_t past[] = {54, 8, 18, 4, 6, 2, -1};
    const std::pair<const char* (*)(const std::int32_t*), std::int32_t> calls[] = {
        {TarnEnumPCMInputs, past[0]},        {TarnEnumPCMOutputs, past[0]},
        {TarnEnumLoopBandWidths, past[1]},   {TarnEnumBertPatterns, past[2]},
        {TarnEnumClockPhase, past[3]},       {TarnEnumTapeClockPhase, past[3]},
        {TarnEnumInputSources, past[3]},     {TarnEnumOutputsDisabling, past[4]},
        {TarnEnumBertForceErrors, past[5]},  {TarnEnumPCMInputs, past[6]},
    };
    for (const auto& [enumerate, row] : calls) {
        const char* name = enumerate(&row);
        ASSERT_NE(name, nullptr) << row;
        EXPECT_STREQ(name, "") << row;
    }
    EXPECT_STREQ(TarnEnumInputSources(nullptr), "");
}

TEST(NameTablesTest, TheVersionIsFiveBytes) {
    char text[8];
    // The fill shows where writing stops: four characters and the terminator replace five bytes,
    // and the sixth must still be an x.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(TarnGetDllVersion(text), 1);
    // Both strings are built with a length of 6, because a plain C string comparison would end at
    // the terminator and never see the sixth byte.
    EXPECT_EQ(std::string(text, 6), std::string("1.04\0x", 6));
}

}  // namespace
}  // namespace bitsync::test
