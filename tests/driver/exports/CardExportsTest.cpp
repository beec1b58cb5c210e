// The card-level exports on simulated and virtual cards: the open record's
// bytes, a caller reading frames through the record's handles, the guards,
// the LEDs, the DMA choice, the bridge reset and the mode queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "CardFixture.h"
#include "driver/exports/CallGuards.h"
#include "driver/exports/CardExports.h"
#include "driver/sim/SimDataThread.h"
#include "platform/Module.h"
#include "platform/Speaker.h"

namespace driver::test {
namespace {

// Calls the card-level exports on cards that the fixture builds and, in the last test, through a
// library loaded at run time. Simulate or Serve makes the cards and sets gNumCards, which the
// guards compare an index with; Open then passes a record full of stale bytes to OrvaneOpen. The
// result is checked either field by field or against RecordBytes, a second description of the
// layout by plain offsets. Hardware effects are read back from the virtual card's registers
// through standIn_. The exports share global flags, so TearDown stops the data threads and clears
// flags before the base class cleans up.
constexpr int kWords = 11;  // 128-byte blocks of 4 frames
constexpr int kFrames = 4;
// Each frame takes five words more than its data, at two bytes a word: (11 + 5) * 2 = 32 bytes,
// times 4 frames = 128.
constexpr std::uint32_t kBlockBytes = (kWords + 5) * 2 * kFrames;
constexpr std::uint32_t kWait = 10000;
// A nonzero fill, so that a zero found after the open was written by the open and a byte still at
// 0xAA was not touched.
constexpr std::uint8_t kStale = 0xAA;

class CardExportsTest : public CardTest {
  protected:
    // The data threads are stopped first, so that none is still running while the base class tears
    // down. The flags outlive a test; one left set would change what the guards answer in the
    // next.
    void TearDown() override {
        StopSimDataThreads();
        gApiOpened = false;
        gNeedsReboot = false;
        gSharedMemOutput = false;
        gNumCards = 0;
        CardTest::TearDown();
    }

    // Simulated cards as the attach makes them: one channel each, no bridge.
    void Simulate(int count) {
        // Set before MakeCard so that the cards are created with simulation already on.
        gSimulateMode = true;
        for (int i = 0; i < count; ++i) MakeCard(i, false);
        gNumCards = count;
    }

    // Counts the virtual cards of `text` into the library, as the attach does.
    void Serve(const std::string& text, const std::vector<bool>& twoChannels) {
        // The card text has to be installed before the cards are made from it. `twoChannels` needs
        // one entry for each [card] section, true where the section says channels = 2; nothing
        // here checks that the two agree.
        Install(text);
        for (std::size_t i = 0; i < twoChannels.size(); ++i)
            MakeCard(static_cast<int>(i), twoChannels[i]);
        gNumCards = static_cast<std::int32_t>(twoChannels.size());
    }

    static CardOpenRecord StaleRecord() {
        CardOpenRecord record;
        std::memset(&record, kStale, sizeof record);
        return record;
    }

    // Goes through the real export, so besides filling the record it also sets gApiOpened, which
    // the guarded exports need.
    CardOpenRecord Open() {
        CardOpenRecord record = StaleRecord();
        EXPECT_EQ(OrvaneOpen(&record), kStatusOk);
        return record;
    }

    // Reads the register on the virtual card, not the driver's shadow copy, so it shows what
    // really reached the card.
    std::uint8_t Led(int card) {
        std::uint32_t led = 0;
        EXPECT_EQ(standIn_->peek(card, kVcardCardRegisters, kLedRegister, 1, &led), 1);
        return static_cast<std::uint8_t>(led);
    }

    bool InterruptsEnabled(int card, int channel) {
        std::uint32_t control = 0;
        // Each channel's registers lie 64 apart, so channel 1's buffer control is at 64 +
        // kRegBufferControl.
        EXPECT_EQ(standIn_->peek(card, kVcardCardRegisters,
                                 static_cast<std::uint32_t>(channel * 64 + kRegBufferControl), 1,
                                 &control),
                  1);
        return (control & kBufferInterruptEnable) != 0;
    }
};

// The record as bytes, so the expectations below do not lean on the
// record's own field layout.
class RecordBytes {
  public:
    // Starts as all zero, so each byte that no Put call sets is expected to be zero. A stray write
    // into an unused field or a gap therefore shows up as a difference too.
    RecordBytes() : bytes_(sizeof(CardOpenRecord), 0) {}
    // memcpy writes the value in the machine's own byte order and needs no alignment. The offset
    // is not checked, so it must leave room for four bytes.
    void Put32(std::size_t offset, std::uint32_t value) { std::memcpy(&bytes_[offset], &value, 4); }
    void Put8(std::size_t offset, std::uint8_t value) { bytes_[offset] = value; }

    // The first offset where the record differs, or -1.
    long FirstDifference(const CardOpenRecord& record) const {
        // Returning the offset rather than a bool makes a failure readable: 520, for example, is
        // 504 + 16, the daughter model field of card 1.
        const auto* actual = reinterpret_cast<const std::uint8_t*>(&record);
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            if (actual[i] != bytes_[i]) return static_cast<long>(i);
        return -1;
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Blocks are 504 bytes apart, so card 1 starts at 504. Eight blocks end at 4032, which is where
// the tests expect the card count.
std::size_t CardBlock(int card) { return static_cast<std::size_t>(card) * 504; }
std::size_t ChannelWords(int card, int channel) {
    // The channel words begin right after the four-byte card count at 4032. Each channel takes 40
    // bytes and each card 80, so card 1, channel 0 starts at 4036 + 80 = 4116.
    return 4036 + static_cast<std::size_t>(card) * 80 + static_cast<std::size_t>(channel) * 40;
}

void PutChannelWords(RecordBytes& expected, int card, int channel, platform::Handle buffer,
                     platform::Handle event, std::uint32_t blockBytes) {
    // Only the first 20 of the channel's 40 bytes are set; the rest stay expected as zero. The
    // handles and the block size come from the caller because they differ between runs and setups.
    const std::size_t at = ChannelWords(card, channel);
    expected.Put32(at, buffer);
    expected.Put32(at + 4, event);
    expected.Put32(at + 8, 0x20000);
    expected.Put32(at + 12, blockBytes);
    expected.Put32(at + 16, 10);
}

// A simulated card's block: channel A only, with the simulation's Pell bit
// synchronizer.
void PutSimulatedCardBlock(RecordBytes& expected, int card) {
    // Channel B's fields are left out on purpose: they stay zero in `expected`, so the comparison
    // also proves that the open publishes nothing for a channel that does not exist.
    const std::size_t block = CardBlock(card);
    expected.Put32(block + 0, 2);    // card kind
    expected.Put32(block + 4, 1);    // channel A present, channel B absent
    expected.Put8(block + 12, 1);    // channel A daughter detected
    expected.Put32(block + 16, 4);   // "PELLV2 20 MBit"
    expected.Put8(block + 20, 1);    // special-status capable
    expected.Put32(block + 24, 11);  // highest input source
    expected.Put8(block + 28, 1);    // confidence-level capable
    expected.Put8(block + 112, 1);   // extended BERT patterns
}

TEST_F(CardExportsTest, SimulatedCardsFillTheirBlocksAndChannelAWords) {
    Simulate(2);
    const CardOpenRecord record = Open();

    // Built after the open from the live channel objects, since handle values cannot be known in
    // advance. No words are put for channel B, so they must be zero.
    RecordBytes expected;
    for (int card = 0; card < 2; ++card) {
        PutSimulatedCardBlock(expected, card);
        const decomchannelclass& channel = *cards_[static_cast<std::size_t>(card)]->Channel(0);
        PutChannelWords(expected, card, 0, channel.FrameBufferHandle(), channel.FrameEvent(),
                        channel.Setup().BlockLength);
    }
    expected.Put32(4032, 2);
    EXPECT_EQ(expected.FirstDifference(record), -1);
    // The expected block size came from the same channel, so two zeros would have compared equal
    // above; this rules that out.
    EXPECT_GT(record.Channels[0][0].Words.BlockBytes, 0u);
    EXPECT_TRUE(gApiOpened);
}

TEST_F(CardExportsTest, WithoutCardsTheRecordIsAllZero) {
    // Open starts from stale bytes, so an all-zero result means the whole record was overwritten
    // even with no card to describe. Having no cards is still a successful open.
    const CardOpenRecord record = Open();
    EXPECT_EQ(RecordBytes().FirstDifference(record), -1);
    EXPECT_TRUE(gApiOpened);
}

TEST_F(CardExportsTest, ACardInDosModeAnswers30AndLeavesTheRecord) {
    Simulate(1);
    gNeedsReboot = true;
    CardOpenRecord record = StaleRecord();
    EXPECT_EQ(OrvaneOpen(&record), kStatusNeedsReboot);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof record, [](auto b) { return b == kStale; }));
    EXPECT_FALSE(gApiOpened);
    // A null record gets the DOS mode answer here and kStatusFailed once the flag is cleared, so
    // the mode is tested before the pointer. Neither refusal may set gApiOpened.
    EXPECT_EQ(OrvaneOpen(nullptr), kStatusNeedsReboot);
    gNeedsReboot = false;
    EXPECT_EQ(OrvaneOpen(nullptr), kStatusFailed) << "no record to fill";
    EXPECT_FALSE(gApiOpened);
}

// The channel EEPROM values go out for each position that has a daughter
// card: channel B's only on a two-channel card.
TEST_F(CardExportsTest, VirtualCardsPublishTheirEepromValuesAndChannels) {
    // Each entry is a word number and its value. Words 16 to 31 land in an array at index word -
    // 16, so word 16 is element 0 and word 31 is element 15. These are published as floating-point
    // numbers: 0x0116 becomes 278.0.
    const std::string eeprom = " 3=0x0103 15=0x0115 16=0x0116 31=0xFFFF 66=0x0166 152=0x0252\n";
    Serve("[card]\nchannels = 2\nchannel-a-eeprom =" + eeprom + "channel-b-eeprom = 3=0x0203" +
              " 16=0x0216 152=0x0352\n[card]\nchannel-b-eeprom = 3=0x0303 16=0x0316\n",
          {true, false});
    // Loads a setup into channel B, so that its block size can be checked against kBlockBytes
    // further down.
    Start(*cards_[0], 1, kWords, kFrames);
    const CardOpenRecord record = Open();

    EXPECT_EQ(record.NumCards, 2);
    const CardOpenCardBlock& two = record.Cards[0];
    EXPECT_EQ(two.CardKind, 2);
    EXPECT_EQ(two.ChannelMode[0], 1);
    EXPECT_EQ(two.ChannelMode[1], 1);
    EXPECT_EQ(two.EepromWord3[0], 0x0103u);
    EXPECT_EQ(two.EepromWord15[0], 0x0115u);
    EXPECT_EQ(two.EepromWords16To31[0][0], 278.0);
    EXPECT_EQ(two.EepromWords16To31[0][15], 65535.0) << "zero-extended, not signed";
    EXPECT_EQ(two.EepromWord66[0], 358.0);
    EXPECT_EQ(two.EepromWord152[0], 594.0);
    EXPECT_EQ(two.EepromWord3[1], 0x0203u);
    EXPECT_EQ(two.EepromWords16To31[1][0], 534.0);
    EXPECT_EQ(two.EepromWord152[1], 850.0);
    // No daughter card is detected on real cards until the daughter link reports one.
    EXPECT_EQ(two.DaughterDetectedA, 0);
    EXPECT_EQ(two.DaughterModelA, 0);
    EXPECT_EQ(two.HighestInputSourceA, 0);

    const CardOpenCardBlock& one = record.Cards[1];
    EXPECT_EQ(one.ChannelMode[1], 0);
    // The card text does give channel B values here (3=0x0303), but the card was made with one
    // channel, so they must not appear in the record.
    EXPECT_EQ(one.EepromWord3[1], 0u);
    EXPECT_EQ(one.EepromWords16To31[1][0], 0.0);

    for (int c = 0; c < 2; ++c) {
        const CardOpenChannelWords& words = record.Channels[0][c].Words;
        const decomchannelclass& channel = *cards_[0]->Channel(c);
        EXPECT_EQ(platform::ResolveAddress(words.FrameBuffer), channel.FrameBuffer()) << c;
        EXPECT_EQ(words.FrameEvent, channel.FrameEvent()) << c;
        EXPECT_EQ(words.BufferBytes, 0x20000u);
        EXPECT_EQ(words.Word4, 10u);
    }
    EXPECT_EQ(record.Channels[0][1].Words.BlockBytes, kBlockBytes) << "the loaded setup's block";
    // This channel was never started; its event exists as soon as the channel object does.
    EXPECT_NE(record.Channels[1][0].Words.FrameEvent, 0u);
    EXPECT_EQ(record.Channels[1][1].Words.FrameEvent, 0u) << "no channel B object";
    EXPECT_EQ(record.Cards[2].CardKind, 0);
}

// What the program does with the record: wait on the event word, read the
// block through the buffer word.
TEST_F(CardExportsTest, ACallerReadsFramesThroughTheRecordsHandles) {
    Serve("[card]\n", {false});
    // Started before the first open and expected to go on delivering afterwards. A second open
    // would stop it, as the next test shows.
    Start(*cards_[0], 0, kWords, kFrames);
    // The interrupt thread has to be waiting before a block is injected.
    WaitForInterruptThreads(1);
    const CardOpenRecord record = Open();
    const CardOpenChannelWords& words = record.Channels[0][0].Words;
    const auto* buffer =
        static_cast<const std::uint8_t*>(platform::ResolveAddress(words.FrameBuffer));
    ASSERT_NE(buffer, nullptr);

    // The first block after an enable primes the channel and is not announced.
    ASSERT_EQ(standIn_->injectBlock(0, 0, Block(kBlockBytes, 1).data(), kBlockBytes), 1);
    // Waits until the block has really been moved. Otherwise the zero-timeout check below could
    // pass merely because the block had not arrived yet.
    ASSERT_TRUE(Eventually([&] { return BlocksMoved(*cards_[0]->Channel(0)) == 1; }));
    EXPECT_EQ(platform::WaitForObject(words.FrameEvent, 0), platform::WaitResult::Timeout);

    for (std::uint32_t seed = 2; seed < 5; ++seed) {
        const std::vector<std::uint8_t> block = Block(kBlockBytes, seed);
        ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBlockBytes), 1);
        ASSERT_EQ(platform::WaitForObject(words.FrameEvent, kWait),
                  platform::WaitResult::Signalled);
        // Each new block is expected at the start of the buffer, so the pointer resolved once
        // before the loop stays good for all three rounds.
        EXPECT_TRUE(std::equal(block.begin(), block.end(), buffer)) << seed;
        // Lets the interrupt thread get back to its wait before the next block is injected, so
        // that the rounds do not overlap.
        ASSERT_TRUE(Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; }));
    }
}

TEST_F(CardExportsTest, ASecondOpenStopsEveryChannelAndKeepsTheHandles) {
    Serve("[card]\nchannels = 2\n", {true});
    const CardOpenRecord first = Open();
    Start(*cards_[0], 0, kWords, kFrames);
    Start(*cards_[0], 1, kWords, kFrames);
    // Shows that interrupts were on before the second open; without this, finding them off
    // afterwards would prove nothing.
    ASSERT_TRUE(InterruptsEnabled(0, 0));
    ASSERT_TRUE(InterruptsEnabled(0, 1));

    const CardOpenRecord second = Open();
    EXPECT_FALSE(InterruptsEnabled(0, 0));
    EXPECT_FALSE(InterruptsEnabled(0, 1));
    for (int c = 0; c < 2; ++c) {
        // A program may still hold the first record, so its handles must stay valid across a
        // second open. The block size does get refreshed: the first record was taken before a
        // setup was loaded, the second must say 128.
        EXPECT_EQ(second.Channels[0][c].Words.FrameBuffer, first.Channels[0][c].Words.FrameBuffer);
        EXPECT_EQ(second.Channels[0][c].Words.FrameEvent, first.Channels[0][c].Words.FrameEvent);
        EXPECT_EQ(second.Channels[0][c].Words.BlockBytes, kBlockBytes) << "refilled";
    }
    EXPECT_TRUE(gApiOpened);
}

// A buffer word that outlives its channel resolves to nothing.
TEST_F(CardExportsTest, TheBufferWordDiesWithItsChannel) {
    Simulate(1);
    const platform::Handle buffer = Open().Channels[0][0].Words.FrameBuffer;
    ASSERT_NE(platform::ResolveAddress(buffer), nullptr);
    // Recreating the channels destroys the one the handle was made for. The old handle must then
    // resolve to null, and the next open must hand out a different value, so an old record cannot
    // reach the new buffer by accident.
    cards_[0]->CreateDecomChannels();
    EXPECT_EQ(platform::ResolveAddress(buffer), nullptr);
    EXPECT_NE(Open().Channels[0][0].Words.FrameBuffer, buffer);
}

// Reduces an export to a call that takes just a card index, so that one table can run them all
// through the same guard cases. The name is for failure messages.
struct GuardedExport {
    const char* name;
    std::function<std::int32_t(std::int32_t card)> call;
};

const GuardedExport kGuardedExports[] = {
    {"OrvaneResetPlxChip", [](std::int32_t card) { return OrvaneResetPlxChip(card); }},
    {"OrvaneSetBypassDma", [](std::int32_t card) { return OrvaneSetBypassDma(card, 1); }},
    {"OrvaneGetIfBypassDma",
     [](std::int32_t card) {
         // A real byte is passed because a null pointer would give kStatusFailed on the good card
         // instead of kStatusOk.
         std::uint8_t bypass = 0;
         return OrvaneGetIfBypassDma(card, &bypass);
     }},
    {"OrvaneSetCardLedsOn", [](std::int32_t card) { return OrvaneSetCardLedsOn(card); }},
    {"OrvaneSetCardLedsOff", [](std::int32_t card) { return OrvaneSetCardLedsOff(card); }},
    {"OrvaneSetCardLedsNormal", [](std::int32_t card) { return OrvaneSetCardLedsNormal(card); }},
};

TEST_F(CardExportsTest, GuardedExportsAnswerTheGuardsCodes) {
    Simulate(1);
    // With one simulated card, index 0 is the only good one and 1 equals the count. Index 99 is
    // combined with the earlier faults to show that they are answered before the index is looked
    // at.
    const struct {
        const char* name;
        bool opened;
        bool needsReboot;
        std::int32_t card;
        std::int32_t status;
    } cases[] = {
        {"not opened", false, false, 0, kStatusNotOpened},
        {"not opened wins over a bad card", false, true, 99, kStatusNotOpened},
        {"DOS mode wins over a bad card", true, true, 99, kStatusNeedsReboot},
        {"card index equal to the count", true, false, 1, kStatusBadCard},
        {"negative card index", true, false, -1, kStatusBadCard},
        {"the card", true, false, 0, kStatusOk},
    };
    for (const auto& c : cases) {
        gApiOpened = c.opened;
        gNeedsReboot = c.needsReboot;
        for (const GuardedExport& e : kGuardedExports)
            EXPECT_EQ(e.call(c.card), c.status) << c.name << ": " << e.name;
    }
    // Just one row gets as far as rejecting index 1, and each export logs it once, so the count
    // equals the size of the table, six. The row with -1 logs a different number.
    EXPECT_EQ(LogCount("trying to call for cardnum 1  gNumCards is 1"),
              static_cast<int>(std::size(kGuardedExports)));
}

TEST_F(CardExportsTest, LedsShowOnOffAndTheCardNumber) {
    Serve("[card]\n[card]\n", {false, false});
    Open();
    // In normal mode the LEDs show the card index plus one: 0x02 for card 1 and 0x01 for card 0.
    // The calls go to card 1, so card 0 must read 0x01 throughout.
    const struct {
        const char* name;
        std::int32_t (*call)(std::int32_t);
        std::uint8_t led;
    } cases[] = {{"on", OrvaneSetCardLedsOn, 0x0F},
                 {"off", OrvaneSetCardLedsOff, 0x00},
                 {"normal", OrvaneSetCardLedsNormal, 0x02}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.call(1), kStatusOk) << c.name;
        EXPECT_EQ(Led(1), c.led) << c.name;
        EXPECT_EQ(Led(0), 0x01) << c.name << ": the other card keeps its number";
    }
}

TEST_F(CardExportsTest, SimulatedCardsHaveNoLedsToWrite) {
    Simulate(1);
    Open();
    EXPECT_EQ(OrvaneSetCardLedsOn(0), kStatusOk);
    // The call succeeds, yet the shadow stays 0 instead of taking the 0x0F that a card with LEDs
    // would show.
    EXPECT_EQ(cards_[0]->LedShadow(), 0);
}

TEST_F(CardExportsTest, DmaBypassFollowsTheCallerUnlessForcedOff) {
    Simulate(1);
    Open();
    std::uint8_t bypass = 0xFF;
    ASSERT_EQ(OrvaneSetBypassDma(0, 1), kStatusOk);
    ASSERT_EQ(OrvaneGetIfBypassDma(0, &bypass), kStatusOk);
    EXPECT_EQ(bypass, 1);
    EXPECT_TRUE(Logged("DMA XFERS BYPASSED FOR THIS CARD", 1));
    ASSERT_EQ(OrvaneSetBypassDma(0, 0), kStatusOk);
    ASSERT_EQ(OrvaneGetIfBypassDma(0, &bypass), kStatusOk);
    EXPECT_EQ(bypass, 0);
    EXPECT_TRUE(Logged("DMA XFERS NOT BYPASSED FOR THIS CARD", 1));
    EXPECT_EQ(OrvaneGetIfBypassDma(0, nullptr), kStatusFailed);

    // With the force flag set, a request to use DMA still reports success, but the value read back
    // is 1. Callers learn of the override from the query or the log, not from the status.
    gForceDmaOff = true;
    // Drops earlier beeps, so that the list compared below holds those of the forced call alone.
    platform::ClearRecordedBeeps();
    EXPECT_EQ(OrvaneSetBypassDma(0, 0), kStatusOk) << "still success";
    ASSERT_EQ(OrvaneGetIfBypassDma(0, &bypass), kStatusOk);
    EXPECT_EQ(bypass, 1);
    EXPECT_TRUE(
        Logged("DMA XFERS Forced BYPASSED FOR THIS CARD and can't be programatically changed.", 1));
    // Logged once for the first request and once more by the forced call. The "NOT BYPASSED" and
    // "Forced BYPASSED" lines do not contain this text and so do not count.
    EXPECT_EQ(LogCount("DMA XFERS BYPASSED FOR THIS CARD"), 2);
    EXPECT_EQ(platform::RecordedBeeps(), (std::vector<platform::BeepRecord>{{800, 50}, {700, 50}}));
}

// The bridge reset stops every channel, resets the chip and reloads each
// channel whose setup is valid; an invalid one stays stopped.
TEST_F(CardExportsTest, BridgeResetReloadsTheChannelsWithValidSetups) {
    Serve("[card]\nchannels = 2\n", {true});
    Open();
    Start(*cards_[0], 0, kWords, kFrames);
    Start(*cards_[0], 1, kWords, kFrames);
    // Spoils channel B's setup after it was started, so its interrupts are still on when the reset
    // begins. The reset must turn them off and then refuse to reload, while channel A comes back.
    cards_[0]->Channel(1)->Setup().WordsPerFrame = 0;

    standIn_->setVirtualTime(1);  // the bridge's own reset sleeps
    ASSERT_EQ(OrvaneResetPlxChip(0), kStatusOk);
    EXPECT_TRUE(Logged("OnApiResetPlx", 11380));
    EXPECT_TRUE(Logged("============  RESETTING THE PCI PLX CHIP ===========Card", 0));
    EXPECT_TRUE(InterruptsEnabled(0, 0));
    EXPECT_FALSE(InterruptsEnabled(0, 1));
    // Just one refusal is expected, the one for channel B.
    EXPECT_EQ(LogLinesWith("Invalid Decom Setup -> ").size(), 1u);
}

// In simulation the reset pauses and resumes every simulated stream, as the
// all-channel exports do there, whatever ran before; no setup is reloaded
// under a running data thread.
TEST_F(CardExportsTest, ASimulatedBridgeResetResumesTheDataThreadsWithoutReloading) {
    Simulate(2);
    StartSimDataThreads();
    Open();
    // Only stream 0 runs beforehand, and the reset below names card 1. Both must run afterwards,
    // which shows that the reset reaches beyond the named card and does not restore the earlier
    // state.
    SimulatorThread(0)->SetRunning(true);
    ASSERT_FALSE(SimulatorThread(1)->Running());

    ASSERT_EQ(OrvaneResetPlxChip(1), kStatusOk);
    EXPECT_TRUE(Logged("OnApiResetPlx", 11381));
    EXPECT_TRUE(SimulatorThread(0)->Running());
    EXPECT_TRUE(SimulatorThread(1)->Running());
    // A reload would log this line, so its absence is the evidence that no setup was sent.
    EXPECT_TRUE(LogLinesWith("SendCompleteDecomSetup Routine START").empty());
}

TEST_F(CardExportsTest, RevisionAndSerialNeedNoOpenButAValidCard) {
    Serve("[card]\nrevision = 0x0123\nserial = 0x0042\n", {false});
    std::int32_t revision = -1;
    std::int32_t serial = -1;
    ASSERT_EQ(OrvaneGetRevNoAndSerNo(0, &revision, &serial), kStatusOk);
    // The hexadecimal digits are read as decimal ones: 0x0123 gives 123, not 291, and 0x0042 gives
    // 42, not 66.
    EXPECT_EQ(revision, 123);
    EXPECT_EQ(serial, 42);
    for (const std::int32_t card : {1, -1, 8, 1000}) {
        // Reset for each index, so the checks below show that a refused call leaves both outputs
        // untouched.
        revision = serial = -1;
        EXPECT_EQ(OrvaneGetRevNoAndSerNo(card, &revision, &serial), kStatusBadCard) << card;
        EXPECT_EQ(revision, -1);
        EXPECT_EQ(serial, -1);
    }
}

TEST_F(CardExportsTest, ModeQueriesAnswerBeforeTheOpen) {
    Simulate(2);
    gSharedMemOutput = true;
    // Set to show that the count query is not refused in DOS mode; it succeeds and reports the
    // state through its second output.
    gNeedsReboot = true;
    gDebugLogging = true;
    std::int32_t count = -1;
    std::uint8_t needsReboot = 0;
    ASSERT_EQ(OrvaneCountPciCards(&count, &needsReboot), kStatusOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(needsReboot, 1);
    EXPECT_TRUE(Logged(" >>>>>>>>>>>>>>>>  ApiCountPciCards    ", 255));
    EXPECT_TRUE(Logged(
        "      On return ApiCountPciCards Called ---  numorvane : 2  needsreboot : YES", 255));

    std::uint8_t flag = 0;
    ASSERT_EQ(OrvaneGetSimulateMode(&flag), kStatusOk);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(OrvaneGetSharedMemOutput(&flag), kStatusOk);
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(Logged(" >>>>>>>>>>>>>>>>  OrvaneGetSharedMemOutput    ", 255));
    // The query must follow the flag as it is now, so the same byte goes from 1 to 0.
    gSimulateMode = false;
    ASSERT_EQ(OrvaneGetSimulateMode(&flag), kStatusOk);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(OrvaneGetSimulateMode(nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneCountPciCards(&count, nullptr), kStatusFailed);

    // "3.08" and its terminator fill five bytes. The sixth stays 'x' if the export writes no
    // further, so a longer version text would break callers with a five-byte buffer.
    char version[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_EQ(OrvaneGetDllVersion(version), kStatusOk);
    EXPECT_STREQ(version, "3.08");
    EXPECT_EQ(version[5], 'x');
}

TEST_F(CardExportsTest, TraceLinesOnlyInDebugLogging) {
    std::int32_t count = 0;
    std::uint8_t flag = 0;
    // The return values are ignored on purpose. One call succeeds and the other is refused for its
    // null record, and neither may leave a trace while debug logging is off.
    OrvaneCountPciCards(&count, &flag);
    OrvaneOpen(nullptr);
    EXPECT_TRUE(LogLinesWith(">>>>").empty());
    EXPECT_TRUE(LogLinesWith("On return").empty());
}

// The program binds the exports by name from the loaded library and opens
// what its attach made: nothing, or the cards of the simulation file.
TEST_F(CardExportsTest, TheLoadedLibraryOpensWhatItsAttachMade) {
    using CountFunction = std::int32_t (*)(std::int32_t*, std::uint8_t*);
    using OpenFunction = std::int32_t (*)(CardOpenRecord*);
    // The file is read when the library attaches, so each case needs its own load and cannot
    // switch files on a library that is already loaded.
    const struct {
        const char* name;
        const char* simulationFile;  // null: none
        std::int32_t cards;
    } cases[] = {{"no cards", nullptr, 0},
                 {"two simulated cards", "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n", 2}};
    std::filesystem::create_directories(Path("SYSTEM/HARDWARECONFIGURATION"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string simulationFile = Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM");
        // Removes the file of an earlier case or run, so that the "no cards" case really finds
        // none.
        std::filesystem::remove(simulationFile);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the library is loaded.
        if (c.simulationFile != nullptr) std::ofstream(simulationFile) << c.simulationFile;

        const platform::Handle library = platform::LoadModule("Orvane_V732.dll");
        ASSERT_NE(library, platform::kInvalidHandle) << platform::ModuleErrorText();
        // A caller binds by these exact names, so renaming an export, or letting C++ mangle its
        // name, breaks that caller without any compile error.
        for (const char* name :
             {"OrvaneGetDllVersion", "OrvaneCountPciCards", "OrvaneGetSimulateMode",
              "OrvaneGetSharedMemOutput", "OrvaneOpen", "OrvaneResetPlxChip", "OrvaneSetBypassDma",
              "OrvaneGetIfBypassDma", "OrvaneSetCardLedsOn", "OrvaneSetCardLedsOff",
              "OrvaneSetCardLedsNormal", "OrvaneGetRevNoAndSerNo"})
            EXPECT_NE(platform::GetModuleSymbol(library, name), nullptr) << name;
        // The compiler cannot check these casts. If an export's parameters change, CountFunction
        // or OpenFunction must be changed by hand to match.
        auto count = reinterpret_cast<CountFunction>(
            platform::GetModuleSymbol(library, "OrvaneCountPciCards"));
        auto open =
            reinterpret_cast<OpenFunction>(platform::GetModuleSymbol(library, "OrvaneOpen"));
        ASSERT_NE(count, nullptr);
        ASSERT_NE(open, nullptr);

        // Both outputs start at values the call must change, so a call that writes nothing fails
        // the checks.
        std::int32_t cards = -1;
        std::uint8_t needsReboot = 1;
        EXPECT_EQ(count(&cards, &needsReboot), kStatusOk);
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(needsReboot, 0);
        CardOpenRecord record = StaleRecord();
        EXPECT_EQ(open(&record), kStatusOk);

        // The handles are the loaded library's own: expect what they lead to.
        RecordBytes expected;
        for (int card = 0; card < c.cards; ++card) {
            PutSimulatedCardBlock(expected, card);
            const CardOpenChannelWords& words = record.Channels[card][0].Words;
            EXPECT_NE(platform::ResolveAddress(words.FrameBuffer), nullptr) << card;
            // A timeout, rather than an error, shows that the handle names something that can be
            // waited on and that no frame has been announced yet.
            EXPECT_EQ(platform::WaitForObject(words.FrameEvent, 0), platform::WaitResult::Timeout)
                << card;
            // The default setup: 256 words, one frame per block.
            PutChannelWords(expected, card, 0, words.FrameBuffer, words.FrameEvent, (256 + 5) * 2);
        }
        if (c.cards > 0) expected.Put32(4032, static_cast<std::uint32_t>(c.cards));
        EXPECT_EQ(expected.FirstDifference(record), -1);
        // Unloading here lets the next case load the library anew, so that its attach runs again
        // with the new file.
        EXPECT_TRUE(platform::FreeModule(library));
    }
}

}  // namespace
}  // namespace driver::test
