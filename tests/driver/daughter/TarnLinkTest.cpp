// The Tarn byte link and the library's own Tarn commands against the
// stand-in's Tarn on channel A.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TarnFixture.h"
#include "common/Clock.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/TarnLink.h"
#include "platform/Mutex.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

using Routing = std::array<std::uint8_t, kTarnRoutingBytes>;

TEST_F(TarnTest, DetectionFindsTheTarnAndLeavesChannelBAlone) {
    InstallTarnCards();
    // Tracing has to start before the cards are made, or the writes of the detection itself would
    // be missed.
    standIn_->traceCardWrites(0, 1);
    decomcardclass& card = MakeTarnCards();
    daughtercardclass& a = *card.Daughter(0);
    EXPECT_EQ(a.Kind(), kDaughterTarn);
    EXPECT_FALSE(a.Present()) << "the Tarn is not spoken to over the strobe link";
    EXPECT_NE(a.Tarn(), nullptr);
    EXPECT_TRUE(CardHasTarn(0));
    ASSERT_NE(card.Daughter(1), nullptr);
    EXPECT_EQ(card.Daughter(1)->Kind(), kDaughterNone);
    // Channel B's registers lie 64 above those of channel A, so any write to one of these offsets
    // would be a probe of the second daughter.
    for (const CardWrite& write : CardWrites(0)) {
        for (std::uint32_t reg :
             {std::uint32_t{kDaughterDataRegister}, std::uint32_t{kDaughterStatusRegister},
              kTarnDataRegister, kTarnStatusRegister, kTarnBaudRegister})
            EXPECT_NE(write.offset, 64 + reg) << "channel B's daughter was probed";
    }
    // The set-up at detection, then again at construction.
    const std::vector<std::uint32_t> setup = {kTarnStatusRegister, 254, kTarnBaudRegister, 2};
    // Offsets and values are flattened into one list, so a single comparison checks which
    // registers were written, with what, and in which order. Writes to other registers are left
    // out.
    std::vector<std::uint32_t> seen;
    for (const CardWrite& write : CardWrites(0)) {
        if (write.offset == kTarnStatusRegister || write.offset == kTarnBaudRegister) {
            seen.push_back(write.offset);
            seen.push_back(write.value);
        }
    }
    std::vector<std::uint32_t> twice = setup;
    twice.insert(twice.end(), setup.begin(), setup.end());
    EXPECT_EQ(seen, twice);
    EXPECT_TRUE(Logged("Created Daughter Card Class for TARN Channel0", 0));
}

// Counterpart of the detection test: the daughter is recognised as a Pell, its Tarn pointer stays
// null and the card's Tarn flag stays clear.
TEST_F(TarnTest, ACardWithoutATarnHasNoTarnFlag) {
    Install("[card]\ndaughter-a = pell-v2-20\n");
    standIn_->setVirtualTime(1);
    decomcardclass& card = MakeCard(0, false);
    EXPECT_EQ(card.Daughter(0)->Kind(), kDaughterPellV2_20);
    EXPECT_EQ(card.Daughter(0)->Tarn(), nullptr);
    EXPECT_FALSE(CardHasTarn(0));
}

// Every card's attach probes for a Tarn first: a card without one must
// answer the probe at once, not after the link's polls time out.
TEST_F(TarnTest, ProbingADaughterThatIsNoTarnGivesUpAtOnce) {
    Install("[card]\ndaughter-a = pell-v2-20\n");
    standIn_->setVirtualTime(1);
    daughtercardclass& pell = *MakeCard(0, false).Daughter(0);
    // Starting the trace after construction keeps the attach's own traffic out of it.
    standIn_->traceCardWrites(0, 1);
    const std::uint64_t before = standIn_->virtualMicroseconds();
    // A start value that is no expected result proves that a failed probe writes 0 itself instead
    // of leaving the variable alone.
    std::int32_t lock = 7;
    EXPECT_FALSE(pell.InitTarnLink(lock));
    EXPECT_EQ(lock, 0);
    // The set-up's two writes and two status reads, at 2 ms each.
    EXPECT_LE(standIn_->virtualMicroseconds() - before, 10'000u);
    // The probe stops at the set-up stage, before any frame with a lock request goes out.
    EXPECT_TRUE(FrameBytes(0).empty());
}

TEST_F(TarnTest, ATarnWithNothingMoreQueuedIsSetUpWithoutWaiting) {
    InstallTarnCards();
    // Virtual time moves with the card accesses rather than with the real clock, so the limit
    // below does not depend on how fast the test machine is.
    const std::uint64_t before = standIn_->virtualMicroseconds();
    MakeTarnCards();
    // Both set-ups drain the power-up chatter and stop at the first status
    // read that shows nothing more; the lock request is answered at once.
    EXPECT_LT(standIn_->virtualMicroseconds() - before, 300'000u);
    EXPECT_TRUE(CardHasTarn(0));
}

TEST_F(TarnTest, ADeafLinkIsNoTarn) {
    InstallTarnCards();
    // The behaviour must be in place before the cards are made, because detection runs during
    // construction.
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 4, 0), 1);  // never room for a byte
    standIn_->traceCardWrites(0, 1);
    decomcardclass& card = MakeTarnCards();
    EXPECT_NE(card.Daughter(0)->Kind(), kDaughterTarn);
    EXPECT_FALSE(CardHasTarn(0));
    EXPECT_TRUE(FrameBytes(0).empty()) << "no frame goes where nothing takes it";
}

TEST_F(TarnTest, ChannelBHasNoTarnLinkToProbe) {
    Install("[card]\nchannels = 2\ndaughter-a = pell-v2-20\ndaughter-b = pell-v2-20\n");
    standIn_->setVirtualTime(1);
    daughtercardclass& b = *MakeCard(0, true).Daughter(1);
    EXPECT_EQ(b.Kind(), kDaughterPellV2_20);
    standIn_->traceCardWrites(0, 1);
    // Card accesses advance virtual time, so an unchanged clock rules out status reads as well,
    // which the write trace alone would not show.
    const std::uint64_t before = standIn_->virtualMicroseconds();
    std::int32_t lock = 7;
    EXPECT_FALSE(b.InitTarnLink(lock));
    EXPECT_EQ(lock, 0);
    // The lock read is refused in the same way as the probe, again without touching the card.
    EXPECT_FALSE(b.ReadTarnLockStatus(lock));
    EXPECT_EQ(standIn_->virtualMicroseconds(), before);
    EXPECT_TRUE(CardWrites(0).empty());
}

TEST_F(TarnTest, LockStatusFollowsTheTarn) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    std::int32_t value = -1;
    // The Tarn's own status 0 and 1 come out as 1 and 2. That leaves 0 free to mean that no answer
    // was read, which is what the silent link gives.
    ASSERT_EQ(standIn_->setTarnStatus(0, 0, kBaseValue), 1);
    EXPECT_TRUE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 1);
    ASSERT_EQ(standIn_->setTarnStatus(0, 1, kBaseValue), 1);
    EXPECT_TRUE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 2);
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 1, 0), 1);  // silent
    EXPECT_FALSE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 0);
}

TEST_F(TarnTest, APcmOutputWriteIsOneWholeFrame) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    standIn_->traceCardWrites(0, 1);
    EXPECT_TRUE(tarn.SetTarnPcmOutput(1, 0x33));
    // The frame is 'E' and 0, the command 0x1001 low byte first, the payload length 6 low byte
    // first, then six payload bytes, with the selector 1 and the value 0x33 in the third and
    // fourth.
    EXPECT_EQ(FrameBytes(0),
              (std::vector<std::uint32_t>{'E', 0, 0x01, 0x10, 6, 0, 0x0F, 0x00, 1, 0x33, 0, 0}));
    EXPECT_EQ(standIn_->tarnPcmOutput(0), 0x0133);

    // Switching the trace off and on drops the frame recorded above, so the check for no writes
    // covers the refused call alone.
    standIn_->traceCardWrites(0, 0);
    standIn_->traceCardWrites(0, 1);
    EXPECT_FALSE(tarn.SetTarnPcmOutput(3, 0x33));
    EXPECT_TRUE(CardWrites(0).empty()) << "selector 3 never reaches the link";
}

// One routing change with the bytes before and after it. Initialisers shorter than the array leave
// the rest zero, so a case lists only the bytes that matter.
struct RoutingCase {
    int channel;
    int input;
    Routing before;
    Routing after;
};

TEST_F(TarnTest, InputRoutingRewritesTheFourRoutingWords) {
    // In each of the first four bytes the low nibble belongs to channel 0 and the high nibble to
    // channel 1, where 5 marks a selected entry and 6 an unselected one. Input 1 selects bytes 0
    // and 2, input 2 bytes 1 and 2, input 3 byte 3, and input 0 none. The other channel's 5s and
    // 6s are kept. Byte 8 has its low nibble set to 0x0F with its high nibble kept, so 0x80
    // becomes 0x8F.
    const RoutingCase cases[] = {
        {0, 1, {0x66, 0x66, 0x66, 0x66}, {0x65, 0x66, 0x65, 0x66, 0, 0, 0, 0, 0x0F, 0}},
        // A channel-1 field that is neither 5 nor 6 becomes 6 first.
        {0,
         0,
         {0x30, 0x56, 0xE6, 0x51, 0, 0, 0, 0, 0x80, 7},
         {0x66, 0x56, 0x66, 0x56, 0, 0, 0, 0, 0x8F, 7}},
        {0, 3, {0x66, 0x66, 0x66, 0x66}, {0x66, 0x66, 0x66, 0x65, 0, 0, 0, 0, 0x0F, 0}},
        {1, 2, {0x66, 0x66, 0x66, 0x66}, {0x66, 0x56, 0x56, 0x66, 0, 0, 0, 0, 0x0F, 0}},
        // A channel-0 field that is neither 5 nor 6 becomes 6 first.
        {1, 1, {0x03, 0x15, 0x66, 0x06}, {0x56, 0x65, 0x56, 0x66, 0, 0, 0, 0, 0x0F, 0}},
    };
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " input " << c.input);
        Routing before = c.before;
        ASSERT_EQ(standIn_->tarnRouting(0, before.data(), 1), 1);
        EXPECT_TRUE(tarn.SetOrvaInputRouting(0, c.channel, c.input));
        EXPECT_EQ(TarnRouting(), c.after);
    }
    // The base index is the low twelve bits of the value the Tarn reports with its status.
    EXPECT_EQ(tarn.TarnBaseIndex(), kBaseValue & 0x0FFFu);
}

TEST_F(TarnTest, RoutingOutsideTheTableIsRefusedWithoutLinkTraffic) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    standIn_->traceCardWrites(0, 1);
    // Each pair breaks one limit: channels are 0 and 1, inputs 0 to 3. Negative values are tried
    // too, since the arguments are signed.
    const int refused[][2] = {{2, 0}, {0, 4}, {-1, 1}, {1, -1}};
    for (const auto& [channel, input] : refused) {
        SCOPED_TRACE(testing::Message() << "channel " << channel << " input " << input);
        EXPECT_FALSE(tarn.SetOrvaInputRouting(0, channel, input));
    }
    EXPECT_TRUE(CardWrites(0).empty());
}

TEST_F(TarnTest, AReplyNamingAnotherCommandFailsTheRouting) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    Routing before{0x66, 0x66, 0x66, 0x66};
    ASSERT_EQ(standIn_->tarnRouting(0, before.data(), 1), 1);

    // Every reply names 0x2007: the routing read fails.
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 3, 0x2007), 1);
    // The routing change reads first and writes afterwards. The read fails here, so the routing
    // must be untouched. The number logged with the message packs the three arguments as decimal
    // digits: 2, 1, 3 gives 213, and 2, 0, 1 below gives 201.
    EXPECT_FALSE(tarn.SetOrvaInputRouting(2, 1, 3));
    EXPECT_TRUE(Logged("Unable to read TARN to set ORVA Input Selection", 213));
    EXPECT_EQ(TarnRouting(), before) << "nothing written";
    // Reading the settings checks the command named in the reply in the same way.
    EXPECT_FALSE(tarn.ReadTarnSettings());

    // Every reply names 0x2006: the read passes, the write's echo does not.
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 3, 0x2006), 1);
    EXPECT_FALSE(tarn.SetOrvaInputRouting(2, 0, 1));
    EXPECT_TRUE(Logged("Unable to write to TARN to set ORVA Input Selection", 201));
}

TEST_F(TarnTest, ABaseValueOutOfRangeIndexesNothing) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    // 0xFFFF exceeds twelve bits and is masked to 0x0FFF. It must not stop the routing, which
    // still turns the low nibble of the first byte to 5.
    ASSERT_EQ(standIn_->setTarnStatus(0, 0, 0xFFFF), 1);
    Routing before{0x66, 0x66, 0x66, 0x66};
    ASSERT_EQ(standIn_->tarnRouting(0, before.data(), 1), 1);
    EXPECT_TRUE(tarn.SetOrvaInputRouting(0, 0, 1));
    EXPECT_EQ(tarn.TarnBaseIndex(), 0x0FFFu);
    EXPECT_EQ(tarn.TarnRoutingWords()[0], 0x65);
    EXPECT_EQ(TarnRouting()[0], 0x65);
}

TEST_F(TarnTest, AByteWithNoRoomEndsTheFrameAtOnce) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 4, 0), 1);  // deaf
    standIn_->traceCardWrites(0, 1);
    // The two strobe messages counted below are looked for with debug logging on. The flag is
    // global, so it is switched off again before the test goes on.
    gDebugLogging = true;
    const std::uint64_t before = standIn_->virtualMicroseconds();
    // A complete frame without payload: 'E' and 0, the command 0x2000 low byte first, and a length
    // of 0.
    const std::uint8_t bytes[] = {'E', 0, 0, 0x20, 0, 0};
    EXPECT_FALSE(tarn.WriteTarnBytes(bytes, 6));
    EXPECT_TRUE(FrameBytes(0).empty());
    // A count of one for each message shows that the second byte was never tried after the first
    // found no room.
    EXPECT_EQ(LogCount("           Write TARNstrobe command"), 1);
    EXPECT_EQ(LogCount("           Write TARNstrobe failed"), 1);
    gDebugLogging = false;
    // One byte's wait (1,000 polls of 3 ms), not one per byte of the frame.
    EXPECT_LT(standIn_->virtualMicroseconds() - before, 4'000'000u);
    std::int32_t value = 9;
    // The same refusal reaches the caller of a whole transaction, which gets false and a lock
    // value of 0.
    EXPECT_FALSE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 0);
}

TEST_F(TarnTest, AReplyThatNeverComesEndsTheTransaction) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 1, 0), 1);  // silent
    ::test::FakeClock clock;                            // monotonic time stands still
    std::uint8_t byte = 0;
    const std::uint64_t before = standIn_->virtualMicroseconds();
    // With monotonic time frozen, a time limit can never expire, so it must be the number of polls
    // that ends the wait. At 2 ms each, 500 polls add up to the second checked here.
    EXPECT_FALSE(tarn.ReadTARNByte(byte));
    EXPECT_GE(standIn_->virtualMicroseconds() - before, 1'000'000u) << "500 polls were made";
    EXPECT_FALSE(tarn.SetTarnPcmOutput(0, 1)) << "even with the clock standing still";
}

TEST_F(TarnTest, SlowRepliesStillArrive) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    ASSERT_EQ(standIn_->setTarnStatus(0, 1, kBaseValue), 1);
    // The reply is held back here rather than withheld, so the polling must go on past the first
    // empty reads and still return the right value, 2 for status 1.
    ASSERT_EQ(standIn_->setTarnBehaviour(0, 2, 40), 1);
    std::int32_t value = 0;
    EXPECT_TRUE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 2);
}

// Monotonic time moves on by a fixed step each time it is read.
class SteppingClock final : public common::Clock {
  public:
    // Installs itself as the process clock and the destructor takes it out again, so the object's
    // scope decides how long stepped time lasts. The step is kept in microseconds to match the
    // counter frequency of 1,000,000.
    explicit SteppingClock(std::int64_t stepMs) : step_(stepMs * 1000) { common::SetClock(this); }
    ~SteppingClock() override { common::SetClock(nullptr); }
    common::LocalDateTime LocalNow() const override { return {2024, 1, 1, 0, 0, 0, 0}; }
    // Advances before returning, so each call gives a later time even within one poll loop. The
    // method is const, which is why the counter is mutable, and atomic keeps concurrent readers
    // apart.
    std::int64_t Counter() const override { return counter_ += step_; }
    std::int64_t CounterFrequency() const override { return 1'000'000; }

  private:
    std::int64_t step_;
    mutable std::atomic<std::int64_t> counter_{0};
};

TEST_F(TarnTest, AReplyMustBeInWithin999MillisecondsOfTheWrite) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    std::int32_t value = 0;
    {
        // 15 reply bytes at 50 ms each: in time.
        SteppingClock clock(50);
        // Fifteen reads at 50 ms come to 750 ms, below the limit; at 100 ms they would need 1,500
        // ms. The clocks live in separate blocks so that the first is gone before the second
        // installs itself.
        EXPECT_TRUE(tarn.ReadTarnLockStatus(value));
    }
    {
        // At 100 ms each the limit passes before the reply is in.
        SteppingClock clock(100);
        EXPECT_FALSE(tarn.ReadTarnLockStatus(value));
        // Running out of time gives the same 0 as a silent link, even though the previous read had
        // succeeded into this variable.
        EXPECT_EQ(value, 0);
    }
}

TEST_F(TarnTest, TheLinkWaitsForAnotherUserOfItsMutex) {
    daughtercardclass& tarn = *TarnCard().Daughter(0);
    std::atomic<bool> holding{false};
    std::atomic<bool> done{false};
    // The mutex is held by a second thread so that the test thread has to compete for it. The two
    // flags order the steps: the read starts only once the mutex is held, and the holder lets go
    // only once the failed read has been checked.
    std::thread holder([&] {
        auto mutex = platform::Mutex::OpenNamed(kTarnIoMutexName);
        ASSERT_NE(mutex, nullptr);
        ASSERT_EQ(mutex->Wait(1000), platform::WaitResult::Signalled);
        holding = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mutex->Release();
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::int32_t value = 5;
    EXPECT_FALSE(tarn.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 0);
    // Must come before the join, since the holder loops until it sees this flag.
    done = true;
    holder.join();
    // The message counts cards from 1, so the card with index 0 appears as card 1.
    EXPECT_TRUE(Logged("Unable to get TarnNamedMutex_IO for card 1", 0));
    EXPECT_TRUE(tarn.ReadTarnLockStatus(value)) << "free again";
}

}  // namespace
}  // namespace driver::test
