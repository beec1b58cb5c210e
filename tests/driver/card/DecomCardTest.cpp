// The card object on virtual cards: configuration from the EEPROMs, the
// second channel's signature, the interrupt set-up, the LEDs, and the
// channel queries.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "driver/card/FrameTransfer.h"

namespace driver::test {
namespace {

TEST(BcdToNumberTest, FourDecimalDigitsOrNone) {
    // Each hexadecimal digit counts as a decimal one, so 0x0042 gives 42. One digit above 9 spoils
    // the whole word, as the A in 0x12A4 does. The answer 0xFFFF cannot be mistaken for a number,
    // because four digits reach only 9999.
    const struct {
        std::uint16_t word;
        std::uint16_t number;
    } cases[] = {{0x1234, 1234},   {0x0000, 0},      {0x9999, 9999},  {0x0042, 42},
                 {0x12A4, 0xFFFF}, {0xF000, 0xFFFF}, {0x000A, 0xFFFF}};
    for (const auto& c : cases) EXPECT_EQ(BcdToNumber(c.word), c.number) << std::hex << c.word;
}

TEST_F(CardTest, ConfigurationComesFromTheEeproms) {
    // The pairs are word=value, and words 0 and 159 are the two ends of a channel's EEPROM. Giving
    // the channels different words shows that their contents are not mixed up.
    Install(
        "[card]\nchannels = 2\nrevision = 0x0123\nserial = 0x0042\n"
        "channel-a-eeprom = 0=0x1111 159=0xBEEF\nchannel-b-eeprom = 3=0x0004 158=0x0102\n"
        "[card]\n");
    decomcardclass& card = MakeCard(0, true);
    ASSERT_TRUE(card.IsValid());
    ASSERT_NE(card.Bridge(), nullptr);
    EXPECT_EQ(card.BoardRevision(), 123);
    EXPECT_EQ(card.BoardSerial(), 42);
    EXPECT_EQ(card.BridgeEeprom()[10], 0xFFFC) << "two-channel mode words";
    EXPECT_EQ(card.BridgeEeprom()[11], 8);
    // The stored word stays as it was read; only BoardRevision turns it into 123.
    EXPECT_EQ(card.BridgeEeprom()[62], 0x0123);
    EXPECT_EQ(card.ChannelEeprom(0)[0], 0x1111);
    EXPECT_EQ(card.ChannelEeprom(0)[159], 0xBEEF);
    EXPECT_EQ(card.ChannelEeprom(1)[3], 0x0004);
    EXPECT_EQ(card.ChannelEeprom(1)[158], 0x0102);
    EXPECT_TRUE(card.HasTwoChannels());
    EXPECT_EQ(card.ChannelType(1), "ORVA");
    EXPECT_NE(card.Channel(0), nullptr);
    EXPECT_NE(card.Channel(1), nullptr);

    // The card number is the index plus one.
    EXPECT_TRUE(Logged("CardNum=1 BrdRevNo=123 BrdSerNo=42", 0));
    EXPECT_TRUE(Logged("No. Channels=2 Types=ORVA:ORVA", 0));
    EXPECT_TRUE(Logged("------------ Ch A eeprom reads------------ ", 1));
    // Eight words make a line, and the code is the index of the last one: words 0 to 7 are logged
    // under 7, words 152 to 159 under 159.
    EXPECT_TRUE(Logged("1111 0000 0000 0000 0000 0000 0000 0000 ", 7));
    EXPECT_TRUE(Logged("0000 0000 0000 0000 0000 0000 0000 BEEF ", 159));
    // Mode 1 clears through bit 0 of each channel's buffer control.
    EXPECT_TRUE(Logged("[CC]Clear Interrupt value write is 01", 0));
    EXPECT_TRUE(Logged("[CC]Clear Interrupt value write is 01", 1));
    // Registers of the second channel lie 0x40 above those of the first, so 0x0D becomes 0x4D.
    EXPECT_TRUE(Logged("[CC]Clear Interrupt register is 0D", 0));
    EXPECT_TRUE(Logged("[CC]Clear Interrupt register is 4D", 0));
    // Both channels share the card's single interrupt.
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 1u);

    // The LEDs show the card number.
    decomcardclass& second = MakeCard(1, false);
    std::uint32_t led = 0;
    ASSERT_EQ(standIn_->peek(1, kVcardCardRegisters, kLedRegister, 1, &led), 1);
    EXPECT_EQ(led, 2u);
    EXPECT_EQ(second.LedShadow(), 2);
    // In spite of its general name, this writes the LED register.
    card.WriteRegister(15);
    ASSERT_EQ(standIn_->peek(0, kVcardCardRegisters, kLedRegister, 1, &led), 1);
    EXPECT_EQ(led, 15u);
    EXPECT_FALSE(second.HasTwoChannels());
    EXPECT_EQ(second.Channel(1), nullptr);
    EXPECT_TRUE(Logged("No. Channels=1 Types=ORVA:NOT USED", 0));
}

TEST_F(CardTest, UndecimalBoardNumbersAreLoggedAsUnknown) {
    // Both words hold a digit above 9, so neither is a number. The log then shows substitute text
    // or blanks in place of 65535.
    Install("[card]\nrevision = 0x12A4\nserial = 0xA000\n");
    decomcardclass& card = MakeCard(0, false);
    EXPECT_EQ(card.BoardRevision(), 0xFFFF);
    EXPECT_EQ(card.BoardSerial(), 0xFFFF);
    EXPECT_TRUE(Logged("CardNum=1 BrdRevNo= < 8  BrdSerNo=     ", 0));
}

// One wrong signature for the second channel. The logged text gives its length and its bytes in
// hexadecimal.
struct SignatureCase {
    const char* name;
    const char* signature;  // the card file's value
    const char* logged;
};

// The signature must match in full: ORVANE begins with the accepted ORVA and is still refused for
// its length. With none, twelve bytes of 0xFF are read.
const SignatureCase kWrongSignatures[] = {
    {"OtherText", "ORVX", " Len=4 0x4F 0x52 0x56 0x58:  Setting channel 2 Invalid"},
    {"LongerText", "ORVANE", " Len=6 0x4F 0x52 0x56 0x41 0x4E 0x45:  Setting channel 2 Invalid"},
    {"NoSecondChannel", "none",
     " Len=12 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF:  Setting channel 2 "
     "Invalid"},
};

class WrongSignatureTest : public CardTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(WrongSignatureTest, LeavesTheCardWithOneChannel) {
    Install(std::string("[card]\nchannels = 2\nchannel-b-signature = ") + GetParam().signature +
            "\n");
    // The EEPROM still claims two channels, so the signature decides alone. The card itself stays
    // valid and carries on with its first channel.
    decomcardclass& card = MakeCard(0, true);
    EXPECT_TRUE(card.IsValid());
    EXPECT_FALSE(card.HasTwoChannels());
    EXPECT_EQ(card.ChannelMode(1), kChannelAbsent);
    EXPECT_EQ(card.ChannelType(1), "INVALID");
    EXPECT_EQ(card.Channel(1), nullptr);
    EXPECT_TRUE(
        Logged("For Card 1  EEProm says 2 channels, but 2nd channel signature is wrong.", 0));
    EXPECT_TRUE(Logged(GetParam().logged, 0));
    EXPECT_TRUE(Logged("No. Channels=1 Types=ORVA:INVALID", 0));
    // 0x4D is the second channel's register, which must be left alone once that channel is ruled
    // out.
    EXPECT_FALSE(Logged("[CC]Clear Interrupt register is 4D", 0)) << "one clear entry only";
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongSignatureTest, ::testing::ValuesIn(kWrongSignatures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CardTest, CardWithoutInterruptDoesNotOpen) {
    Install("[card]\ninterrupt = none\n");
    decomcardclass& card = MakeCard(0, false);
    EXPECT_FALSE(card.IsValid());
    EXPECT_EQ(card.Bridge(), nullptr);
    EXPECT_TRUE(Logged("Cannot Open the pci card for card 1", 1));
    // The failed open has to give back its registration as well.
    EXPECT_EQ(standIn_->liveCount(kVcardLiveRegistrations), 0u);
    std::uint32_t led = 0;
    ASSERT_EQ(standIn_->peek(0, kVcardCardRegisters, kLedRegister, 1, &led), 1);
    // An opened card with index 0 would show 1 here.
    EXPECT_EQ(led, 0u) << "nothing written without a bridge";
}

TEST_F(CardTest, ChannelOperationsRefuseAnAbsentChannel) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    FrameLockState lock;
    // Count and overflow start with values the call must not leave behind, so the zeroing can be
    // seen even though it answers false.
    std::uint32_t count = 7;
    bool overflow = true;
    ThreadStatsRecord stats{};
    EXPECT_FALSE(card.GetFrameLockState(1, lock));
    EXPECT_FALSE(card.GetClockCounter(1, count, overflow));
    EXPECT_EQ(count, 0u) << "outputs are zeroed first";
    EXPECT_FALSE(overflow);
    EXPECT_FALSE(card.GetThreadStats(1, stats));
    EXPECT_FALSE(card.LoadSetupAndStart(1));
    EXPECT_FALSE(card.EnableChannelInterrupts(1));
    EXPECT_FALSE(card.DumpLastFrameBuffers(1));
}

// A load whose interrupt enable never reached the card reports the channel
// as not started, and leaves the status queries free again.
TEST_F(CardTest, LoadReportsAChannelWhoseInterruptEnableFailed) {
    struct Case {
        const char* name;
        int card;
        bool refuseTransfers;
    };
    // The enable fails in two ways: the first card has no bridge to write through, while the
    // second opens normally and has its register writes refused later.
    const Case cases[] = {
        {"card that did not open", 0, false},
        {"kernel driver refusing the register writes", 1, true},
    };
    // The order matters, as the cases pick their card by index: 0 lacks the interrupt, 1 is
    // complete.
    Install("[card]\ninterrupt = none\n[card]\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decomcardclass& card = MakeCard(c.card, false);
        ASSERT_NE(card.Channel(0), nullptr);
        ASSERT_EQ(card.IsValid(), c.refuseTransfers) << "only the second card opens";
        // Set only after MakeCard, because opening the card needs these requests to work. The
        // count of 1048576 is meant to outlast every write of the load.
        if (c.refuseTransfers)
            standIn_->failRequests(kIoctlTransfer, kStatusInvalidHandle, 1 << 20);
        EXPECT_FALSE(card.LoadSetupAndStart(0));
        // The flag must be down even after a failed load, or it would go on blocking the status
        // queries.
        EXPECT_FALSE(card.Reprogramming());
        // A count of 0 ends the refusals before the next pass and the clean-up.
        standIn_->failRequests(kIoctlTransfer, kStatusSuccess, 0);
    }
}

TEST_F(CardTest, StatusQueriesReadTheChannelRegisters) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    card.Channel(0)->Setup().NumSubframes = 64;  // with one subframe major follows minor
    // Major state 3 reads as LOCK, minor 1 SEARCH, clock valid, polarity inverted.
    ASSERT_EQ(standIn_->poke(0, kVcardCardRegisters, kRegControl, 1, 0x4D), 1);
    FrameLockState lock;
    ASSERT_TRUE(card.GetFrameLockState(0, lock));
    EXPECT_EQ(lock.majorFrame, kLockLocked);
    EXPECT_EQ(lock.minorFrame, kLockSearch);
    EXPECT_TRUE(lock.clockValid);
    EXPECT_TRUE(lock.polarityInverted);

    // overflowAgain starts as the opposite of overflow's starting value, so the comparison below
    // depends on the second call writing it.
    std::uint32_t first = 0, again = 0;
    bool overflow = false, overflowAgain = true;
    ASSERT_TRUE(card.GetClockCounter(0, first, overflow));
    // Forgets the transfers of the first read, so the zero below speaks for the second call alone.
    standIn_->resetRequestCounts();
    // Within a second the last read answers, without the card.
    EXPECT_FALSE(card.GetClockCounter(0, again, overflowAgain));
    EXPECT_EQ(again, first);
    EXPECT_EQ(overflowAgain, overflow);
    EXPECT_EQ(standIn_->requestCount(kIoctlTransfer), 0u);
}

TEST_F(CardTest, SimulatedCardHasChannelsButNoHardware) {
    // Set before the card is built, which is done by hand here rather than through MakeCard.
    gSimulateMode = true;
    decomcardclass card(0, false);
    card.CreateDecomChannels();
    EXPECT_FALSE(card.IsValid());
    EXPECT_EQ(card.Bridge(), nullptr);
    decomchannelclass& channel = *card.Channel(0);
    // The card is not valid and has no bridge, but its channel must be usable all the same.
    EXPECT_TRUE(channel.Usable());
    std::uint32_t count = 5;
    bool overflow = true;
    EXPECT_TRUE(card.GetClockCounter(0, count, overflow));
    // The preset 5 shows that the query does write its output: it succeeds with a count of 0.
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(card.EnableChannelInterrupts(0));
    EXPECT_TRUE(card.DumpLastFrameBuffers(0));

    // The transfer moves nothing in simulation but announces as on a card.
    ASSERT_TRUE(card.LoadSetupAndStart(0));
    ASSERT_GT(channel.TransferSize().bytes, 0u);
    // The first transfer must not set the event; the second does. Frames are counted for both,
    // giving twice framesPerInterrupt, while the number of copied blocks stays 0.
    FrameTransfer(card, 0);
    EXPECT_FALSE(EventSet(channel, 0));
    FrameTransfer(card, 0);
    EXPECT_TRUE(EventSet(channel, 0));
    EXPECT_EQ(channel.Counted(TransferCount::kBlocksByCopy), 0u);
    EXPECT_EQ(channel.FramesTotal(),
              2u * static_cast<std::uint32_t>(channel.TransferSize().framesPerInterrupt));
}

TEST_F(CardTest, DumpReadsTheLastBlockAndAnnouncesIt) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    Start(card, 0, 11, 4);
    decomchannelclass& channel = *card.Channel(0);
    // With interrupts off, the injected block stays on the card and no transfer picks it up, so
    // what arrives later can only come from the dump.
    ASSERT_TRUE(channel.DisableInterrupts());
    const auto block = Block(channel.TransferSize().bytes, 1);
    ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), channel.TransferSize().bytes), 0)
        << "no interrupt while disabled";

    // One dump is enough to fetch the block and set the event.
    ASSERT_TRUE(card.DumpLastFrameBuffers(0));
    EXPECT_TRUE(EventSet(channel, 0));
    EXPECT_TRUE(BufferHolds(channel, block));
}

TEST_F(CardTest, BridgeResetStopsTheChannelsAndDma) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    Start(card, 0, 11, 4);
    // Shows that the flag is raised by the reset and was not already up after the start.
    EXPECT_FALSE(card.NoDma());
    // Has to come before the reset, so that its sleeps are counted on the virtual clock.
    standIn_->setVirtualTime(1);  // the reset's kernel sleeps

    card.ResetPlxChip();
    EXPECT_TRUE(card.NoDma());
    EXPECT_FALSE(card.Reprogramming());
    std::uint32_t bufferControl = 0;
    // Looks at the card's own register, since the channel's interrupt must be off there and not
    // just in the object's state.
    ASSERT_EQ(standIn_->peek(0, kVcardCardRegisters, kRegBufferControl, 1, &bufferControl), 1);
    EXPECT_EQ(bufferControl & kBufferInterruptEnable, 0u);
    // A lower bound for the bridge reset's two sleeps of 2 s; other steps may add to it.
    EXPECT_GE(standIn_->virtualMicroseconds(), 4'000'000u);
    EXPECT_TRUE(Logged("============  RESETTING THE PCI PLX CHIP ===========Card", 0));
    EXPECT_TRUE(Logged("============  done RESETTING THE PCI PLX CHIP ===========Card", 0));
}

}  // namespace
}  // namespace driver::test
