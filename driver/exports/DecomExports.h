#pragma once

// The decommutator channel exports: interrupt control, frame-lock, status
// and clock reads, transfer statistics, input code, dump and flush. Each
// runs the channel guard (CallGuards.h) and answers its status: 0 success,
// 27 a failed card operation or a missing out-pointer. In simulation the
// interrupt controls start and stop the card's simulator data thread.

#include <cstdint>

#include "driver/card/ThreadStatsRecord.h"
#include "platform/Export.h"

extern "C" {

// Every channel of every card, after the card guard of each; in simulation
// every simulated stream. Start answers the last setup validation code.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomStartAllInterrupts();
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomStopAllInterrupts();

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomEnableInterrupts(std::int32_t card,
                                                              std::uint8_t channel);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomDisableInterrupts(std::int32_t card,
                                                               std::uint8_t channel);
// Codes outside 0-18 are sent as 0, as the setup validation corrects them.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSetPcmInputCode(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::int32_t code);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomDumpLastFrameBuffers(std::int32_t card,
                                                                  std::uint8_t channel);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomFlushFrameBuffers(std::int32_t card,
                                                               std::uint8_t channel);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomGetThreadStats(std::int32_t card, std::uint8_t channel,
                                                            driver::ThreadStatsRecord* stats);
// Lock states 0 VERIFY, 1 SEARCH, 2 LOCK. Also publishes them to the
// stream's shared-memory output.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomGetFrameLockState(
    std::int32_t card, std::uint8_t channel, std::int32_t* major, std::int32_t* minor,
    std::uint8_t* validClock, std::uint8_t* polarityInverted);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomGetStatusValue(std::int32_t card, std::uint8_t channel,
                                                            std::uint16_t* value);
// The card's bit clock count; a second read within a second answers 27. In
// simulation the simulated stream's bit rate, the count a one-second gate
// would see.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomGetClockCounter(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::uint32_t* count,
                                                             std::uint8_t* overflow);
}
