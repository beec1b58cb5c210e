#pragma once

// The Wend demodulator's exports. They always serve channel position A,
// whose daughter card must carry the demodulator (guard code 52 otherwise).
// In simulation each answers 0 with its record untouched.

#include <cstdint>

#include "platform/Export.h"
#include "setup/WendRecords.h"

namespace driver {

class decomcardclass;

// Channel A's input and output codes from a setup the demodulator took
// (when channel A is usable, outside simulation).
void ApplyWendCodes(decomcardclass& card, const setup::WendSetupRecord& setup);

}  // namespace driver

extern "C" {

// 52 when the reset does not reach the demodulator.
ORVANE_MODULE_EXPORT std::int32_t OrvaneSendWendResetCmd(std::int32_t card);
// The kept status when the last successful read is less than 1.0 s old,
// else a fresh read (52 when it fails, the record then untouched).
ORVANE_MODULE_EXPORT std::int32_t OrvaneGetWendStatus(std::int32_t card,
                                                      setup::WendStatusRecord* status);
// Sends the setup; the clamped bit rate and AUTO for an unused FM index come
// back in the record. On success channel A takes the setup's input and
// output codes. 52 when the demodulator does not take it.
ORVANE_MODULE_EXPORT std::int32_t OrvaneLoadWendSetup(std::int32_t card,
                                                      setup::WendSetupRecord* setup);
}
