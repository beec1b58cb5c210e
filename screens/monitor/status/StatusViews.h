#pragma once

// Every stream's status panel view from the card client and the data-ready
// threads. Runs on the update thread, in the card client's poll turn, after
// the status poll; the GUI thread only applies the result.

#include <array>

#include "core/cards/StatusArea.h"
#include "screens/monitor/status/StatusPanelView.h"

namespace core::cards {
class progcardclass;
struct StreamBlock;
}  // namespace core::cards
namespace core::dataready {
class dlldrdyclass;
class DataReadyThreads;
}  // namespace core::dataready

namespace screens::status {

using StatusViews = std::array<StatusPanelView, core::cards::kMaxStreams>;

// What the panel of a stream reads: its block and, when it has one, its
// data-ready thread.
StatusPanelInputs StatusInputsOf(const core::cards::StreamBlock& block,
                                 const core::dataready::dlldrdyclass* thread);

// The card's streams; views of other streams are left as they are.
void ComputeStatusViews(core::cards::progcardclass& cards,
                        const core::dataready::DataReadyThreads& threads, StatusViews& views);

}  // namespace screens::status
