#pragma once

// Every stream's strip view from the card client: live from the stream
// blocks (reading each IRIG reader's time now), in playback from the
// status area's published values. Runs on the update thread after the
// status poll; the GUI thread only applies the result.

#include <array>

#include "core/cards/StatusArea.h"
#include "core/mainwindow/QuickStatusView.h"

namespace core::cards {
class progcardclass;
}

namespace core::mainwindow {

using StripViews = std::array<StripView, cards::kMaxStreams>;

// Live: the card's streams; playback: all 8 channel blocks. Views of other
// streams are left as they are.
void ComputeStripViews(cards::progcardclass& cards, bool playback, StripViews& views);

}  // namespace core::mainwindow
