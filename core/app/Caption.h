#pragma once

#include <string>

namespace core::app {

inline constexpr const char* kProgramName = "Orvane";
inline constexpr const char* kProgramVersion = "2.48";

struct CaptionState {
    std::string variant;  // the driver library's variant text ("/uSoft-32")
    bool haveCards = false;  // the card client exists
    bool playback = false;
    bool simulation = false;
    bool blinkPhase = false;
    int shownStreams = 0;
    bool sharedMemOutput = false;
};

// "Orvane Ver 2.48/uSoft-32 (Decom)", then "  SIMULATION" in blink phase 1
// of a simulated card, " PLAYBACK" in playback, and " NO CARDS INSTALLED"
// with no stream shown, else " [Shared Mem Enabled]" while frames go to
// shared memory.
std::string CaptionText(const CaptionState& state);

}  // namespace core::app
