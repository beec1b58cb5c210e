#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/DecomSetupRecord.h"
#include "setup/SetupChecks.h"
#include "setup/SimSetupRecord.h"

namespace setup {

// Reasons of the validators; the card status texts carry the same numbers.
enum ValidationReason : std::int32_t {
    kReasonAccepted = 0,  // also: the record was corrupt and now holds its defaults
    kReasonSyncPattern = 10,
    kReasonWordsPerFrame = 11,
    kReasonSubframeCount = 12,
    kReasonSfidBeyondFrame = 13,
    kReasonSfidPlacement = 14,
    kReasonSfidStartBit = 15,
    kReasonUrcPattern = 16,
    kReasonFramesPerInterrupt = 17,
    kReasonSimSyncPattern = 18,
    kReasonSimWordsPerFrame = 19,
    kReasonSimSubframeCount = 20,
    kReasonSimSfidBeyondFrame = 21,
    kReasonSimSfidPlacement = 22,
    kReasonSimSfidStartBit = 23,
};

// Checks a decommutator setup against the card kind's limits before it is
// loaded or accepted from a file, repairing in place what is plainly out of
// range: an unknown input code becomes 0, a setup without subframes gets its
// subframe fields set to match, too many frames per interrupt become the most
// that fit, and an invalid subframe direction (a corrupt record) resets the
// whole record to its defaults (false, reason 0). Otherwise false with the
// reason and the operator's text at the first check that fails.
bool ValidateDecomSetup(std::int32_t cardKind, DecomSetupRecord& record, std::int32_t& reason,
                        std::string& text);

// In major frame mode a block holds one major frame: the stream's load
// takes the frames per interrupt from the subframe count (a 16-bit copy),
// whatever the record held. A record is checked as it will be loaded.
void ApplyMajorFrameMode(DecomSetupRecord& record);

// Where the driver library's check of a decommutator setup differs from the
// program's: the corruption line, how numbers are written into the texts,
// and the subframe-ID word's checks against the frame (reason 13) and the
// sync pattern (reason 14, run only with a sync method). The steps, their
// order, reasons and repairs are the same on both sides.
struct DecomValidationRules {
    std::string_view corruptionText;
    NumberText number;
    bool (*sfidWord)(const DecomSetupRecord& record, std::string& text);
    bool (*sfidPlacement)(const DecomSetupRecord& record, std::string& text);
};

// ValidateDecomSetup with the given rules; the text is left as it was when
// a corrupt record is reset.
bool ValidateDecomSetup(const DecomValidationRules& rules, std::int32_t cardKind,
                        DecomSetupRecord& record, std::int32_t& reason, std::string& text);

// Checks a simulator setup the same way. An enumeration, the bit rate, the
// output code or a wave form out of range means a corrupt record: it is reset
// to its defaults (the stream's user waves are not touched) and false is
// returned with reason 0.
bool ValidateSimSetup(std::int32_t cardKind, SimSetupRecord& record, std::int32_t& reason,
                      std::string& text);

}  // namespace setup
