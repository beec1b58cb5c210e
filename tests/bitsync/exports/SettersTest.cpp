// The setters: a whole channel setup goes out, the cache keeps the value.
#include <gtest/gtest.h>

#include <functional>

#include "ExportFixture.h"

namespace bitsync::test {
namespace {

using SettersTest = ExportTest;

TEST_F(SettersTest, ABitRateAboveTheLimitIsSentAndCachedAt45Mbps) {
    ASSERT_EQ(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(1, 50'000'000, 1, 30, 0), 1);
    const auto& sent = SentSetup(1);
    EXPECT_EQ(sent[0], 0x41);
    // The rate travels in bytes 1 to 4, highest byte first: 45,000,000 is 0x02AEA540, sent as 02
    // AE A5 40. The 50,000,000 asked for appears neither here nor in the cache.
    EXPECT_EQ((sent[1] << 24 | sent[2] << 16 | sent[3] << 8 | sent[4]), 45'000'000);
    EXPECT_EQ(sent[9], 30);
    EXPECT_EQ(TarnGetBitRate(1, 0), 45'000'000);
    EXPECT_EQ(TarnGetBitDecisionMethod(1, 0), 1);
    EXPECT_EQ(TarnGetStateBitDecisionMethod(1, 0), 1);
}

// A setter changes one value in the cached setup of its channel and sends all of it. The last
// setup sent must therefore carry the values of the five calls before it as well.
TEST_F(SettersTest, EachSetterSendsTheCacheWithItsOneValueChanged) {
    ASSERT_EQ(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(0, 1'234'567, 0, 0, 0), 1);
    ASSERT_EQ(TarnSetLoopBandWidth(0, 6, 0), 1);
    ASSERT_EQ(TarnSetPCM_OututCode(0, 33, 0), 1);  // Inv.BIO-L
    ASSERT_EQ(TarnSetBertUserPattern(0, 0xCAFEF00D, 0), 1);
    ASSERT_EQ(TarnSetBertUserPatternLength(0, 16, 0), 1);
    ASSERT_EQ(TarnSetOutClockPhase(0, 2, 0), 1);
    const auto& sent = SentSetup(0);
    EXPECT_EQ((sent[1] << 24 | sent[2] << 16 | sent[3] << 8 | sent[4]), 1'234'567)
        << "the rate set first is still in the last setup";
    EXPECT_EQ(sent[6], 0xC0);
    EXPECT_EQ(sent[8], 6);
    // The pattern length goes out as one less than its value, 16 as 15, while the getter below
    // still gives 16.
    EXPECT_EQ(sent[11], 15);
    // The user pattern goes out highest byte first, so 0xCAFEF00D starts with 0xCA.
    EXPECT_EQ(sent[12], 0xCA);
    EXPECT_EQ(sent[16], 2);
    EXPECT_EQ(TarnGetPCM_OutputCode(0, 0), 33);
    EXPECT_EQ(TarnGetLoopBandWidth(0, 0), 6);
    EXPECT_EQ(TarnGetBertUserPattern(0, 0), 0xCAFEF00Du);
    EXPECT_EQ(TarnGetBertUserPatternLength(0, 0), 16u);
    EXPECT_EQ(TarnGetPCM_OutClockPhase(0, 0), 2);
}

// A result of 0 does not mean that the cache is unchanged: once the value has passed the range
// check it stays cached even if the exchange fails. The getter then gives 3 although the setter
// reported failure.
TEST_F(SettersTest, ARefusedSetupStillCachesTheValue) {
    Tarn().SetBehaviour(vcard::TarnBehaviour::WrongEcho, 0x2000);
    EXPECT_EQ(TarnSetLoopBandWidth(1, 3, 0), 0);
    EXPECT_EQ(TarnGetLoopBandWidth(1, 0), 3);
}

// Selecting an input also changes other settings: row 2 turns channel 0's impedance from 2 into 5
// and sets channel 2's to 4, and row 3 turns on the receive BERT.
TEST_F(SettersTest, InputSelectionRewritesTheImpedanceForADifferentialPair) {
    ASSERT_EQ(TarnSetInputImpedance(0, 2, 0), 1);
    ASSERT_EQ(TarnSetInputSelection(0, 2, 0), 1);
    EXPECT_EQ(TarnGetInputImpedance(0, 0), 5);
    EXPECT_EQ(SentSetup(0)[0], 0x18);
    EXPECT_EQ(TarnGetInputImpedance(2, 0), 4) << "channel 0 takes a differential pair";
    ASSERT_EQ(TarnSetInputSelection(0, 3, 0), 1);
    // Leaving the differential pair does not bring back the 2 set at the start; row 3 brings an
    // impedance of its own.
    EXPECT_EQ(TarnGetInputImpedance(0, 0), 3);
    EXPECT_EQ(TarnGetRxBertEnable(0, 0), 1) << "the loopback test measures with the BERT";
    // The setter reports success although the enable stays on, so its result alone does not tell a
    // caller that the BERT is off.
    EXPECT_EQ(TarnSetRxBertEnable(0, 0, 0), 1);
    EXPECT_EQ(TarnGetRxBertEnable(0, 0), 1) << "and keeps it on";
    EXPECT_EQ(SentSetup(0)[10] & 0x80, 0x80);
}

TEST_F(SettersTest, AnMCardRefusesTheInputSelection) {
    CardAt(0)->ModelM = 1;
    EXPECT_EQ(TarnSetInputSelection(0, 1, 0), 0);
    // The refusal comes before any exchange, so the card never sees the selection.
    EXPECT_EQ(link_.Frames(), 0);
}

// The override accepts a code that no row of the PCM table stands for. The getter searches by code
// and answers 54, one past the last row, for which the name function gives an empty name.
TEST_F(SettersTest, EncoderOverrideWithAnUnknownCodeReadsBackAsRow54) {
    ASSERT_EQ(TarnSetPCM_EncoderOverride(0, 0, 0x33, 0), 1);
    EXPECT_EQ(TarnGetPCM_OutputCode(0, 0), 54);
}

TEST_F(SettersTest, ArgumentsOutsideTheirRangesSendNothing) {
    // The calls are stored with their arguments and run only in the loop. Many sit just past a
    // limit: row 54 of 54, loop bandwidth 8 of 8, lengths 0 and 33 around the valid 1 to 32. BERT
    // rows are refused from 32, not from the 18 that have names.
    const std::pair<const char*, std::function<std::int32_t()>> calls[] = {
        {"beta 100", [] { return TarnSetRRC_FilterBeta(0, 100, 0); }},
        {"beta -1", [] { return TarnSetBitDecisionAndFilterBeta(0, 1, -1, 0); }},
        {"method 3", [] { return TarnSetBitDecisionMethod(0, 3, 0); }},
        {"method on channel 2", [] { return TarnSetBitDecisionMethod(2, 1, 0); }},
        {"rate channel 3", [] { return TarnSetBitRateAndBitDM_AndRRC_FilterBeta(3, 1, 0, 0, 0); }},
        {"loop bandwidth 8", [] { return TarnSetLoopBandWidth(0, 8, 0); }},
        {"PCM row 54", [] { return TarnSetPCM_InputCode(0, 54, 0); }},
        {"PCM row -1", [] { return TarnSetPCM_OututCode(0, -1, 0); }},
        {"tape row 1000", [] { return TarnSetTape_OututCode(0, 1000, 0); }},
        {"PCM channel 3", [] { return TarnSetPCM_InputCode(3, 0, 0); }},
        {"phase 4", [] { return TarnSetOutClockPhase(0, 4, 0); }},
        {"input row 4", [] { return TarnSetInputSelection(0, 4, 0); }},
        {"impedance 6", [] { return TarnSetInputImpedance(0, 6, 0); }},
        {"BERT row 32", [] { return TarnSetBertPattern(0, 32, 0); }},
        {"force errors channel 2", [] { return TarnSetBertForceErrors(2, 1, 0); }},
        {"pattern length 0", [] { return TarnSetBertUserPatternLength(0, 0, 0); }},
        {"pattern length 33", [] { return TarnSetBertUserPatternLength(0, 33, 0); }},
        {"rx BERT channel -1", [] { return TarnSetRxBertEnable(-1, 1, 0); }},
        {"tape clock phase", [] { return TarnSetTapeClockPhase(0, 1, 0); }},
        {"override mode 3", [] { return TarnSetPCM_EncoderOverride(0, 3, 1, 0); }},
        {"override value 256", [] { return TarnSetPCM_EncoderOverride(0, 0, 256, 0); }},
        {"routing selection 3", [] { return TARNSetORVA_InputRoutingSelection(0, 3, 0); }},
        {"sim routing channel 2", [] { return TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2(2, 1, 0); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), 0) << name;
        // The count runs on over the whole loop, so one call that sends a frame makes every later
        // entry fail here too. Look at the first name reported.
        EXPECT_EQ(link_.Frames(), 0) << name;
    }
    // Unlike a setup the card refuses, an argument out of range must not reach the cache: length
    // and impedance still have their defaults.
    EXPECT_EQ(TarnGetBertUserPatternLength(0, 0), 1u);
    EXPECT_EQ(TarnGetInputImpedance(0, 0), 0);
}

}  // namespace
}  // namespace bitsync::test
