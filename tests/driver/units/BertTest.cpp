// The bit-error-rate tester: decoding the counters, the receiver's pattern
// registers, the mode switch and setters on virtual cards, the readings
// through the stand-in's error counter, and every export in simulation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "SimulatorModel.h"
#include "driver/units/BertChannel.h"
#include "driver/exports/BertExports.h"
#include "driver/exports/CallGuards.h"
#include "driver/exports/DecomExports.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/sim/DecomSim.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/PellReplies.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

// The error count is put together from three bytes: low, then middle, then the lower four bits of
// status. A reading counts as valid from 10 bits up with neither flag 6 nor flag 7 set. One that
// is not valid gives 0 errors and rate 0.0, or rate -1.0 when no bits were counted at all.
TEST(BertReadingTest, DecodesRateValidityAndFlags) {
    struct Case {
        const char* name;
        std::uint32_t bits;
        std::uint8_t low, middle, status;
        double rate;
        std::uint32_t errors;
        bool notValid, flag5, flag6;
    };
    // In the second row 0xFF, 0xFF and 0x0F make 0xFFFFF, the largest count the 20 bits hold. Flag
    // 7 has no field of its own and shows only through notValid.
    const Case cases[] = {
        {"5 in a million", 1000000, 5, 0, 0, 0.000005, 5, false, false, false},
        {"all 20 bits", 0x100000, 0xFF, 0xFF, 0x0F, 0xFFFFF / double(0x100000), 0xFFFFF, false,
         false, false},
        {"flag 5 keeps it valid", 1000, 1, 0, 0x20, 0.001, 1, false, true, false},
        {"10 bits is enough", 10, 1, 0, 0, 0.1, 1, false, false, false},
        {"9 bits is not", 9, 5, 0, 0, 0.0, 0, true, false, false},
        {"no bits", 0, 5, 0, 0, -1.0, 0, true, false, false},
        {"flag 6", 1000, 5, 0, 0x40, 0.0, 0, true, false, true},
        {"flag 7", 1000, 5, 0, 0x80, 0.0, 0, true, false, false},
    };
    for (const Case& c : cases) {
        const BertReading reading = DecodeBertReading(c.bits, c.low, c.middle, c.status);
        EXPECT_DOUBLE_EQ(reading.rate, c.rate) << c.name;
        EXPECT_EQ(reading.errors, c.errors) << c.name;
        // The bit count is passed on even when the reading is not valid: 9 bits stay 9 while the
        // errors beside them become 0.
        EXPECT_EQ(reading.bits, c.bits) << c.name;
        EXPECT_EQ(reading.notValid, c.notValid) << c.name;
        EXPECT_EQ(reading.flag5, c.flag5) << c.name;
        EXPECT_EQ(reading.flag6, c.flag6) << c.name;
    }
}

// Tests serve or simulate a card first and only then use ChannelA, which takes the first card in
// cards_. They call the exports and check both the channel's state and the registers written.
class BertTest : public ExportTest {
  protected:
    decomchannelclass& ChannelA() { return *cards_[0]->Channel(0); }

    // Each field starts at 9, which differs from the values the tests expect, so an output the
    // export left unwritten shows up.
    struct Outputs {
        double rate = 9;
        std::uint32_t errors = 9;
        std::uint32_t bits = 9;
        std::uint8_t notValid = 9;
        std::uint8_t flag5 = 9;
    };
    // Reads card 0, channel 0 with every output pointer given; the null pointer case has to call
    // the export directly.
    std::int32_t Read(Outputs& out) {
        return OrvaneDecomBertGetBitErrorRate(0, 0, &out.rate, &out.errors, &out.bits,
                                              &out.notValid, &out.flag5);
    }
};

TEST_F(BertTest, PatternTypesReachTheReceiverRegisters) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    ASSERT_TRUE(ChannelA().HasExtendedBert());
    // Types 1, 2 and 6 are written one higher, as 2, 3 and 7. Types 0, 7 and -1 write 0. The call
    // still answers kStatusOk for 7 and -1, and patternType keeps the number as given.
    const struct {
        std::int32_t type;
        std::uint32_t reg5;
    } extended[] = {{1, 2}, {2, 3}, {6, 7}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : extended) {
        ASSERT_EQ(OrvaneDecomBertSelectExtendedPattern(0, 0, c.type), kStatusOk);
        EXPECT_EQ(Written(0, kRegBertPattern), c.reg5) << c.type;
        EXPECT_EQ(ChannelA().Bert().patternType, c.type);
    }

    // An older card takes the alternate pattern in register 8 bit 0, and
    // keeps the control bits beside it.
    Answer(0, kRegCapability, 0);
    // The changed capability register takes effect on the channel only through this check, so it
    // has to come after Answer and before the pattern calls below.
    ChannelA().CheckExtendedBert();
    ASSERT_FALSE(ChannelA().HasExtendedBert());
    // The baseline has the alternate pattern bit cleared, so it serves both comparisons: with the
    // bit added after select 5, and as it is after select 0. The run bit must be set in it, or a
    // write that wiped the register would look the same as one that kept the control bits.
    const std::uint32_t control = Written(0, kRegControl) & ~std::uint32_t{kControlAlternatePattern};
    ASSERT_NE(control & kControlRun, 0u);
    ASSERT_EQ(OrvaneDecomBertSelectPattern(0, 0, 5), kStatusOk);
    // The select is kept as given, 5, while the type derived from it is folded to 1.
    EXPECT_EQ(ChannelA().Bert().patternSelect, 5);
    EXPECT_EQ(ChannelA().Bert().patternType, 1) << "any select but 0 is type 1";
    EXPECT_EQ(Written(0, kRegControl), control | kControlAlternatePattern);
    ASSERT_EQ(OrvaneDecomBertSelectPattern(0, 0, 0), kStatusOk);
    EXPECT_EQ(ChannelA().Bert().patternType, 0);
    EXPECT_EQ(Written(0, kRegControl), control);
}

TEST_F(BertTest, ModeSwitchReloadsWithTheTestersSourceAndPolarities) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    ASSERT_EQ(OrvaneDecomBertSetInputSource(0, 0, 3), kStatusOk);
    // The last two arguments are the data flag and the clock flag. Data 0 becomes eDataPolarity 1
    // and clock 1 becomes eClockPolarity 0.
    ASSERT_EQ(OrvaneDecomBertSetPolarity(0, 0, 0, 1), kStatusOk);
    EXPECT_EQ(ChannelA().Setup().eInputSource, 3u);
    EXPECT_EQ(ChannelA().Setup().eDataPolarity, 1u) << "flag 0 is inverted";
    EXPECT_EQ(ChannelA().Setup().eClockPolarity, 0u);
    ASSERT_EQ(OrvaneDecomBertSelectExtendedPattern(0, 0, 4), kStatusOk);

    // Values other than zero are put in first, so the zeros checked after the switch prove that it
    // cleared the last results.
    ChannelA().Bert().errorCount = 77;
    ChannelA().Bert().bitErrorRate = 0.5;
    // Interrupts are turned on so that the switch has something to turn off.
    ASSERT_EQ(OrvaneDecomEnableInterrupts(0, 0), kStatusOk);
    ASSERT_EQ(OrvaneDecomBertSwitchModes(0, 0, 1), kStatusOk);
    EXPECT_EQ(ChannelA().Bert().mode, 1);
    EXPECT_EQ(ChannelA().Bert().errorCount, 0u);
    EXPECT_EQ(ChannelA().Bert().bitErrorRate, 0.0);
    EXPECT_FALSE(InterruptsEnabled(0, 0)) << "the caller enables them again";
    EXPECT_FALSE(cards_[0]->Reprogramming());
    // Type 4 is written as 5, by the same one-higher rule as in the pattern test.
    EXPECT_EQ(Written(0, kRegBertPattern), 5u) << "the pattern follows the reload";
    EXPECT_EQ(ChannelA().Setup().eInputSource, 3u);

    // In BERT mode the guard answers 0, and the setters keep going either way.
    std::int32_t code = -1;
    // The guard answers twice, by its return value and through code, which starts at -1 so that a
    // status left unwritten would show.
    EXPECT_TRUE(CheckBertChannelArg(0, 0, &code));
    EXPECT_EQ(code, kStatusOk);
}

TEST_F(BertTest, ModeSwitchProgramsTheBitSynchronizerWithItsOwnSetupAgain) {
    standIn_->setVirtualTime(1);
    Serve("[card]\ndaughter-a = pell-v1-20\n", {false});
    daughtercardclass& daughter = *cards_[0]->Daughter(0);
    // Only the rate is changed in a copy of the stored record, which is then stored again; the
    // switch below has to take the rate from there.
    setup::BitsyncSetupRecord setup = daughter.StoredBitsyncSetup();
    setup.BitRate = 2'345'678;
    daughter.StoreBitsyncSetup(setup);

    ASSERT_EQ(OrvaneDecomBertSwitchModes(0, 0, 1), kStatusOk);
    // The stand-in's synchronizer answers the rate it was programmed with.
    ASSERT_TRUE(daughter.Pell()->Request(PellRequest::BitRate));
    EXPECT_EQ(daughter.Pell()->Status().bitRate, 2'345'678u);
}

// The clock is the test's own, so the limit is met exactly: 900 ms after a reading is too soon,
// 1000 ms is enough.
TEST_F(BertTest, ReadingsComeFromTheCardsCountersOncePerSecond) {
    ::test::FakeClock clock({2024, 3, 1, 12, 0, 10, 0});
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    // The arguments after card and channel are bits, errors and status; 5 errors in 1,000,000 bits
    // give the rate 0.000005.
    ASSERT_EQ(standIn_->setBertCounts(0, 0, 1000000, 5, 0), 1);
    Outputs out;
    ASSERT_EQ(Read(out), kStatusOk);
    EXPECT_DOUBLE_EQ(out.rate, 0.000005);
    EXPECT_EQ(out.errors, 5u);
    EXPECT_EQ(out.bits, 1000000u);
    EXPECT_EQ(out.notValid, 0);
    EXPECT_EQ(out.flag5, 0);

    // Within the second: 28 with the last reading, not the card's new counts.
    ASSERT_EQ(standIn_->setBertCounts(0, 0, 2000000, 0x1FFFFF, 0x20), 1);
    clock.SetLocalNow({2024, 3, 1, 12, 0, 10, 900});
    // Put back to 9s so that the old reading checked below must have been written by this call,
    // although it fails.
    out = Outputs{};
    EXPECT_EQ(Read(out), kStatusBertReadFailed);
    EXPECT_EQ(out.errors, 5u);
    EXPECT_EQ(out.bits, 1000000u);

    // The counter has 20 bits; flag 5 comes through.
    clock.SetLocalNow({2024, 3, 1, 12, 0, 11, 0});
    ASSERT_EQ(Read(out), kStatusOk);
    // 0x1FFFFF has 21 bits set; the topmost is dropped, which leaves 0xFFFFF.
    EXPECT_EQ(out.errors, 0xFFFFFu);
    EXPECT_EQ(out.bits, 2000000u);
    EXPECT_EQ(out.flag5, 1);

    clock.SetLocalNow({2024, 3, 1, 12, 0, 12, 0});
    ASSERT_EQ(standIn_->setBertCounts(0, 0, 9, 5, 0), 1);
    // The call succeeds even though the reading is not valid, so a caller has to look at notValid
    // as well as the status.
    ASSERT_EQ(Read(out), kStatusOk);
    EXPECT_EQ(out.notValid, 1);
    EXPECT_EQ(out.errors, 0u) << "too few bits for a reading";

    // No second has passed since the last reading, yet the answer is kStatusFailed and not
    // kStatusBertReadFailed: the null pointer decides first.
    EXPECT_EQ(OrvaneDecomBertGetBitErrorRate(0, 0, nullptr, &out.errors, &out.bits, &out.notValid,
                                             &out.flag5),
              kStatusFailed);
}

TEST_F(BertTest, KnownErrorTogglesTheGeneratorsModeBit) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    ASSERT_EQ(OrvaneDecomBertSetKnownError(0, 0, 1), kStatusOk);
    EXPECT_TRUE(ChannelA().Bert().knownError);
    // A control of the simulator is reached through a port, an address and a data register. Port
    // and address are checked first because they make the data the mode control's.
    EXPECT_EQ(Written(0, kSimRegPort), kSimPortControl);
    EXPECT_EQ(Written(0, kSimRegAddressLow), kSimCtlMode);
    EXPECT_EQ(Written(0, kSimRegDataHigh) & 2u, 2u);
    ASSERT_EQ(OrvaneDecomBertSetKnownError(0, 0, 0), kStatusOk);
    EXPECT_EQ(Written(0, kSimRegDataHigh) & 2u, 0u);
}

// The generator runs at the tester's clock rate with its output code; both
// stay in the simulator's setup, so a later mode switch sends them again
// over whatever the simulator was given meanwhile.
TEST_F(BertTest, ClockRateAndOutputCodeProgramTheGenerator) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    decomsimclass& sim = *ChannelSimulator(ChannelA());
    SmallSimFormat(sim.Setup());
    // SmallSimFormat leaves the rate at 100,000, the same as the tester is given below. Another
    // value here shows that the tester's rate replaces the simulator's.
    sim.Setup().SimBitRate = 500000;
    SimulatorModel model;
    // Started before each call and collected after it. The refused calls below rely on the
    // collected list holding the writes of that one call.
    auto trace = [&] { ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1); };

    trace();
    ASSERT_EQ(OrvaneDecomBertSetClockRate(0, 0, 100000), kStatusOk);
    CollectSimulatorWrites(*standIn_, model, 0);
    EXPECT_EQ(model.NcoWord(), 57266230u) << "100,000 bits/s: x16, prescale 1";
    // The prescale lies in bits 5 and 6, so the mask keeps the other mode bits out of the
    // comparison.
    EXPECT_EQ(model.controls[kSimCtlMode] & 0x60, 1 << 5);
    EXPECT_EQ(ChannelA().Bert().clockRate, 100000);

    trace();
    ASSERT_EQ(OrvaneDecomBertSetOutputCode(0, 0, 3), kStatusOk);
    CollectSimulatorWrites(*standIn_, model, 0);
    EXPECT_EQ(model.controls[kSimCtlOutputCode], 8) << "code 3 is the card's 8";
    // Twice 57266230 would be 114532460, one less than this. The rate is doubled before the word
    // is worked out and cut to a whole number, not the finished word.
    EXPECT_EQ(model.NcoWord(), 114532461u) << "code 3 doubles the rate: 200,000 x16";

    // Values the generator cannot take are refused and change nothing.
    const struct {
        const char* name;
        std::function<std::int32_t()> call;
    } refused[] = {
        {"rate 9", [] { return OrvaneDecomBertSetClockRate(0, 0, 9); }},
        {"rate 33,000,001", [] { return OrvaneDecomBertSetClockRate(0, 0, 33000001); }},
        {"rate -1", [] { return OrvaneDecomBertSetClockRate(0, 0, -1); }},
        {"code 16", [] { return OrvaneDecomBertSetOutputCode(0, 0, 16); }},
        {"code -1", [] { return OrvaneDecomBertSetOutputCode(0, 0, -1); }},
    };
    // The rates 9 and 33,000,001 lie one step outside the range of 10 to 33,000,000. An empty list
    // of writes shows that the refusal comes before anything is sent.
    for (const auto& c : refused) {
        trace();
        EXPECT_EQ(c.call(), kStatusFailed) << c.name;
        EXPECT_TRUE(CollectSimulatorWrites(*standIn_, model, 0).empty()) << c.name;
    }
    // clockRate holds what the caller asked for, not the 200,000 the generator runs at with code
    // 3.
    EXPECT_EQ(ChannelA().Bert().clockRate, 100000);
    EXPECT_EQ(ChannelA().Bert().outputCode, 3);
    EXPECT_TRUE(Logged("Bert clock rate 9 refused, it MUST be between 10 and 33000000", 255));
    EXPECT_TRUE(Logged("Bert output code 16 refused, the simulator cannot send it", 255));

    // The simulator given another setup meanwhile: the mode switch restores
    // the tester's rate and code.
    sim.Setup().SimBitRate = 500000;
    sim.Setup().SimOutputCode = 0;
    trace();
    ASSERT_EQ(OrvaneDecomBertSwitchModes(0, 0, 1), kStatusOk);
    CollectSimulatorWrites(*standIn_, model, 0);
    // This word needs both of the tester's values: 100,000 bits/s without code 3 would give
    // 57266230.
    EXPECT_EQ(model.NcoWord(), 114532461u);
    EXPECT_EQ(model.controls[kSimCtlOutputCode], 8);
}

// Until the caller gives a rate or a code, the generator keeps the
// simulator's own.
TEST_F(BertTest, ModeSwitchKeepsTheSimulatorsOwnRateAndCodeUntilGiven) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    decomsimclass& sim = *ChannelSimulator(ChannelA());
    SmallSimFormat(sim.Setup());
    sim.Setup().SimOutputCode = 10;  // the card's 1, the rate kept
    SimulatorModel model;
    ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1);
    ASSERT_EQ(OrvaneDecomBertSwitchModes(0, 0, 1), kStatusOk);
    CollectSimulatorWrites(*standIn_, model, 0);
    EXPECT_EQ(model.NcoWord(), 57266230u) << "the simulator's 100,000 bits/s";
    EXPECT_EQ(model.controls[kSimCtlOutputCode], 1);
    // The switch must not write a code into the setup when the tester was given none.
    EXPECT_EQ(sim.Setup().SimOutputCode, 10u);
}

// One call of each export on card 0 (channel byte given).
using BertCall = std::function<std::int32_t(std::int32_t, std::uint8_t)>;
// The name goes into the failure message, since the loops run many calls through the same check.
struct NamedCall {
    const char* name;
    BertCall call;
};
// The outputs are static because the lambdas run after this function has returned. The order
// matters to SimulationAnswers: SwitchModes must stay first, GetBitErrorRate last, and
// SelectExtendedPattern after SelectPattern.
std::vector<NamedCall> AllBertExports() {
    static double rate;
    static std::uint32_t errors, bits;
    static std::uint8_t notValid, flag5;
    return {
        {"SwitchModes", [](auto c, auto ch) { return OrvaneDecomBertSwitchModes(c, ch, 1); }},
        {"SelectPattern", [](auto c, auto ch) { return OrvaneDecomBertSelectPattern(c, ch, 1); }},
        {"SelectExtendedPattern",
         [](auto c, auto ch) { return OrvaneDecomBertSelectExtendedPattern(c, ch, 3); }},
        {"SetClockRate",
         [](auto c, auto ch) { return OrvaneDecomBertSetClockRate(c, ch, 1000000); }},
        {"SetOutputCode", [](auto c, auto ch) { return OrvaneDecomBertSetOutputCode(c, ch, 2); }},
        {"SetKnownError", [](auto c, auto ch) { return OrvaneDecomBertSetKnownError(c, ch, 1); }},
        {"SetInputSource", [](auto c, auto ch) { return OrvaneDecomBertSetInputSource(c, ch, 2); }},
        {"SetPolarity", [](auto c, auto ch) { return OrvaneDecomBertSetPolarity(c, ch, 0, 0); }},
        {"GetBitErrorRate",
         [](auto c, auto ch) {
             return OrvaneDecomBertGetBitErrorRate(c, ch, &rate, &errors, &bits, &notValid, &flag5);
         }},
    };
}

TEST_F(BertTest, EveryExportRefusesABadCardOrChannel) {
    // No card is served yet, so even card 0, which is good further down, is answered with
    // kStatusNotOpened.
    for (const NamedCall& c : AllBertExports())
        EXPECT_EQ(c.call(0, 0), kStatusNotOpened) << c.name;
    Serve("[card]\n", {false});
    // Each call has one bad argument beside a good one, so the status tells which check refused
    // it.
    for (const NamedCall& c : AllBertExports()) {
        EXPECT_EQ(c.call(5, 0), kStatusBadCard) << c.name;
        EXPECT_EQ(c.call(-1, 0), kStatusBadCard) << c.name;
        EXPECT_EQ(c.call(0, 1), kStatusBadChannel) << c.name << ": no channel B";
    }
}

TEST_F(BertTest, SimulationAnswers) {
    Simulate(1);
    const std::vector<NamedCall> calls = AllBertExports();
    // Only the mode switch is refused in simulation; the setters succeed and their values are kept
    // in the channel's state.
    EXPECT_EQ(calls[0].call(0, 0), kStatusNotBertMode);
    EXPECT_TRUE(Logged("Card is being simulated, no simulation of Bert incorporated", 29));
    EXPECT_EQ(ChannelA().Bert().mode, 0) << "nothing switched";
    // Runs the seven setters. The switch was called above, and the reading is left to Read below,
    // which checks its outputs.
    for (std::size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].call(0, 0), kStatusOk) << calls[i].name;

    const BertState& bert = ChannelA().Bert();
    // SelectPattern asked for 1 before SelectExtendedPattern asked for 3; the later call wins.
    EXPECT_EQ(bert.patternType, 3);
    EXPECT_EQ(bert.clockRate, 1000000);
    EXPECT_EQ(bert.outputCode, 2);
    EXPECT_TRUE(bert.knownError);
    EXPECT_EQ(bert.inputSource, 2);
    // SetPolarity was given 0 for both flags, which means inverted, so neither is normal.
    EXPECT_FALSE(bert.dataPolarityNormal);
    EXPECT_FALSE(bert.clockPolarityNormal);

    Outputs out;
    // The reading succeeds with the same values as the decoder's case of no bits: rate -1.0, no
    // errors, not valid.
    ASSERT_EQ(Read(out), kStatusOk);
    EXPECT_EQ(out.rate, -1.0) << "no bits counted";
    EXPECT_EQ(out.errors, 0u);
    EXPECT_EQ(out.bits, 0u);
    EXPECT_EQ(out.notValid, 1);
}

}  // namespace
}  // namespace driver::test
