// The main menu's enabling, visibility and check rules on a table of
// program states.

#include <gtest/gtest.h>

#include "core/app/ControllerCommand.h"
#include "core/mainwindow/MenuState.h"
#include "core/mainwindow/QuickStatusView.h"

namespace {

using namespace core::mainwindow;
using core::app::kAppBusy;
using core::app::kAppProjectLoaded;
using core::app::kAppRunning;

// One card with two streams, stand-alone, running, archives closed.
MenuStateInputs TwoStreams() {
    MenuStateInputs in;
    in.streamCount = 2;
    // BERT needs this word to be 2; the row that sets it to 0 loses only that item.
    in.openRecordFirstWord = 2;
    in.appState = kAppRunning;
    return in;
}

// Each row starts from the running two-stream state and changes one condition, or two for playback
// under the server, so a failing row points at the rule that broke.
TEST(MenuStateTest, EnablingFollowsTheProgramState) {
    struct Case {
        const char* name;
        MenuStateInputs in;
        // One column can stand for several items: live also gives the open-archive item, and flash
        // also gives start-all and stop-all.
        bool live, flash, bert, frameDump, about, editing;
    };
    // The change is applied to a fresh copy, so no row inherits another row's settings.
    auto with = [](auto change) {
        MenuStateInputs in = TwoStreams();
        change(in);
        return in;
    };
    // Playback turns off the live menus, flashing, BERT and setup editing. The server hides About,
    // and frame dump goes too only when playback and the server come together. BERT is the
    // strictest item: it also goes with no streams, in simulation, and when the program is busy or
    // has only a project loaded.
    const Case cases[] = {
        {"stand-alone, running", TwoStreams(), true, true, true, true, true, true},
        {"playback stand-alone", with([](auto& in) { in.playback = true; }), false, false, false,
         true, true, false},
        {"playback under the server", with([](auto& in) { in.playback = in.underServer = true; }),
         false, false, false, false, false, false},
        {"live under the server", with([](auto& in) { in.underServer = true; }), true, true, true,
         true, false, true},
        {"no streams", with([](auto& in) { in.streamCount = 0; }), false, true, false, false, true,
         true},
        {"simulation", with([](auto& in) { in.simulation = true; }), true, true, false, true, true,
         true},
        {"card word not 2", with([](auto& in) { in.openRecordFirstWord = 0; }), true, true, false,
         true, true, true},
        {"busy", with([](auto& in) { in.appState = kAppBusy; }), true, true, false, true, true,
         false},
        {"project loaded", with([](auto& in) { in.appState = kAppProjectLoaded; }), true, true,
         false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules object carries blink state from one Compute to the next, so each row gets its
        // own.
        MenuStateRules rules;
        const MenuState state = rules.Compute(c.in);
        EXPECT_EQ(state.liveMenusEnabled, c.live);
        EXPECT_EQ(state.openArchiveEnabled, c.live);  // archives closed
        // Closing and raw-data archiving need an open archive, which no row here has, so both stay
        // off whatever else changes.
        EXPECT_FALSE(state.closeArchiveEnabled);
        EXPECT_FALSE(state.archiveRawDataEnabled);
        EXPECT_EQ(state.flashLedsEnabled, c.flash);
        EXPECT_EQ(state.startAllEnabled, c.flash);
        EXPECT_EQ(state.stopAllEnabled, c.flash);
        EXPECT_EQ(state.bertVisible, c.bert);
        EXPECT_EQ(state.frameDumpEnabled, c.frameDump);
        EXPECT_EQ(state.aboutVisible, c.about);
        EXPECT_EQ(state.setupEditingAllowed, c.editing);
    }
}

// The stream count alone decides which of the eight per-stream items are visible, while the DMA
// marks come from separate per-stream answers.
TEST(MenuStateTest, PerStreamItemsShowTheCardsStreamsAndTheDmaMarks) {
    MenuStateInputs in = TwoStreams();
    in.dmaBypass[0] = false;
    in.dmaBypass[1] = true;  // streams 2-7: the driver did not answer
    const MenuState state = MenuStateRules().Compute(in);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state.streamItemVisible[i], i < 2) << i;
    }
    // The mark is the inverse of the bypass flag: bypass false gives a checked item, bypass true
    // an unchecked one.
    EXPECT_EQ(state.dmaChecked[0], std::optional<bool>(true));
    EXPECT_EQ(state.dmaChecked[1], std::optional<bool>(false));
    // An unanswered stream keeps an empty mark. Turning it into false would claim that DMA is
    // bypassed when nobody knows.
    EXPECT_FALSE(state.dmaChecked[2].has_value());
}

// The open and close items exclude each other, and the raw-data item and the shape follow the open
// file. The check mark needs archiving without a stop, so the last row has archiving true and
// still shows no check.
TEST(MenuStateTest, ArchiveItemsAndShapeFollowTheFilesAndArchiving) {
    struct Case {
        bool open, archiving, stopped;
        bool openItem, closeItem, dataItem, checked, shape;
    };
    const Case cases[] = {
        {false, false, false, true, false, false, false, false},
        {true, false, false, false, true, true, false, true},
        {true, true, false, false, true, true, true, true},
        // A failed write stopped an archive: not shown as archiving.
        {true, true, true, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "open " << c.open << " archiving " << c.archiving
                                        << " stopped " << c.stopped);
        MenuStateInputs in = TwoStreams();
        in.archiveOpen = c.open;
        in.archiving = c.archiving;
        in.archiveStopped = c.stopped;
        const MenuState state = MenuStateRules().Compute(in);
        EXPECT_EQ(state.openArchiveEnabled, c.openItem);
        EXPECT_EQ(state.closeArchiveEnabled, c.closeItem);
        EXPECT_EQ(state.archiveRawDataEnabled, c.dataItem);
        EXPECT_EQ(state.archiveRawDataChecked, c.checked);
        EXPECT_EQ(state.archiveShapeVisible, c.shape);
    }
}

// One rules object serves the whole test because the blink advances with each Compute call, not
// with time. A new object for each call would lose the phase and could not show the alternation.
TEST(MenuStateTest, ArchiveShapeIsRedUntilArchivingThenBlinksGreenAndYellowWhenStopped) {
    MenuStateRules rules;
    MenuStateInputs in = TwoStreams();
    in.archiveOpen = true;
    EXPECT_EQ(rules.Compute(in).archiveShapeColour, kRed);
    in.archiving = true;
    // The two calls must stay separate statements with identical inputs: only the call itself may
    // change the colour.
    const std::uint32_t first = rules.Compute(in).archiveShapeColour;
    const std::uint32_t second = rules.Compute(in).archiveShapeColour;
    EXPECT_NE(first, second);
    // Either green may come first, so the starting phase is free and only the pair of colours is
    // fixed.
    EXPECT_TRUE((first == kGreen && second == kDarkGreen) ||
                (first == kDarkGreen && second == kGreen));
    // The third call returns to the first colour, which proves a cycle of two steps.
    EXPECT_EQ(rules.Compute(in).archiveShapeColour, first);

    // Stopped by a failed write: steady yellow, not blinking.
    in.archiveStopped = true;
    // Two calls are needed here, since a single one could not tell steady yellow from one phase of
    // a blink. Archiving is still true, so the stop has to win over the blink.
    EXPECT_EQ(rules.Compute(in).archiveShapeColour, kYellow);
    EXPECT_EQ(rules.Compute(in).archiveShapeColour, kYellow);
}

}  // namespace
