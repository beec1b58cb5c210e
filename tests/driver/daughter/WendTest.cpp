// The Wend demodulator: its setup command and status decoding, the daughter
// card's operations against the stand-in's Wend, and the three exports.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ExportFixture.h"
#include "driver/exports/CallGuards.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/WendDemod.h"
#include "driver/daughter/DaughterSetupReload.h"
#include "driver/exports/WendExports.h"
#include "support/FakeClock.h"
#include "vcard/DaughterResponder.h"

namespace driver::test {
namespace {

using vcard::DaughterBehaviour;
using Bytes = std::vector<std::uint32_t>;
using Reply = std::array<std::uint8_t, kWendStatusReplyBytes>;

// Starts from a zeroed record and lets the shared defaults fill it, so tests change just the
// fields they are about. The defaults include a rate of 1,024,000 and loop-bandwidth choice 8,
// which later expectations rely on.
setup::WendSetupRecord DefaultSetup() {
    setup::WendSetupRecord setup{};
    setup::SetWendSetupDefaults(0, setup);
    return setup;
}

// A reply with the signal-strength bytes 9 and 10; the rest zero.
Reply Strength(std::uint8_t b9, std::uint8_t b10) {
    Reply reply{};
    reply[9] = b9;
    reply[10] = b10;
    return reply;
}

// ---- The setup command and the status decoding --------------------------------------

TEST(WendCommandTest, TheSetupCommandCarriesEveryField) {
    wenddemodclass wend(0);
    setup::WendSetupRecord setup = DefaultSetup();
    // The record is passed by reference because the call may rewrite it as well as read it.
    WendSetupCommand command = wend.FillInCommandAry(setup);
    EXPECT_EQ(command[0], 0x10);
    // Loop-bandwidth code 5 (AUTO) above the rate's bits 24-25.
    EXPECT_EQ(command[1], 0x28);
    // The rate goes out high byte first: 1,024,000 is 0x0FA000, so bytes 2 to 4 are 0F, A0 and 00.
    // Its bits 24 and 25 are zero here and leave byte 1 to the loop code alone, 5 << 3 = 0x28.
    EXPECT_EQ(command[2], 0x0F);
    EXPECT_EQ(command[3], 0xA0);
    EXPECT_EQ(command[4], 0x00);
    // A line feed closes the command at its fixed last position, index 13.
    EXPECT_EQ(command[13], 0x0A);

    setup.BitRate = 23'000'000;  // 0x15EF3C0: bit 24 set
    setup.BitsyncLoopBw = 3;
    setup.DemodType = 0x31;  // only the low four bits are sent
    setup.FmDemodIndex = 7;
    setup.ClockPolarityInverted = 1;
    setup.DerandomizerOn = 1;
    setup.InputCode = 9;
    setup.OutputCode = 4;
    setup.Spare0 = 0x0A;  // a line feed inside the fixed-length command
    setup.Spare4 = 0xEE;
    command = wend.FillInCommandAry(setup);
    // Byte 1 joins loop code 9 (choice 3) with rate bit 24, giving 0x49. Byte 5 holds FM index 7
    // in the high nibble and demodulator type 1 in the low one, since 0x31 is masked to 1. The
    // polarity and derandomizer flags, both on, make the 0x05 in byte 7. Spare0 to Spare4 follow
    // in bytes 8 to 12.
    const WendSetupCommand expected = {0x10, 9 << 3 | 0x01, 0x5E, 0xF3, 0xC0, 0x71, 0x00,
                                       0x05, 0x0A,          0,    0,    0,    0xEE, 0x0A};
    EXPECT_EQ(command, expected) << "the input and output codes are not sent";
    // The comparison covers the whole record, so the input and output codes must be kept even
    // though the command leaves them out. A later resend depends on that.
    EXPECT_EQ(std::memcmp(&wend.Setup(), &setup, sizeof setup), 0) << "kept as the current setup";
}

TEST(WendCommandTest, LoopBandwidthChoicesMapToTheDemodulatorsCodes) {
    // The codes run in three groups of choices: 0 and 1 map to themselves, 2 to 4 become 8 to 10,
    // and 5 to 7 become 24 to 26. Choice 8 and the larger values tried here give 5, the AUTO code,
    // so an out-of-range choice still yields a usable command.
    const struct {
        std::uint32_t choice;
        std::uint8_t code;
    } cases[] = {{0, 0},  {1, 1},  {2, 8}, {3, 9}, {4, 10},        {5, 24},
                 {6, 25}, {7, 26}, {8, 5}, {9, 5}, {0xFFFFFFFF, 5}};
    wenddemodclass wend(0);
    for (const auto& c : cases) {
        setup::WendSetupRecord setup = DefaultSetup();
        setup.BitsyncLoopBw = c.choice;
        // Shifting by three drops the rate's high bits from byte 1 and leaves the five-bit loop
        // code. The free function must agree with what the command carries.
        EXPECT_EQ(wend.FillInCommandAry(setup)[1] >> 3, c.code) << c.choice;
        EXPECT_EQ(WendLoopBandwidthCode(c.choice), c.code);
    }
}

TEST(WendCommandTest, UnusedFmIndicesBecomeAutoInTheRecord) {
    // Indices 2 to 12 are usable; 1 and 13 to 15 fall back to 0, which stands for AUTO.
    const struct {
        std::uint32_t index;
        std::uint32_t sent;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {12, 12}, {13, 0}, {14, 0}, {15, 0}};
    wenddemodclass wend(0);
    for (const auto& c : cases) {
        setup::WendSetupRecord setup = DefaultSetup();
        setup.FmDemodIndex = c.index;
        EXPECT_EQ(wend.FillInCommandAry(setup)[5] >> 4, c.sent) << c.index;
        // The caller's record is corrected in place, and the kept setup holds the same corrected
        // value, so what was sent, returned and remembered cannot differ.
        EXPECT_EQ(setup.FmDemodIndex, c.sent) << c.index;
        EXPECT_EQ(wend.Setup().FmDemodIndex, c.sent) << c.index;
    }
}

TEST(WendCommandTest, TheSignalStrengthTakesItsSignFromByte9Bit3) {
    // A set bit 3 in byte 9 means positive. For 0x0A, 0x2C the magnitude is 2 * 256 + 44 = 556, or
    // 55.6 dBm. With 0x0B, 0xFF it would be 1023, which is limited to 999. In 0xF4 the other bits
    // are ignored and bit 3 is clear, so a low byte of 7 reads as -7.
    const struct {
        std::uint8_t b9, b10;
        std::int32_t raw;
        double dbm;
    } cases[] = {
        {0x0A, 0x2C, 556, 55.6},   {0x02, 0x2C, -556, -55.6}, {0x0B, 0xFF, 999, 99.9},
        {0x03, 0xFF, -999, -99.9}, {0x08, 0x00, 0, 0.0},      {0xF4, 0x07, -7, -0.7},
    };
    for (const auto& c : cases) {
        const setup::WendStatusRecord status = DecodeWendStatus(Strength(c.b9, c.b10));
        EXPECT_EQ(status.SignalStrengthRaw, c.raw) << int{c.b9} << " " << int{c.b10};
        EXPECT_DOUBLE_EQ(status.SignalStrengthDbm, c.dbm);
        // Byte 10 is reported twice: as part of the strength and unchanged as Spare0.
        EXPECT_EQ(status.Spare0, c.b10);
    }
}

TEST(WendCommandTest, TheStatusReplyFillsEveryField) {
    // The input bytes are chosen so that the fields can be told apart. The low two bits of 0xA3
    // (3) sit above the 24 bits 0x123456 to give clock count 0x3123456, and the high nibble of
    // 0xC5 is FM index 12.
    const Reply reply = {0x20, 0x00, 0xA3, 0x12, 0x34, 0x56, 0xC5, 77,
                         9,    0x08, 0x01, 0xB1, 0xB2, 0xB3, 0xB4};
    const setup::WendStatusRecord s = DecodeWendStatus(reply);
    EXPECT_EQ(s.ClockCount, 0x3123456u);
    EXPECT_EQ(s.SignalQualityGood, 1);
    EXPECT_EQ(s.SignalLocked, 0);
    EXPECT_EQ(s.SignalPresent, 1);
    EXPECT_EQ(s.FmDemodIndex, 12u);
    EXPECT_EQ(s.SignalQualityNumber, 77);
    EXPECT_EQ(s.SaturationCount, 9);
    // Byte 9 is 0x08, so the sign is positive and the high magnitude bits are zero, leaving the
    // value of byte 10, which is 1.
    EXPECT_EQ(s.SignalStrengthRaw, 1);
    EXPECT_EQ(s.Spare0, 0x01);
    EXPECT_EQ(s.Spare1, 0xB1);
    EXPECT_EQ(s.Spare2, 0xB2);
    EXPECT_EQ(s.Spare3, 0xB3);
    EXPECT_EQ(s.Spare4, 0xB4);
}

TEST(WendCommandTest, ANewObjectHoldsTheDefaults) {
    wenddemodclass wend(2);
    EXPECT_EQ(wend.Setup().BitsyncLoopBw, 8u);
    EXPECT_EQ(wend.Setup().BitRate, 1'024'000u);
    // Until a reply is decoded, the status shows the lowest strength the decoder can give, not
    // zero, which would read as a real 0.0 dBm.
    EXPECT_EQ(wend.Status().SignalStrengthRaw, -999);
    EXPECT_DOUBLE_EQ(wend.Status().SignalStrengthDbm, -99.9);
}

// ---- On a virtual card ------------------------------------------------------------------

class WendTest : public ExportTest {
  protected:
    // Card 0 with a Wend on channel A (and `daughterB` on channel B), opened
    // as the attach leaves it; kernel sleeps on the stand-in's virtual clock.
    void ServeWend(const std::string& daughterB = "none") {
        Install("[card]\nchannels = 2\ndaughter-a = wend\ndaughter-b = " + daughterB + "\n");
        // Set before the card is made, so that waits during its creation already run on virtual
        // time.
        standIn_->setVirtualTime(1);
        MakeCard(0, true);
        // The exports check the card count and the opened flag before they reach a card, so both
        // must be set by hand when the open call is bypassed.
        gNumCards = 1;
        gApiOpened = true;
        // A fatal assertion in a helper returns from the helper alone; the calling test carries
        // on.
        ASSERT_NE(Daughter().Wend(), nullptr);
    }

    // Dereferences without a check, so a card must have been made first and the channel must have
    // a daughter object.
    daughtercardclass& Daughter(int channel = 0) { return *cards_[0]->Daughter(channel); }

    void Behave(DaughterBehaviour behaviour, std::uint32_t parameter = 0) {
        ASSERT_EQ(standIn_->setDaughterBehaviour(0, 0, static_cast<int>(behaviour), parameter), 1);
    }
    // Every strobe fails: each status wait gives up after 200 busy reads.
    void StallLink() { Behave(DaughterBehaviour::Stalled, 100000); }

    void ChooseStatus(const Reply& reply) {
        ASSERT_EQ(standIn_->setWendStatus(0, 0, reply.data()), 1);
    }

    // Starting a trace discards what an earlier one recorded; tests that send repeatedly call this
    // before each send and then compare the exact bytes.
    void TraceStrobes() { ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1); }
    // The bytes written to channel A's daughter data register since the trace began.
    Bytes StrobedBytes() {
        // The trace is read as three words per write: the register comes first and the value
        // third. The buffer holds up to 4096 writes, and those to other registers are filtered out
        // below.
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(0, entries.data(), 4096);
        Bytes bytes;
        for (int i = 0; i < count; ++i)
            if (entries[3 * i] == kDaughterDataRegister) bytes.push_back(entries[3 * i + 2]);
        return bytes;
    }

    setup::WendStatusRecord ReadStatus() {
        setup::WendStatusRecord status{};
        // A non-fatal check is needed here, because fatal assertions cannot be used in a function
        // that returns a value. On failure the caller gets the zeroed record.
        EXPECT_TRUE(Daughter().ReadWendStatus(status));
        return status;
    }
};

TEST_F(WendTest, TheSetupReachesTheDemodulatorWithItsRateClamped) {
    // The floor is 30,000 for the types tried. The ceiling depends on the type: 25,000,000 drops
    // to 23,000,000 for type 1 but to 20,000,000 for types 0 and 2.
    const struct {
        std::uint32_t rate;
        std::uint32_t demodType;
        std::uint32_t sent;
    } cases[] = {
        {10'000, 0, 30'000},         {30'000, 1, 30'000},         {1'024'000, 0, 1'024'000},
        {25'000'000, 1, 23'000'000}, {25'000'000, 0, 20'000'000}, {25'000'000, 2, 20'000'000},
    };
    ServeWend();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        setup::WendSetupRecord setup = DefaultSetup();
        setup.BitRate = c.rate;
        setup.DemodType = c.demodType;
        setup.FmDemodIndex = 14;
        TraceStrobes();
        ASSERT_TRUE(Daughter().SendCompleteWendSetup(setup));
        EXPECT_EQ(setup.BitRate, c.sent) << "written back";
        EXPECT_EQ(setup.FmDemodIndex, 0u);
        EXPECT_EQ(Daughter().Wend()->Setup().BitRate, c.sent);
        // A separate object builds the expected command, so the card's own kept setup is not
        // disturbed. The record was already corrected by the send, so the expected bytes carry the
        // clamped rate.
        wenddemodclass reference(0);
        const WendSetupCommand command = reference.FillInCommandAry(setup);
        // Equality of the full stream also rules out a resend or stray bytes. It is checked before
        // the status read below, which strobes bytes of its own.
        EXPECT_EQ(StrobedBytes(), Bytes(command.begin(), command.end()));
        // The stand-in's Wend reports the rate it was given as its clock count.
        EXPECT_EQ(ReadStatus().ClockCount, c.sent);
    }
}

TEST_F(WendTest, TheResetSendsItsTwoBytes) {
    ServeWend();
    setup::WendSetupRecord setup = DefaultSetup();
    // A setup goes out first so that the clock count has something to lose: it would read
    // 1,024,000, and reads 0 once the reset has been taken.
    ASSERT_TRUE(Daughter().SendCompleteWendSetup(setup));
    TraceStrobes();
    ASSERT_TRUE(Daughter().SendWendResetCmd());
    EXPECT_EQ(StrobedBytes(), (Bytes{0x00, 0x0A}));
    EXPECT_EQ(ReadStatus().ClockCount, 0u) << "the demodulator forgot its setup";
}

TEST_F(WendTest, AStatusReadDecodesAndKeepsTheReply) {
    ServeWend();
    // A very large age stands for no reading at all, so a test for a recent status fails without a
    // separate flag.
    EXPECT_EQ(Daughter().SecondsSinceWendStatus(), 1e9) << "nothing read yet";
    // Byte 9 equals the line feed 0x0A, yet the bytes after it must still arrive: the reply is
    // delimited by its length and not by that value.
    const Reply reply = {0x20, 0, 0x61, 0x00, 0x10, 0x00, 0x30, 40, 2, 0x0A, 0x2C, 1, 2, 3, 0x44};
    EXPECT_EQ(standIn_->setWendStatus(1, 0, reply.data()), 0) << "no card 1";
    EXPECT_EQ(standIn_->setWendStatus(0, 0, nullptr), 0);
    ChooseStatus(reply);
    TraceStrobes();
    const setup::WendStatusRecord status = ReadStatus();
    EXPECT_EQ(StrobedBytes(), (Bytes{0x20, 0x0A}));
    const setup::WendStatusRecord expected = DecodeWendStatus(reply);
    // One read must leave the same record in three places: the caller's, the daughter card's last
    // status and the demodulator object's status.
    EXPECT_EQ(std::memcmp(&status, &expected, sizeof status), 0);
    EXPECT_EQ(std::memcmp(&Daughter().LastWendStatus(), &expected, sizeof status), 0);
    EXPECT_EQ(std::memcmp(&Daughter().Wend()->Status(), &expected, sizeof status), 0);
    EXPECT_EQ(status.SignalStrengthRaw, 556);
    EXPECT_LT(Daughter().SecondsSinceWendStatus(), 1.0);
}

TEST_F(WendTest, FailedStrobesEndTheOperationAndFreeTheLink) {
    ServeWend();
    StallLink();
    setup::WendSetupRecord setup = DefaultSetup();
    EXPECT_FALSE(Daughter().SendCompleteWendSetup(setup));
    EXPECT_TRUE(Logged("Wend for card 1 Invalid bitsync strobe command..resending", 0));
    EXPECT_TRUE(Logged("Wend for card 1 Invalid bitsync strobe command..NO MORE RESENDS", 0));
    EXPECT_TRUE(Logged(
        "Wend for card 1 No communication with the bitsync, setting the bitsync invalid", 0));
    // The first try and its one resend both log this line before the operation gives up.
    EXPECT_EQ(LogCount("Wend for card 1 Invalid bitsync strobe command..resending"), 2)
        << "one resend";
    EXPECT_FALSE(Daughter().SendWendResetCmd());

    Behave(DaughterBehaviour::Answering);
    TraceStrobes();
    // A busy flag left set would keep these from sending anything.
    EXPECT_TRUE(Daughter().SendWendResetCmd());
    // The logged invalid state does not outlast the failure: once the link answers, the same
    // record can be sent again. The total is 2 reset bytes plus 14 setup bytes, with no repeats.
    EXPECT_TRUE(Daughter().SendCompleteWendSetup(setup));
    EXPECT_EQ(StrobedBytes().size(), 2u + kWendSetupCommandBytes);
}

TEST_F(WendTest, ALinkHeldByAnotherTransactionIsNeitherUsedNorFreed) {
    ServeWend();
    ASSERT_TRUE(Daughter().ClaimLink());
    TraceStrobes();
    setup::WendSetupRecord setup = DefaultSetup();
    // A rate of 5 lies below the 30,000 floor, so any clamping of the record would show. It must
    // still be 5 after a send that could not claim the link.
    setup.BitRate = 5;
    EXPECT_FALSE(Daughter().SendCompleteWendSetup(setup)) << "not sent is not taken";
    EXPECT_EQ(setup.BitRate, 5u);
    EXPECT_FALSE(Daughter().SendWendResetCmd());
    setup::WendStatusRecord status{};
    // A marker value, to show that a refused read does not clear or overwrite the caller's record.
    status.ClockCount = 0xABCD;
    EXPECT_FALSE(Daughter().ReadWendStatus(status));
    EXPECT_EQ(status.ClockCount, 0xABCDu) << "left as it was";
    // The caller is told, and channel A's codes stay with the setup the
    // demodulator runs.
    decomchannelclass& channelA = *cards_[0]->Channel(0);
    // Plain auto takes a copy, so this is a snapshot from before the refused load and not a view
    // of the live codes.
    const auto codes = channelA.Codes();
    setup.InputCode = 9;
    EXPECT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusNoWend);
    EXPECT_EQ(channelA.Codes().demodInput, codes.demodInput);
    EXPECT_TRUE(StrobedBytes().empty());
    // The claim made at the start must still be in force. An operation that failed to claim the
    // link may not release it, or two transactions could mix their bytes.
    EXPECT_FALSE(Daughter().WaitLinkIdle()) << "the failed read kept its hands off the flag";
    Daughter().ReleaseLink();
    EXPECT_TRUE(Daughter().SendWendResetCmd());
}

TEST_F(WendTest, OnlyAWendObjectTakesWendOperations) {
    ServeWend("pell-v2-20");
    daughtercardclass& pell = Daughter(1);
    // The Pell card has a daughter object but no Wend in it, and the three operations must report
    // failure on that null pointer instead of using it.
    ASSERT_EQ(pell.Wend(), nullptr);
    setup::WendSetupRecord setup = DefaultSetup();
    setup::WendStatusRecord status{};
    EXPECT_FALSE(pell.SendCompleteWendSetup(setup));
    EXPECT_FALSE(pell.SendWendResetCmd());
    EXPECT_FALSE(pell.ReadWendStatus(status));
}

TEST_F(WendTest, DebugLoggingDumpsTheSetupAndTheLastStatus) {
    ServeWend();
    gDebugLogging = true;
    setup::WendSetupRecord setup = DefaultSetup();
    setup.FmDemodIndex = 4;
    ASSERT_TRUE(Daughter().SendCompleteWendSetup(setup));
    EXPECT_TRUE(Logged(" WEND SendCompleteWendSetup Routine START", 0));
    EXPECT_TRUE(Logged("BitRate                1024000", 0));
    EXPECT_TRUE(Logged("FmDemodIndex           4", 0));
    // The command bytes are logged in hexadecimal: this is the leading 0x10 of the setup.
    EXPECT_TRUE(Logged("Strobe In Command 10", 0));
    EXPECT_TRUE(Logged(" Wend SendCompleteWendSetup Routine END", 0));
    // The status dump carries the card number; nothing was read yet.
    EXPECT_TRUE(Logged("SignalStrengthDbm  = -99.9", 1));
    // The setup just sent had index 4, but this dump shows the last status, whose index is still 0
    // and prints as AUTO.
    EXPECT_TRUE(Logged("FmDemodIndex  = AUTO", 1));
    ASSERT_TRUE(Daughter().SendWendResetCmd());
    EXPECT_TRUE(Logged("FillInWendResetCommandAry()....", 0));
    EXPECT_TRUE(Logged(" Wend SendWendResetCmd Routine END", 0));
}

// ---- The exports ------------------------------------------------------------------------

TEST_F(WendTest, ExportsNeedAWendOnChannelA) {
    setup::WendSetupRecord setup = DefaultSetup();
    setup::WendStatusRecord status{};
    // Runs before anything is installed, so the opened check has to come ahead of any card lookup.
    EXPECT_EQ(OrvaneSendWendResetCmd(0), kStatusNotOpened);
    // The cards are swapped and the set-up is written out here, because ServeWend insists on a
    // Wend on channel A. The one on channel B must not satisfy the exports.
    Install("[card]\nchannels = 2\ndaughter-a = pell-v2-20\ndaughter-b = wend\n");
    standIn_->setVirtualTime(1);
    MakeCard(0, true);
    gNumCards = 1;
    gApiOpened = true;
    EXPECT_EQ(OrvaneSendWendResetCmd(0), kStatusNoWend);
    EXPECT_EQ(OrvaneGetWendStatus(0, &status), kStatusNoWend);
    EXPECT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusNoWend);
    // With one card, index 1 is out of range and is reported as a bad card, not as a missing Wend.
    EXPECT_EQ(OrvaneLoadWendSetup(1, &setup), kStatusBadCard);
}

TEST_F(WendTest, ExportsRefuseMissingRecords) {
    ServeWend();
    EXPECT_EQ(OrvaneGetWendStatus(0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneLoadWendSetup(0, nullptr), kStatusFailed);
}

TEST_F(WendTest, InSimulationTheExportsAnswerWithoutTouchingAnything) {
    ServeWend();
    // Switched on after the card is made, since the card itself has to be opened as hardware.
    gSimulateMode = true;
    TraceStrobes();
    setup::WendSetupRecord setup{};
    // The pattern gives a rate far above the ceiling, so clamping or filling in either record
    // would change its bytes and be caught below.
    std::memset(&setup, 0x5A, sizeof setup);
    setup::WendStatusRecord status{};
    std::memset(&status, 0xA5, sizeof status);
    const setup::WendSetupRecord setupBefore = setup;
    const setup::WendStatusRecord statusBefore = status;
    EXPECT_EQ(OrvaneSendWendResetCmd(0), kStatusOk);
    EXPECT_EQ(OrvaneGetWendStatus(0, &status), kStatusOk);
    EXPECT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusOk);
    EXPECT_EQ(std::memcmp(&setup, &setupBefore, sizeof setup), 0);
    EXPECT_EQ(std::memcmp(&status, &statusBefore, sizeof status), 0);
    EXPECT_TRUE(StrobedBytes().empty());
    gSimulateMode = false;  // the card was opened on hardware and closes there
}

TEST_F(WendTest, LoadingTheSetupSetsChannelAsCodes) {
    ServeWend();
    setup::WendSetupRecord setup = DefaultSetup();
    // Above the ceiling on purpose: the export must hand the clamped 20,000,000 back through the
    // caller's record.
    setup.BitRate = 40'000'000;
    setup.InputCode = 0x15;  // only the low four bits reach the register
    setup.OutputCode = 3;
    ASSERT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusOk);
    EXPECT_EQ(setup.BitRate, 20'000'000u);
    decomchannelclass& channelA = *cards_[0]->Channel(0);
    // The channel keeps the code as given, 0x15; the masking happens when the register value is
    // formed.
    EXPECT_EQ(channelA.Codes().demodInput, 0x15);
    EXPECT_EQ(channelA.Codes().demodOutput, 3);
    EXPECT_EQ(Written(0, kRegPageSelect), 0u);
    // Register 4 on page 0 holds the output code in the high nibble and the input code in the low
    // one: 3 and 0x15 & 0x0F = 5 make 0x35.
    EXPECT_EQ(Written(0, 4), 0x35u);

    StallLink();
    setup.InputCode = 1;
    // A link that does not answer gives the same status as an absent Wend, so callers cannot tell
    // the two apart by the code.
    EXPECT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusNoWend);
    EXPECT_EQ(channelA.Codes().demodInput, 0x15) << "a setup not taken changes no code";
    EXPECT_EQ(OrvaneSendWendResetCmd(0), kStatusNoWend);
    Behave(DaughterBehaviour::Answering);
    EXPECT_EQ(OrvaneSendWendResetCmd(0), kStatusOk);
}

TEST_F(WendTest, ARestartSendsTheKeptSetupAgain) {
    ServeWend();
    setup::WendSetupRecord setup = DefaultSetup();
    setup.FmDemodIndex = 6;
    setup.InputCode = 2;
    setup.OutputCode = 7;
    ASSERT_EQ(OrvaneLoadWendSetup(0, &setup), kStatusOk);
    // Wiping the channel's codes proves that the resend restores them from the kept setup and does
    // not merely find them still in place.
    cards_[0]->Channel(0)->Codes() = {};
    TraceStrobes();
    // No record is passed: the bytes must come from the setup the demodulator object kept at the
    // load.
    ASSERT_TRUE(ResendDaughterSetup(*cards_[0], 0));
    wenddemodclass reference(0);
    const WendSetupCommand command = reference.FillInCommandAry(setup);
    EXPECT_EQ(StrobedBytes(), Bytes(command.begin(), command.end()));
    EXPECT_EQ(cards_[0]->Channel(0)->Codes().demodOutput, 7);
    // Output 7 in the high nibble and input 2 in the low one.
    EXPECT_EQ(Written(0, 4), 0x72u);
}

TEST_F(WendTest, AStatusLessThanASecondOldComesFromTheKeptCopy) {
    ::test::FakeClock clock;
    ServeWend();
    ChooseStatus(Strength(0x0A, 0x2C));
    setup::WendStatusRecord first{};
    ASSERT_EQ(OrvaneGetWendStatus(0, &first), kStatusOk);
    EXPECT_EQ(first.SignalStrengthRaw, 556);

    // The next reply differs from the kept one, so a wrong source would show: bit 3 is clear and
    // the magnitude is 0x210, giving -528.
    ChooseStatus(Strength(0x02, 0x10));
    clock.Advance(0.5);
    TraceStrobes();
    setup::WendStatusRecord second{};
    ASSERT_EQ(OrvaneGetWendStatus(0, &second), kStatusOk);
    EXPECT_EQ(std::memcmp(&second, &first, sizeof first), 0);
    EXPECT_TRUE(StrobedBytes().empty()) << "the card was not asked";

    // Total age is now 0.5 + 0.6 = 1.1 seconds, past the one-second limit. Answering from the copy
    // at 0.5 must not have renewed its age.
    clock.Advance(0.6);
    ASSERT_EQ(OrvaneGetWendStatus(0, &second), kStatusOk);
    EXPECT_EQ(second.SignalStrengthRaw, -528);
    // The trace has run since before the second call, so this pair is the one request sent across
    // both calls.
    EXPECT_EQ(StrobedBytes(), (Bytes{0x20, 0x0A}));
}

TEST_F(WendTest, AFailedReadIsNeverAnsweredFromTheKeptCopy) {
    ::test::FakeClock clock;
    ServeWend();
    ChooseStatus(Strength(0x0A, 0x2C));
    setup::WendStatusRecord status{};
    ASSERT_EQ(OrvaneGetWendStatus(0, &status), kStatusOk);

    // Ages the good reading past one second, so the next call has to go to the card.
    clock.Advance(1.5);
    Behave(DaughterBehaviour::Silent);
    EXPECT_EQ(OrvaneGetWendStatus(0, &status), kStatusNoWend);
    // Straight after the failure: the card is asked again, and fails again.
    EXPECT_EQ(OrvaneGetWendStatus(0, &status), kStatusNoWend);

    Behave(DaughterBehaviour::Answering);
    ChooseStatus(Strength(0x08, 0x05));
    // The clock has not moved since the failures, so a failed attempt must not count as a fresh
    // reading or delay the next one.
    ASSERT_EQ(OrvaneGetWendStatus(0, &status), kStatusOk);
    EXPECT_EQ(status.SignalStrengthRaw, 5);
}

TEST_F(WendTest, ConcurrentStatusCallsShareOneRead) {
    ::test::FakeClock clock;
    ServeWend();
    ChooseStatus(Strength(0x0A, 0x2C));
    TraceStrobes();
    // Fixed arrays give each thread its own slot to write, so the results need no lock; they are
    // read after the joins.
    std::array<setup::WendStatusRecord, 4> statuses{};
    std::array<std::int32_t, 4> results{};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes while the threads run.
    for (std::size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] { results[i] = OrvaneGetWendStatus(0, &statuses[i]); });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(results[i], kStatusOk);
        EXPECT_EQ(statuses[i].SignalStrengthRaw, 556);
    }
    // The fake clock stands still, so a caller that arrives late finds a reading of age zero.
    // Callers that overlap must wait for the first read and then use its result, or the request
    // would appear more than once.
    EXPECT_EQ(StrobedBytes(), (Bytes{0x20, 0x0A})) << "one read served them all";
}

}  // namespace
}  // namespace driver::test
