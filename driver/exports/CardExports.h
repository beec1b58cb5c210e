#pragma once

// The card-level exports: the first calls a process makes after loading the
// library (version, card count, modes, OpenRecord), and the per-card bridge
// reset, DMA choice, LEDs and board numbers. Each answers a status code
// (0 success, CallGuards.h); a null out-pointer answers 27.

#include <cstdint>

#include "driver/exports/CardOpenRecord.h"
#include "platform/Export.h"

extern "C" {

// Copies "3.08" with its terminating zero (5 bytes).
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetDllVersion(char* version);
ORVANE_MODULE_EXPORT std::int32_t OrvaneCountPciCards(std::int32_t* count,
                                                      std::uint8_t* needsReboot);
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetSimulateMode(std::uint8_t* simulate);
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetSharedMemOutput(std::uint8_t* sharedMem);
// Fills the record and opens the library's guarded exports; 30 when a card
// must be rebooted (the record untouched). A second open stops every
// channel's interrupts first.
ORVANE_MODULE_EXPORT std::int32_t OrvaneOpen(driver::CardOpenRecord* record);

// The all-channel stop, the card's bridge reset, the all-channel start; in
// simulation that pauses and resumes every simulated stream.
ORVANE_MODULE_EXPORT std::int32_t OrvaneResetPlxChip(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t OrvaneSetBypassDma(std::int32_t card, char bypass);
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetIfBypassDma(std::int32_t card, std::uint8_t* bypass);
ORVANE_MODULE_EXPORT std::int32_t OrvaneSetCardLedsOn(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t OrvaneSetCardLedsOff(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t OrvaneSetCardLedsNormal(std::int32_t card);
// Unguarded by open; a card index outside the cards answers 3.
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetRevNoAndSerNo(std::int32_t card, std::int32_t* revision,
                                                         std::int32_t* serial);
}
