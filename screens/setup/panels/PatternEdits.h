#pragma once

// The frame-sync pattern edits the decommutator and simulator pages share:
// the radix a new length calls for, the pattern text asked for until it is
// valid, and a radix button's conversion.

#include <cstdint>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/SetupPrompts.h"

namespace screens::panels {

inline constexpr char kInputPatternCaption[] = "Input Pattern";
inline constexpr char kInvalidInputCaption[] = "INVALID INPUT";

// The button to check after the length changed: hex needs a multiple of 4
// bits and octal of 3, else octal, hex or binary in that order of choice.
std::uint32_t RadixForLength(std::uint32_t radix, std::int64_t length);

// Stores the length's standard pattern in the field's radix, when there is one.
void StoreStandardPattern(const PatternField& field, std::int64_t length);

// Asks until the text is valid in the radix ("INVALID INPUT" between); false
// when cancelled. `text` starts as the proposal.
bool AskPatternText(SetupPrompts& prompts, const std::string& prompt, std::uint32_t radix,
                    std::string& text);

// A radix button clicked: first, when `checkDontCare`, the don't-care check
// (which tells the operator), then the conversion under the update thread's
// turn. Returns the radix the field holds afterwards, which is the button
// to show checked: the clicked one when the pattern was converted, else the
// stored one (don't-care digits, or a text that does not read in its
// radix), so the buttons never say another radix than the record.
// `converted` tells whether the field was rewritten.
std::uint32_t ClickPatternRadix(const PatternField& field, std::uint32_t radix, bool checkDontCare,
                                common::CommandTurn* turn, bool& converted);

// "HEX", "BINARY" or "OCTAL" for a stored radix (2 and above are hex).
const char* PatternRadixWord(std::uint32_t radix);

}  // namespace screens::panels
