// Every card export called with a card index outside 0-7: its failure value,
// and nothing sent or cached. (The card index was never checked: callers
// were trusted to keep it below 8.)
#include <gtest/gtest.h>

#include <functional>

#include "ExportFixture.h"

namespace bitsync::test {
namespace {

// One export reduced to a function of the card index, so that exports with different signatures
// can run in one loop. The lambda fixes the other arguments.
struct CardCall {
    const char* name;
    // Results are widened to double, which holds 0, -1 and 0xFFFF exactly, so integer and floating
    // exports compare the same way.
    std::function<double(std::int32_t card)> call;
    // Differs between exports, so a new row needs the value its own export gives.
    double failure;
};

// Goes through a 64-bit integer, so a signed -1 stays -1 and an unsigned 0xFFFF stays 65535. A
// fractional result must not pass through here: 0.4 would be cut to 0 and match a failure value of
// 0. TarnGetEsN0 and TarnGetPeakToPeakVoltage are therefore returned as they are.
double D(std::int64_t v) { return static_cast<double>(v); }

// Builds the table on the first call and hands out the same one afterwards.
const std::vector<CardCall>& Calls() {
    // Targets for exports that return values through pointers. Real storage is passed so that the
    // card index is the argument under test and not a null pointer; what lands in it is not
    // checked. Being static, it can be used by the lambdas without a capture.
    static std::int32_t i[8];
    static std::uint64_t u64;
    static const std::vector<CardCall> calls = {
        {"TarnLoadORVADriver", [](int c) { return D(TarnLoadORVADriver(4, c)); }, 0},
        {"TarnLoadPciComm", [](int c) { return D(TarnLoadPciComm("Orvane_V732.dll", c)); }, 0},
        {"TarnSetBitRateAndBitDM_AndRRC_FilterBeta",
         [](int c) { return D(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(0, 1, 0, 0, c)); }, 0},
        {"TarnSetBitDecisionMethod", [](int c) { return D(TarnSetBitDecisionMethod(0, 0, c)); }, 0},
        {"TarnSetBitDecisionAndFilterBeta",
         [](int c) { return D(TarnSetBitDecisionAndFilterBeta(0, 1, 30, c)); }, 0},
        {"TarnSetRRC_FilterBeta", [](int c) { return D(TarnSetRRC_FilterBeta(0, 30, c)); }, 0},
        {"TarnSetLoopBandWidth", [](int c) { return D(TarnSetLoopBandWidth(0, 1, c)); }, 0},
        {"TarnSetPCM_InputCode", [](int c) { return D(TarnSetPCM_InputCode(0, 1, c)); }, 0},
        {"TarnSetPCM_OututCode", [](int c) { return D(TarnSetPCM_OututCode(0, 1, c)); }, 0},
        {"TarnSetTape_OututCode", [](int c) { return D(TarnSetTape_OututCode(0, 1, c)); }, 0},
        {"TarnSetOutClockPhase", [](int c) { return D(TarnSetOutClockPhase(0, 1, c)); }, 0},
        {"TarnSetInputSelection", [](int c) { return D(TarnSetInputSelection(0, 1, c)); }, 0},
        {"TarnSetInputImpedance", [](int c) { return D(TarnSetInputImpedance(0, 1, c)); }, 0},
        {"TarnSetBertPattern", [](int c) { return D(TarnSetBertPattern(0, 1, c)); }, 0},
        {"TarnSetBertForceErrors", [](int c) { return D(TarnSetBertForceErrors(0, 1, c)); }, 0},
        {"TarnSetBertUserPattern", [](int c) { return D(TarnSetBertUserPattern(0, 1, c)); }, 0},
        {"TarnSetBertUserPatternLength",
         [](int c) { return D(TarnSetBertUserPatternLength(0, 2, c)); }, 0},
        {"TarnSetRxBertEnable", [](int c) { return D(TarnSetRxBertEnable(0, 1, c)); }, 0},
        {"TarnSetPCM_EncoderOverride",
         [](int c) { return D(TarnSetPCM_EncoderOverride(0, 0, 1, c)); }, 0},
        {"TARNSetORVA_InputRoutingSelection",
         [](int c) { return D(TARNSetORVA_InputRoutingSelection(0, 1, c)); }, 0},
        {"TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2",
         [](int c) { return D(TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2(0, 1, c)); }, 0},
        {"TarnReadPingStatus", [](int c) { return D(TarnReadPingStatus(0, c)); }, 0},
        {"TarnReadGeneralStatus", [](int c) { return D(TarnReadGeneralStatus(0, c)); }, 0},
        {"TarnReadCurrentSetup", [](int c) { return D(TarnReadCurrentSetup(0, c)); }, 0},
        {"TarnRead_rxBertStatus", [](int c) { return D(TarnRead_rxBertStatus(0, c)); }, 0},
        {"TarnReadExtendedStatus", [](int c) { return D(TarnReadExtendedStatus(0, c)); }, 0},
        {"TarnReadSymbolRate", [](int c) { return D(TarnReadSymbolRate(0, c)); }, 0},
        {"TarnReadFPGA_FirmwareVersionDate",
         [](int c) { return D(TarnReadFPGA_FirmwareVersionDate(c)); }, 0},
        {"TarnReadIdentityValues", [](int c) { return D(TarnReadIdentityValues(c)); }, 0},
        {"TarnGetBitRate", [](int c) { return D(TarnGetBitRate(0, c)); }, -1},
        {"TarnGetePCM_InputCode", [](int c) { return D(TarnGetePCM_InputCode(0, c)); }, -1},
        {"TarnGetPCM_OutputCode", [](int c) { return D(TarnGetPCM_OutputCode(0, c)); }, -1},
        {"TarnGetPCM_TapeOutputCode", [](int c) { return D(TarnGetPCM_TapeOutputCode(0, c)); }, -1},
        {"TarnGetPCM_OutClockPhase", [](int c) { return D(TarnGetPCM_OutClockPhase(0, c)); }, -1},
        {"TarnGetLoopBandWidth", [](int c) { return D(TarnGetLoopBandWidth(0, c)); }, -1},
        {"TarnGetBitDecisionMethod", [](int c) { return D(TarnGetBitDecisionMethod(0, c)); }, 0},
        {"TarnGetRRC_FilterBeta", [](int c) { return D(TarnGetRRC_FilterBeta(0, c)); }, 0},
        {"TarnGetStateBitDecisionMethod",
         [](int c) { return D(TarnGetStateBitDecisionMethod(0, c)); }, -1},
        {"TarnGetInputSelection", [](int c) { return D(TarnGetInputSelection(0, c)); }, 0},
        {"TarnGetInputImpedance", [](int c) { return D(TarnGetInputImpedance(0, c)); }, 0},
        {"TarnGetBertPattern", [](int c) { return D(TarnGetBertPattern(0, c)); }, 0},
        {"TarnGetRxBertEnable", [](int c) { return D(TarnGetRxBertEnable(0, c)); }, 0},
        {"TarnGetBertForceErrors", [](int c) { return D(TarnGetBertForceErrors(0, c)); }, 0},
        {"TarnGetBertUserPattern", [](int c) { return D(TarnGetBertUserPattern(0, c)); }, 0xFFFF},
        {"TarnGetBertUserPatternLength",
         [](int c) { return D(TarnGetBertUserPatternLength(0, c)); }, 0xFFFF},
        {"TarnGet_rxBertErrorCount", [](int c) { return D(TarnGet_rxBertErrorCount(0, c)); }, -1},
        {"TarnGet_rxBertBitCount", [](int c) { return D(TarnGet_rxBertBitCount(0, c)); }, -1},
        {"TarnGetThreshold", [](int c) { return D(TarnGetThreshold(0, c)); }, 0},
        {"TarnGetPLL_Lock", [](int c) { return D(TarnGetPLL_Lock(0, c)); }, 0},
        {"TarnGetSignalQuality", [](int c) { return D(TarnGetSignalQuality(0, c)); }, 0},
        {"TarnGetFSP_Enabled", [](int c) { return D(TarnGetFSP_Enabled(0, c)); }, 0},
        {"TarnGetLA_Enabled", [](int c) { return D(TarnGetLA_Enabled(0, c)); }, 0},
        {"TarnGetGetLA_Enabled", [](int c) { return D(TarnGetGetLA_Enabled(0, c)); }, 0},
        {"TarnGetLA_Locked", [](int c) { return D(TarnGetLA_Locked(0, c)); }, 0},
        {"TarnGetVoltageBad", [](int c) { return D(TarnGetVoltageBad(0, c)); }, 0},
        {"TarnGetEsN0", [](int c) { return TarnGetEsN0(0, c); }, 0.0},
        {"TarnGetPeakToPeakVoltage", [](int c) { return TarnGetPeakToPeakVoltage(0, c); }, -1.0},
        {"TarnGetTransitionDensity", [](int c) { return D(TarnGetTransitionDensity(0, c)); }, 0},
        {"TarnBorGetSoftBitValues", [](int c) { return D(TarnBorGetSoftBitValues(0, &u64, c)); }, 0},
        {"TarnGetSoftBitValues", [](int c) { return D(TarnGetSoftBitValues(0, c)); }, 0},
        {"TarnGetSymbolRate", [](int c) { return D(TarnGetSymbolRate(0, c)); }, 0xFFFF},
        {"TarnGetDSP_FW", [](int c) { return D(TarnGetDSP_FW(c)); }, 0xFFFF},
        {"TarnGetFPGA_FirmwareVersionDate",
         [](int c) { return D(TarnGetFPGA_FirmwareVersionDate(c)); }, 0xFFFF},
        {"TarnGetFPGA_FW", [](int c) { return D(TarnGetFPGA_FW(c)); }, 0xFFFF},
        {"TarnGetEnableCombiner", [](int c) { return D(TarnGetEnableCombiner(0, c)); }, 0},
        {"TarnGetEnabledFeaturesRead", [](int c) { return D(TarnGetEnabledFeaturesRead(0, c)); }, 0},
        {"TarnMaxBitRate", [](int c) { return D(TarnMaxBitRate(c)); }, 0},
        {"TarnGetBS2Enabled", [](int c) { return D(TarnGetBS2Enabled(c)); }, 0},
        {"TarnGetCOMB_FeatureEnabled", [](int c) { return D(TarnGetCOMB_FeatureEnabled(0, c)); }, 0},
        {"TarnGetBS1_FeatureEnabled", [](int c) { return D(TarnGetBS1_FeatureEnabled(0, c)); }, 0},
        {"TarnGetDecomGetFrameLockState",
         [](int c) {
             // The card index is the first argument here and in the clock counter export, not the
             // last as in the setters above.
             return D(TarnGetDecomGetFrameLockState(c, 0, &i[0], &i[1], &i[2], &i[3], &i[4], &u64));
         },
         0},
        {"TarnGetDecomGetClockCounter",
         [](int c) { return D(TarnGetDecomGetClockCounter(c, 0, &i[0], &i[1])); }, 0},
        {"TarnGetSysParams",
         [](int c) { return D(TarnGetSysParams(0, &i[0], &i[1], &i[2], &i[3], &i[4], c)); }, 0},
    };
    return calls;
}

using CardRangeTest = ExportTest;

TEST_F(CardRangeTest, EveryCardExportRefusesACardOutside0To7) {
    // 8 and -1 lie right outside the two ends of the range, 1000 and INT32_MIN far from it, so a
    // check of one end alone would not pass.
    for (std::int32_t card : {8, -1, 1000, INT32_MIN}) {
        // EXPECT lets the loop go on after a mismatch, so one run lists all the exports that
        // differ.
        for (const CardCall& call : Calls())
            EXPECT_EQ(call.call(card), call.failure) << call.name << " card " << card;
    }
    // Checked after the loops, so it covers all rows with all four indexes. Only card 0 has this
    // link, which counts the frames given to WriteBuffer, so a call that ended up on card 0 and
    // sent a frame would show here.
    EXPECT_EQ(link_.Frames(), 0);
    // Looks for a cached value that changed without a frame. SetUp has reset the library, so
    // 2,000,000 is the rate card 0 starts with, while the setter row above passes 1.
    EXPECT_EQ(TarnGetBitRate(0, 0), 2'000'000) << "card 0 untouched";
}

// Getters past their channels answer their fixed value, not a neighbour's.
TEST_F(CardRangeTest, GettersOutsideTheirChannelsAnswerTheirFixedValue) {
    // Gives channel 2 values other than 0, so a getter that read a neighbour could return 9,999
    // and not the expected 0. ASSERT ends the test if the setup is refused, because the zeros
    // below would then prove little.
    ASSERT_EQ(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(2, 9'999, 1, 70, 0), 1);
    // Channel 3 comes right after the one just set. A bad channel answers 0 here, while a bad card
    // answers -1, so the two cases must keep their own values.
    EXPECT_EQ(TarnGetBitRate(3, 0), 0);
    EXPECT_EQ(TarnGetBitRate(-1, 0), 0);
    EXPECT_EQ(TarnGetBitDecisionMethod(2, 0), 0) << "channels 0-1 only";
    EXPECT_EQ(TarnGetRRC_FilterBeta(2, 0), 0);
    EXPECT_EQ(TarnGetePCM_InputCode(7, 0), 0);
    // Again not the answer for a bad card, which is 0xFFFF here and -1.0 for the peak-to-peak
    // voltage.
    EXPECT_EQ(TarnGetSymbolRate(2, 0), 0u);
    EXPECT_EQ(TarnGetPeakToPeakVoltage(3, 0), 0.0);
    // Starts at a value other than 0, so the 0 found afterwards must have been written by the
    // call.
    std::uint64_t bits = 77;
    // A channel out of range still returns 1, with 0 stored; a card out of range returns 0.
    EXPECT_EQ(TarnBorGetSoftBitValues(5, &bits, 0), 1);
    EXPECT_EQ(bits, 0u);
}

// Card 3 is inside the range, but SetUp links card 0 alone, so this is the case between a refused
// index and a working card.
TEST_F(CardRangeTest, ACardWithoutALinkFailsItsReadsAndKeepsItsDefaults) {
    // The failing reads come first, so the defaults checked next also show that a failed read
    // leaves those values alone.
    EXPECT_EQ(TarnReadPingStatus(0, 3), 0);
    EXPECT_EQ(TarnReadCurrentSetup(0, 3), 0);
    EXPECT_EQ(TarnGetBitRate(0, 3), 2'000'000);
    // The same call returns 0 for a card out of range, so a missing link is not the same as a bad
    // index.
    EXPECT_EQ(TarnMaxBitRate(3), 10'000'000u);
    // Left without values because the test compares only what the call returns.
    std::int32_t v[5];
    EXPECT_EQ(TarnGetSysParams(0, &v[0], &v[1], &v[2], &v[3], &v[4], 3), 0);
}

}  // namespace
}  // namespace bitsync::test
