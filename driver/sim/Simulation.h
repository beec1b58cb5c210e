#pragma once

// Simulated cards: card objects without hardware, channel A only, each
// with its frame buffer and event, numbered like real streams.

#include <cstdint>

namespace driver {

// Makes `requested` cards (2 when 0 or less, at most the 8 the tables hold),
// numbers their streams and writes the card report.
void CreateSimulatedCards(std::int32_t requested);

// Stops what feeds the simulated channels, then frees outputs and cards.
void DestroySimulatedCards();

}  // namespace driver
