#pragma once

// Programming a channel from its setup record before it starts.

namespace driver {

class decomchannelclass;

// Fits the record's block to the frame buffer and starts the decommutator.
// The format memory, the sync patterns and the other registers are the
// complete setup's own later steps.
void SendCompleteSetup(decomchannelclass& channel);

}  // namespace driver
