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

// A call (a status read unless told) that does not come back until the
// test lets it.
class HeldCard : public screens::test::CallGate {
  public:
    explicit HeldCard(std::string call = "TarnRead_rxBertStatus") : call_(std::move(call)) {}
    void Pass(const std::string& call) {
        if (call.rfind(call_, 0) == 0) CallGate::Pass();
    }

  private:
    std::string call_;
};

// Hands the worker's results to the GUI thread as the page does.
panels::PageWorker::Post PostTo(core::PostedCallRunner& owner) {
    return [&owner](std::function<void()> done) { core::PostCallToGui(&owner, std::move(done)); };
}

// Card 0's window on its own worker, the card's `heldCall` held while the
// test holds the gate.
struct WorkerWindow {
    WorkerWindow(const BitsyncDllTable& table, std::string heldCall)
        : held(std::move(heldCall)), card(table, 0), rules(card, worker, {{}, &prompts, {}}) {
        CallLog::Instance().SetGate([this](const std::string& call) { held.Pass(call); });
    }
    ~WorkerWindow() { CallLog::Instance().SetGate({}); }

    HeldCard held;
    core::PostedCallRunner owner;
    panels::PageWorker worker{PostTo(owner)};
    TestTarnCard card;
    screens::test::ScriptedPrompts prompts;
    TarnSetupRules rules;
};

using TarnWorkerTest = StandInTarnTest;

TEST_F(TarnWorkerTest, ACardThatDoesNotAnswerLeavesTheGuiThreadRunning) {
    WorkerWindow window(table_, "TarnRead_rxBertStatus");
    HeldCard& held = window.held;
    TarnSetupRules& rules = window.rules;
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

// Another takes the stream (the BERT window) while an exchange holds the
// card and another waits behind it: the held one ends, the one behind never
// reaches the card, and the window, which may show a setting the card never
// took (or was never opened), reads the card again at its next tick and
// ticks on. A dropped status read once left the window skipping every later
// tick, and a dropped opening left it closed for good.
TEST_F(TarnWorkerTest, AnExchangeDroppedByADrainIsReadBackAtTheNextTick) {
    struct Case {
        const char* name;
        const char* heldCall;
        bool openedFirst;
        std::function<void(TarnSetupRules&)> hold;
        std::function<void(TarnSetupRules&, ::test::FakeClock&)> queue;
        const char* neverSent;
    };
    const Case cases[] = {
        {"a setting", "TarnSetBertForceErrors", true,
         [](TarnSetupRules& rules) { rules.ForceErrors(true); },
         [](TarnSetupRules& rules, ::test::FakeClock&) {
             rules.MenuSetting(TarnSetting::LoopBandwidth, 7);
         },
         "TarnSetLoopBandWidth"},
        {"a status read", "TarnSetBertForceErrors", true,
         [](TarnSetupRules& rules) { rules.ForceErrors(true); },
         [](TarnSetupRules& rules, ::test::FakeClock& clock) {
             clock.Advance(1.0);
             rules.Tick({});
         },
         "TarnRead_rxBertStatus"},
        {"the opening", "TarnReadCurrentSetup", false,
         [](TarnSetupRules& rules) { rules.ReadSetupAgain(); },
         [](TarnSetupRules& rules, ::test::FakeClock&) { rules.Open(); }, "TarnMaxBitRate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerWindow window(table_, c.heldCall);
        HeldCard& held = window.held;
        TarnSetupRules& rules = window.rules;
        if (c.openedFirst) {
            rules.Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return rules.Opened(); }, kWaitMs));
        }
        const std::string cardsBandwidth = rules.Labels().loopBandwidth;
        held.Hold();
        c.hold(rules);
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.Entered(); }, kWaitMs));
        CallLog::Instance().Clear();
        c.queue(rules, clock_);
        std::thread releaser([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.Release();
        });
        const bool ended = window.worker.Drain(std::chrono::steady_clock::now() +
                                               std::chrono::milliseconds(kWaitMs));
        releaser.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(CallLog::Instance().Calls({c.neverSent}).empty());
        EXPECT_FALSE(rules.StatusTickRunning());

        CallLog::Instance().Clear();
        clock_.Advance(1.0);
        rules.Tick({});
        // The setting the card never took is no longer shown.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return rules.Opened() &&
                       !CallLog::Instance().Calls({"TarnReadCurrentSetup"}).empty() &&
                       (!c.openedFirst || rules.Labels().loopBandwidth == cardsBandwidth);
            },
            kWaitMs))
            << rules.Labels().loopBandwidth;
        CallLog::Instance().Clear();
        clock_.Advance(1.0);
        rules.Tick({});
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return !CallLog::Instance().Calls({"TarnRead_rxBertStatus"}).empty(); }, kWaitMs))
            << "the ticks go on";
    }
}

}  // namespace
}  // namespace screens::tarn::test
