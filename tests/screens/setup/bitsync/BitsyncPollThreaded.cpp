// The poll thread against the page's rules: the window thread edits, loads,
// shows the status and takes the values while the poll thread reads, and
// the thread is made and destroyed again and again (the page shown and
// hidden). Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "screens/setup/bitsync/BitsyncPollThread.h"
#include "screens/setup/bitsync/BitsyncSetupRules.h"
#include "support/RecordingDevices.h"

namespace screens::test {
namespace {

using namespace std::chrono_literals;

TEST(BitsyncPollThread, ReadsWhileThePageEditsLoadsAndIsShownAndHidden) {
    RecordingDeviceCards cards;
    cards.bitsync.options.HasLinkAnalysis = 1;
    cards.bitsync.options.BitCount = 777;  // the link-analysis bit count: the clock count shown
    bitsync::BitsyncPageEnvironment environment;
    environment.sleepMs = [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    bitsync::BitsyncSetupRules rules(cards, std::move(environment));
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    rules.DisplayStatus(status);
    rules.SetExtendedChecked(true);

    bool shownValues = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int round = 0; round < 20 || (!shownValues && std::chrono::steady_clock::now() < deadline);
         ++round) {
        rules.SetPageShown(true);
        auto poll = std::make_unique<bitsync::pollbitsyncstatusclass>(rules);
        for (int tick = 0; tick < 10; ++tick) {
            poll->Signal();
            rules.DisplayStatus(status);
            rules.ChoosePatternSource(tick % 2 == 0 ? bitsync::PatternSource::Internal
                                                    : bitsync::PatternSource::Disabled);
            if (tick == 5) rules.Accept();
            rules.Refresh();
            bitsync::LinkAnalysisView view;
            if (rules.TakeLinkAnalysis(view)) {
                EXPECT_EQ(view.clockCount, "777");
                shownValues = true;
            }
            std::this_thread::sleep_for(2ms);
        }
        rules.SetPageShown(false);
        poll.reset();  // hidden: stopped and waited for
    }
    EXPECT_TRUE(shownValues);
    EXPECT_GT(cards.bitsync.linkReads.load(), 0);
    EXPECT_FALSE(rules.Loading());
}

TEST(BitsyncPollThread, NothingIsReadWhileTheExtendedViewIsClosed) {
    RecordingDeviceCards cards;
    cards.bitsync.options.HasLinkAnalysis = 1;
    bitsync::BitsyncSetupRules rules(cards, {});
    rules.SetPageShown(true);
    rules.SetExtendedChecked(false);
    {
        bitsync::pollbitsyncstatusclass poll(rules);
        for (int tick = 0; tick < 10; ++tick) {
            poll.Signal();
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_EQ(cards.bitsync.linkReads.load(), 0);
    bitsync::LinkAnalysisView view;
    EXPECT_FALSE(rules.TakeLinkAnalysis(view));
}

}  // namespace
}  // namespace screens::test
