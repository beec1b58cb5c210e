// The daughter-card strobe link against the stand-in's daughter responders.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "CardFixture.h"
#include "driver/daughter/DaughterCard.h"
#include "vcard/DaughterResponder.h"

namespace driver::test {
namespace {

using vcard::DaughterBehaviour;

// Drives daughtercardclass over its strobe link to a simulated card and checks what it detects,
// returns, logs and writes. A test installs a card description, makes the card, and then usually
// builds its own daughtercardclass on that card's bridge. The constructor probes the daughter, so
// a behaviour meant to affect detection has to be set before construction, and one meant for a
// later command after it. Write traces are switched on after construction so that the probe's own
// strobes stay out of the recorded bytes. Failures are provoked by making the daughter silent,
// stalled, short or wrong, or by holding the link.
class DaughterCardTest : public CardTest {
  protected:
    // Card 0 with two channels and the given daughters, card 1 with one
    // channel and none; sleeps run on the stand-in's virtual clock.
    decomcardclass& CardWith(const std::string& daughterA, const std::string& daughterB = "none") {
        Install("[card]\nchannels = 2\ndaughter-a = " + daughterA + "\ndaughter-b = " + daughterB +
                "\n[card]\n");
        // Set before MakeCard because making the card already probes its daughters, and those
        // waits would otherwise run in real time.
        standIn_->setVirtualTime(1);
        return MakeCard(0, true);
    }

    // Card i carries daughters[i] on channel A.
    void CardsWith(const std::vector<std::string>& daughters) {
        // No card is made here, so a test can still change a daughter's behaviour between the
        // install and MakeCard.
        std::string text;
        for (const std::string& daughter : daughters)
            text += "[card]\ndaughter-a = " + daughter + "\n";
        Install(text);
        standIn_->setVirtualTime(1);
    }

    void Behave(int channel, DaughterBehaviour behaviour, std::uint32_t parameter = 0,
                int cardNumber = 0) {
        // A fatal assertion leaves only this helper; the calling test carries on after a refused
        // behaviour.
        ASSERT_EQ(standIn_->setDaughterBehaviour(cardNumber, channel, static_cast<int>(behaviour),
                                                 parameter),
                  1);
    }

    // The bytes written to the channel's daughter data register, in order.
    std::vector<std::uint32_t> StrobedBytes(int channel) {
        // Each recorded write takes three consecutive entries, the register first and the value
        // third, so room for 4096 writes needs 3 * 4096 elements. Recording has to be switched on
        // with traceCardWrites beforehand.
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(0, entries.data(), 4096);
        std::vector<std::uint32_t> bytes;
        for (int i = 0; i < count; ++i) {
            // Each channel's registers start 64 above the previous channel's, so channel 1 matches
            // 64 + kDaughterDataRegister while channel 0 matches the bare register number.
            if (entries[3 * i] == static_cast<std::uint32_t>(channel * 64 + kDaughterDataRegister))
                bytes.push_back(entries[3 * i + 2]);
        }
        return bytes;
    }
};

// One configured daughter and the value expected from each accessor after detection. firmwareDate
// holds year, month and day in one byte each: 0x04070D is year 4, month 7, day 13, and 0x080314 is
// year 8, month 3, day 20.
struct DetectionCase {
    const char* daughter;
    bool present;
    std::int32_t kind;
    bool extended;
    std::uint32_t firmwareDate;
    bool specialStatus;
    std::uint32_t fpgaVersion;
};

// Runs the table with one card per row, so a row's position is also its card number. The last row
// shows that Kind() can name a daughter while Present() is false.
TEST_F(DaughterCardTest, DetectsTheKindFromTheConfigurationReply) {
    const DetectionCase cases[] = {
        {"none", false, 0, false, 0, false, 0},
        {"pell-v1-10", true, 1, false, 0x04070D, false, 5},
        {"pell-v1-20", true, 2, false, 0x04070D, false, 5},
        {"pell-v2-10", true, 3, true, 0x080314, true, 146},
        {"pell-v2-20", true, 4, true, 0x080314, true, 146},
        {"wend", true, 5, false, 0, false, 0},
        // The Tarn sits behind its own byte link and is silent on this one.
        {"tarn", false, kDaughterTarn, false, 0, false, 0},
    };
    std::vector<std::string> names;
    for (const DetectionCase& c : cases) names.push_back(c.daughter);
    CardsWith(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const DetectionCase& c = cases[i];
        SCOPED_TRACE(c.daughter);
        const int index = static_cast<int>(i);
        // MakeCard builds the card with its own links; this second link on the same bridge repeats
        // the detection and is the one checked.
        daughtercardclass daughter(index, 0, MakeCard(index, false).Bridge());
        EXPECT_EQ(daughter.Present(), c.present);
        EXPECT_EQ(daughter.Kind(), c.kind);
        EXPECT_EQ(daughter.ExtendedConfiguration(), c.extended);
        EXPECT_EQ(daughter.FirmwareDate(), c.firmwareDate);
        EXPECT_EQ(daughter.SpecialStatus(), c.specialStatus);
        EXPECT_EQ(daughter.FpgaVersion(), c.fpgaVersion);
    }
}

// Checks the links the card creates itself, not ones built by the test. A channel the card does
// not have yields a null pointer, so callers must test Daughter() before using it.
TEST_F(DaughterCardTest, TheCardMakesOneLinkPerChannel) {
    decomcardclass& twoChannels = CardWith("pell-v2-20", "wend");
    ASSERT_NE(twoChannels.Daughter(0), nullptr);
    ASSERT_NE(twoChannels.Daughter(1), nullptr);
    EXPECT_EQ(twoChannels.Daughter(0)->Kind(), kDaughterPellV2_20);
    EXPECT_EQ(twoChannels.Daughter(1)->Kind(), kDaughterWend);
    // The numbers in the log text count from one: card 0 and channel index 1 appear as Bitsync # 1
    // Channel 2. The third byte, 38, is the kind byte that gives the Wend's kind 5.
    EXPECT_TRUE(
        Logged("Bitsync Configuation bytes for Bitsync # 1 Channel 2 = ED 00 38 00 00 00 ", 0));
    // The second [card] section names neither a channel count nor a daughter, which gives one
    // channel, so index 1 is already out of range.
    decomcardclass& oneChannel = MakeCard(1, false);
    EXPECT_EQ(oneChannel.Daughter(1), nullptr);
}

// In binary 0x6D is 011 01101, which gives 3 and 13, and 0xA7 is 1010 0111, which gives 10 and 7.
// With the year sum below, 3 + 10 - 9 = 4, that is the packed date 0x04070D expected in the
// detection table.
TEST_F(DaughterCardTest, OlderPellFirmwareDateAndRevisionComeFromPackedBytes) {
    decomcardclass& card = CardWith("pell-v1-10");
    daughtercardclass daughter(0, 0, card.Bridge());
    // Bytes 0x6D, 0xA7: year 3 + 10 - 9, month 7, day 13; revision 0xA7 is in range.
    EXPECT_EQ(daughter.Revision()[0], 0xA7u);
    // The same packed bytes are kept raw in Revision(), but not in reply order: the reply carries
    // 6D before A7, while 0xA7 is at index 0 and 0x6D at index 2.
    EXPECT_EQ(daughter.Revision()[2], 0x6Du);
    EXPECT_FALSE(daughter.RevisionOutOfRange());
    EXPECT_TRUE(
        Logged("Bitsync Configuation bytes for Bitsync # 1 Channel 1 = ED 00 31 6D A7 05 ", 0));
}

TEST_F(DaughterCardTest, AnUnknownKindByteMarksTheDaughterInvalid) {
    // The kind byte the responder is made to send, and what detection should conclude from it.
    struct WrongCase {
        std::uint32_t kindByte;
        bool present;
        std::int32_t kind;
    };
    // 0x55 matches no kind, so the daughter is dropped. 0x11 gives kind 1, just as the 0x31 in an
    // older Pell's own reply does, and 0x38 gives kind 5.
    const WrongCase cases[] = {{0x55, false, 0}, {0x11, true, 1}, {0x38, true, 5}};
    // All three cards are configured as the same newer Pell, so any difference in the detected
    // kind must come from the reply byte and not from the configuration.
    CardsWith({"pell-v2-20", "pell-v2-20", "pell-v2-20"});
    for (int i = 0; i < 3; ++i) {
        const WrongCase& c = cases[i];
        SCOPED_TRACE(c.kindByte);
        // Must come before MakeCard on the next line, so that the card's own probe and the test's
        // probe both read the altered byte.
        Behave(0, DaughterBehaviour::Wrong, c.kindByte, i);
        daughtercardclass daughter(i, 0, MakeCard(i, false).Bridge());
        EXPECT_EQ(daughter.Present(), c.present);
        EXPECT_EQ(daughter.Kind(), c.kind);
    }
    // The log prints the byte in decimal, 0x55 being 85, and counts cards from one.
    EXPECT_TRUE(
        Logged("Invalid Card Configuration of 85  Setting Daughtercard INVALID for card 1", 0));
}

TEST_F(DaughterCardTest, ASilentDaughterCostsBoundedTimeAndIsGivenUp) {
    decomcardclass& card = CardWith("pell-v2-20", "pell-v2-20");
    // Silenced after the card was made, so the card's own links were detected normally and the
    // counts below belong to links a and b.
    Behave(0, DaughterBehaviour::Silent);
    Behave(1, DaughterBehaviour::Silent);
    // Read after the card exists, so its own detection time is not charged to the two silent
    // probes.
    const std::uint64_t before = standIn_->virtualMicroseconds();
    daughtercardclass a(0, 0, card.Bridge());
    daughtercardclass b(0, 1, card.Bridge());
    EXPECT_FALSE(a.Present());
    EXPECT_EQ(a.Kind(), kDaughterPellV1_20) << "channel A falls back to the older Pell";
    EXPECT_EQ(b.Kind(), kDaughterNone);
    EXPECT_EQ(LogCount("RequestSpecialStatus() failed 5 times"), 2);
    // Two links times five attempts each make ten lines.
    EXPECT_EQ(LogCount("Daughtercard Not Ready To Receive Data. ERROR."), 10);
    // Channel A's probe for a Tarn (about 4.5 s) and two probes of five
    // attempts each, on the virtual clock: seconds, not minutes.
    EXPECT_LT(standIn_->virtualMicroseconds() - before, 8'000'000u);
}

TEST_F(DaughterCardTest, AFailedStrobeIsResentUpToFiveTimes) {
    decomcardclass& card = CardWith("pell-v2-20");
    daughtercardclass daughter(0, 0, card.Bridge());
    ASSERT_TRUE(daughter.Present());
    std::array<std::uint8_t, 6> reply{};

    // 250 busy reads outlast one status wait (200 rounds) but not two.
    Behave(0, DaughterBehaviour::Stalled, 250);
    // The first wait uses up 200 of the 250 busy reads and fails; the resend meets the remaining
    // 50 and gets through, which gives one resend line.
    EXPECT_TRUE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply[2], 0x42);
    EXPECT_EQ(LogCount("Daughtercard for card 1 Invalid bitsync strobe command..resending"), 1);

    // 1000 busy reads cover five waits of 200 rounds, so every attempt fails and the stall is used
    // up along with the last one.
    Behave(0, DaughterBehaviour::Stalled, 1000);
    // A non-zero fill proves that a failed command clears the caller's buffer instead of leaving
    // old bytes in it.
    reply.fill(0xAA);
    EXPECT_FALSE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply, (std::array<std::uint8_t, 6>{}));
    // The log count is cumulative: one line from the first half of the test plus five from this
    // command.
    EXPECT_EQ(LogCount("Daughtercard for card 1 Invalid bitsync strobe command..resending"), 6);
    EXPECT_EQ(LogCount("Daughtercard for card 1 Invalid bitsync strobe command..NO MORE RESENDS"),
              1);
    EXPECT_EQ(LogCount("Daughtercard for card 1 No communication with the bitsync, setting the "
                       "bitsync invalid"),
              1);

    // The link is free again afterwards.
    Behave(0, DaughterBehaviour::Answering);
    EXPECT_TRUE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply[2], 0x42);
}

TEST_F(DaughterCardTest, AShortReplyIsLoggedAndLeavesTheRestZero) {
    decomcardclass& card = CardWith("pell-v2-20");
    daughtercardclass daughter(0, 0, card.Bridge());
    // The responder stops after three bytes, although six are requested below.
    Behave(0, DaughterBehaviour::Short, 3);
    std::array<std::uint8_t, 6> reply;
    reply.fill(0xAA);
    // A short reply still returns true. The return value alone does not tell a caller that bytes
    // are missing; the zeros and the log line do.
    EXPECT_TRUE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply, (std::array<std::uint8_t, 6>{0xED, 0, 0x42, 0, 0, 0}));
    EXPECT_TRUE(Logged("channel 0  cmd ED  PeBit Went Low at wrong num chars.. needed  6", 3));
}

TEST_F(DaughterCardTest, EepromReadsReturnBigEndianWordsAfterTheEcho) {
    decomcardclass& card = CardWith("pell-v2-10");
    daughtercardclass daughter(0, 0, card.Bridge());
    std::array<std::uint8_t, kEepromWholeReplyBytes> reply{};
    // The whole reply is two echo bytes followed by 64 words of two bytes, 130 or 0x82 in total.
    ASSERT_TRUE(daughter.ReadEepromTransaction(6, 1, kEepromWholeReplyBytes, reply.data()));
    EXPECT_EQ(reply[0], 6);
    EXPECT_EQ(reply[1], 1);
    for (int word = 0; word < 64; ++word) {
        SCOPED_TRACE(word);
        // The high byte comes first: word 0 arrives as 3, 1 and reads 0x0301, and word 63 ends at
        // index 129 with the low byte 64.
        EXPECT_EQ(reply[2 + 2 * word], 3);  // the responder's kind
        EXPECT_EQ(reply[3 + 2 * word], 1 + word);
    }
    EXPECT_TRUE(LogLinesWith("eeprom read..").empty());
}

TEST_F(DaughterCardTest, AWholeEepromReadStaysInsideTheCallersBuffer) {
    decomcardclass& card = CardWith("pell-v2-10");
    daughtercardclass daughter(0, 0, card.Bridge());
    ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1);
    // Eight bytes asked for, guard bytes behind them; the reply runs to 0x82.
    std::array<std::uint8_t, 8 + 16> buffer;
    buffer.fill(0xAA);
    ASSERT_TRUE(daughter.ReadEepromTransaction(6, 0x40, 8, buffer.data()));
    // The requested 0x40 goes out as 0xFF, the whole-read form, and the echo checked below carries
    // that same value.
    EXPECT_EQ(StrobedBytes(0), (std::vector<std::uint32_t>{0xEF, 0x06, 0xFF, 0x0A}));
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(buffer[1], 0xFF);
    // The reply has 130 bytes but the caller asked for eight, so the surplus must be read off the
    // link without being stored.
    for (std::size_t i = 8; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAA) << i;
    EXPECT_TRUE(LogLinesWith("eeprom read..").empty()) << "0x82 bytes is the expected length";
}

TEST_F(DaughterCardTest, ALinkStillBusyAfterThreeSecondsFails) {
    decomcardclass& card = CardWith("pell-v2-20");
    daughtercardclass daughter(0, 0, card.Bridge());
    // The test takes the link itself. The claim is not tied to a thread, so the commands below
    // have to wait even though they run on the same one.
    ASSERT_TRUE(daughter.ClaimLink());
    ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1);
    // The wait is real time, whatever the kernel sleeps do.
    const auto before = std::chrono::steady_clock::now();
    std::array<std::uint8_t, 6> reply;
    reply.fill(0xAA);
    EXPECT_FALSE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply, (std::array<std::uint8_t, 6>{}));
    // The second refused transaction waits its own three seconds, which is why the elapsed time
    // must reach at least six.
    EXPECT_FALSE(daughter.ReadEepromTransaction(6, 1, 6, reply.data()));
    EXPECT_TRUE(StrobedBytes(0).empty()) << "nothing is sent over a busy link";
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(6));
    daughter.ReleaseLink();
    EXPECT_TRUE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply[2], 0x42);
}

TEST_F(DaughterCardTest, ConcurrentTransactionsTakeTurnsOnTheLink) {
    decomcardclass& card = CardWith("pell-v2-20");
    daughtercardclass daughter(0, 0, card.Bridge());
    // Real sleeps: on the virtual clock a waiter's 3 s pass in an instant.
    standIn_->setVirtualTime(0);
    // Interleaved strobes would mix the two commands into garbage.
    auto run = [&](std::uint8_t command, std::uint8_t expected, int index, bool& ok) {
        // Each thread gets its own flag through std::ref and the flags are read after both joins,
        // so they need no lock.
        ok = true;
        for (int round = 0; round < 3; ++round) {
            // Cleared for each round, so bytes left from an earlier reply cannot satisfy the
            // check.
            std::array<std::uint8_t, 7> reply{};
            const bool sent = daughter.SendCommandSequence(command, 7, reply.data());
            if (!(sent && reply[0] == command && reply[index] == expected)) {
                ADD_FAILURE() << int(command) << " round " << round << " sent " << sent << " "
                              << int(reply[0]) << " " << int(reply[index]);
                ok = false;
            }
        }
    };
    bool specialOk = false;
    bool firmwareOk = false;
    // The two commands put their telling byte at different places, 0x42 at index 2 and 146 at
    // index 4, so a reply delivered to the wrong thread is noticed.
    std::thread special(run, kSpecialStatusCommand, 0x42, 2, std::ref(specialOk));
    std::thread firmware(run, kFirmwareVersionCommand, 146, 4, std::ref(firmwareOk));
    special.join();
    firmware.join();
    EXPECT_TRUE(specialOk);
    EXPECT_TRUE(firmwareOk);
}

TEST_F(DaughterCardTest, SimulationFindsTheNewerPellWithoutTouchingACard) {
    // Has to be set before construction, because the constructor chooses the simulated daughter
    // there; with the same null bridge and no simulation nothing is found.
    gSimulateMode = true;
    daughtercardclass daughter(0, 0, nullptr);
    EXPECT_TRUE(daughter.Present());
    EXPECT_EQ(daughter.Kind(), kDaughterPellV2_20);
    EXPECT_TRUE(daughter.RevisionOutOfRange());
    std::array<std::uint8_t, 6> reply;
    reply.fill(0xAA);
    // Simulated commands succeed with an all-zero reply, so callers must cope with zeros that come
    // with a true result.
    EXPECT_TRUE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
    EXPECT_EQ(reply, (std::array<std::uint8_t, 6>{}));
}

TEST_F(DaughterCardTest, WithoutABridgeNothingAnswers) {
    daughtercardclass daughter(0, 0, nullptr);
    EXPECT_FALSE(daughter.Present());
    // With no bridge to read from, a register read yields 255, all bits set.
    EXPECT_EQ(daughter.ReadDaughterRegister(kDaughterStatusRegister), 255);
    std::array<std::uint8_t, 6> reply{};
    EXPECT_FALSE(daughter.SendCommandSequence(kSpecialStatusCommand, 6, reply.data()));
}

}  // namespace
}  // namespace driver::test
