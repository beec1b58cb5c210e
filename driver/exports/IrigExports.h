#pragma once

// The IRIG exports: reader status and time, the setup load, the seeding of
// reader and generator, and their track modes. Each runs the channel guard
// (CallGuards.h); 0 success, 27 a failed card operation, a missing argument
// or a channel without an IRIG unit. In simulation the status and time come
// from the library (status 1, the local time of year) and the rest answer 0.

#include <cstdint>

#include "platform/Export.h"
#include "setup/IrigSetupRecord.h"

extern "C" {

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigGetStatus(std::int32_t card, std::uint8_t channel,
                                                           std::int32_t* status);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigGetNowTime(std::int32_t card, std::uint8_t channel,
                                                            double* secondsOfYear);
// Copies the record in, programs the unit and copies the record back.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigLoadSetup(std::int32_t card, std::uint8_t channel,
                                                           setup::IrigSetupRecord* record);
// A negative time seeds the time now.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigSeedTime(std::int32_t card, std::uint8_t channel,
                                                          double secondsOfYear);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigSeedGenTime(std::int32_t card,
                                                             std::uint8_t channel,
                                                             double secondsOfYear);
// Modes 0 real time, 1 half rate, 2 twice rate; the unit is reprogrammed
// only when the mode changes.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigSetTrackMode(std::int32_t card,
                                                              std::uint8_t channel,
                                                              std::uint32_t mode);
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomIrigSetGenTrackMode(std::int32_t card,
                                                                 std::uint8_t channel,
                                                                 std::uint32_t mode);

}  // extern "C"
