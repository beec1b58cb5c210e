#pragma once

// The card interrupt: what runs on a card's interrupt wait thread each time
// the card interrupts.

#include "driver/bridge/P9080Bridge.h"

namespace driver {

// Reads the kernel plug-in's channel records, counts lost interrupts,
// acknowledges each pending channel and transfers each ready block.
void InterruptDispatch(int cardIndex, const InterruptHandlerBlock& block);

// The card's own callback, which dispatches for its card index; none for an
// index beyond the card table.
BridgeInterruptHandler CardInterruptCallback(int cardIndex);

}  // namespace driver
