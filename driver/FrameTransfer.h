#pragma once

// Moving a channel's ready block from the card into its frame buffer.

namespace driver {

class decomcardclass;

// On the card's interrupt thread: moves the channel's block by DMA (by copy
// once DMA failed twice, or with DMA off), then announces it through the
// channel's frame event unless it is the first block since the channel was
// enabled, disabled or flushed. A block that does not fit the buffer is
// never moved.
void FrameTransfer(decomcardclass& card, int channel);

}  // namespace driver
