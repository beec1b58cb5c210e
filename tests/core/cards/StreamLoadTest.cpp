#include <atomic>
#include <chrono>
#include <thread>

#include "CardClientFixture.h"
#include "core/cards/SimulatorAdapter.h"
#include "support/DeadlockWatchdog.h"

namespace test {
namespace {

using core::cards::progcardclass;

std::vector<std::string> Names(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.substr(0, call.find(' ')));
    return names;
}

bool Contains(const std::vector<std::string>& calls, const std::string& name) {
    for (const auto& n : Names(calls)) {
        if (n == name) return true;
    }
    return false;
}

class StreamLoadTest : public CardClientTest {
  protected:
    // One card: a Pell bit synchronizer (kind 4) on channel A and a daughter
    // decommutator with a Pell (kind 2) on channel B.
    progcardclass& StartPellCard(core::cards::CardClientOptions options = {}) {
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 4, 2);
        Open(record);
        return Start(std::move(options));
    }
};

TEST_F(StreamLoadTest, ALoadRunsItsStepsInOrder) {
    progcardclass& cards = StartPellCard();
    ClearCalls();
    cards.LoadDecomSetupAndStart(0);
    const std::vector<std::string> expected = {
        "OrvaneDecomDisableInterrupts",  // the stream is stopped first
        "OrvaneDecomLoadSetupAndStart",   "OrvaneDecomIrigLoadSetup",
        "OrvaneDecomIrigSetTrackMode",
        "OrvaneDecomIrigSetGenTrackMode",  // card word 2: the card has a generator
        "OrvaneDecomSimLoadSetup2",       "OrvaneDecomSimSetPremodFilterSelection",
        "OrvaneDecomSimSetDeviation",     "OrvaneLoadBitsyncSetup",
        // No enable of its own: the load enabled the interrupts, and
        // another enable would leave the next block unannounced.
    };
    EXPECT_EQ(Names(NewCalls()), expected);
    EXPECT_EQ(hooks_.events, std::vector<std::string>{"start 0"});
    EXPECT_TRUE(cards.Stream(0)->threadRunning);
    EXPECT_FALSE(cards.IsBusy());
}

TEST_F(StreamLoadTest, ADaughterStreamLoadsItsOwnChannel) {
    progcardclass& cards = StartPellCard();
    ClearCalls();
    cards.LoadDecomSetupAndStart(1);
    const auto calls = NewCalls();
    EXPECT_EQ(calls[1].rfind("OrvaneDecomLoadSetupAndStart 0 1", 0), 0u) << calls[1];
    EXPECT_TRUE(Contains(calls, "OrvaneLoadBitsyncSetupCh2"));
    EXPECT_FALSE(Contains(calls, "OrvaneLoadBitsyncSetup"));
}

TEST_F(StreamLoadTest, AFailedDecomLoadStillAppliesTheDevicesButDoesNotStart) {
    struct Case {
        int stream;
        const char* line;
    };
    for (const Case c : {Case{0, "Load Decom Setup Failed For Card 1 (Mother) : "},
                         Case{1, "Load Decom Setup Failed For Card 1 (Daughter) : "}}) {
        progcardclass& cards = StartPellCard();
        Result("OrvaneDecomLoadSetupAndStart", 5);
        ClearCalls();
        hooks_.events.clear();
        cards.LoadDecomSetupAndStart(c.stream);
        const auto calls = NewCalls();
        EXPECT_TRUE(Contains(calls, "OrvaneDecomIrigLoadSetup"));
        EXPECT_TRUE(Contains(calls, "OrvaneDecomSimLoadSetup2"));
        EXPECT_TRUE(Contains(
            calls, c.stream == 0 ? "OrvaneLoadBitsyncSetup" : "OrvaneLoadBitsyncSetupCh2"));
        EXPECT_FALSE(Contains(calls, "OrvaneDecomEnableInterrupts"));
        EXPECT_TRUE(hooks_.events.empty());
        const auto lines = LogStarting(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].number, 1);
        client_.reset();
        Result("OrvaneDecomLoadSetupAndStart", 0);
    }
}

TEST_F(StreamLoadTest, ATarnCardRoutesItsInputAndAFailedRoutingKeepsTheStreamStopped) {
    struct Case {
        std::int32_t routingResult;
        std::uint32_t inputSource;
        const char* routingCall;
        bool started;
    };
    for (const Case c : {Case{1, 3, "TARNSetORVA_InputRoutingSelection 0 2 0", true},
                         Case{1, 5, "TARNSetORVA_InputRoutingSelection 0 0 0", true},
                         Case{0, 3, "TARNSetORVA_InputRoutingSelection 0 2 0", false}}) {
        LoadFakeTarn(c.routingResult);
        driver::CardOpenRecord record{};
        SetCard(record, 0, false, 6);
        Open(record);
        progcardclass& cards = Start();
        cards.SetTarnInputRouting(0, 2);
        cards.Stream(0)->decom.eInputSource = c.inputSource;
        ClearCalls();
        hooks_.events.clear();
        cards.LoadDecomSetupAndStart(0);
        const auto tarn = TarnCalls();
        EXPECT_EQ(tarn.back(), c.routingCall);
        const auto calls = NewCalls();
        EXPECT_EQ(cards.Stream(0)->threadRunning, c.started);
        EXPECT_EQ(hooks_.events.empty(), !c.started);
        // The Tarn's channels are set up through the bit-sync library, not the driver.
        EXPECT_FALSE(Contains(calls, "OrvaneLoadBitsyncSetup"));
        client_.reset();
        platform::FreeModule(tarn_);
        tarn_ = platform::kInvalidHandle;
    }
}

// Streams started together: each reader starts as soon as its own load is
// done, not once the last stream has loaded (its card runs from its own load
// on, and nobody took its blocks meanwhile). A card's channel B loads before
// its channel A: B's load enables A again, which costs A's next block.
TEST_F(StreamLoadTest, StreamsStartedTogetherEachStartAfterTheirOwnLoadChannelBFirst) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, true, 4, 2);
    SetCard(record, 1, false, 4);
    Open(record);
    progcardclass& cards = Start();
    ASSERT_EQ(cards.StreamCount(), 3);
    ClearCalls();
    std::vector<std::string> loadsBeforeStart;
    hooks_.onStart = [&](int stream) {
        std::string loads;
        for (const auto& call : Calls()) {
            if (call.rfind("OrvaneDecomLoadSetupAndStart", 0) == 0)
                loads += call.substr(call.find(' ') + 1, 3) + ";";
        }
        loadsBeforeStart.push_back(std::to_string(stream) + ": " + loads);
    };
    const int streams[] = {0, 1, 2};
    cards.LoadDecomSetupsAndStart(streams);
    const std::vector<std::string> expected = {
        "1: 0 1;",  // card 1, channel B: loaded and read before channel A loads
        "0: 0 1;0 0;",
        "2: 0 1;0 0;1 0;",
    };
    EXPECT_EQ(loadsBeforeStart, expected);
    for (int stream : streams) EXPECT_TRUE(cards.Stream(stream)->threadRunning) << stream;
}

// A refused enable leaves the stream as it was: a running stream keeps its
// reader (before, the reader was stopped ahead of the enable and none
// started, with no word that the stream stopped); a stopped one stays
// stopped. The failure line is numbered by the card.
TEST_F(StreamLoadTest, ARefusedEnableLeavesTheStreamAsItWas) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        progcardclass& cards = StartPellCard();
        if (running) cards.LoadDecomSetupAndStart(0);
        ASSERT_EQ(cards.Stream(0)->threadRunning, running);
        Result("OrvaneDecomEnableInterrupts", 5);
        hooks_.events.clear();
        const char* failure = "Enable Decom Interrupts Failed For Card ";
        const std::size_t failuresBefore = LogStarting(failure).size();
        EXPECT_FALSE(cards.EnableStreamInterrupts(0));
        EXPECT_EQ(cards.Stream(0)->threadRunning, running);
        EXPECT_TRUE(hooks_.events.empty());
        const auto failures = LogStarting(failure);
        ASSERT_EQ(failures.size(), failuresBefore + 1);
        EXPECT_EQ(failures.back().number, 1);
        client_.reset();
        Result("OrvaneDecomEnableInterrupts", 0);
    }
}

TEST_F(StreamLoadTest, MajorFrameModeTakesOneMajorFramePerInterrupt) {
    progcardclass& cards = StartPellCard();
    cards.Stream(0)->decom.bMajorFrameModeEnable = 1;
    cards.Stream(0)->decom.NumSubframes = 32;
    ClearCalls();
    cards.LoadDecomSetupAndStart(0);
    EXPECT_EQ(NewCalls()[1], "OrvaneDecomLoadSetupAndStart 0 0 32");
}

TEST_F(StreamLoadTest, WhileBusyLoadsAndReadsReturnAtOnce) {
    progcardclass& cards = StartPellCard();
    cards.Stream(1)->live.majorLock = 2;
    cards.Stream(1)->live.minorLock = 2;
    std::vector<std::string> callsWhileBusy;
    bool lockRead = false;
    bool clockRead = false;
    bool statusRead = false;
    hooks_.onStart = [&](int) {
        ASSERT_TRUE(cards.IsBusy());
        const auto before = Calls().size();
        cards.LoadDecomSetupAndStart(1);
        lockRead = cards.GetFrameLockState(1);
        std::uint32_t count = 99;
        std::uint8_t flag = 0;
        clockRead = cards.GetClockCounter(1, count, flag);
        std::uint16_t value = 0;
        statusRead = cards.GetStatusValue(1, value);
        cards.PollCardStatus();
        const auto after = Calls();
        callsWhileBusy.assign(after.begin() + static_cast<long>(before), after.end());
    };
    cards.LoadDecomSetupAndStart(0);
    EXPECT_TRUE(callsWhileBusy.empty());
    EXPECT_TRUE(lockRead);
    EXPECT_TRUE(clockRead);
    EXPECT_TRUE(statusRead);
    EXPECT_EQ(cards.Stream(1)->live.majorLock, 1);
    EXPECT_EQ(cards.Stream(1)->live.minorLock, 1);
    EXPECT_FALSE(cards.Stream(1)->threadRunning);
    // The refused load says why the stream stays stopped.
    const auto refused = LogStarting("A load is in progress.  Cannot Start Stream 2");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].number, 2);
}

// The BERT window's worker applies stream 0's tester on its own thread and
// is busy meanwhile. Streams started then (Start All Decoms with the window
// open) are no load inside a load: they start beside the apply, and the
// poll still waits for it.
TEST_F(StreamLoadTest, StreamsStartWhileAnotherThreadAppliesTheBertSetup) {
    progcardclass& cards = StartPellCard();
    ClearCalls();
    Fake<fake::HoldCall>("FakeHoldCall")("OrvaneDecomBertSelectExtendedPattern");
    std::thread bert([&cards] { cards.ApplyStreamBertSetup(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Fake<fake::CallHeld>("FakeCallHeld")() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool applying = Fake<fake::CallHeld>("FakeCallHeld")() != 0 && cards.IsBusy();
    const int streams[] = {1};
    if (applying) cards.LoadDecomSetupsAndStart(streams);
    const std::size_t before = Calls().size();
    if (applying) cards.PollCardStatus();
    const bool polledWhileApplying = Calls().size() != before;
    Fake<fake::ReleaseCall>("FakeReleaseCall")();
    bert.join();
    ASSERT_TRUE(applying) << "the apply never reached the tester";
    EXPECT_TRUE(cards.Stream(1)->threadRunning);
    EXPECT_TRUE(Contains(Calls(), "OrvaneDecomLoadSetupAndStart"));
    EXPECT_TRUE(LogStarting("A load is in progress").empty());
    EXPECT_FALSE(polledWhileApplying);
    EXPECT_FALSE(cards.IsBusy());
}

// The held load sends the setup at bit rate 0 with the hold flag, from a
// copy: the operator's rate stays in the adapter for the simulator's start.
TEST_F(StreamLoadTest, AHeldSimulatorLoadSendsNoRateAndKeepsTheOperatorsSetup) {
    progcardclass& cards = StartPellCard();
    auto& simulator = *cards.Stream(0)->simulator;
    ASSERT_TRUE(simulator.Held());
    simulator.Setup().SimBitRate = 2'000'000;
    simulator.Setup().CommonWordValue = 0x1234;
    simulator.Setup().Words[5].SimValue = 0x0BAD;
    ClearCalls();
    cards.LoadDecomSetupAndStart(0);
    EXPECT_EQ(simulator.Setup().SimBitRate, 2'000'000u);
    EXPECT_EQ(simulator.Setup().CommonWordValue, 0x1234u);
    EXPECT_EQ(simulator.Setup().Words[5].SimValue, 0x0BAD);
    EXPECT_FALSE(simulator.LoadingHeld());
    bool sentHeld = false;
    for (const auto& call : NewCalls()) {
        sentHeld = sentHeld || call == "OrvaneDecomSimLoadSetup2 0 0 0 1";
    }
    EXPECT_TRUE(sentHeld);
    EXPECT_TRUE(LogStarting("Load Sim Setup Failed For Card ").empty());
}

TEST_F(StreamLoadTest, StartedWithSimStartTheSimulatorRunsAtItsRate) {
    core::cards::CardClientOptions options;
    options.simStart = true;
    progcardclass& cards = StartPellCard(options);
    cards.Stream(0)->simulator->Setup().SimBitRate = 2'000'000;
    ClearCalls();
    cards.LoadDecomSetupAndStart(0);
    bool sentRunning = false;
    for (const auto& call : NewCalls()) {
        sentRunning = sentRunning || call == "OrvaneDecomSimLoadSetup2 0 0 2000000 0";
    }
    EXPECT_TRUE(sentRunning);
    EXPECT_FALSE(cards.Stream(0)->simulator->Held());
}

TEST_F(StreamLoadTest, TheSummaryRowFollowsTheStreamsBitRate) {
    progcardclass& cards = StartPellCard();
    auto& block = *cards.Stream(0);
    block.decom.eInputSource = 5;  // the simulator
    block.simulator->Setup().SimBitRate = 4'096'000;
    cards.LoadDecomSetupAndStart(0);
    const auto& row = cards.Area()->Header.Rows[0];
    EXPECT_EQ(block.decom.BitRate, 4'096'000);
    EXPECT_DOUBLE_EQ(row.MinorFrameRate, 4'096'000.0 / (256 * 16));
    EXPECT_EQ(row.FilledFromStream, 1);
}

// A load's reader start may show a box (a raw archive that cannot be
// opened); the box's nested loop runs other card operations on the same
// thread, which must get through while the load is busy, and the poll must
// still wait for the load.
TEST_F(StreamLoadTest, ABoxInsideALoadLetsNestedOperationsRunAndKeepsThePollOff) {
    progcardclass& cards = StartPellCard();
    bool nestedDump = false;
    bool polledInBox = true;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string&, std::uint32_t) {
        nestedDump = cards.DumpDecomFrameBuffers(1);
        const std::size_t before = Calls().size();
        std::thread([&] { cards.PollCardStatus(); }).join();
        polledInBox = Calls().size() != before;
        return platform::kIdOk;
    });
    hooks_.onStart = [](int) {
        platform::ShowMessageBox("FAILED OPENING FILE OpenRawArcFile", "ERROR", platform::kMbOk);
    };
    ClearCalls();
    {
        const DeadlockWatchdog watchdog("a stream load with a box", std::chrono::seconds(60));
        cards.LoadDecomSetupAndStart(0);
    }
    platform::SetMessageBoxHandler({});
    hooks_.onStart = nullptr;
    EXPECT_TRUE(nestedDump);
    EXPECT_TRUE(Contains(NewCalls(), "OrvaneDecomDumpLastFrameBuffers"));
    EXPECT_FALSE(polledInBox) << "the poll ran inside the load";
    EXPECT_TRUE(cards.Stream(0)->threadRunning);
    EXPECT_FALSE(cards.IsBusy());
    const std::size_t before = Calls().size();
    cards.PollCardStatus();
    EXPECT_GT(Calls().size(), before) << "the poll runs again";
}

// The update thread polls while the main thread loads: the two take turns
// on the streams' live status.
TEST_F(StreamLoadTest, PollsAndLoadsTakeTurns) {
    progcardclass& cards = StartPellCard();
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!stop.load()) {
            cards.PollCardStatus();
            polls.fetch_add(1);
        }
    });
    for (int load = 0; load < 10; ++load) cards.LoadDecomSetupAndStart(load % 2);
    stop.store(true);
    poller.join();
    EXPECT_GT(polls.load(), 0);
    EXPECT_TRUE(cards.Stream(0)->threadRunning);
    EXPECT_TRUE(cards.Stream(1)->threadRunning);
    EXPECT_FALSE(cards.IsBusy());
}

}  // namespace
}  // namespace test
