// The LED-flash item's count and the status-word log line.

#include <gtest/gtest.h>

#include "core/cards/CardClient.h"
#include "core/mainwindow/MenuActions.h"

namespace {

using namespace core::mainwindow;

// Two table tests pin the results of two functions behind the main menu, one giving the LED-flash
// count after a click and one the log text for a status word. A click on an idle or finished count
// gives 0, where a flash begins, and a click on any listed count from 0 to 100 gives 100, the last
// step.
TEST(MenuActionsTest, FlashItemStartsAFlashOrEndsTheRunningOne) {
    struct Case {
        std::int32_t before, after;
    };
    const Case cases[] = {
        {core::cards::kLedIdle, 0},  // idle: a flash starts
        {101, 0},                    // finished, not yet reset
        {0, 100},                    // flashing: it ends at its next step
        {57, 100},
        {100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LedFlashCountAfterClick(c.before), c.after) << c.before;
    }
}

// The rows agree with two-bit frame fields that read YES at 2: 0x0006 has 2 in its lowest pair
// (Minor YES) and 1 in the next (Major NO). The text ends with the whole word in decimal.
TEST(MenuActionsTest, StatusWordTextNamesEachBit) {
    struct Case {
        std::uint16_t value;
        const char* text;
    };
    const Case cases[] = {
        {0x000A,
         "Major: YES  Minor: YES  Has Clock: YES  Pol Inverted: NO  XSTAT: NO  "
         "Interrupt: NO  10"},
        {0x0010,
         "Major: NO  Minor: NO  Has Clock: NO  Pol Inverted: NO  XSTAT: NO  "
         "Interrupt: NO  16"},
        {0x00E7,
         "Major: NO  Minor: NO  Has Clock: YES  Pol Inverted: YES  XSTAT: YES  "
         "Interrupt: YES  231"},
        {0x0006,
         "Major: NO  Minor: YES  Has Clock: YES  Pol Inverted: NO  XSTAT: NO  "
         "Interrupt: NO  6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusWordText(c.value), c.text) << c.value;
    }
}

}  // namespace
