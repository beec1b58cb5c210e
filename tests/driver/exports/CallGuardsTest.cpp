// The guards of the exported calls and the frame they run in, on a
// two-channel card (0) and a one-channel card (1).
#include <gtest/gtest.h>

#include "AttachFixture.h"

namespace driver::test {
namespace {

// Runs six argument guards directly, then the Run...Call frames that put a guard between an export
// and its body. The Guard enumerators turn the guards into table data: RunGuard dispatches a row
// to the real function and GuardName labels its failure message. CallGuardsTest attaches two
// virtual cards and marks the API as opened, so a test starts where a good card index passes the
// card guard. From there the tests steer the outcome through shared globals (gApiOpened,
// gNeedsReboot, gDebugLogging) and check the return value, the code written through the pointer,
// and the log.
enum class Guard { kCard, kChannel, kBertChannel, kPell, kPellStrict, kWend };

// There is no default label, so a compiler that checks enum switches can point out a newly added
// guard that has no name here.
const char* GuardName(Guard guard) {
    switch (guard) {
        case Guard::kCard:
            return "CheckCardArg";
        case Guard::kChannel:
            return "CheckChannelArg";
        case Guard::kBertChannel:
            return "CheckBertChannelArg";
        case Guard::kPell:
            return "CheckPellArg";
        case Guard::kPellStrict:
            return "CheckPellArgStrict";
        case Guard::kWend:
            return "CheckWendArg";
    }
    return "?";
}

// Gives the guards one signature so that tables can loop over them. The card and Wend guards take
// no channel, so `channel` is dropped for those two.
bool RunGuard(Guard guard, std::int32_t card, std::uint8_t channel, std::int32_t* code) {
    switch (guard) {
        case Guard::kCard:
            return CheckCardArg(card, code);
        case Guard::kChannel:
            return CheckChannelArg(card, channel, code);
        case Guard::kBertChannel:
            return CheckBertChannelArg(card, channel, code);
        case Guard::kPell:
            return CheckPellArg(card, channel, code);
        case Guard::kPellStrict:
            return CheckPellArgStrict(card, channel, code);
        case Guard::kWend:
            return CheckWendArg(card, code);
    }
    return false;
}

// A new guard has to be added here as well as to both switches, or the common tests skip it
// without failing.
constexpr Guard kAllGuards[] = {Guard::kCard, Guard::kChannel,    Guard::kBertChannel,
                                Guard::kPell, Guard::kPellStrict, Guard::kWend};

class CallGuardsTest : public AttachTest {
  protected:
    void SetUp() override {
        AttachTest::SetUp();
        // The second section gives no channel count and so gets the default of one channel. Card 1
        // is therefore the card on which asking for channel B must fail.
        Cards("[card]\nchannels = 2\n[card]\n");
        Attach();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use cards 0
        // and 1 without checking for them again.
        ASSERT_EQ(gNumCards.load(), 2);
        // Set by hand rather than through the open export; without it each guard would answer
        // kStatusNotOpened.
        gApiOpened = true;
    }
};

// The first three tests are common to every guard, in this order.
TEST_F(CallGuardsTest, CommonTestsComeFirstInTheirOrder) {
    // Rows with several faults at once fix the precedence. Not opened, DOS mode and card 99
    // together give kStatusNotOpened; once opened, the same card gives kStatusNeedsReboot; the
    // index is judged last.
    const struct {
        const char* name;
        bool opened, reboot;
        std::int32_t card;
        std::int32_t code;
    } cases[] = {
        {"not opened wins over everything", false, true, 99, kStatusNotOpened},
        {"not opened, good card", false, false, 0, kStatusNotOpened},
        {"DOS mode wins over a bad card", true, true, 99, kStatusNeedsReboot},
        {"DOS mode, negative card", true, true, -1, kStatusNeedsReboot},
        {"card equal to the count", true, false, 2, kStatusBadCard},
        {"negative card", true, false, -1, kStatusBadCard},
        {"card far beyond the table", true, false, 1 << 30, kStatusBadCard},
    };
    for (const auto& c : cases) {
        gApiOpened = c.opened;
        gNeedsReboot = c.reboot;
        for (Guard guard : kAllGuards) {
            // Fresh for each guard, so a code left by the previous guard cannot satisfy the check.
            std::int32_t code = -1;
            EXPECT_FALSE(RunGuard(guard, c.card, 0, &code)) << c.name << ", " << GuardName(guard);
            EXPECT_EQ(code, c.code) << c.name << ", " << GuardName(guard);
        }
    }
}

// Only the card guard logs a bad index, naming both numbers.
TEST_F(CallGuardsTest, OnlyTheCardGuardLogsABadIndex) {
    std::int32_t code = 0;
    // The other five guards run first because the log has to be still empty of this message when
    // it is checked; CheckCardArg adds it afterwards. Index 2 equals the card count, so it is bad
    // for each of them.
    for (Guard guard : kAllGuards) {
        if (guard != Guard::kCard) RunGuard(guard, 2, 0, &code);
    }
    EXPECT_TRUE(LogLinesWith("trying to call for cardnum").empty());
    EXPECT_FALSE(CheckCardArg(2, &code));
    EXPECT_TRUE(Logged("trying to call for cardnum 2  gNumCards is 2", 2));
    EXPECT_FALSE(CheckCardArg(-4, &code));
    EXPECT_TRUE(Logged("trying to call for cardnum -4  gNumCards is 2", -4));
}

TEST_F(CallGuardsTest, EachGuardsOwnTests) {
    // The return value and the code are separate results: the BERT guard passes on card 0 although
    // its code is kStatusNotBertMode. Pell on card 1, channel 1 answers kStatusBadChannel rather
    // than kStatusNoPell, which shows that the channel is tested before the daughter card.
    const struct {
        Guard guard;
        std::int32_t card;
        std::uint8_t channel;
        bool passes;
        std::int32_t code;
    } cases[] = {
        {Guard::kCard, 1, 0, true, kStatusOk},
        {Guard::kChannel, 0, 0, true, kStatusOk},
        {Guard::kChannel, 0, 1, true, kStatusOk},
        {Guard::kChannel, 0, 7, true, kStatusOk},  // any nonzero channel is B
        {Guard::kChannel, 1, 0, true, kStatusOk},
        {Guard::kChannel, 1, 1, false, kStatusBadChannel},
        {Guard::kChannel, 1, 255, false, kStatusBadChannel},
        {Guard::kBertChannel, 0, 1, true, kStatusNotBertMode},
        {Guard::kBertChannel, 1, 1, false, kStatusBadChannel},
        // No daughter card answers on a virtual card.
        {Guard::kPell, 0, 0, false, kStatusNoPell},
        {Guard::kPell, 0, 1, false, kStatusNoPell},
        {Guard::kPell, 1, 1, false, kStatusBadChannel},
        {Guard::kPellStrict, 1, 0, false, kStatusNoPell},
        {Guard::kPellStrict, 1, 9, false, kStatusBadChannel},
        {Guard::kWend, 0, 0, false, kStatusNoWend},
    };
    for (const auto& c : cases) {
        std::int32_t code = -1;
        // The channel is cast to int for the message because a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(RunGuard(c.guard, c.card, c.channel, &code), c.passes)
            << GuardName(c.guard) << " card " << c.card << " channel " << int(c.channel);
        EXPECT_EQ(code, c.code) << GuardName(c.guard) << " card " << c.card << " channel "
                                << int(c.channel);
    }
    EXPECT_TRUE(LogLinesWith("Has Not Allocated Memory").empty());
}

TEST_F(CallGuardsTest, BertGuardPassesWithTheChannelsMode) {
    std::int32_t code = -1;
    EXPECT_TRUE(CheckBertChannelArg(0, 0, &code));
    EXPECT_EQ(code, kStatusNotBertMode);
    // The mode is set on the channel object itself, and the guard reads it afresh on the next
    // call. Channel B is checked afterwards to show that the change did not reach it.
    CardAt(0)->Channel(0)->Bert().mode = 1;
    EXPECT_TRUE(CheckBertChannelArg(0, 0, &code));
    EXPECT_EQ(code, kStatusOk);
    EXPECT_TRUE(CheckBertChannelArg(0, 1, &code)) << "channel B keeps its own mode";
    EXPECT_EQ(code, kStatusNotBertMode);
}

// A simulated card's channel A has its Pell bit synchronizer; there is no
// channel B and no Wend demodulator.
TEST_F(AttachTest, SimulatedCardHasAPellBitsyncOnChannelA) {
    // The simulation file has to exist before Attach, which makes the cards from it. The test uses
    // AttachTest directly because CallGuardsTest would already have attached its virtual cards.
    WriteSimulationFile("[SIMULATED STREAM INFO]\nNumSimulatedCards=1\n");
    Attach();
    gApiOpened = true;
    std::int32_t code = -1;
    EXPECT_TRUE(CheckPellArg(0, 0, &code));
    EXPECT_EQ(code, kStatusOk);
    EXPECT_TRUE(CheckPellArgStrict(0, 0, &code));
    EXPECT_FALSE(CheckPellArg(0, 1, &code));
    EXPECT_EQ(code, kStatusBadChannel);
    EXPECT_FALSE(CheckWendArg(0, &code));
    EXPECT_EQ(code, kStatusNoWend);
    EXPECT_EQ(LogCount("     Daughter Card Model PELLV2 20 MBit"), 1);
}

// The frame traces in debug-logging mode only, hands the body the guarded
// card and channel, and returns the guard's code without running the body.
TEST_F(CallGuardsTest, FrameTracesGuardsAndRunsTheBody) {
    const std::string trace = " >>>>>>>>>>>>>>>>  ApiProbe    ";
    decomcardclass* seenCard = nullptr;
    decomchannelclass* seenChannel = nullptr;
    // Keeps the addresses of what the body receives, so the test can compare identity with CardAt
    // and Channel rather than contents.
    const auto body = [&](decomcardclass& card, decomchannelclass& channel) {
        seenCard = &card;
        seenChannel = &channel;
        return std::int32_t{41};
    };

    // Channel 5 must arrive as Channel(1), since any nonzero number means B, and the body's 41
    // must come back unchanged.
    EXPECT_EQ(RunChannelCall("ApiProbe", 0, 5, body), 41);
    EXPECT_EQ(seenCard, CardAt(0));
    EXPECT_EQ(seenChannel, CardAt(0)->Channel(1));
    EXPECT_EQ(LogCount(trace), 0) << "no trace without debug logging";

    gDebugLogging = true;
    // Cleared because the call above filled it; otherwise the check that the body did not run
    // would fail.
    seenCard = nullptr;
    EXPECT_EQ(RunChannelCall("ApiProbe", 1, 1, body), kStatusBadChannel);
    EXPECT_EQ(seenCard, nullptr) << "the body does not run after a failed guard";
    EXPECT_TRUE(Logged(trace, kApiTraceCode));

    int cardCalls = 0;
    EXPECT_EQ(RunCardCall("ApiProbe", 1,
                          [&](decomcardclass& card) {
                              // Adds one only when the body gets card 1, so a wrong card gives 0
                              // and a second run gives 2.
                              cardCalls += &card == CardAt(1);
                              return kStatusOk;
                          }),
              kStatusOk);
    EXPECT_EQ(cardCalls, 1);
    std::int32_t bertCode = -1;
    // A passing BERT guard can still carry kStatusNotBertMode, so this frame hands the code to the
    // body and leaves the decision there.
    EXPECT_EQ(RunBertChannelCall("ApiProbe", 0, 0,
                                 [&](decomcardclass&, decomchannelclass&, std::int32_t code) {
                                     bertCode = code;
                                     return kStatusOk;
                                 }),
              kStatusOk);
    EXPECT_EQ(bertCode, kStatusNotBertMode);
    EXPECT_EQ(RunPellCall("ApiProbe", 0, 0, true, [](decomcardclass&, int) { return 0; }),
              kStatusNoPell);
    EXPECT_EQ(RunWendCall("ApiProbe", 0, [](decomcardclass&) { return 0; }), kStatusNoWend);
    // Five calls were made since debug logging went on: the refused channel call, then card, BERT,
    // Pell and Wend. The very first channel call came earlier and left no trace.
    EXPECT_EQ(LogCount(trace), 5);

    gApiOpened = false;
    EXPECT_EQ(RunCardCall("ApiProbe", 0, [](decomcardclass&) { return 0; }), kStatusNotOpened);
    EXPECT_EQ(LogCount(trace), 6) << "the trace comes before the guard";
}

}  // namespace
}  // namespace driver::test
