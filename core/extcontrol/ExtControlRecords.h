#pragma once

// Whether a setup record a controller left in the block may reach the card.
// The records come from another process: every field that selects a table
// entry or a card mode is range-checked, and one out of range refuses the
// whole record (nothing is clamped, so the controller learns of it). Each
// check is false with the reason as operator text.

#include <cstdint>
#include <string>

#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/WendRecords.h"

namespace core::extcontrol {

// The decommutator check of a setup loaded from a file, against the limits
// of `cardKind`: the daughter-device kind of the stream's channel, which the
// driver library checks the load against. True only for a record the card
// takes as sent, with nothing refused or cut. Like the file's check, it
// repairs plain slips in place (an unknown input code, too many frames per
// interrupt). In major frame mode the frames per interrupt checked are the
// subframe count, as the stream's load sets them.
bool CheckDecomRecord(setup::DecomSetupRecord& record, std::int32_t cardKind, std::string& text);

// `model` is the stream's bit synchronizer: a record for another model is
// refused, as are bandwidth codes outside the model's range.
bool CheckBitsyncRecord(const setup::BitsyncSetupRecord& record, std::uint32_t model,
                        std::string& text);

bool CheckIrigRecord(const setup::IrigSetupRecord& record, std::string& text);

// Refuses what the setup file's reader would have to limit, and input and
// output codes outside their name tables.
bool CheckWendRecord(const setup::WendSetupRecord& record, std::string& text);

}  // namespace core::extcontrol
