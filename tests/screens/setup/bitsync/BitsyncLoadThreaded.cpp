// The bit-sync page's card commands and its poll thread against a card whose
// calls the test holds: the window thread goes on while a load or a read
// hangs, and a load never meets a read. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "BitsyncFormFixture.h"
#include "HeldBitsync.h"
#include "screens/setup/panels/PanelColours.h"
#include "support/MenuItems.h"

namespace screens::test {
namespace {

streamcards::SetupStatusSnapshot Locked() {
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    status.bitsyncPercentages = 60;
    return status;
}

using BitsyncPageThreaded = BitsyncFormFixture<HeldDeviceCards>;

// "Load Bitsync" returns at once: the window thread's timer fires while the
// card holds the load, and the window goes on editing. The load sends the
// record as it was at the click; an edit made meanwhile stays "not loaded".
TEST_F(BitsyncPageThreaded, LoadBitsyncLeavesTheWindowThreadRunning) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    ASSERT_EQ(cards.held.loads.load(), 1);  // the construction's
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();
    const std::uint8_t clicked = cards.held.setup.BitDecisionDetector;
    cards.held.loadGate.Hold();
    int firedWhileHeld = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (cards.held.loadGate.Held()) ++firedWhileHeld;
    });
    timer.start(5);
    QTest::mouseClick(form.ButtonLoadBitsync, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firedWhileHeld >= 3; }, kSettleMs));
    timer.stop();
    EXPECT_TRUE(form.CardWorkPending());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();  // while the load is held

    cards.held.loadGate.Release();
    Settle();
    EXPECT_EQ(cards.held.loads.load(), 2);
    EXPECT_EQ(cards.held.loadedDetector.load(), clicked);
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    QTest::mouseClick(form.ButtonLoadBitsync, Qt::LeftButton);
    Settle();
    EXPECT_EQ(cards.held.loadedDetector.load(), cards.held.setup.BitDecisionDetector);
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
}

// Before another takes the stream's bit synchronizer (the BERT window),
// the page's card work ends: the load the card holds finishes and its
// result is shown, the wait cursor up meanwhile; the load asked for behind
// it never reaches the card, and the edit it carried stays "not loaded".
// Once both loads ran, the window thread waiting for every one of them with
// nothing shown to the operator.
TEST_F(BitsyncPageThreaded, FinishCardWorkEndsTheLoadInHandAndDropsTheOneBehindIt) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();
    const std::uint8_t firstEdit = cards.held.setup.BitDecisionDetector;
    cards.held.loadGate.Hold();
    form.ButtonLoadBitsyncClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.held.loadGate.Held(); }, kSettleMs));
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();
    form.ButtonLoadBitsyncClick();  // queued behind the held one
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cards.held.loadGate.Release();
    });
    const bool ended =
        form.FinishCardWork(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    const int loadsAtReturn = cards.held.loads.load();
    const bool pendingAtReturn = form.CardWorkPending();
    const bool notLoadedShown = form.LabelSettingsNotLoaded->isVisible();
    releaser.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(loadsAtReturn, 2);  // the construction's and the held one
    EXPECT_FALSE(pendingAtReturn);
    EXPECT_TRUE(notLoadedShown);
    EXPECT_EQ(cards.held.loadedDetector.load(), firstEdit);
    EXPECT_EQ(cards.cursorAtResult, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(cards.held.loads.load(), 2);
    EXPECT_FALSE(form.CardWorkPending());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());

    // The operator's next load sends the edit.
    form.ButtonLoadBitsyncClick();
    Settle();
    EXPECT_EQ(cards.held.loadedDetector.load(), cards.held.setup.BitDecisionDetector);
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
}

// A load's result waits while a box is open: the box's nested loop does
// not run it, the page shows it once the box has gone.
TEST_F(BitsyncPageThreaded, ALoadsResultWaitsWhileABoxIsOpen) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    MenuItem(form.MenuSetup, {"Use Filter"})->trigger();
    QDialog box;
    box.setModal(true);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    form.ButtonLoadBitsyncClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards.held.loads.load() == 2; }, kSettleMs));
    QTest::qWait(200);  // the result has come back meanwhile
    EXPECT_TRUE(form.CardWorkPending());
    EXPECT_TRUE(form.LabelSettingsNotLoaded->isVisible());
    box.close();
    Settle();
    EXPECT_FALSE(form.LabelSettingsNotLoaded->isVisible());
}

// Hiding the page while the poll's read hangs returns at once: its load
// (the extended view closed) waits on the worker for the read to end, and
// the worker, not the window thread, waits for the stopped poll.
TEST_F(BitsyncPageThreaded, HidingThePageWaitsForNoRead) {
    bitsync::TBitsyncSetupMMIForm& form = Form();
    QTest::mouseClick(form.CheckBoxViewExtended, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(form.PanelExtended->isVisible());
    const int loads = cards.held.loads.load();
    cards.held.readGate.Hold();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            form.UpdateStatus(Locked());
            return cards.held.readGate.Held();
        },
        kSettleMs));

    form.hide();
    EXPECT_TRUE(cards.held.readGate.Held());
    EXPECT_FALSE(form.PollThreadRuns());
    EXPECT_FALSE(form.CheckBoxViewExtended->isChecked());
    EXPECT_EQ(cards.held.loads.load(), loads);
    cards.held.readGate.Release();
    Settle();
    EXPECT_EQ(cards.held.loads.load(), loads + 1);
    EXPECT_EQ(cards.held.overlaps.load(), 0);
}

// The extended view: its poll thread reads while the view is open, and
// stops when the page is hidden, which also closes the view (its click
// runs and loads).
TEST_F(BitsyncPageThreaded, TheExtendedViewPollsUntilThePageIsHidden) {
    cards.held.options.HasConfidenceSums = 1;
    cards.held.options.BitCount = 4242;
    cards.held.options.PllLocked = 1;
    bitsync::TBitsyncSetupMMIForm& form = Form();
    QTest::mouseClick(form.CheckBoxViewExtended, Qt::LeftButton);
    ASSERT_TRUE(form.PanelExtended->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            form.UpdateStatus(Locked());
            return form.LabelLaClockCount->text() == "4242";
        },
        kSettleMs));
    EXPECT_TRUE(form.PollThreadRuns());
    EXPECT_EQ(form.LedRow.lamps[2]->Colour(), panels::kGreen);  // "PLL Lock"
    EXPECT_EQ(form.LabelConfidence->text(), "60 % ");

    form.hide();
    EXPECT_FALSE(form.PollThreadRuns());
    EXPECT_FALSE(form.CheckBoxViewExtended->isChecked());
    Settle();
    EXPECT_EQ(cards.held.loads.load(), 3);  // built, checked, then unchecked by the hide
    EXPECT_EQ(cards.held.overlaps.load(), 0);
}

// The rules with a real worker and poll thread.
class BitsyncLoadAgainstPoll : public ::testing::Test {
  protected:
    void Start(std::function<void(int)> sleep) {
        bitsync::BitsyncPageEnvironment environment;
        environment.sleepMs = std::move(sleep);
        environment.runner = &worker;
        rules = std::make_unique<bitsync::BitsyncSetupRules>(cards, std::move(environment));
        rules->DisplayStatus(Locked());
        rules->SetPageShown(true);
        rules->SetExtendedChecked(true);
        poll = std::make_unique<bitsync::pollbitsyncstatusclass>(*rules);
    }
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !rules->CardCommandsPending(); }, kSettleMs));
    }
    void TearDown() override { poll.reset(); }

    HeldDeviceCards cards;
    core::PostedCallRunner results;
    panels::PageWorker worker{
        [this](std::function<void()> done) { core::PostCallToGui(&results, std::move(done)); }};
    std::unique_ptr<bitsync::BitsyncSetupRules> rules;
    std::unique_ptr<bitsync::pollbitsyncstatusclass> poll;
};

// A read that lasts 150 of the load's 10 ms waits (the page once loaded
// after 100 of them, during the read): the load comes after it.
TEST_F(BitsyncLoadAgainstPoll, ALoadWaitsForAReadHoweverLongItTakes) {
    std::atomic<int> waits{0};
    Start([&](int ms) {
        if (ms == 10 && ++waits == 150) cards.held.readGate.Release();
        std::this_thread::yield();
    });
    cards.held.readGate.Hold();
    while (!cards.held.readGate.Held()) {
        poll->Signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rules->Accept();
    Settle();
    EXPECT_EQ(cards.held.loads.load(), 1);
    EXPECT_EQ(cards.held.overlaps.load(), 0);
    EXPECT_GE(waits.load(), 150);
}

// A load asked for just as the poll is signalled, round after round, never
// meets one of its reads.
TEST_F(BitsyncLoadAgainstPoll, LoadsAndReadsNeverMeet) {
    Start([](int) { std::this_thread::yield(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int asked = 0;
    while ((asked < 200 || cards.held.linkReads.load() < 20) &&
           std::chrono::steady_clock::now() < deadline) {
        poll->Signal();
        rules->Accept();
        ++asked;
        Settle();
    }
    EXPECT_EQ(cards.held.loads.load(), asked);
    EXPECT_GE(cards.held.linkReads.load(), 1);
    EXPECT_EQ(cards.held.overlaps.load(), 0);
}

}  // namespace
}  // namespace screens::test
