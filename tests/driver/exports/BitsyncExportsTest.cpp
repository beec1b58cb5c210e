// The bit-synchronizer exports on virtual cards: which daughter card each
// name reaches, the guards, the unguarded channel-A status, the setup load's
// copy-back and failure, and the confidence level's unlocked value.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ExportFixture.h"
#include "driver/exports/BitsyncExports.h"
#include "driver/exports/CallGuards.h"
#include "driver/exports/CardExports.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/DaughterSetupReload.h"
#include "driver/exports/DecomExports.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/PellReplies.h"
#include "vcard/DaughterResponder.h"

namespace driver::test {
namespace {

// Detection and every link transaction run on the stand-in's virtual clock.
class BitsyncExportsTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        standIn_->setVirtualTime(1);
        }

    // Card 0 with two channels carrying the given daughters.
    void ServeDaughters(const std::string& a, const std::string& b) {
        Serve("[card]\nchannels = 2\ndaughter-a = " + a + "\ndaughter-b = " + b + "\n", {true});
    }
};

TEST_F(BitsyncExportsTest, EachNameReachesItsOwnChannelPosition) {
    ServeDaughters("none", "pell-v2-20");
    std::int32_t highest = 0;
    EXPECT_EQ(OrvaneGetBitsyncMaxInputSource(0, &highest), kStatusNoPell);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(OrvaneGetBitsyncMaxInputSourceCh2(0, &highest), kStatusOk);
    EXPECT_EQ(highest, 11);

    std::uint8_t installed = 9;
    EXPECT_EQ(OrvaneGetBsEnableFspOption(0, &installed), kStatusNoPell);
    EXPECT_EQ(installed, 9) << "a refused call leaves its output alone";
    EXPECT_EQ(OrvaneGetBsEnableFspOptionCh2(0, &installed), kStatusOk);
    EXPECT_EQ(installed, 1);
}

TEST_F(BitsyncExportsTest, TheOpenRecordPublishesWhatDetectionFound) {
    ServeDaughters("pell-v2-20", "wend");
    auto record = std::make_unique<CardOpenRecord>();
    ASSERT_EQ(OrvaneOpen(record.get()), kStatusOk);
    const CardOpenCardBlock& card = record->Cards[0];
    EXPECT_EQ(card.DaughterDetectedA, 1);
    EXPECT_EQ(card.DaughterModelA, 4);
    EXPECT_EQ(card.HighestInputSourceA, 11);
    EXPECT_EQ(card.SpecialStatusCapableA, 1) << "firmware dated after 2007-07-13";
    EXPECT_EQ(card.ConfidenceCapableA, 1);
    EXPECT_EQ(card.DaughterDetectedB, 1);
    EXPECT_EQ(card.DaughterModelB, 5);
    EXPECT_EQ(card.HighestInputSourceB, 0) << "a demodulator has no bit-sync inputs";
    EXPECT_EQ(card.ConfidenceCapableB, 0);
}

TEST_F(BitsyncExportsTest, GuardsAnswerBeforeAnyDaughterCardIsAsked) {
    Serve("[card]\ndaughter-a = pell-v1-20\n", {false});
    std::uint32_t rate = 7;
    EXPECT_EQ(OrvaneGetBitsyncProgrammedBitRateCh2(0, &rate), kStatusBadChannel);
    EXPECT_EQ(OrvaneGetBitsyncProgrammedBitRate(1, &rate), kStatusBadCard);
    EXPECT_EQ(OrvaneGetBitsyncProgrammedBitRate(0, nullptr), kStatusFailed);
    gApiOpened = false;
    EXPECT_EQ(OrvaneGetBitsyncProgrammedBitRate(0, &rate), kStatusNotOpened);
    EXPECT_EQ(rate, 7u);
}

TEST_F(BitsyncExportsTest, ChannelAStatusNeverIndexesPastTheCardTable) {
    Serve("[card]\ndaughter-a = pell-v1-20\n", {false});
    for (std::int32_t card : {-1, 1, 8, 1000}) {
        std::int32_t status = -5;
        EXPECT_EQ(OrvaneGetBitsyncStatus(card, &status), kStatusBadCard) << card;
        EXPECT_EQ(status, -5);
    }
    EXPECT_EQ(OrvaneGetBitsyncStatus(0, nullptr), kStatusFailed);
}

TEST_F(BitsyncExportsTest, ASetupLoadProgramsTheSynchronizerAndCopiesTheStoredSetupBack) {
    Serve("[card]\ndaughter-a = pell-v2-20\n", {false});
    setup::BitsyncSetupRecord sent{};
    setup::SetBitsyncSetupDefaults(4, sent);
    sent.BitRate = 2'500'000;
    sent.InputCode = 5;
    setup::BitsyncSetupRecord record = sent;
    ASSERT_EQ(OrvaneLoadBitsyncSetup(0, &record), kStatusOk);
    EXPECT_EQ(std::memcmp(&record, &sent, sizeof record), 0);
    const setup::BitsyncSetupRecord stored = GuardedCard(0).Daughter(0)->StoredBitsyncSetup();
    EXPECT_EQ(stored.BitRate, 2'500'000u);
    EXPECT_EQ(stored.InputCode, 5u);
}

TEST_F(BitsyncExportsTest, ASetupTheSynchronizerDoesNotTakeAnswers27) {
    Serve("[card]\ndaughter-a = pell-v2-20\n", {false});
    // Busy for longer than every strobe's status waits together.
    ASSERT_EQ(standIn_->setDaughterBehaviour(0, 0, static_cast<int>(vcard::DaughterBehaviour::Stalled),
                                             100000),
              1);
    setup::BitsyncSetupRecord record{};
    setup::SetBitsyncSetupDefaults(4, record);
    record.BitRate = 3'000'000;
    EXPECT_EQ(OrvaneLoadBitsyncSetup(0, &record), kStatusFailed);
    EXPECT_EQ(record.BitRate, 3'000'000u) << "the stored setup, which took the caller's";
}

// A link another transaction holds past 3 s: the setup is not sent and the
// caller hears so; the synchronizer keeps it and the next resend sends it.
TEST_F(BitsyncExportsTest, ASetupThatFindsTheLinkHeldAnswers27AndIsKeptForTheNextResend) {
    Serve("[card]\ndaughter-a = pell-v2-20\n", {false});
    daughtercardclass& daughter = *GuardedCard(0).Daughter(0);
    ASSERT_TRUE(daughter.ClaimLink());
    setup::BitsyncSetupRecord record{};
    setup::SetBitsyncSetupDefaults(4, record);
    record.BitRate = 2'345'678;
    EXPECT_EQ(OrvaneLoadBitsyncSetup(0, &record), kStatusFailed);
    EXPECT_EQ(daughter.StoredBitsyncSetup().BitRate, 2'345'678u);
    daughter.ReleaseLink();

    ASSERT_TRUE(ResendDaughterSetup(GuardedCard(0), 0));
    ASSERT_TRUE(daughter.Pell()->Request(PellRequest::BitRate));
    EXPECT_EQ(daughter.Pell()->Status().bitRate, 2'345'678u);
}

// The stand-in's Pell as an operator meets it: fed at a rate in its range it
// reads locked, fed nothing or beyond its range it does not; its rate can
// change while the card runs.
TEST_F(BitsyncExportsTest, APellFedInItsRangeReadsLocked) {
    // Locked 2; searching 1 from a synchronizer asked for its flags, 0 from
    // the status bits of the first generation.
    struct Case {
        const char* kind;
        const char* fed;
        std::int32_t status;
    };
    const Case cases[] = {
        {"pell-v1-20", "1000000", 2},  {"pell-v2-20", "1000000", 2}, {"pell-v2-20", "25000000", 2},
        {"pell-v2-10", "10000001", 1}, {"pell-v1-10", "0", 0},       {"pell-v2-20", "0", 1},
    };
    // Card i carries case i.
    std::string text;
    for (const Case& c : cases)
        text += std::string("[card]\ndaughter-a = ") + c.kind + "\nbit-rate = " + c.fed + "\n";
    Serve(text, std::vector<bool>(std::size(cases), false));
    // A synchronizer with special status is asked every fourth read.
    const auto status = [](int card) {
        std::int32_t value = -1;
        for (int read = 0; read < 4; ++read) EXPECT_EQ(OrvaneGetBitsyncStatus(card, &value), kStatusOk);
        return value;
    };
    for (int card = 0; card < static_cast<int>(std::size(cases)); ++card) {
        SCOPED_TRACE(std::string(cases[card].kind) + " at " + cases[card].fed);
        EXPECT_EQ(status(card), cases[card].status);
    }
    ASSERT_EQ(standIn_->setBitRate(1, 0, 0), 1);
    EXPECT_EQ(status(1), 1) << "the signal went";
}

TEST_F(BitsyncExportsTest, AnUnlockedFirstGenerationSynchronizerReportsTheUnlockedLevel) {
    Serve("[card]\ndaughter-a = pell-v1-20\n[card]\ndaughter-a = pell-v2-20\n", {false, false});
    std::uint32_t level = 0;
    ASSERT_EQ(OrvaneGetBitsyncConfidenceLevel(0, &level), kStatusOk);
    EXPECT_EQ(level, kUnlockedConfidenceLevel);
    ASSERT_EQ(OrvaneGetBitsyncConfidenceLevel(1, &level), kStatusOk);
    EXPECT_NE(level, kUnlockedConfidenceLevel) << "the second generation reports its own word";
}

TEST_F(BitsyncExportsTest, AFrameLockCountsAsTheSynchronizersLastLock) {
    Serve("[card]\ndaughter-a = pell-v1-20\n", {false});
    daughtercardclass& daughter = *GuardedCard(0).Daughter(0);
    GuardedCard(0).Channel(0)->Setup().NumSubframes = 64;
    std::int32_t major = 0, minor = 0;
    std::uint8_t clock = 0, inverted = 0;
    ASSERT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clock, &inverted), kStatusOk);
    EXPECT_EQ(daughter.LastLockTime(), 0.0) << "searching";
    // Major state 3 reads as LOCK.
    ASSERT_EQ(standIn_->poke(0, kVcardCardRegisters, kRegControl, 1, 0x4D), 1);
    ASSERT_EQ(OrvaneDecomGetFrameLockState(0, 0, &major, &minor, &clock, &inverted), kStatusOk);
    ASSERT_EQ(major, kLockLocked);
    EXPECT_GT(daughter.LastLockTime(), 0.0);
}

}  // namespace
}  // namespace driver::test
