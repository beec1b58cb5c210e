#pragma once

// Checking a caller's decommutator setup against its card and loading it
// into a channel.

#include <cstdint>
#include <string>

#include "driver/format/DecomSetupValidation.h"
#include "setup/DecomSetupRecord.h"

namespace driver {

class decomcardclass;

// The daughter-device kind of the channel's position, which sets the
// limits of its setups.
std::int32_t DaughterDeviceKind(const decomcardclass& card, int channel);

// The body of OrvaneDecomLoadSetupAndStart on a guarded card and channel.
// A record the validation corrects into a valid one is loaded; one that
// stays invalid is refused with its validation code and the channel keeps
// its setup. Otherwise 0, or 27 when the card's load failed; the caller's
// record receives the channel's, with every correction and computed size.
std::int32_t LoadDecomSetupAndStart(decomcardclass& card, int channel,
                                    setup::DecomSetupRecord& record);

}  // namespace driver

// The export: the channel guard, then LoadDecomSetupAndStart.
extern "C" std::int32_t OrvaneDecomLoadSetupAndStart(std::int32_t card, std::uint8_t channel,
                                                     setup::DecomSetupRecord* record);
