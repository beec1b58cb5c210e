// The decommutator channel exports on virtual cards and on simulated cards
// fed by their simulator data threads: interrupt control, the lock, status
// and clock reads with their shared-memory publish, the transfer
// statistics, the input code, dump and flush.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "driver/exports/CallGuards.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/sim/DecomSim.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/PellReplies.h"
#include "driver/exports/DecomExports.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/format/FormatMaps.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/sim/SimDataThread.h"
#include "platform/Mapping.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

class DecomExportsTest : public ExportTest {};

TEST_F(DecomExportsTest, NullOutPointersAnswer27) {
    Serve("[card]\n", {false});
    std::int32_t state = 0;
    std::uint8_t byte = 0;
    EXPECT_EQ(OrvaneDecomGetThreadStats(0, 0, nullptr), kStatusFailed);
    // One null among four pointers is enough to fail the call.
    EXPECT_EQ(OrvaneDecomGetFrameLockState(0, 0, &state, nullptr, &byte, &byte), kStatusFailed);
    EXPECT_EQ(OrvaneDecomGetStatusValue(0, 0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneDecomGetClockCounter(0, 0, nullptr, &byte), kStatusFailed);
}

// Covers control of one channel, then of all channels, and then a start in which one channel
// cannot run.
TEST_F(DecomExportsTest, InterruptControlSwitchesEachChannelAndAllOfThem) {
    Serve("[card]\nchannels = 2\n", {true});
    decomcardclass& card = *cards_[0];
    Start(card, 0, kWords, kFrames);
    Start(card, 1, kWords, kFrames);

    ASSERT_EQ(OrvaneDecomDisableInterrupts(0, 1), kStatusOk);
    // Channel A must keep running when channel B alone is disabled.
    EXPECT_TRUE(InterruptsEnabled(0, 0));
    EXPECT_FALSE(InterruptsEnabled(0, 1));
    ASSERT_EQ(OrvaneDecomEnableInterrupts(0, 1), kStatusOk);
    EXPECT_TRUE(InterruptsEnabled(0, 1));

    ASSERT_EQ(OrvaneDecomStopAllInterrupts(), kStatusOk);
    EXPECT_FALSE(InterruptsEnabled(0, 0));
    EXPECT_FALSE(InterruptsEnabled(0, 1));
    ASSERT_EQ(OrvaneDecomStartAllInterrupts(), kStatusOk);
    EXPECT_TRUE(InterruptsEnabled(0, 0));
    EXPECT_TRUE(InterruptsEnabled(0, 1));

    // A channel whose setup no longer passes stays stopped, and the start
    // answers the validation's code.
    ASSERT_EQ(OrvaneDecomStopAllInterrupts(), kStatusOk);
    // Changes the kept setup directly, without a load, so the fault is first met when the start
    // validates it.
    card.Channel(1)->Setup().WordsPerFrame = 0;
    EXPECT_NE(OrvaneDecomStartAllInterrupts(), kStatusOk);
    // The failure code of the whole call does not mean that nothing started: channel A is running.
    EXPECT_TRUE(InterruptsEnabled(0, 0));
    EXPECT_FALSE(InterruptsEnabled(0, 1));
}

TEST_F(DecomExportsTest, StartAllSendsTheChannelsUnitsTheirKeptSetupsAgain) {
    standIn_->setVirtualTime(1);
    Serve("[card]\ndaughter-a = pell-v1-20\n", {false});
    decomcardclass& card = *cards_[0];
    Start(card, 0, kWords, kFrames);
    daughtercardclass& daughter = *card.Daughter(0);
    // A changed copy is put back into the store, and the test then expects the unit itself to
    // report the new rate after a stop and a start.
    setup::BitsyncSetupRecord bitsync = daughter.StoredBitsyncSetup();
    bitsync.BitRate = 3'210'987;
    daughter.StoreBitsyncSetup(bitsync);

    ASSERT_EQ(OrvaneDecomStopAllInterrupts(), kStatusOk);
    ASSERT_EQ(OrvaneDecomStartAllInterrupts(), kStatusOk);
    // Status() gives what the unit last reported, so the rate is requested before it is compared.
    ASSERT_TRUE(daughter.Pell()->Request(PellRequest::BitRate));
    EXPECT_EQ(daughter.Pell()->Status().bitRate, 3'210'987u) << "the synchronizer was reloaded";

    // A simulator setup that no longer passes keeps the rest of the channel's
    // reload from running and answers its code.
    ASSERT_EQ(OrvaneDecomStopAllInterrupts(), kStatusOk);
    // Code 16 lies inside the code table, but it is one the simulator cannot send, so the
    // simulator check refuses it.
    ChannelSimulator(*card.Channel(0))->Setup().SimOutputCode = 16;
    EXPECT_EQ(OrvaneDecomStartAllInterrupts(), 27);
    EXPECT_EQ(LogCount("Invalid Simulator Setup -> SIMULATOR PCM OUTPUT FAIL, INVALID CODE"), 1);
}

TEST_F(DecomExportsTest, LockStateAndStatusComeFromTheStatusByte) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    // One status byte feeds all four lock outputs: 0x58 reads as major locked, minor verify, no
    // valid clock and inverted data.
    Answer(0, kRegControl, 0x58);
    std::int32_t major = -1;
    std::int32_t minor = -1;
    // 9 is neither 0 nor 1, so a flag that the call fails to write shows up in the checks below.
    std::uint8_t clockValid = 9;
    std::uint8_t inverted = 9;
    ASSERT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clockValid, &inverted),
              kStatusOk);
    EXPECT_EQ(major, kLockLocked);
    EXPECT_EQ(minor, kLockVerify);
    EXPECT_EQ(clockValid, 0);
    EXPECT_EQ(inverted, 1);
    std::uint16_t status = 0;
    // Unlike the lock read, this returns the byte undivided.
    ASSERT_EQ(OrvaneDecomGetStatusValue(0, 0, &status), kStatusOk);
    EXPECT_EQ(status, 0x58);
}

TEST_F(DecomExportsTest, ASecondClockReadWithinASecondAnswers27) {
    ::test::FakeClock clock({2024, 3, 1, 12, 0, 10, 0});
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    std::uint32_t count = 99;
    std::uint8_t overflow = 9;
    // The first read is allowed and starts the one-second interval, here at 12:00:10.000.
    ASSERT_EQ(OrvaneDecomGetClockCounter(0, 0, &count, &overflow), kStatusOk);
    EXPECT_EQ(Written(0, kRegPageSelect), 1u) << "the count was latched";
    EXPECT_EQ(overflow, 0);
    // 900 ms after the first read is still too early.
    clock.SetLocalNow({2024, 3, 1, 12, 0, 10, 900});
    EXPECT_EQ(OrvaneDecomGetClockCounter(0, 0, &count, &overflow), kStatusFailed);
    // Exactly one second after the first read, but just 100 ms after the refused one. Passing here
    // shows that a refused read does not start the wait again.
    clock.SetLocalNow({2024, 3, 1, 12, 0, 11, 0});
    EXPECT_EQ(OrvaneDecomGetClockCounter(0, 0, &count, &overflow), kStatusOk);
}

// The frame-lock read is what refreshes the stream's status area, also when
// the read fails.
TEST_F(DecomExportsTest, TheLockReadPublishesToTheStreamsOutput) {
    Serve("[card]\n", {false});
    Start(*cards_[0], 0, kWords, kFrames);
    // The process id keeps test processes that run at the same time from sharing one mapping.
    const std::string tag = " " + std::to_string(getpid()) + " ";
    const SharedMemNames names{std::string("OrvaneTest ") + kSharedMemMappingName + tag,
                               std::string("OrvaneTest ") + kSharedMemEventName + tag};
    gSharedMemOutput = true;
    // The stream number must be the same in three places: here, in the creation below and as the
    // suffix of the mapping's name.
    cards_[0]->Channel(0)->SetSharedMemStream(5);
    ASSERT_TRUE(CreateSharedMemOutput(5, names));
    // Opened again by name, the way a separate reader would reach it, so the checks see what was
    // really published.
    const auto mapping = platform::Mapping::Open(names.mapping + "5");
    ASSERT_NE(mapping, nullptr);
    // A view of the live memory, not a copy: the checks after each later call see new values
    // without opening it again.
    const auto& view = *static_cast<const SharedMemOutBlock*>(mapping->Data());

    // Compared with the 0x58 of the test above, 0x09 keeps the major state locked but gives search
    // as the minor state.
    Answer(0, kRegControl, 0x09);
    std::int32_t major = -1;
    std::int32_t minor = -1;
    std::uint8_t clockValid = 0;
    std::uint8_t inverted = 0;
    ASSERT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clockValid, &inverted),
              kStatusOk);
    EXPECT_EQ(view.StatusWritten, 1);
    EXPECT_EQ(view.FrameLockReadOk, 1);
    EXPECT_EQ(view.FrameLockMajor, kLockLocked);
    EXPECT_EQ(view.FrameLockMinor, kLockSearch);

    // Without buffers the next lock read fails, and the published flag must drop from 1 to 0
    // instead of keeping the last good result.
    cards_[0]->Channel(0)->FreeBuffers();
    EXPECT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clockValid, &inverted),
              kStatusFailed);
    EXPECT_EQ(view.FrameLockReadOk, 0);
}

TEST_F(DecomExportsTest, ThreadStatsCountTheFramesMoved) {
    Serve("[card]\n", {false});
    decomchannelclass& channel = *cards_[0]->Channel(0);
    Start(*cards_[0], 0, kWords, kFrames);
    // Blocks are injected only once the channel's interrupt thread is up to take them.
    WaitForInterruptThreads(1);
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, seed).data(), kBlockBytes), 1);
        // Waits for each block to be moved before the next is injected, so no block can be
        // overtaken and counted as lost.
        ASSERT_TRUE(Eventually([&] { return BlocksMoved(channel) == seed; }));
    }
    ThreadStatsRecord stats{};
    // Overwrites the zeros with a pattern, so that the lost counters read 0 only if the export
    // wrote them.
    std::memset(&stats, 0xAA, sizeof stats);
    ASSERT_EQ(OrvaneDecomGetThreadStats(0, 0, &stats), kStatusOk);
    // Each block holds kFrames frames, so three blocks give 3 * kFrames.
    EXPECT_EQ(stats.FramesTotal, 3u * kFrames);
    EXPECT_EQ(stats.LostFlag, 0u);
    EXPECT_EQ(stats.LostInterrupts, 0u);
    EXPECT_EQ(stats.FramesBegun, stats.FramesTotal) << "no block under way";
}

TEST_F(DecomExportsTest, InputCodesOutsideTheTableAreSentAs0) {
    Serve("[card]\n", {false});
    decomchannelclass& channel = *cards_[0]->Channel(0);
    Start(*cards_[0], 0, kWords, kFrames);
    const struct {
        std::int32_t code;
        // The code expected in both the kept setup and the channel's codes. 18 is the last one
        // accepted; 19 and -1 become 0, and the call still answers kStatusOk.
        std::int32_t sent;
    } cases[] = {{7, 7}, {18, 18}, {19, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(OrvaneDecomSetPcmInputCode(0, 0, c.code), kStatusOk) << c.code;
        EXPECT_EQ(channel.Setup().PcmInputCode, c.sent) << c.code;
        EXPECT_EQ(channel.Codes().pcmInput, c.sent) << c.code;
        // This register carries the low four bits of the code: 18 is 0x12, so 2 is expected here,
        // while 7 appears whole.
        EXPECT_EQ(Written(0, kRegFormatLow), static_cast<std::uint32_t>(c.sent & 0x0F)) << c.code;
    }
}

TEST_F(DecomExportsTest, DumpRereadsTheCardsLastBlockAndFlushClearsIt) {
    Serve("[card]\n", {false});
    decomchannelclass& channel = *cards_[0]->Channel(0);
    Start(*cards_[0], 0, kWords, kFrames);
    WaitForInterruptThreads(1);
    const std::vector<std::uint8_t> block = Block(kBlockBytes, 7);
    ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
    ASSERT_TRUE(Eventually([&] { return BlocksMoved(channel) == 1; }));
    // Waits until the interrupt thread is back waiting for its next interrupt and so no longer
    // works on the block; clearing the buffer earlier could race with it.
    ASSERT_TRUE(Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; }));

    // Clears the driver's copy alone, so the block can return only by being read from the card
    // again.
    std::memset(channel.FrameBuffer(), 0, kBlockBytes);
    ASSERT_EQ(OrvaneDecomDumpLastFrameBuffers(0, 0), kStatusOk);
    EXPECT_TRUE(BufferHolds(channel, block));
    EXPECT_TRUE(EventSet(channel, 0)) << "a dumped block is announced";
    // A dump leaves the channel's interrupts off, and nothing below turns them on again.
    EXPECT_FALSE(InterruptsEnabled(0, 0));

    ASSERT_EQ(OrvaneDecomFlushFrameBuffers(0, 0), kStatusOk);
    EXPECT_TRUE(BufferHolds(channel, std::vector<std::uint8_t>(kBlockBytes, 0)));
    // A cleared buffer says nothing about the card, so a second dump reads the card's window once
    // more; old data there would come back.
    ASSERT_EQ(OrvaneDecomDumpLastFrameBuffers(0, 0), kStatusOk);
    EXPECT_TRUE(BufferHolds(channel, std::vector<std::uint8_t>(kBlockBytes, 0)))
        << "the card's window was cleared too";
}

// ---- Simulated cards ------------------------------------------------------------

// The default simulator stream: 1,024,000 bit/s.
std::unique_ptr<setup::DecomSetupRecord> LoadedSetup(const decomchannelclass& channel) {
    // Starts from the channel's current setup and changes the frame layout alone, so the other
    // settings stay as the channel has them. The caller owns the copy, and the channel is
    // unaffected until it is loaded.
    auto record = std::make_unique<setup::DecomSetupRecord>(channel.Setup());
    record->WordsPerFrame = ExportTest::kWords;
    record->FramesPerInterrupt = ExportTest::kFrames;
    return record;
}

TEST_F(DecomExportsTest, SimulatedInterruptControlRunsAndHoldsTheDataThread) {
    Simulate(2);
    for (int card = 0; card < 2; ++card) ASSERT_NE(SimulatorThread(card), nullptr);
    // Looks the thread up on each call, so every check reads its present state.
    const auto running = [](int card) { return SimulatorThread(card)->Running(); };

    ASSERT_EQ(OrvaneDecomStartAllInterrupts(), kStatusOk);
    EXPECT_TRUE(running(0) && running(1));
    // Holding one card's thread must leave the other card's running.
    ASSERT_EQ(OrvaneDecomDisableInterrupts(1, 0), kStatusOk);
    EXPECT_TRUE(running(0));
    EXPECT_FALSE(running(1));
    ASSERT_EQ(OrvaneDecomEnableInterrupts(1, 0), kStatusOk);
    EXPECT_TRUE(running(1));
    ASSERT_EQ(OrvaneDecomStopAllInterrupts(), kStatusOk);
    EXPECT_FALSE(running(0) || running(1));
}

TEST_F(DecomExportsTest, SimulatedStatsLockAndClockComeFromTheDataThread) {
    Simulate(1);
    decomchannelclass& channel = *cards_[0]->Channel(0);
    auto record = LoadedSetup(channel);
    ASSERT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, record.get()), kStatusOk);
    // Three block events guarantee the minimum of three blocks that the statistics are checked
    // against below.
    for (int block = 0; block < 3; ++block) ASSERT_TRUE(EventSet(channel, kWait)) << block;

    std::int32_t major = -1;
    std::int32_t minor = -1;
    std::uint8_t clockValid = 9;
    std::uint8_t inverted = 9;
    ASSERT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clockValid, &inverted),
              kStatusOk);
    EXPECT_EQ(major, kLockLocked);
    EXPECT_EQ(minor, kLockLocked);
    EXPECT_EQ(clockValid, 1);
    EXPECT_EQ(inverted, 0);

    std::uint32_t count = 0;
    std::uint8_t overflow = 9;
    ASSERT_EQ(OrvaneDecomGetClockCounter(0, 0, &count, &overflow), kStatusOk);
    // In simulation the count is the loaded bit rate itself, not a measurement.
    EXPECT_EQ(count, static_cast<std::uint32_t>(record->BitRate));
    EXPECT_GT(count, 0u);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(OrvaneDecomGetClockCounter(0, 0, &count, &overflow), kStatusOk)
        << "nothing to read from a card: no one-second rule";

    // Stopped, the thread finishes its block and goes idle: the counts hold still.
    ASSERT_EQ(OrvaneDecomDisableInterrupts(0, 0), kStatusOk);
    ThreadStatsRecord stats{};
    ThreadStatsRecord again{};
    // Two readings 50 ms apart must match byte for byte. A block still being finished changes the
    // counts, and the pair is then read again. Both records start zeroed, so the comparison does
    // not depend on bytes the export leaves alone.
    ASSERT_TRUE(Eventually([&] {
        EXPECT_EQ(OrvaneDecomGetThreadStats(0, 0, &stats), kStatusOk);
        usleep(50000);
        EXPECT_EQ(OrvaneDecomGetThreadStats(0, 0, &again), kStatusOk);
        return std::memcmp(&stats, &again, sizeof stats) == 0;
    }));
    // In simulation this field counts blocks, which lets the next check derive the frame total: 3
    // blocks would mean 3 * kFrames frames.
    EXPECT_GE(stats.PlugInValue, 3u) << "blocks built";
    EXPECT_EQ(stats.FramesTotal, stats.PlugInValue * kFrames) << "frames built";
    EXPECT_EQ(stats.LostFlag, 0u);
    EXPECT_EQ(stats.LostInterrupts, 0u);
    EXPECT_EQ(stats.FramesBegun, stats.FramesTotal) << "no block under way";
    // Polled because the lock is lost when the thread goes idle, not at the moment the disable
    // call returns.
    ASSERT_TRUE(Eventually([&] {
        OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clockValid, &inverted);
        return major == 0 && minor == 0 && clockValid == 0;
    })) << "an idle stream reports no lock";
}

}  // namespace
}  // namespace driver::test
