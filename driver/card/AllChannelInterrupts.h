#pragma once

// The two card-wide operations around a bridge reset or a second open:
// every channel's frame interrupt off, and every channel reloaded from its
// own setup and started again.

#include <cstdint>

namespace driver {

// Channel B then A of every card; nothing in simulation.
void StopAllChannelInterrupts();

// Channel A then B of every card: the channel's setup is validated, then
// loaded and started. A channel whose setup fails validation stays stopped;
// `code` receives the last validation status (0 when all passed).
void StartAllChannelInterrupts(std::int32_t* code);

}  // namespace driver
