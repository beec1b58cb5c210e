/*
 * Exercises the calls made on opened cards: setup loads, text and clock readings, simulator, IRIG
 * and bit error readings, and the status poll. Each test starts a client on scripted cards, sets a
 * result code or reading in the fake, makes the call, and checks the returned value, the client's
 * stored state, the recorded driver call or the log line. Code 27 serves throughout as the plain
 * failure, while codes 25 and 28 get special treatment in the calls that know them.
 */
#include <cstring>
#include <limits>

#include "CardClientFixture.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/IrigAdapter.h"
#include "setup/ApiErrorText.h"
#include "setup/CodeNames.h"

namespace test {
namespace {

using core::cards::progcardclass;

class CardOperationsTest : public CardClientTest {
  protected:
    // One card with two streams: stream 0 is channel A with kind 4, and stream 1 is channel B with
    // kind 2.
    progcardclass& StartPellCard() {
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 4, 2);
        Open(record);
        return Start();
    }
    // The length is passed apart from the text, so a test can leave the closing zero out or send
    // it as part of the bytes.
    void Text(const char* bytes, int length) { Fake<fake::SetText>("FakeSetText")(bytes, length); }
};

TEST_F(CardOperationsTest, TextReadsAreTerminatedAndReadAsNumbers) {
    struct Case {
        const char* bytes;
        int length;
        double value;
    };
    // The driver writes into a buffer of blanks and may leave out the zero.
    const Case cases[] = {
        {"12.5", 4, 12.5},
        {"-3.25\0", 6, -3.25},
        {"1234567890123456", 16, 1234567890123456.0},
        {"abc", 3, 0.0},
    };
    progcardclass& cards = StartPellCard();
    for (const Case& c : cases) {
        Text(c.bytes, c.length);
        setup::BitsyncOptionsRecord options{};
        ASSERT_TRUE(cards.GetOffsetFrequency(0, options));
        EXPECT_DOUBLE_EQ(options.OffsetFrequencyHz, c.value) << c.bytes;
        // Uses stream 1 while its neighbours use stream 0, so the text handling is covered on both
        // channels.
        ASSERT_TRUE(cards.GetEstimatedEsNo(1, options));
        EXPECT_DOUBLE_EQ(options.EstimatedEsNoDb, c.value) << c.bytes;
        ASSERT_TRUE(cards.GetSignalVoltage(0, options));
        EXPECT_DOUBLE_EQ(options.SignalVoltage, c.value) << c.bytes;
        EXPECT_EQ(options.SignalVoltageState[0], 1);
    }
    const auto calls = Calls();
    EXPECT_EQ(calls.back(), "OrvaneGetBitsyncSignalVoltageWStatus 0");
}

// A bandwidth of 0 is below the least one for 10 Mbit/s. For model 4 the driver is sent that least
// value, while for model 2 the 0 goes out unchanged. In both cases the caller's record still holds
// 0 afterwards, so the operator's setting is not altered by a load.
TEST_F(CardOperationsTest, TheBitsyncLoadWidensTheLoopBandwidthForTheCardOnly) {
    progcardclass& cards = StartPellCard();
    for (const std::uint32_t model : {4u, 2u}) {
        setup::BitsyncSetupRecord record{};
        setup::SetBitsyncSetupDefaults(model, record);
        record.BitRate = 10'000'000;
        record.LoopBandwidth = 0;
        const std::int32_t least = setup::LoopBandwidthForBitRate(record.BitRate, record.InputCode);
        // If the least value were 0, the two models would send the same and the test would prove
        // nothing.
        ASSERT_GT(least, 0);
        ASSERT_TRUE(cards.LoadBitsyncSetup(0, record));
        const std::int32_t sent = model == 2 ? 0 : least;
        EXPECT_EQ(Calls().back(), "OrvaneLoadBitsyncSetup 0 " + std::to_string(sent) + " " +
                                      std::to_string(record.QuickReactMode));
        EXPECT_EQ(record.LoopBandwidth, 0);
    }
}

TEST_F(CardOperationsTest, AFailedBitsyncLoadNamesTheCodeCardAndChannel) {
    progcardclass& cards = StartPellCard();
    Result("OrvaneLoadBitsyncSetupCh2", 27);
    setup::BitsyncSetupRecord record{};
    setup::SetBitsyncSetupDefaults(0, record);
    EXPECT_FALSE(cards.LoadBitsyncSetup(1, record));
    const auto lines = LogStarting("Load Bitsync Failed For Card: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "Load Bitsync Failed For Card: " + std::string(setup::ApiErrorText(27)));
    // The log number packs three values: code 27 times 100, card 0 counted from one times 10, and
    // channel 1, which gives 2711.
    EXPECT_EQ(lines[0].number, 27 * 100 + 1 * 10 + 1);
}

// The start-up option first; after a page changes it, the operator's choice.
TEST_F(CardOperationsTest, TheBitsyncAdapterSendsTheQuickReactOption) {
    core::cards::CardClientOptions options;
    options.bitsyncQuickReact = 1;
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 4);
    Open(record);
    progcardclass& cards = Start(options);
    ASSERT_TRUE(cards.Stream(0)->bitsync->LoadSetup());
    // The text after the last blank is the call's last argument, the quick react mode.
    EXPECT_EQ(Calls().back().substr(Calls().back().rfind(' ')), " 1");
    cards.SetBitsyncQuickReact(false);
    ASSERT_TRUE(cards.Stream(0)->bitsync->LoadSetup());
    EXPECT_EQ(Calls().back().substr(Calls().back().rfind(' ')), " 0");
}

// The driver takes one clock read a second and refuses the rest; the poll
// runs four times a second.
TEST_F(CardOperationsTest, EveryClockCountIsStoredAndARefusedReadKeepsTheLast) {
    progcardclass& cards = StartPellCard();
    cards.LoadDecomSetupAndStart(0);
    auto& live = cards.Stream(0)->live;
    Fake<fake::SetClock>("FakeSetClock")(1'024'000);
    std::uint32_t count = 0;
    std::uint8_t flag = 0;
    ASSERT_TRUE(cards.GetClockCounter(0, count, flag));
    EXPECT_EQ(live.bitRate, 1'024'000u);
    // A minor frame is 256 * 16 = 4096 bits, so 1,024,000 bits a second make 250 minor frames, and
    // 64 of those to a major frame make 3.90625 major frames a second.
    EXPECT_DOUBLE_EQ(live.minorFrameRate, 1'024'000.0 / (256 * 16));
    EXPECT_DOUBLE_EQ(live.majorFrameRate, live.minorFrameRate / 64);

    // The failed read returns false but leaves the stored rate, so the display does not drop to
    // zero between two accepted reads.
    Result("OrvaneDecomGetClockCounter", 27);
    EXPECT_FALSE(cards.GetClockCounter(0, count, flag));
    EXPECT_EQ(live.bitRate, 1'024'000u);
    EXPECT_GT(live.minorFrameRate, 0.0);

    // Stopping the stream clears its rate; the card's next count is stored
    // whether its reader runs or not.
    cards.DisableStreamInterrupts(0);
    EXPECT_EQ(live.bitRate, 0u);
    EXPECT_EQ(live.minorFrameRate, 0.0);
    Result("OrvaneDecomGetClockCounter", 0);
    Fake<fake::SetClock>("FakeSetClock")(2'048'000);
    ASSERT_TRUE(cards.GetClockCounter(0, count, flag));
    EXPECT_EQ(live.bitRate, 2'048'000u);
    // The rate doubles with the clock, to 500 minor frames a second, which shows that the frame
    // length outlives the stop.
    EXPECT_DOUBLE_EQ(live.minorFrameRate, 2'048'000.0 / (256 * 16));
}

// Keeping the last value needs a first one: when the very first read is refused, the rates stay at
// zero.
TEST_F(CardOperationsTest, AClockReadThatNeverSucceededShowsNoRate) {
    progcardclass& cards = StartPellCard();
    cards.LoadDecomSetupAndStart(0);
    Result("OrvaneDecomGetClockCounter", 27);
    std::uint32_t count = 0;
    std::uint8_t flag = 0;
    EXPECT_FALSE(cards.GetClockCounter(0, count, flag));
    EXPECT_EQ(cards.Stream(0)->live.bitRate, 0u);
    EXPECT_EQ(cards.Stream(0)->live.minorFrameRate, 0.0);
}

TEST_F(CardOperationsTest, SimulatorUnderflowIsASuccessWithItsFlag) {
    progcardclass& cards = StartPellCard();
    struct Case {
        std::int32_t code;
        bool result;
        bool underflow;
    };
    for (const Case c : {Case{0, true, false}, Case{25, true, true}, Case{27, false, false}}) {
        Result("OrvaneDecomSimGetUnderflow", c.code);
        // Starts as the opposite of what is expected, so the call has to write the flag in each
        // case. On failure, code 27, it must write false.
        bool underflow = !c.underflow;
        EXPECT_EQ(cards.GetSimUnderflow(0, underflow), c.result) << c.code;
        EXPECT_EQ(underflow, c.underflow) << c.code;
    }
}

TEST_F(CardOperationsTest, TheIrigGeneratorIsSetOnlyOnCardsThatHaveOne) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 0);
    // Replaces the kind 2 that SetCard filled in.
    record.Cards[0].CardKind = 1;  // no generator
    Open(record);
    progcardclass& cards = Start();
    ClearCalls();
    EXPECT_TRUE(cards.Stream(0)->irig->LoadSetup());
    // The full list is compared, so an added generator call on this card would fail the test. Only
    // the setup and the track mode are sent.
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{"OrvaneDecomIrigLoadSetup 0 0",
                                                    "OrvaneDecomIrigSetTrackMode 0 0 0"}));
    // The track mode comes second, and its failure alone makes the whole load return false.
    Result("OrvaneDecomIrigSetTrackMode", 27);
    EXPECT_FALSE(cards.Stream(0)->irig->LoadSetup());
    EXPECT_EQ(LogStarting("Set Irig Trackmode Failed For Mother Irig Card ").size(), 1u);
}

TEST_F(CardOperationsTest, BertReadings) {
    progcardclass& cards = StartPellCard();
    auto& bert = cards.Stream(0)->bert;
    cards.ResetBertCounters();
    EXPECT_EQ(bert.PeakBer, 1.0);
    // The largest double, so that no finite reading lies above the starting minimum.
    EXPECT_EQ(bert.MinBer, std::numeric_limits<double>::max());

    // Code 28: no new reading; nothing changes and nothing is logged.
    Result("OrvaneDecomBertGetBitErrorRate", 28);
    EXPECT_FALSE(cards.BertGetBitErrorRate(0));
    EXPECT_EQ(bert.PeakBer, 1.0);
    EXPECT_TRUE(LogStarting("BertGetBitErrorRate Dll error ").empty());

    Result("OrvaneDecomBertGetBitErrorRate", 27);
    EXPECT_FALSE(cards.BertGetBitErrorRate(0));
    EXPECT_EQ(LogStarting("BertGetBitErrorRate Dll error ").size(), 1u);

    // A setter resets the statistics even when it fails.
    Result("OrvaneDecomBertSetClockRate", 27);
    // A nonzero count to lose: the failing setter below must bring it back to 0.
    bert.AccumulatedErrors = 9;
    EXPECT_FALSE(cards.BertSetClockRate(0, 1000));
    EXPECT_EQ(bert.AccumulatedErrors, 0u);
    EXPECT_EQ(LogStarting("BertSetClockRate Dll error ").size(), 1u);
}

// One poll fills the status values of both streams from the same scripted clock and locks. What
// differs between the streams is that only stream 0 has been loaded.
TEST_F(CardOperationsTest, ThePollPublishesTheStatusValues) {
    progcardclass& cards = StartPellCard();
    cards.LoadDecomSetupAndStart(0);
    Fake<fake::SetClock>("FakeSetClock")(2'048'000);
    Fake<fake::SetLocks>("FakeSetLocks")(2, 2);
    cards.PollCardStatus();
    double values[12];
    // Copied as bytes, because the area is packed and its doubles need not be aligned.
    std::memcpy(values, cards.Area()->Streams[0].StatusValues, sizeof(values));
    EXPECT_EQ(values[0], 3.0);        // data valid
    EXPECT_EQ(values[1], 2.0);        // major frame
    EXPECT_EQ(values[2], 2.0);        // minor frame
    EXPECT_EQ(values[4], 2'048'000);  // clock
    EXPECT_EQ(values[7], 1.0);        // the fake's bit-sync status
    // Stream 1 was never loaded: it has no frame length, so no frame rate,
    // and its locks read as searching; its clock is what the card counts.
    std::memcpy(values, cards.Area()->Streams[1].StatusValues, sizeof(values));
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 1.0);
    EXPECT_EQ(values[4], 2'048'000);
}

// An external IRIG source whose time stands still without the flywheel has
// stopped: its "no input" status reads as stalled.
TEST_F(CardOperationsTest, AnIrigTimeThatStandsStillReadsAsStalled) {
    struct Case {
        const char* what;
        std::int32_t status;
        std::uint8_t flywheel;
        bool timeMoves;
        double published;
    };
    // Only the first case turns 3 into 4, as it alone has no input, no flywheel and a time that
    // stands still. Changing any one of these, as the other cases do, leaves the driver's status
    // as it is.
    const Case cases[] = {
        {"no input, time still", 3, 0, false, 4.0},
        {"no input, time moving", 3, 0, true, 3.0},
        {"no input, flywheel on", 3, 1, false, 3.0},
        {"running, time still", 1, 0, false, 1.0},
    };
    progcardclass& cards = StartPellCard();
    auto& irig = *cards.Stream(0)->irig;
    // Set once for all the cases; only the flywheel changes between them.
    irig.Setup().SourceExternal = 1;
    for (const Case& c : cases) {
        irig.Setup().FlywheelEnabled = c.flywheel;
        Fake<fake::SetIrig>("FakeSetIrig")(c.status, 1000.0);
        // The first poll gives the client a time to compare with. The second either repeats 1000.0
        // or moves on to 1000.5, and the published values are read after that one.
        cards.PollCardStatus();
        Fake<fake::SetIrig>("FakeSetIrig")(c.status, c.timeMoves ? 1000.5 : 1000.0);
        cards.PollCardStatus();
        // The area is packed: copy the values out before comparing them.
        double values[12];
        std::memcpy(values, cards.Area()->Streams[0].StatusValues, sizeof(values));
        EXPECT_EQ(values[9], c.published) << c.what;
        EXPECT_EQ(values[6], c.timeMoves ? 1000.5 : 1000.0) << c.what;
    }
}

TEST_F(CardOperationsTest, ATarnsStatusComesFromItsSignalAndLock) {
    struct Case {
        double esN0;
        std::int32_t pll;
        std::int32_t status;
    };
    // With lock, -9.5 gives 0, -9.0 and 5.0 both give 1, and 5.5 gives 2, so the upper step lies
    // above 5.0 and the lower one no higher than -9.0. Without lock even 12.0 gives only 1.
    for (const Case c :
         {Case{-9.5, 1, 0}, Case{-9.0, 1, 1}, Case{5.0, 1, 1}, Case{5.5, 1, 2}, Case{12.0, 0, 1}}) {
        LoadFakeTarn(1, c.esN0, c.pll);
        driver::CardOpenRecord record{};
        // Channel B has no kind of its own and takes over the Tarn, so both streams must report
        // the same status.
        SetCard(record, 0, true, 6);
        Open(record);
        progcardclass& cards = Start();
        for (int stream = 0; stream < 2; ++stream) {
            std::int32_t status = -1;
            cards.GetBitsyncStatus(stream, status);
            EXPECT_EQ(status, c.status) << "EsN0 " << c.esN0 << " lock " << c.pll;
            EXPECT_EQ(cards.LastTarnStatus(stream), c.status);
        }
        // The Tarn's status is read through the bit-sync library only.
        for (const auto& call : Calls())
            EXPECT_EQ(call.find("OrvaneGetBitsyncStatus"), std::string::npos);
        // The client must let go of the bit-sync library before it is freed.
        client_.reset();
        platform::FreeModule(tarn_);
        // LoadFakeTarn overwrites the handle without freeing it, hence the release here. Marking
        // it invalid also keeps TearDown from freeing it a second time after the last case.
        tarn_ = platform::kInvalidHandle;
    }
}

}  // namespace
}  // namespace test
