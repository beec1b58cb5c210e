#pragma once

// The PCM simulator exports: check and load a simulator setup (with the
// five user waves), load only the word values, and the underflow, start
// data, premodulation filter and deviation controls. Each runs the channel
// guard (CallGuards.h); 0 success, 27 a failed card operation, a missing
// simulator or a missing argument. In simulation a load goes to the card's
// simulator data thread and the register controls answer 0 untouched.

#include <cstdint>

#include "platform/Export.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace driver {
inline constexpr std::int32_t kStatusSimUnderflow = 25;
}

extern "C" {

// Checks and corrects the record in place: 0 when it may be loaded, else
// the reason code (18-24), or 27 for a record that was beyond repair and now
// holds the defaults.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimValidateSetupParams(std::int32_t card,
                                                                    std::uint8_t channel,
                                                                    setup::SimSetupRecord* record);
// 25 while the simulator reports an underflow.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimGetUnderflow(std::int32_t card,
                                                             std::uint8_t channel);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimResetStartData(std::int32_t card,
                                                               std::uint8_t channel);
// A record that fails the check is not loaded and answers as the check does;
// the caller's record receives the loaded (or corrected) one.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimLoadSetup(std::int32_t card, std::uint8_t channel,
                                                          setup::SimSetupRecord* record);
// As OrvaneDecomSimLoadSetup, with the five user waves (null: keep the
// simulator's), copied back with the record. A non-zero `hold` (the caller's
// loading-held flag) loads the record with bit rate 0, the simulator stopped:
// the rate is not checked, the rest of the record is, and it is kept.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimLoadSetup2(std::int32_t card, std::uint8_t channel,
                                                           setup::SimSetupRecord* record,
                                                           setup::UserDefWaveRecord* waves,
                                                           std::uint8_t hold);
// Takes the whole record unchecked but sends only the words' fixed values.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimLoadWordValuesOnly(std::int32_t card,
                                                                   std::uint8_t channel,
                                                                   setup::SimSetupRecord* record);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimSetPremodFilterSelection(std::int32_t card,
                                                                         std::uint8_t channel,
                                                                         std::int32_t* selection);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomSimSetDeviation(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::int32_t* deviation);
}
