/*
 * Carries out the operator's edits of a sync pattern through a PatternField, which points at the
 * radix and text to change. Edits that cannot be made leave the stored pattern alone.
 */
#include "screens/setup/panels/PatternEdits.h"

#include <algorithm>

#include "platform/UiHooks.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "setup/PatternText.h"

namespace screens::panels {

// Hex at 33 bits becomes octal, hex at 25 bits binary, and octal at 32 bits hex. Binary fits every
// length and stays.
std::uint32_t RadixForLength(std::uint32_t radix, std::int64_t length) {
    if (radix == setup::kRadixHex && length % 4 != 0) {
        return length % 3 == 0 ? setup::kRadixOctal : setup::kRadixBinary;
    }
    if (radix == setup::kRadixOctal && length % 3 != 0) {
        return length % 4 == 0 ? setup::kRadixHex : setup::kRadixBinary;
    }
    return radix;
}

void StoreStandardPattern(const PatternField& field, std::int64_t length) {
    std::string standard;
    if (setup::StandardSyncPattern(static_cast<int>(length), *field.radix, standard)) {
        field.StoreText(standard);
    }
}

bool AskPatternText(SetupPrompts& prompts, const std::string& prompt, std::uint32_t radix,
                    std::string& text) {
    for (;;) {
        if (!prompts.AskText(kInputPatternCaption, prompt, text)) return false;
        if (PatternTextIsValid(radix, text)) return true;
        platform::ShowMessageBox(
            std::string("INPUT IS NOT A VALID ") + PatternRadixWord(radix) + " VALUE",
            kInvalidInputCaption, platform::kMbOk | platform::kMbIconExclamation);
    }
}

std::uint32_t ClickPatternRadix(const PatternField& field, std::uint32_t radix, bool checkDontCare,
                                common::CommandTurn* turn, bool& converted) {
    converted = false;
    // Radix values above 2 count as hex, so the result is always 0, 1 or 2.
    const std::uint32_t stored = std::min<std::uint32_t>(*field.radix, setup::kRadixHex);
    if (checkDontCare && CheckDontCareBits(field.Text())) return stored;
    // Taken only after the don't-care message, so the turn is not held while the operator reads
    // it.
    const TurnScope edit(turn);
    PatternViews views;
    // On failure the radix and text are both still the old pair.
    if (!ConvertPatternRadix(*field.radix, field.length, field.Text(), views)) return stored;
    SetPatternText(field, radix, views);
    converted = true;
    return radix;
}

const char* PatternRadixWord(std::uint32_t radix) {
    static constexpr const char* kWords[] = {"BINARY", "OCTAL", "HEX"};
    return kWords[std::min<std::uint32_t>(radix, setup::kRadixHex)];
}

}  // namespace screens::panels
