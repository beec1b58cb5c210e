#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DecomChannelFixture.h"
#include "SimulatorModel.h"
#include "driver/sim/DecomSim.h"
#include "driver/library/LibraryFlags.h"
#include "setup/RecordText.h"

namespace driver::test {
namespace {

class DecomSimTest : public DecomChannelTest {
  protected:
    // Each call replaces the simulator made before, so a reference from an earlier call must not
    // be used afterwards.
    decomsimclass& MakeSim(int channel = 0) {
        sim_ = std::make_unique<decomsimclass>(ChannelUnitSite{0, channel, bridge_.get()});
        return *sim_;
    }
    // An ASSERT inside a helper leaves only the helper: if tracing fails to start, the test is
    // marked failed but runs on.
    void Trace() { ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1); }
    // Replays the writes of one channel into the model and returns them as register and value
    // pairs in the order they were made. The channel must be the one given to MakeSim.
    std::vector<std::pair<int, int>> Collect(SimulatorModel& model, int channel = 0) {
        return CollectSimulatorWrites(*standIn_, model, channel);
    }

    std::unique_ptr<decomsimclass> sim_;
};

TEST_F(DecomSimTest, CompleteSetupProgramsOscillatorControlsAndMemories) {
    // Uses the second channel, so that the last check can show the first one received nothing.
    decomsimclass& sim = MakeSim(1);
    SmallSimFormat(sim.Setup());
    SimulatorModel model;
    Trace();
    std::string message;
    ASSERT_TRUE(sim.SendCompleteSimSetup(message));
    Collect(model, 1);

    EXPECT_EQ(model.NcoWord(), 57266230u) << "the setup's own rate, loaded last";
    EXPECT_EQ(model.controls[kSimCtlMode] & 0x60, 1 << 5) << "prescale 1";
    EXPECT_EQ(model.controls[kSimCtlOutputCode], 0);
    EXPECT_EQ(model.controls[kSimCtlFirstFrame], 0x9000);

    const int format = kSimPortFormat;
    // The 32-bit pattern FE6B2840 takes two 16-bit memory words, high half first, starting at
    // offset 1.
    EXPECT_EQ(model.Memory(format, kSimMemSyncPattern + 1), 0xFE6B);
    EXPECT_EQ(model.Memory(format, kSimMemSyncPattern + 2), 0x2840);
    EXPECT_EQ(model.Memory(format, kSimMemWordAttributes + 1), 0x1F00);
    EXPECT_EQ(model.Memory(format, kSimMemWordAttributes + 3), 0x2F00);
    EXPECT_EQ(model.Memory(format, kSimMemWordAttributes + 4), 0x3F00);
    EXPECT_EQ(model.Memory(format, kSimMemWordAttributes + 9), 0x0F01);
    EXPECT_EQ(model.Memory(format, kSimMemWordAttributes + 16), 0x8F00);
    EXPECT_EQ(model.Memory(format, kSimMemUniqueValues), 0x1234);
    EXPECT_EQ(model.Memory(format, kSimMemUniqueValues + 6), 0);
    // The identifier's two bits are placed with their top at bit 5, so count 3 is stored as 0x30.
    // The wave rises over the same four entries from 0 to 3 * 21845 = 65535, the full 16-bit
    // range.
    for (std::uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(model.Memory(format, kSimMemSfidValues + s), s << 4) << "start bit 5, 2 bits";
        EXPECT_EQ(model.Memory(format, kSimMemWaves + s), s * 21845) << "ramp up";
    }
    EXPECT_EQ(model.Memory(kSimPortFrameAttributes, 0), 0x01);
    EXPECT_EQ(model.Memory(kSimPortFrameAttributes, 3), 0x80);
    // Word values start at offset 1, so word 16 holds 0x10F, and the frame ends there.
    for (std::uint32_t w = 1; w <= 16; ++w) EXPECT_EQ(model.Memory(format, w), 0x100 + w - 1);
    EXPECT_EQ(model.memory[format].count(17), 0u) << "no word beyond the frame";
    EXPECT_EQ(Written(0, kSimRegPort), 0u) << "channel A untouched";
}

TEST_F(DecomSimTest, OutputCodeTheCardCannotSendStopsTheLoad) {
    decomsimclass& sim = MakeSim();
    SmallSimFormat(sim.Setup());
    // The output code is sent after the bit rate and the mode but before any memory. A refusal
    // therefore leaves the memories empty and the oscillator without its final rate.
    sim.Setup().SimOutputCode = 16;
    SimulatorModel model;
    Trace();
    std::string message;
    EXPECT_FALSE(sim.SendCompleteSimSetup(message));
    Collect(model);
    EXPECT_EQ(message, "SIMULATOR PCM OUTPUT FAIL, INVALID CODE");
    EXPECT_TRUE(model.memory.empty()) << "no memory written";
    EXPECT_EQ(model.controls.count(kSimCtlOutputCode), 0u);
    // Left at the loading rate, doubled as for every code outside the plain ones.
    EXPECT_EQ(model.NcoWord(), 75059993u);
    EXPECT_TRUE(Logged("******* SIMULATOR SETUP FAILURE*********", 255));
}

// The bit rate reload ends on the control port; a following memory write
// must select its port again or it lands in the control registers.
TEST_F(DecomSimTest, WordValuesAfterAFullSetupReachTheFormatMemory) {
    decomsimclass& sim = MakeSim();
    SmallSimFormat(sim.Setup());
    std::string message;
    SimulatorModel model;
    Trace();
    ASSERT_TRUE(sim.SendCompleteSimSetup(message));
    Collect(model);
    // The same model takes both batches of writes, so the port selected last by the setup is still
    // in force when the word values arrive. A value sent to the wrong port would show up as a
    // changed control.
    const auto controlsBefore = model.controls;

    sim.Setup().Words[0].SimValue = 0xABCD;
    Trace();
    ASSERT_TRUE(sim.SendWordValues());
    Collect(model);
    EXPECT_EQ(model.Memory(kSimPortFormat, 1), 0xABCD);
    EXPECT_EQ(model.controls, controlsBefore);
}

TEST_F(DecomSimTest, FastSimulatorMarksItsOscillatorLoad) {
    // The identity answer is planted before the simulator is made, so it is in place whenever the
    // object reads it.
    Answer(0, kSimRegIdent, 0x80);
    decomsimclass& sim = MakeSim();
    EXPECT_TRUE(sim.IsFast());
    EXPECT_TRUE(Logged("FAST SIMULATOR (alg not used)", 0));
    SmallSimFormat(sim.Setup());
    SimulatorModel model;
    Trace();
    std::string message;
    ASSERT_TRUE(sim.SendCompleteSimSetup(message));
    Collect(model);
    // The load is 17 + 32 + 8 = 57 bits, counted from 0, so bit 49 is the first of the last eight.
    // That is the bit a fast simulator sets.
    ASSERT_EQ(model.serialBits.size(), 17u + 32u + 8u);
    EXPECT_EQ(model.serialBits[49], 1);
}

TEST_F(DecomSimTest, DeviationIsClampedAndInterpolatedThroughTheCalibration) {
    decomsimclass& sim = MakeSim();
    SimCalibration calibration;
    // Each DAC value is ten times its input, which makes the expected results easy to work out: 25
    // lies halfway between the points 20 and 30, so it gives 250, halfway between 200 and 300.
    for (int i = 0; i < kSimDeviationPoints; ++i) {
        calibration.deviationInput[i] = i * 10.0;
        calibration.deviationDac[i] = i * 100.0;
    }
    calibration.deviationLow = 10;
    calibration.deviationHigh = 440;
    sim.SetCalibration(calibration);
    struct Case {
        double requested, applied;
        int dac;
    };
    // Requests outside 10 to 440 are moved to the nearer limit before the table is used, so 1000
    // gives 4400 and -5 gives 100.
    for (const Case& c :
         {Case{25, 25, 250}, Case{1000, 440, 4400}, Case{-5, 10, 100}, Case{33.3, 33.3, 333}}) {
        SimulatorModel model;
        Trace();
        ASSERT_TRUE(sim.SetDeviation(c.requested));
        const auto writes = Collect(model);
        // The whole list is compared, so order counts and no further write is allowed: high byte,
        // low byte, then the command. For 4400, which is 0x1130, the bytes are 0x11 and 0x30.
        EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{kSimRegDeviationHigh, c.dac >> 8},
                                                            {kSimRegDeviationLow, c.dac & 0xFF},
                                                            {kSimRegDacCommand, 12}}))
            << c.requested;
        EXPECT_DOUBLE_EQ(sim.DeviationApplied(), c.applied);
    }
}

TEST_F(DecomSimTest, PremodFilterResetAndUnderflowUseTheirRegisters) {
    decomsimclass& sim = MakeSim();
    ASSERT_TRUE(sim.SetPremodFilterSelection(0x0D));
    // Bit 3 of the selection is dropped on the way to the register: 0x0D becomes 5.
    EXPECT_EQ(Written(0, kSimRegPremodFilter), 5u);

    std::string message;
    ASSERT_TRUE(sim.SendCompleteSimSetup(message));  // register 16 ends at 1
    // Underflow is read from bit 3 of the control register, so 0x08 reports it and 0x00 does not.
    Answer(0, kSimRegControl, 0x08);
    bool underflow = false;
    ASSERT_TRUE(sim.ReadUnderflow(underflow));
    EXPECT_TRUE(underflow);
    Answer(0, kSimRegControl, 0x00);
    ASSERT_TRUE(sim.ReadUnderflow(underflow));
    EXPECT_FALSE(underflow);

    ASSERT_TRUE(sim.ResetStartData());
    // Of the two bits looked at, bit 0 has to end set and bit 4 clear. The mask leaves the others
    // unjudged.
    EXPECT_EQ(Written(0, kSimRegControl) & 0x11, 0x01u);
}

TEST_F(DecomSimTest, WithoutACardNothingIsWritten) {
    // Either condition is enough to hold back all writes: simulate mode although a bridge is
    // there, or a missing bridge outside simulate mode.
    for (bool simulate : {true, false}) {
        gSimulateMode = simulate;
        sim_ = std::make_unique<decomsimclass>(
            ChannelUnitSite{0, 0, simulate ? bridge_.get() : nullptr});
        decomsimclass& sim = *sim_;
        SimulatorModel model;
        Trace();
        std::string message;
        bool underflow = false;
        EXPECT_FALSE(sim.SendCompleteSimSetup(message));
        EXPECT_FALSE(sim.SendWordValues());
        EXPECT_FALSE(sim.SetDeviation(100));
        EXPECT_FALSE(sim.SetPremodFilterSelection(1));
        EXPECT_FALSE(sim.ReadUnderflow(underflow));
        EXPECT_FALSE(sim.ResetStartData());
        EXPECT_TRUE(Collect(model).empty()) << simulate;
    }
}

// A channel has its simulator with or without simulate mode. The frame layout is taken over from
// the decommutator's setup, so both sides describe the same frame; the casts only bridge differing
// integer types.
TEST_F(DecomSimTest, ChannelCarriesASimulatorFollowingItsDecommutatorFormat) {
    for (bool simulate : {false, true}) {
        gSimulateMode = simulate;
        decomchannelclass& channel = Make(1);
        decomsimclass* sim = ChannelSimulator(channel);
        ASSERT_NE(sim, nullptr) << simulate;
        const setup::DecomSetupRecord& decom = channel.Setup();
        const setup::SimSetupRecord& format = sim->Setup();
        EXPECT_EQ(format.WordsPerMinorFrame, static_cast<std::uint32_t>(decom.WordsPerFrame));
        EXPECT_EQ(format.FrameSyncLength, static_cast<std::uint32_t>(decom.FspLength));
        EXPECT_STREQ(format.FrameSyncPattern, decom.Fsp);
        EXPECT_EQ(format.SfIdWordNum, static_cast<std::uint32_t>(decom.SubFrameIdWord));
        EXPECT_EQ(format.SubframeMode, decom.eSyncMethod);
        EXPECT_EQ(format.Words[0].SimWordLen, static_cast<std::int16_t>(decom.Words[0].WordLen));
        EXPECT_EQ(format.SimBitRate, 1024000u) << "the simulator's own fields keep their defaults";
        EXPECT_EQ(sim->Channel(), 1);
    }
}

TEST_F(DecomSimTest, SetupCheckLogsTheReasonWithTheCardNumber) {
    decomsimclass& sim = MakeSim();
    // The default setup passes. Only the shortened sync length then fails, and the single log line
    // below shows that the first check did not report a reason.
    EXPECT_TRUE(sim.CheckSetup(0));
    sim.Setup().FrameSyncLength = 2;
    EXPECT_FALSE(sim.CheckSetup(0));
    const auto lines = LogLinesWith("Invalid Simulator Setup -> ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Logged(lines[0], 1));
}

TEST_F(DecomSimTest, RoutedSetupSetsTheRoutingBitsAndOutputSelection) {
    struct Case {
        bool select;
        int type;
        bool route;
        std::uint16_t mode;  // control 1: routing bits high, prescale 1 low
        int selection;       // control 17; -1 when not written
    };
    // Both routed cases give the high byte 0x06. The unrouted ones give 0x04 with selection and
    // 0x05 without. Control 17 is written only when selection is asked for: type 3 gives 4 and
    // type 9 gives 0.
    for (const Case& c : {Case{true, 3, true, 0x0620, 4}, Case{true, 9, false, 0x0420, 0},
                          Case{false, 1, false, 0x0520, -1}, Case{false, 2, true, 0x0620, -1}}) {
        decomsimclass& sim = MakeSim();
        SmallSimFormat(sim.Setup());
        SimulatorModel model;
        Trace();
        std::string message;
        ASSERT_TRUE(sim.SendCompleteSimSetupRouted(c.select, c.type, c.route, message));
        Collect(model);
        EXPECT_EQ(model.controls[kSimCtlMode], c.mode) << c.type;
        if (c.selection < 0) {
            // Absence is tested with count, because indexing the map would create the missing
            // entry. Each case has its own model, so an earlier case's write cannot hide it.
            EXPECT_EQ(model.controls.count(kSimCtlOutputSelect), 0u);
        } else {
            EXPECT_EQ(model.controls[kSimCtlOutputSelect], c.selection) << c.type;
        }
    }
}

TEST_F(DecomSimTest, DebugLoggingNamesEachStepAndDumpsTheSetup) {
    decomsimclass& sim = MakeSim();
    SmallSimFormat(sim.Setup());
    gDebugLogging = true;
    std::string message;
    ASSERT_TRUE(sim.SendCompleteSimSetup(message));
    std::vector<std::string> steps;
    for (const LogEntry& entry : Log()) {
        const std::string& text = entry.text;
        // Step names are the entries ending in a pair of brackets. The size test comes first,
        // since size() - 2 would wrap around for a shorter text.
        if (text.size() > 2 && text.compare(text.size() - 2, 2, "()") == 0) steps.push_back(text);
    }
    // SetBitRate stands in the list twice: the memories are filled at a loading rate, and the
    // setup's own rate follows once they are complete.
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "NcoReset()", "SetBitRate()", "SetModeReg()", "SetPcmOutput()", "SetFirstFrame()",
                  "SetCommonWordValue()", "SetFrameAttributes()", "SetWordAttributes()",
                  "SetUniqueWordValues()", "SetWaveWords()", "SetSfIdValue()",
                  "SetFrameSyncPattern()", "SetCommonDataValues()", "SetBitRate()"}));
    EXPECT_EQ(LogLinesWith("The Setup Data Used is as follow:").size(), 1u);
    // One dump line for each of the 16 words in the frame.
    EXPECT_EQ(LogLinesWith("     WordLen  ").size(), 16u);
    EXPECT_EQ(LogLinesWith("SIMULATOR SendCompleteSimSetup Routine END").size(), 1u);
}

}  // namespace
}  // namespace driver::test
