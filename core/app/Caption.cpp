/*
 * Builds the caption by appending to one string in a fixed order: name, version and variant, then
 * mode, then stream state.
 */
#include "core/app/Caption.h"

namespace core::app {

std::string CaptionText(const CaptionState& state) {
    std::string caption =
        std::string(kProgramName) + " Ver " + kProgramVersion + state.variant + " (Decom)";
    if (state.haveCards && !state.playback) {
        if (state.simulation && state.blinkPhase) caption += "  SIMULATION";
    } else if (state.playback) {
        caption += " PLAYBACK";
    }
    // A count below 1 also hides the shared memory note.
    if (state.shownStreams < 1) {
        caption += " NO CARDS INSTALLED";
    } else if (state.sharedMemOutput) {
        caption += " [Shared Mem Enabled]";
    }
    return caption;
}

}  // namespace core::app
