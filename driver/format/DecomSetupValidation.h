#pragma once

// The driver library's check of a decommutator setup before it reaches a
// channel. Its steps, reasons and repairs are the program's
// (setup::ValidateDecomSetup); its texts are its own, and so is where it
// lets the subframe-ID word sit against a leading sync pattern.

#include <cstdint>
#include <string>

#include "setup/DecomSetupRecord.h"

namespace driver {

// The subframe-ID word lies no further than the last word of the frame.
bool ReportSfidBeyondFrame(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& reason);

// The subframe-ID word against the s words the sync pattern covers: counting
// up behind a leading pattern it needs a word number of at least
// firstFrame + s, counting down at least s; before a trailing pattern at
// most wordsPerFrame - s.
bool CheckSfidPosition(std::int64_t patternLength, std::int64_t commonWordLength,
                       std::int64_t sfidWord, std::int64_t wordsPerFrame, std::int64_t firstFrame,
                       bool patternLeads, bool countsUp, std::string& reason);

// Checks and corrects the record in place for the card kind (the channel's
// daughter-device kind; the limits are those of setup::LimitsForCardKind).
// True when valid; otherwise the reason code (0 when a corrupt record was
// reset to its defaults) and the operator's text, empty unless a check
// failed. `code` may be null.
bool ValidateDecomSetupDriver(std::int32_t cardKind, setup::DecomSetupRecord* record,
                              std::int32_t* code, std::string& reason);

}  // namespace driver
