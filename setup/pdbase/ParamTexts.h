#pragma once

// The texts of a parameter database: identifiers, file names, access codes,
// and the terminating zeros that files are not trusted to hold.

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/pdbase/ParamRecord.h"
#include "setup/pdbase/PdbaseHeader.h"

namespace setup {

inline constexpr int kParamIdentifierLength = 18;

// Spaces removed, upper case, only A-Z, 0-9 and '_' kept, padded with spaces
// or cut to 18 characters; a leading digit becomes '_'.
// "1st stage-temp" gives "_STSTAGETEMP      ".
std::string MakeParamIdentifier(std::string_view text);

// The record twin of a database file name: the text before the first ".PDB"
// (or else ".PBIN") + ".PBIN"; empty when the name has neither. Case counts.
std::string ResolvePdbaseFileName(std::string_view name);

// The bits 0..3 of the code.
std::uint32_t AccessCodeMaskToSet(std::uint32_t code);

// 1 when the code shares a bit with the mask and every bit 0..3 of the code
// is in the mask.
std::uint8_t AccessFlagFor(std::uint32_t code, std::uint32_t mask);

// The program-wide access mask; empty, so every record loads with flag 0.
inline constexpr std::uint32_t kParamAccessMask = 0;

// Files may fill a text field to its end; the last byte of every field that
// must hold a zero is made one when it has none (the description may be full).
void TerminateTexts(ParamRecord& record);
void TerminateTexts(PdbaseHeader& header);

}  // namespace setup
