#pragma once

// The Tarn daughter card's exports: the byte link and register access the
// bit-sync library binds by name, the library's own Tarn commands (PCM
// output, input routing), and the client-block exports for a Tarn reached
// through a controlling server's shared memory. The card index comes first;
// each answers 1 for success and 0 for failure. They run no argument guard,
// but a card index without a card object, or a card without a channel-A
// daughter object, answers 0 without touching anything. Simulated cards
// have no Tarn: every export answers 0 in simulation mode.

#include <cstdint>

#include "platform/Export.h"

extern "C" {

// One byte from the Tarn link (500 polls 1 ms apart).
ORVANE_MODULE_EXPORT std::uint8_t TarnReadByte(std::int32_t card, std::uint8_t* byte);
// One byte onto the link (1,000 polls 1 ms apart for room).
ORVANE_MODULE_EXPORT std::uint8_t TarnWriteByte(std::int32_t card, std::uint8_t byte);
// Channel A's daughter register 0-63.
ORVANE_MODULE_EXPORT std::uint8_t TarnWriteReg(std::int32_t card, std::uint8_t reg,
                                               std::uint8_t value);
ORVANE_MODULE_EXPORT std::uint8_t TarnReadReg(std::int32_t card, std::uint8_t reg,
                                              std::uint8_t* value);
// 1 when the card's channel-A daughter card was found to be a Tarn.
ORVANE_MODULE_EXPORT std::uint8_t TarnIsTarnCard(std::int32_t card);

// Client-block exports; `link` is the client's link index, 0 or 1. Without a
// client block (the library never maps one itself) they answer 0 and leave
// their outputs alone.
ORVANE_MODULE_EXPORT std::uint8_t TarnLoadBitsync(std::int32_t card, std::int32_t link);
// 2 when the link's client word is non-zero, else 1.
ORVANE_MODULE_EXPORT std::uint8_t TarnGetBitSyncStatus(std::int32_t card, std::int32_t link,
                                                       std::int32_t* status);
ORVANE_MODULE_EXPORT std::uint8_t TarnSetSysParams(std::int32_t card, std::int32_t link,
                                                   std::int32_t p1, std::int32_t p3,
                                                   std::int32_t p4, std::int32_t p5);
ORVANE_MODULE_EXPORT std::uint8_t TarnSetFrameLockState(std::int32_t card, std::int32_t link,
                                                        std::int32_t unused, std::int32_t state,
                                                        std::uint8_t flagA, std::uint8_t flagB,
                                                        std::int32_t value, std::uint64_t value64);
// low32 := the low 32 bits of the link's 64-bit client value, bits32to39 := its bits 32-39.
ORVANE_MODULE_EXPORT std::uint8_t TarnGetClientParams(std::int32_t card, std::int32_t link,
                                                      std::int32_t* low32,
                                                      std::uint8_t* bits32to39);

// The Tarn's PCM output selector 0-2 and its value; the card must carry a
// Tarn (else 0 without link traffic).
ORVANE_MODULE_EXPORT std::uint8_t SetTARNPCMOutput(std::int32_t card, std::int32_t unused,
                                                   std::int32_t selector, std::uint8_t value);
// Routes input 0-3 to decommutator channel 0 or 1 through the Tarn; the card
// must carry a Tarn.
ORVANE_MODULE_EXPORT std::uint8_t SetORVAInputRoutingSelection(std::int32_t card,
                                                               std::int32_t unused,
                                                               std::int32_t channel,
                                                               std::int32_t input);
}
