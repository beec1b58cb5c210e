// What a decommutator channel reads back from a virtual card (lock state,
// clock counter, capability) and the buffer-size check of its setup.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "DecomChannelFixture.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

// One row of the lock-state table. The rows show how the byte is split: bits 0-1 hold the minor
// frame and bits 2-3 the major frame, with 0 for verify, 1 for search and 2 or 3 for locked. Bit 4
// set means no valid clock, bit 6 set means inverted polarity. 0x58 therefore has minor bits 0
// (verify), major bits 2 (locked), no clock, inverted.
struct LockCase {
    std::uint8_t status;
    std::uint32_t subframes;
    FrameLockState expected;
};

TEST_F(DecomChannelTest, LockStateComesFromTheStatusByte) {
    const LockCase cases[] = {
        {0x15, 64, {kLockSearch, kLockSearch, false, false}},  // as a card starts
        {0x0A, 64, {kLockLocked, kLockLocked, true, false}},
        {0x0F, 64, {kLockLocked, kLockLocked, true, false}},  // 3 reads as locked
        {0x41, 64, {kLockVerify, kLockSearch, true, true}},
        {0x58, 64, {kLockLocked, kLockVerify, false, true}},
        // Without subframes the major frame is the minor frame.
        {0x02, 1, {kLockLocked, kLockLocked, true, false}},
        {0x09, 1, {kLockSearch, kLockSearch, true, false}},
    };
    // One channel serves all rows, so each read has to replace the whole state left by the row
    // before.
    decomchannelclass& channel = Make(1);
    for (const LockCase& c : cases) {
        Answer(1, kRegControl, c.status);
        // The subframe count decides whether bits 2-3 are used. In the last row 0x09 carries 2
        // (locked) there, but with one subframe the major frame takes the minor frame's search
        // state.
        channel.Setup().NumSubframes = c.subframes;
        ASSERT_TRUE(channel.ReadFrameLockState());
        const FrameLockState& state = channel.LockState();
        // The status is widened to int because a std::uint8_t would be streamed as a character,
        // not as a hex number.
        EXPECT_EQ(state.majorFrame, c.expected.majorFrame) << std::hex << int{c.status};
        EXPECT_EQ(state.minorFrame, c.expected.minorFrame) << std::hex << int{c.status};
        EXPECT_EQ(state.clockValid, c.expected.clockValid) << std::hex << int{c.status};
        EXPECT_EQ(state.polarityInverted, c.expected.polarityInverted) << std::hex << int{c.status};
        std::uint16_t value = 0;
        // The same register also has to come back undecoded, widened to 16 bits.
        ASSERT_TRUE(channel.ReadStatusValue(value));
        EXPECT_EQ(value, c.status);
    }
    EXPECT_STREQ(LockStateName(kLockVerify), "VERIFY");
    EXPECT_STREQ(LockStateName(kLockSearch), "SEARCH");
    EXPECT_STREQ(LockStateName(kLockLocked), "LOCK");
}

TEST_F(DecomChannelTest, SimulatedLockStateStaysAsItWas) {
    decomchannelclass& channel = Make(0);
    gSimulateMode = true;
    // Start-up ran before simulation was switched on and may have used the card, so its requests
    // are dropped before counting.
    standIn_->resetRequestCounts();
    ASSERT_TRUE(channel.ReadFrameLockState());
    EXPECT_EQ(channel.LockState().majorFrame, kLockSearch);
    EXPECT_FALSE(channel.LockState().clockValid);
    // Both outputs start with values the simulated read must overwrite; otherwise untouched
    // variables would pass the checks below.
    std::uint32_t count = 7;
    bool overflow = true;
    EXPECT_TRUE(channel.ReadClockCounter(count, overflow));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(standIn_->requestCount(kIoctlTransfer), 0u);
}

// The arguments run from the low byte to the high byte, then the overflow flag. 0x56, 0x34, 0x12
// give 0x123456, which is 1193046; with the flag set 16777256 is added, giving 17970302, so a
// result may need more than 24 bits.
TEST(ClockCountTest, BytesMakeTheCountAndAnOverflowGoesOnFromTheWrap) {
    EXPECT_EQ(ClockCountOf(0x56, 0x34, 0x12, false), 0x123456u);
    EXPECT_EQ(ClockCountOf(0xFF, 0xFF, 0xFF, false), 0xFFFFFFu);
    EXPECT_EQ(ClockCountOf(0x56, 0x34, 0x12, true), 0x123456u + 16777256u);
    EXPECT_EQ(ClockCountOf(0, 0, 0, true), 16777256u);
}

class ClockCounterTest : public DecomChannelTest {
  protected:
    // Everything but the second and millisecond is fixed, so the time between two reads is just
    // the difference between two calls of this helper.
    void At(int second, int millisecond) {
        clock_.SetLocalNow({2024, 3, 1, 12, 0, second, millisecond});
    }
    std::uint32_t Transfers() { return standIn_->requestCount(kIoctlTransfer); }

    ::test::FakeClock clock_;
};

TEST_F(ClockCounterTest, ASecondReadWithinOneSecondAnswersTheLastWithoutTheCard) {
    decomchannelclass& channel = Make(1);
    std::uint32_t count = 99;
    bool overflow = true;
    At(10, 0);
    ASSERT_TRUE(channel.ReadClockCounter(count, overflow));
    EXPECT_EQ(Written(1, kRegPageSelect), 1u) << "the count was latched";
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(overflow);

    // Clearing the page-select register makes a later 1 proof of a new latch. The clearing is
    // itself a card write, so it has to come before the request counts are reset.
    channel.WriteRegister(64 + kRegPageSelect, 0);
    standIn_->resetRequestCounts();
    At(10, 999);
    // 999 ms after the last read the call returns false, which tells the caller that no new count
    // was taken.
    EXPECT_FALSE(channel.ReadClockCounter(count, overflow));
    EXPECT_EQ(Transfers(), 0u) << "the card is not touched";
    EXPECT_EQ(Written(1, kRegPageSelect), 0u);

    At(11, 0);
    EXPECT_TRUE(channel.ReadClockCounter(count, overflow)) << "a second later the card is read";
    EXPECT_EQ(Written(1, kRegPageSelect), 1u);
    EXPECT_EQ(Transfers(), 5u) << "latch, status, three count bytes";

    // A clock that went back (a new year) does not freeze the count for a year.
    channel.WriteRegister(64 + kRegPageSelect, 0);
    // This is six seconds before the last read at second 11. A plain test for less than one second
    // elapsed would refuse it, so a negative difference has to count as due.
    At(5, 0);
    EXPECT_TRUE(channel.ReadClockCounter(count, overflow));
    EXPECT_EQ(Written(1, kRegPageSelect), 1u);
}

TEST_F(ClockCounterTest, ACountThatNeverBecomesReadyFailsAndKeepsTheLastRead) {
    decomchannelclass& channel = Make(0);
    std::uint32_t count = 0;
    bool overflow = false;
    At(20, 0);
    ASSERT_TRUE(channel.ReadClockCounter(count, overflow));

    // The latch and all 100 status reads fail: the status never shows ready.
    At(22, 0);
    // The number of failures is exact: one latch write plus 100 status reads. One more would spill
    // into the retry below, which needs a working card.
    standIn_->failRequests(kIoctlTransfer, kStatusInvalidHandle, 101);
    standIn_->resetRequestCounts();
    // The 5 has to be replaced by the count kept from the last good read, even though the call
    // fails.
    count = 5;
    EXPECT_FALSE(channel.ReadClockCounter(count, overflow));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Transfers(), 101u) << "100 status reads after the latch, no more";

    // The failure did not count as a read: the next request goes to the card.
    At(22, 100);
    // Only 100 ms have passed since the failed attempt, but more than two seconds since the good
    // read at second 20. The call can succeed only if a failure leaves the time of the last read
    // alone.
    EXPECT_TRUE(channel.ReadClockCounter(count, overflow));
}

TEST_F(DecomChannelTest, ExtendedBertComesFromTheCapabilityOrTheMarkerFile) {
    decomchannelclass& channel = Make(0);
    channel.CheckExtendedBert();
    EXPECT_TRUE(channel.HasExtendedBert()) << "the card reports it";
    EXPECT_EQ(LogCount("Older card, Extended Bert Patterns not available"), 0);

    // 0xBF has every bit set except bit 6, so the other seven bits together do not make the
    // capability.
    Answer(0, kRegCapability, 0xBF);
    channel.CheckExtendedBert();
    EXPECT_FALSE(channel.HasExtendedBert());
    EXPECT_TRUE(Logged("Older card, Extended Bert Patterns not available", 0));

    // The log write made the root the current folder, where the marker is looked for.
    std::ofstream(Path("AssumeHasExtendedBertPrn.txt")) << "\n";
    // The register still answers 0xBF here, so the marker file has to override what the card
    // reports.
    channel.CheckExtendedBert();
    EXPECT_TRUE(channel.HasExtendedBert());
    EXPECT_TRUE(Logged("Forcing Card To Say it has Extended Bert Patterns available", 1));
    EXPECT_TRUE(Logged("  Remove the file AssumeHasExtendedBertPrn.txt for normal operation", 1));

    gSimulateMode = true;
    // With the marker gone and the register still answering 0xBF, simulation is the one source
    // left for a positive answer.
    std::remove(Path("AssumeHasExtendedBertPrn.txt").c_str());
    channel.CheckExtendedBert();
    EXPECT_TRUE(channel.HasExtendedBert()) << "a simulated card has them";
}

// One row of the buffer-size table. The text in logged also serves as the flag that a cut is
// expected.
struct SizeCase {
    int channel;
    std::int16_t words;
    std::int16_t frames;
    std::int16_t expectedFrames;
    std::uint32_t expectedBlock;
    const char* logged;  // "" for none
};

TEST_F(DecomChannelTest, BufferSizeCheckCutsBlocksToTheBuffer) {
    // A frame takes (words + 5) * 2 bytes. 1000 words make 2010 bytes, and 65 frames make 130650
    // while 66 would make 132660, too much. For 32767 words a frame is 65544 bytes; the requested
    // block would be 2147680248 bytes, above the signed 32-bit maximum, and even two frames
    // (131088) do not fit.
    const SizeCase cases[] = {
        {0, 256, 10, 10, 5220, ""},
        {0, 1000, 100, 65, 130650,
         "DECOM SETUP ERROR for card 1 .. TRIED TO SET BUFF SIZE LARGER THAN ALLOWED FOR MAJOR "
         "FRAME.  Resetting the buffer bytes to 130650.  Also Setting the Frames Per Interrupt to "
         "65 and NOT MajorFrame mode."},
        {1, 1000, 100, 65, 130650,
         "DECOM SETUP ERROR for card 1(daughter card) .. TRIED TO SET BUFF SIZE LARGER THAN "
         "ALLOWED FOR MAJOR FRAME.  Resetting the buffer bytes to 130650.  Also Setting the Frames "
         "Per Interrupt to 65 and NOT MajorFrame mode."},
        // The largest frame times the largest count overflows 32 bits unless counted wide.
        {0, 32767, 32767, 1, 65544,
         "DECOM SETUP ERROR for card 1 .. TRIED TO SET BUFF SIZE LARGER THAN ALLOWED FOR MAJOR "
         "FRAME.  Resetting the buffer bytes to 65544.  Also Setting the Frames Per Interrupt to "
         "1 and NOT MajorFrame mode."},
        {0, 10, 4369, 4369, 131070, ""},  // exactly what fits
    };
    for (const SizeCase& c : cases) {
        decomchannelclass& channel = Make(c.channel);
        setup::DecomSetupRecord& setup = channel.Setup();
        setup.WordsPerFrame = c.words;
        setup.FramesPerInterrupt = c.frames;
        setup.bMajorFrameModeEnable = 1;
        // A sync method of 0 would clear major-frame mode by itself and hide whether the cut did
        // it.
        setup.eSyncMethod = 1;
        channel.CheckBufferSizes();
        EXPECT_EQ(setup.FramesPerInterrupt, c.expectedFrames) << c.words << " x " << c.frames;
        EXPECT_EQ(setup.BlockLength, c.expectedBlock) << c.words << " x " << c.frames;
        EXPECT_EQ(setup.FrameLength, static_cast<std::uint32_t>((c.words + 5) * 2));
        EXPECT_EQ(setup.WdArrayLength, c.words);
        // The size handed to the transfer path has to agree with the setup record after the check,
        // cut or not.
        EXPECT_EQ(channel.TransferSize().bytes, c.expectedBlock);
        EXPECT_EQ(channel.TransferSize().framesPerInterrupt, c.expectedFrames);
        const bool cut = c.logged[0] != '\0';
        EXPECT_EQ(setup.bMajorFrameModeEnable, cut ? 0 : 1) << c.words << " x " << c.frames;
        if (cut) {
            EXPECT_TRUE(Logged(c.logged, 1)) << c.logged;
        }
    }
    EXPECT_EQ(LogLinesWith("DECOM SETUP ERROR").size(), 3u) << "only the cut setups are logged";
}

// One row of the subframe table; subframesBefore is what the record holds before the check, which
// matters when the sync method is 0.
struct SubframeCase {
    std::uint32_t syncMethod;
    std::int16_t first;
    std::int16_t last;
    std::uint32_t subframesBefore;
    std::uint32_t subframes;
    bool majorFrameMode;
};

TEST_F(DecomChannelTest, BufferSizeCheckSetsTheSubframeCountFromTheSyncMethod) {
    // With a sync method the count is last - first + 1, at least 1: 0 to 63 gives 64, while 10 to
    // 5 gives -4 and is raised to 1. With method 0 the range is ignored and the existing count
    // stays, except that 0 becomes 1.
    const SubframeCase cases[] = {
        {1, 0, 63, 5, 64, true},   {3, 10, 10, 5, 1, true},
        {1, 10, 5, 5, 1, true},     // a range that runs backwards still has one subframe
        {0, 0, 63, 16, 16, false},  // no subframes to sync on: no major-frame mode
        {0, 0, 63, 0, 1, false},
    };
    decomchannelclass& channel = Make(0);
    for (const SubframeCase& c : cases) {
        setup::DecomSetupRecord& setup = channel.Setup();
        setup.eSyncMethod = c.syncMethod;
        setup.FirstFrame = c.first;
        setup.LastFrame = c.last;
        setup.NumSubframes = c.subframesBefore;
        // The mode is switched on again for each row because a row with sync method 0 leaves it
        // off in the shared record.
        setup.bMajorFrameModeEnable = 1;
        channel.CheckBufferSizes();
        EXPECT_EQ(setup.NumSubframes, c.subframes)
            << c.syncMethod << " " << c.first << "-" << c.last;
        EXPECT_EQ(setup.bMajorFrameModeEnable != 0, c.majorFrameMode);
    }
}

TEST_F(DecomChannelTest, ValidationChecksTheChannelsOwnRecordAndLogsTheReason) {
    decomchannelclass& channel = Make(0);
    // Starting at -1 shows that a valid setup writes 0 and does not just leave the code alone.
    std::int32_t code = -1;
    EXPECT_TRUE(channel.ValidateSetup(&code));
    EXPECT_EQ(code, 0);

    channel.Setup().FspLength = 2;
    EXPECT_FALSE(channel.ValidateSetup(&code));
    EXPECT_EQ(code, 10);
    const std::vector<std::string> lines = LogLinesWith("Invalid Decom Setup -> ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0].size(), std::string("Invalid Decom Setup -> ").size()) << "with its reason";
    EXPECT_TRUE(Logged(lines[0], 1)) << "under the card's number";
    // The code pointer is optional; the verdict is the same without it.
    EXPECT_FALSE(channel.ValidateSetup(nullptr));

    // The library's own check and texts.
    channel.Setup().FspLength = 32;
    // 257 is one past the 256 words of the default frame. The sync pattern length was put back
    // first, so this is the one fault left in the record.
    channel.Setup().SubFrameIdWord = 257;
    EXPECT_FALSE(channel.ValidateSetup(&code));
    EXPECT_EQ(code, 13);
    EXPECT_TRUE(
        Logged("Invalid Decom Setup -> SFID MUST be less than Words Per Minor Frame 256", 1));
}

}  // namespace
}  // namespace driver::test
