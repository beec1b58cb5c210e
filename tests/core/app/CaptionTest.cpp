/*
 * Runs six caption states through CaptionText and compares the whole title, so the spacing between
 * its parts is checked too.
 */
#include "core/app/Caption.h"

#include <gtest/gtest.h>

namespace {

using core::app::CaptionState;

TEST(CaptionTest, VariantBlinkPlaybackAndCards) {
    // The second and third rows differ in the fifth value alone, and SIMULATION goes with it.
    // Playback hides SIMULATION in the fourth, and no cards hides the shared memory note in the
    // fifth.
    const struct {
        CaptionState state;
        const char* caption;
    } cases[] = {
        {{"/uSoft-32", true, false, false, false, 2, false}, "Orvane Ver 2.48/uSoft-32 (Decom)"},
        {{"/Debug-64", true, false, true, true, 1, false},
         "Orvane Ver 2.48/Debug-64 (Decom)  SIMULATION"},
        {{"/Debug-64", true, false, true, false, 1, false}, "Orvane Ver 2.48/Debug-64 (Decom)"},
        {{"", true, true, true, true, 3, false}, "Orvane Ver 2.48 (Decom) PLAYBACK"},
        {{"", true, false, false, false, 0, true}, "Orvane Ver 2.48 (Decom) NO CARDS INSTALLED"},
        {{"/uSoft-32", true, false, true, true, 2, true},
         "Orvane Ver 2.48/uSoft-32 (Decom)  SIMULATION [Shared Mem Enabled]"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::app::CaptionText(c.state), c.caption);
}

}  // namespace
