// Started channels make frame blocks on their own: the block's layout from
// the format the driver loaded, the pace its bit rate sets, the kernel
// plug-in's records and the interrupt's lost count, the generator's thread
// ending with the channel, the registration or the module, and no card's
// held request holding up another card's blocks.
#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "InterruptingCard.h"
#include "setup/TimeTag.h"
#include "support/ThreadCount.h"

namespace vcard::test {
namespace {

using namespace driver;
using std::chrono::steady_clock;

constexpr std::uint16_t kLastWord = 0x10;
constexpr std::uint16_t kLsbFirst = 0x0480;

std::uint16_t Word(int bits, std::uint16_t flags = 0) {
    return static_cast<std::uint16_t>((bits - 1) | flags);
}

// A format as the driver's complete setup loads it into a channel.
struct Format {
    std::vector<std::uint16_t> words;  // format-memory words; the last one is marked here
    std::string pattern;               // frame-sync pattern bits, "0", "1" or "X", first sent first
    bool leads = true;
    int firstFrame = 0;  // as written: a first frame above the last counts down
    int lastFrame = 63;
    int framesPerBlock = 1;

    int Bits() const {
        int bits = 0;
        for (std::uint16_t word : words) bits += (word & 0x0F) + 1;
        return bits;
    }
};

double SecondsOfYearNow() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    tm local{};
    localtime_r(&wall.tv_sec, &local);
    return (local.tm_yday + 1) * 86'400.0 + local.tm_hour * 3'600.0 + local.tm_min * 60.0 +
           local.tm_sec + wall.tv_nsec * 1e-9;
}

using ::test::StartedThreads;

// What a consumer of both channels received. Per channel, a block's first
// counter follows the last block's frames; a block delivered twice never
// does, and a gap must be covered by a lost interrupt counted on the channel
// the way the driver's dispatch counts it: one for each pending channel at a
// wait that reported any lost.
struct DispatchTally {
    std::array<int, 2> framesPerBlock{};
    std::array<std::size_t, 2> frameBytes{};
    std::array<int, 2> blocks{};
    std::array<int, 2> last{};
    std::array<int, 2> lostCounted{};
    std::array<int, 2> gaps{};

    void Take(int c, bool lost, int first, int lastCounter) {
        lostCounted[c] += lost ? 1 : 0;
        if (blocks[c]++ > 0 && first != (last[c] + 1) % 1024) {
            EXPECT_NE(first, (last[c] + 1 - framesPerBlock[c] + 1024) % 1024)
                << "channel " << c << " got its last block again";
            EXPECT_LT(gaps[c], lostCounted[c]) << "channel " << c << ": counter " << first
                                               << " after " << last[c] << " with no lost interrupt";
            ++gaps[c];
        }
        last[c] = lastCounter;
    }
};

class FrameGeneratorTest : public InterruptingCardTest {
  protected:
    // Blocks a channel holds for a consumer that has not come back yet.
    static constexpr int kMostHeld = 64;

    void Register(int channel, std::uint32_t reg, std::uint32_t value) {
        standIn_->Write(card_, kCardRegisterSpace, static_cast<std::uint32_t>(channel) * 64 + reg,
                        value);
    }

    // The register writes of the driver's complete setup that shape the frames.
    void Load(int channel, Format format) {
        // The last word keeps only its low byte of flags, as the driver writes it.
        format.words.back() = static_cast<std::uint16_t>((format.words.back() | kLastWord) & 0xFF);
        Register(channel, 8, 0x00);  // decommutator stopped
        const std::size_t count = format.words.size();
        for (std::size_t i = 0; i <= count; ++i) {
            // One more word behind the frame: word 0's low byte, as the driver writes it.
            const std::uint16_t word = i < count ? format.words[i] : format.words[0] & 0xFF;
            Register(channel, 7, static_cast<std::uint32_t>(i >> 8));
            Register(channel, 6, static_cast<std::uint32_t>(i & 0xFF));
            Register(channel, 4, word & 0xFFu);
            Register(channel, 5, word >> 8u);
        }
        const std::size_t length = format.pattern.size();
        const std::size_t start = format.leads ? 0 : 64 - length;
        for (std::size_t position = 0; position < 64; ++position) {
            std::uint32_t byte = 0;
            if (position >= start && position < start + length) {
                const char bit = format.pattern[position - start];
                byte = 0xFC | (bit == '1' ? 2u : bit == '0' ? 3u : 0u);
            }
            Register(channel, 6, 0);
            Register(channel, 1, byte);
        }
        Register(channel, 6, 0);
        Register(channel, 10, format.firstFrame & 0xFFu);
        Register(channel, 6, 1);
        Register(channel, 10, format.lastFrame & 0xFFu);
        Register(channel, 6, 1);
        Register(channel, 9,
                 0x10u | (format.lastFrame >> 8 & 3u) << 2 | (format.firstFrame >> 8 & 3u));
        Register(channel, 11, static_cast<std::uint32_t>(format.framesPerBlock - 1));
        Register(channel, 8, 0x90);  // running
    }
    void Start(int channel) { Register(channel, 13, 0x80); }
    void Stop(int channel) { Register(channel, 13, 0x00); }

    // One round of the card's interrupt dispatch as the driver runs it: the
    // records read, then every pending channel acknowledged and its block
    // taken, each taking `work`. False when the wait brought no interrupt.
    bool DispatchRound(DispatchTally& tally, std::chrono::microseconds work) {
        const InterruptRecord record = Wait();
        if (record.stopState != kStopStateInterrupt) return false;
        const auto records = Records();
        for (int c = 0; c < 2; ++c) {
            if (records[static_cast<std::size_t>(c)].pending == 0) continue;
            Acknowledge(static_cast<std::uint32_t>(c));
            std::this_thread::sleep_for(work);
            const std::size_t lastFrame =
                static_cast<std::size_t>(tally.framesPerBlock[c] - 1) * tally.frameBytes[c];
            tally.Take(c, record.lostCount != 0, WindowWord(c, 8) & 0x3FF,
                       WindowWord(c, lastFrame + 8) & 0x3FF);
        }
        return true;
    }

    // A 16-bit word of the channel's window, read as the driver's copy path reads it.
    std::uint16_t WindowWord(int channel, std::size_t byteOffset) const {
        const auto* window =
            static_cast<const std::uint8_t*>(card_.userAddresses[kFrameMemorySpace]) +
            static_cast<std::size_t>(channel) * kFrameWindowBytes;
        std::uint16_t word;
        std::memcpy(&word, window + byteOffset, sizeof word);
        return word;
    }
};

struct LayoutCase {
    const char* name;
    Format format;
    std::vector<std::uint16_t> data;      // the data words every frame carries
    std::vector<std::uint16_t> counters;  // subframe numbers of two blocks' frames in a row
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class FrameLayoutTest : public FrameGeneratorTest,
                        public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FrameLayoutTest, BlocksCarryTimeCounterAndSyncPattern) {
    const LayoutCase& c = GetParam();
    const std::uint32_t bitRate = 10'000;
    const double framePeriod = c.format.Bits() / double{bitRate};
    const std::size_t frameBytes = (c.data.size() + 5) * 2;
    SetUpInterrupts();
    Load(1, c.format);
    ASSERT_EQ(standIn_->setBitRate(0, 1, bitRate), 1);
    ASSERT_EQ(standIn_->setFreeRunning(0, 1, 1), 1);
    Start(1);

    std::size_t next = 0;
    for (int block = 0; block < 2; ++block) {
        const double before = SecondsOfYearNow();
        const InterruptRecord record = Wait();
        ASSERT_EQ(record.stopState, kStopStateInterrupt);
        EXPECT_EQ(record.lostCount, 0u);
        double previous = 0;
        for (int frame = 0; frame < c.format.framesPerBlock; ++frame, ++next) {
            const std::size_t at = static_cast<std::size_t>(frame) * frameBytes;
            double seconds = 0;
            std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
            setup::DecodeTimeTag(
                static_cast<const std::uint8_t*>(card_.userAddresses[kFrameMemorySpace]) +
                    kFrameWindowBytes + at,
                seconds, flag13, counter, flag14);
            EXPECT_EQ(WindowWord(1, at + 8), 0x7000 | c.counters[next]) << "frame " << next;
            EXPECT_EQ(counter, c.counters[next]);
            // The last frame completes as the block is made; earlier ones a frame time apart.
            if (frame == c.format.framesPerBlock - 1) {
                EXPECT_NEAR(seconds, before, 2.0);
            }
            if (frame > 0) {
                EXPECT_NEAR(seconds - previous, framePeriod, 2e-6);
            }
            previous = seconds;
            for (std::size_t word = 0; word < c.data.size(); ++word)
                EXPECT_EQ(WindowWord(1, at + 10 + 2 * word), c.data[word])
                    << "frame " << frame << " word " << word + 1;
        }
        const auto records = Records();
        EXPECT_EQ(records[1].pending, 1u);
        EXPECT_EQ(records[1].channel1Ready, 1u);
        EXPECT_EQ(records[0].pending, 0u) << "channel A is not started";
        Acknowledge(1);
    }
    EXPECT_EQ(standIn_->blockCount(0, 1), 2);
    Stop(1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FrameLayoutTest,
    ::testing::Values(
        // 16-bit pattern leading four 8-bit words; the other words hold their numbers.
        LayoutCase{"LeadingPattern",
                   {{Word(8), Word(8), Word(8), Word(8)}, "1111111001101011", true, 0, 63, 1},
                   {0xFE, 0x6B, 3, 4},
                   {0, 1}},
        // A 24-bit pattern trailing 12-bit words; the last is sent LSB first.
        LayoutCase{"TrailingPatternLsbFirst",
                   {{Word(12), Word(12), Word(12), Word(12, kLsbFirst)},
                    "101011000011111100000101",
                    false,
                    0,
                    63,
                    1},
                   {1, 2, 0xAC3, 0xA0F},
                   {0, 1}},
        // Do-not-care bits go out as 0; three frames a block; the counter wraps in its range.
        LayoutCase{"ThreeFramesWrapUp",
                   {{Word(8), Word(16), Word(4)}, "11XX0011", true, 2, 3, 3},
                   {0xC3, 2, 3},
                   {2, 3, 2, 3, 2, 3}},
        // First frame above the last: the counter runs down (frames 1,022 down to 1,020).
        LayoutCase{"CountingDown",
                   {{Word(16), Word(16)}, "XXX1", false, 1022, 1020, 2},
                   {1, 0x0001},
                   {1022, 1021, 1020, 1022}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(FrameGeneratorTest, PacedChannelKeepsToItsRate) {
    // 32 bits a frame, 2 frames a block at 64,000 bits/s: a block each millisecond.
    Load(0, {{Word(16), Word(16)}, "1111", true, 0, 63, 2});
    ASSERT_EQ(standIn_->setBitRate(0, 0, 64'000), 1);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u) << "nothing started yet";
    const auto begin = steady_clock::now();
    Start(0);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::int64_t made = standIn_->blockCount(0, 0);
    const auto elapsed = std::chrono::duration<double>(steady_clock::now() - begin).count();
    // Never ahead of the rate; behind only as far as a busy machine delays the thread.
    EXPECT_LE(made, static_cast<std::int64_t>(elapsed * 1000) + 1);
    EXPECT_GE(made, 20);
    EXPECT_EQ(standIn_->blockCount(0, 1), 0) << "channel B was not started";

    // A rate of 0 makes no blocks on its own and needs no thread.
    ASSERT_EQ(standIn_->setBitRate(0, 0, 0), 1);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u);
    const std::int64_t stopped = standIn_->blockCount(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(standIn_->blockCount(0, 0), stopped);
    Stop(0);

    EXPECT_EQ(standIn_->setBitRate(1, 0, 1000), 0);
    EXPECT_EQ(standIn_->setFreeRunning(0, 2, 1), 0);
    EXPECT_EQ(standIn_->blockCount(0, -1), -1);
}

// The clock counter's 24 bits latched by a write of 1 to register 6.
TEST_F(FrameGeneratorTest, ADeliveringChannelReadsLockAndCountsItsSignalsClock) {
    const auto lock = [this] { return standIn_->Read(card_, kCardRegisterSpace, 64 + 8); };
    const auto clock = [this] {
        Register(1, 6, 1);
        return standIn_->Read(card_, kCardRegisterSpace, 64 + 5) |
               standIn_->Read(card_, kCardRegisterSpace, 64 + 6) << 8 |
               standIn_->Read(card_, kCardRegisterSpace, 64 + 7) << 16;
    };
    Load(1, {{Word(16), Word(16)}, "1111", true, 0, 63, 2});
    ASSERT_EQ(standIn_->setBitRate(0, 1, 640'000), 1);
    EXPECT_EQ(lock(), 0x15u) << "loaded, not started: searching, no clock";
    EXPECT_EQ(clock(), 0u);
    Start(1);
    EXPECT_EQ(lock(), 0x0Au) << "minor and major frame locked, clock valid";
    EXPECT_EQ(clock(), 640'000u);
    EXPECT_EQ(standIn_->Read(card_, kCardRegisterSpace, 64 + 4) & 0xC0, 0x80u) << "no overflow";
    EXPECT_EQ(standIn_->Read(card_, kCardRegisterSpace, 8), 0x15u) << "channel A still searches";
    Stop(1);
    EXPECT_EQ(lock(), 0x15u);
    EXPECT_EQ(clock(), 0u);

    // What a test sets wins over the channel's own.
    Start(1);
    ASSERT_EQ(standIn_->poke(0, kVcardCardRegisters, 64 + 8, 1, 0x05), 1);
    EXPECT_EQ(lock(), 0x05u);
    ASSERT_EQ(standIn_->setBertCounts(0, 1, 1234, 7, 0), 1);
    EXPECT_EQ(clock(), 1234u);
    EXPECT_EQ(standIn_->Read(card_, kCardRegisterSpace, 64 + 1), 7u);
    Stop(1);
}

TEST_F(FrameGeneratorTest, AChannelStartsOnlyWithASignalAndACompleteFormat) {
    // Loaded and started, but no signal reaches the card (the default).
    Load(0, {{Word(8), Word(8)}, "1111", true, 0, 63, 1});
    Start(0);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u);
    Stop(0);

    // A signal, but no word marked last in the format memory: nothing to make.
    standIn_->Close(card_);
    card_ = OpenFirst("[card]\nchannels = 2\nbit-rate = 33000000\n");
    Register(0, 8, 0x80);
    Start(0);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u);
    // Loaded but the decommutator left stopped: nothing either.
    Stop(0);
    Load(0, {{Word(8), Word(8)}, "1111", true, 0, 63, 1});
    Register(0, 8, 0x00);
    Start(0);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(standIn_->blockCount(0, 0), 0);
    Stop(0);
}

TEST_F(FrameGeneratorTest, ConsumerThatKeepsUpLosesNothingOnEitherChannel) {
    SetUpInterrupts();
    const Format format{{Word(16), Word(16), Word(16)}, "1010", true, 0, 1023, 4};
    for (int channel = 0; channel < 2; ++channel) {
        Load(channel, format);
        ASSERT_EQ(standIn_->setFreeRunning(0, channel, 1), 1);
        Start(channel);
    }
    std::uint32_t expected[2] = {0, 0};
    for (int block = 0; block < 300; ++block) {
        const InterruptRecord record = Wait();
        ASSERT_EQ(record.stopState, kStopStateInterrupt);
        ASSERT_EQ(record.lostCount, 0u) << "block " << block;
        const auto records = Records();
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            ASSERT_EQ(records[channel].pending, 1u) << "both channels' blocks in one interrupt";
            EXPECT_EQ(records[channel].value, static_cast<std::uint32_t>(block + 1));
            EXPECT_EQ(WindowWord(static_cast<int>(channel), 8) & 0x3FF, expected[channel]);
            expected[channel] = (expected[channel] + 4) % 1024;
            Acknowledge(channel);
        }
    }
    EXPECT_EQ(Records()[0].pending, 0u) << "acknowledged";
    EXPECT_EQ(standIn_->blockCount(0, 0), 300);
    EXPECT_EQ(standIn_->blockCount(0, 1), 300);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u) << "free-running needs no thread";
    Stop(0);
    Stop(1);
}

// A channel of one 32-bit frame a block at 3,200 bits/s: a block each 10 ms,
// slow enough that the clock the test moves ahead makes nearly all of them.
class HeldBlockTest : public FrameGeneratorTest {
  protected:
    static constexpr double kPeriod = 0.010;
    static constexpr auto kPeriodMicroseconds = std::uint64_t{10'000};

    void SetUp() override {
        FrameGeneratorTest::SetUp();
        SetUpInterrupts();
        Load(0, {{Word(16), Word(16)}, "1111", true, 0, 1023, 1});
        ASSERT_EQ(standIn_->setBitRate(0, 0, 3'200), 1);
        Start(0);
    }
    void TearDown() override {
        Stop(0);
        FrameGeneratorTest::TearDown();
    }

    struct Block {
        InterruptRecord record;
        int counter;
        double seconds;
    };
    // The consumer comes back, waits and takes the block.
    Block Take() {
        Block block{Wait(), 0, 0};
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        setup::DecodeTimeTag(
            static_cast<const std::uint8_t*>(card_.userAddresses[kFrameMemorySpace]), block.seconds,
            flag13, counter, flag14);
        block.counter = static_cast<int>(counter);
        Acknowledge(0);
        return block;
    }
};

TEST_F(HeldBlockTest, LateGeneratorMakesEveryBlockDueEachWithItsTime) {
    // Held up for 8.5 periods: 8 blocks are due at once.
    standIn_->advanceFrameClock(8 * kPeriodMicroseconds + kPeriodMicroseconds / 2);
    ASSERT_TRUE(Eventually([&] { return standIn_->blockCount(0, 0) >= 8; }));
    Block last = Take();
    ASSERT_EQ(last.record.stopState, kStopStateInterrupt);
    EXPECT_EQ(last.counter, 0);
    for (int k = 1; k < 8; ++k) {
        const Block block = Take();
        ASSERT_EQ(block.record.stopState, kStopStateInterrupt);
        EXPECT_EQ(block.record.lostCount, 0u);
        EXPECT_EQ(block.counter, k);
        EXPECT_NEAR(block.seconds - last.seconds, kPeriod, 2e-6) << "block " << k;
        last = block;
    }
}

TEST_F(HeldBlockTest, AnInterruptEnabledAgainGetsTheNextBlock) {
    // A block announced to an interrupt that is then disabled and enabled
    // again, with no wait in between: nobody has it in hand.
    standIn_->advanceFrameClock(kPeriodMicroseconds + kPeriodMicroseconds / 2);
    ASSERT_TRUE(Eventually([&] { return standIn_->blockCount(0, 0) >= 1; }));
    ASSERT_EQ(Disable(), kStatusSuccess);
    Enable(interrupt_.plugInHandle);
    standIn_->advanceFrameClock(kPeriodMicroseconds);
    ASSERT_TRUE(Eventually([&] { return standIn_->blockCount(0, 0) >= 2; }));

    std::atomic<bool> taken{false};
    std::thread watchdog([&] {
        if (!Eventually([&] { return taken.load(); })) standIn_->cutShortWaits(0);
    });
    const Block block = Take();
    taken = true;
    watchdog.join();
    EXPECT_EQ(block.record.stopState, kStopStateInterrupt) << "the block never came";
    EXPECT_EQ(block.counter, 1);
}

TEST_F(HeldBlockTest, BlocksDueWhileTheConsumerReadsWaitForItThenCountAsLost) {
    Block first = Take();
    ASSERT_EQ(first.record.stopState, kStopStateInterrupt);
    const std::uint16_t window = WindowWord(0, 8);
    // The consumer holds its block for 5 periods: the window keeps it (this
    // read would race with the generator otherwise), the others wait.
    standIn_->advanceFrameClock(5 * kPeriodMicroseconds);
    ASSERT_TRUE(Eventually([&] { return standIn_->blockCount(0, 0) >= 6; }));
    EXPECT_EQ(WindowWord(0, 8), window);
    EXPECT_EQ(Records()[0].pending, 0u) << "no block announced over the one in hand";
    for (int k = 1; k <= 5; ++k) {
        const Block block = Take();
        EXPECT_EQ(block.record.lostCount, 0u);
        EXPECT_EQ(block.counter, first.counter + k);
    }

    // Held for more blocks than the card keeps: the oldest are lost, and
    // each gap is the lost count of the wait that shows it.
    const std::int64_t before = standIn_->blockCount(0, 0);
    standIn_->advanceFrameClock((FrameGeneratorTest::kMostHeld + 10) * kPeriodMicroseconds);
    ASSERT_TRUE(Eventually(
        [&] { return standIn_->blockCount(0, 0) >= before + FrameGeneratorTest::kMostHeld + 10; }));
    int previous = first.counter + 5;
    std::uint32_t lost = 0;
    for (int k = 0; k < 4; ++k) {
        const Block block = Take();
        ASSERT_EQ(block.record.stopState, kStopStateInterrupt);
        EXPECT_EQ(static_cast<std::uint32_t>(block.counter - previous - 1), block.record.lostCount);
        lost += block.record.lostCount;
        previous = block.counter;
    }
    EXPECT_GE(lost, 10u);
}

TEST_F(FrameGeneratorTest, TwoBusyChannelsDeliverEveryBlockOnce) {
    SetUpInterrupts();
    // A: 32-bit frames, 2 a block, 500 us; B: 48-bit frames, 3 a block, 1.125 ms.
    Load(0, {{Word(16), Word(16)}, "1111", true, 0, 1023, 2});
    Load(1, {{Word(16), Word(16), Word(16)}, "1010", true, 0, 1023, 3});
    ASSERT_EQ(standIn_->setBitRate(0, 0, 128'000), 1);
    ASSERT_EQ(standIn_->setBitRate(0, 1, 128'000), 1);
    Start(0);
    Start(1);
    DispatchTally tally{{2, 3}, {(2 + 5) * 2, (3 + 5) * 2}};
    // Each transfer takes a fifth of channel A's period: blocks of one
    // channel fall due while the other's is being taken.
    while (tally.blocks[0] < 400) ASSERT_TRUE(DispatchRound(tally, std::chrono::microseconds(100)));
    EXPECT_GE(tally.blocks[1], 100);
    Stop(0);
    Stop(1);
}

// What runs beside a request of another card that is held inside its card's lock.
enum class Beside { Nothing, LinkSleeps };

const char* NameOf(Beside beside) { return beside == Beside::Nothing ? "Nothing" : "LinkSleeps"; }
void PrintTo(Beside beside, std::ostream* out) { *out << NameOf(beside); }

class CardsSideBySideTest : public FrameGeneratorTest,
                            public ::testing::WithParamInterface<Beside> {};

// The second card's request is held inside its locks (its DMA transfer,
// which keeps the card's lock and the stand-in's lock shared, as a register
// access of a load or of a daughter-link exchange does while its thread is
// held up): the first card's paced blocks keep coming to its consumer, and
// the 2 ms sleeps of a daughter-link exchange beside them go on. Counted in
// blocks, not timed: a clock that waited for the held card would make none.
TEST_P(CardsSideBySideTest, ARequestHeldOnOneCardHoldsUpNoOtherCardsBlocks) {
    standIn_->Close(card_);
    card_ = OpenFirst("[card]\nchannels = 2\n[card]\nchannels = 2\n");
    OpenedCard held;
    ASSERT_TRUE(standIn_->Open(standIn_->Scan().at(1), held));

    // The first card: 32-bit frames, 2 a block at 64,000 bits/s, a block each
    // millisecond to the consumer of its interrupt.
    Enable(0);
    standIn_->Write(card_, kBridgeIoSpace, 0x68, 0x000C0900, 4);
    Load(0, {{Word(16), Word(16)}, "1111", true, 0, 63, 2});
    ASSERT_EQ(standIn_->setBitRate(0, 0, 64'000), 1);
    Start(0);
    std::atomic<int> blocks{0};
    std::thread consumer([&] {
        for (;;) {
            InterruptRecord record = interrupt_;
            standIn_->Send(kIoctlInterruptWait, record);
            if (record.stopState != kStopStateInterrupt) return;
            blocks.fetch_add(1);
        }
    });

    // The second card's DMA transfer of 64 bytes into a locked buffer, held
    // once they are moved.
    std::vector<std::uint8_t> buffer(64);
    const AddressHandle bufferHandle(buffer.data());
    DmaRecord dma{};
    dma.userAddress = bufferHandle.Get();
    dma.byteCount = 64;
    dma.options = 0x20;  // from the device
    dma.cardHandle = held.registration.cardHandle;
    ASSERT_EQ(standIn_->Send(kIoctlDmaLock, dma), kStatusSuccess);
    const std::uint32_t channelZero[] = {
        0x43, static_cast<std::uint32_t>(dma.pages[0].physicalAddress), 0, 64, 9};
    for (std::uint32_t i = 0; i < 5; ++i)
        standIn_->Write(held, kBridgeIoSpace, 0x80 + 4 * i, channelZero[i], 4);
    ASSERT_EQ(standIn_->holdDma(1, 1), 1);
    std::thread transfer([&] { standIn_->Write(held, kBridgeIoSpace, 0xA8, 3); });
    ASSERT_TRUE(Eventually([&] { return standIn_->holdDma(1, 2) == 1; }));

    std::atomic<bool> linkDone{false};
    std::atomic<int> sleeps{0};
    std::thread link([&] {
        while (GetParam() == Beside::LinkSleeps && !linkDone.load()) {
            SleepRecord sleep{2'000, 1};
            standIn_->Send(kIoctlSleep, sleep);
            sleeps.fetch_add(1);
        }
    });

    const int before = blocks.load();
    EXPECT_TRUE(Eventually([&] { return blocks.load() >= before + 5; }))
        << "the first card's blocks waited for the second card's request";
    if (GetParam() == Beside::LinkSleeps) {
        EXPECT_TRUE(Eventually([&] { return sleeps.load() >= 3; }))
            << "the sleeps waited for the second card's request";
    }
    EXPECT_EQ(standIn_->holdDma(1, 2), 1) << "the request was held throughout";

    standIn_->holdDma(1, 0);
    transfer.join();
    linkDone = true;
    link.join();
    EXPECT_EQ(Disable(), kStatusSuccess);  // ends the consumer's wait
    consumer.join();
    Stop(0);
    EXPECT_EQ(standIn_->Send(kIoctlDmaUnlock, dma), kStatusSuccess);
    standIn_->Close(held);
}

INSTANTIATE_TEST_SUITE_P(Beside, CardsSideBySideTest,
                         ::testing::Values(Beside::Nothing, Beside::LinkSleeps),
                         [](const ::testing::TestParamInfo<Beside>& info) {
                             return std::string(NameOf(info.param));
                         });

enum class Ending { Disable, Unregister, Detach };

const char* NameOf(Ending ending) {
    switch (ending) {
        case Ending::Disable:
            return "Disable";
        case Ending::Unregister:
            return "Unregister";
        default:
            return "Detach";
    }
}
void PrintTo(Ending ending, std::ostream* out) { *out << NameOf(ending); }

class FrameGeneratorEndTest : public FrameGeneratorTest,
                              public ::testing::WithParamInterface<Ending> {};

TEST_P(FrameGeneratorEndTest, NoThreadAndNoBlockOutlivesTheChannel) {
    // A sanitizer starts a thread of its own with the process's first thread:
    // let that happen before counting.
    std::thread([] {}).join();
    const StartedThreads started;
    // Both channels fed 64,000 bits/s by the card file: a block each 500 us.
    standIn_->Close(card_);
    card_ = OpenFirst("[card]\nchannels = 2\nbit-rate = 64000\n");
    Load(0, {{Word(16), Word(16)}, "1111", true, 0, 63, 1});
    Load(1, {{Word(16), Word(16)}, "1111", true, 0, 63, 1});
    Start(0);
    Start(1);
    EXPECT_TRUE(Eventually([&] { return standIn_->blockCount(0, 1) >= 3; }));
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 1u);

    switch (GetParam()) {
        case Ending::Disable:
            Stop(0);
            EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 1u) << "channel B runs on";
            Stop(1);
            break;
        case Ending::Unregister:
            standIn_->Close(card_);
            registered_ = false;
            break;
        case Ending::Detach:
            standIn_.reset();  // the last reference: the module detaches
            registered_ = false;
            EXPECT_EQ(started.Count(), 0u);
            standIn_ = std::make_unique<StandIn>();
            return;
    }
    // The thread is gone by the time the request that stopped the last channel returns.
    EXPECT_EQ(standIn_->liveCount(kVcardLiveFrameThreads), 0u);
    EXPECT_EQ(started.Count(), 0u);
    const std::int64_t made[2] = {standIn_->blockCount(0, 0), standIn_->blockCount(0, 1)};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(standIn_->blockCount(0, 0), made[0]);
    EXPECT_EQ(standIn_->blockCount(0, 1), made[1]);
}

INSTANTIATE_TEST_SUITE_P(Endings, FrameGeneratorEndTest,
                         ::testing::Values(Ending::Disable, Ending::Unregister, Ending::Detach),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(NameOf(info.param));
                         });

}  // namespace
}  // namespace vcard::test
