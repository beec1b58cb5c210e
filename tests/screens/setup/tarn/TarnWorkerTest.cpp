// A card that does not answer holds the window's worker, never the GUI
// thread: the GUI thread's timers keep running and the window's ticks skip
// while the exchange hangs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "StandInTarn.h"
#include "core/mainwindow/GuiPost.h"
#include "screens/setup/tarn/TarnSetupRules.h"
#include "support/CallGate.h"
#include "support/ScriptedPrompts.h"

namespace screens::tarn::test {
namespace {

constexpr int kWaitMs = 20'000;

// A status read that does not come back until the test lets it.
class HeldCard : public screens::test::CallGate {
  public:
    void Pass(const std::string& call) {
        if (call.rfind("TarnRead_rxBertStatus", 0) == 0) CallGate::Pass();
    }
};

// Hands the worker's results to the GUI thread as the page does.
panels::PageWorker::Post PostTo(core::PostedCallRunner& owner) {
    return [&owner](std::function<void()> done) { core::PostCallToGui(&owner, std::move(done)); };
}

using TarnWorkerTest = StandInTarnTest;

TEST_F(TarnWorkerTest, ACardThatDoesNotAnswerLeavesTheGuiThreadRunning) {
    HeldCard held;
    CallLog::Instance().SetGate([&held](const std::string& call) { held.Pass(call); });
    core::PostedCallRunner owner;
    panels::PageWorker worker(PostTo(owner));
    TestTarnCard card(table_, 0);
    screens::test::ScriptedPrompts prompts;
    TarnSetupRules rules(card, worker, {{}, &prompts, {}});
    rules.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules.Opened(); }, kWaitMs));

    held.Hold();
    clock_.Advance(1.0);
    rules.Tick({});  // returns at once: the exchange is the worker's
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Entered(); }, kWaitMs));
    EXPECT_NE(held.HeldOn(), std::this_thread::get_id());
    EXPECT_TRUE(rules.StatusTickRunning());

    // The GUI thread's timer keeps firing and the ticks skip the card.
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        clock_.Advance(0.2);
        rules.Tick({});
    });
    timer.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 5 && rules.SkippedTicks() >= 5; }, kWaitMs));
    timer.stop();
    EXPECT_TRUE(rules.StatusTickRunning());
    // An action meanwhile waits its turn behind the held exchange.
    rules.ForceErrors(true);
    EXPECT_TRUE(rules.Labels().forceErrors);

    held.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rules.StatusTickRunning(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !CallLog::Instance().Calls({"TarnSetBertForceErrors"}).empty(); }, kWaitMs));
    EXPECT_TRUE(rules.HasStatus());
    CallLog::Instance().SetGate({});
}

// A window closed while its card hangs ends its worker without running the
// exchange's remaining calls.
TEST_F(TarnWorkerTest, AClosingWindowsWorkerSkipsTheRestOfAHeldExchange) {
    HeldCard held;
    CallLog::Instance().SetGate([&held](const std::string& call) { held.Pass(call); });
    TestTarnCard card(table_, 0);
    screens::test::ScriptedPrompts prompts;
    held.Hold();
    std::thread releaser;
    {
        core::PostedCallRunner owner;
        panels::PageWorker worker(PostTo(owner));
        TarnSetupRules rules(card, worker, {{}, &prompts, {}});
        rules.Open();  // its status read holds
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.Entered(); }, kWaitMs));
        CallLog::Instance().Clear();
        releaser = std::thread([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.Release();
        });
    }  // the worker is stopped here and waits for the held call
    releaser.join();
    // Only the held call itself went on to the library.
    EXPECT_TRUE(CallLog::Instance().Calls().empty());
    CallLog::Instance().SetGate({});
}

}  // namespace
}  // namespace screens::tarn::test
