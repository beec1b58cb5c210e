/*
 * Turns output codes into display names and splits binary digits into lines, keeping no state.
 */
#include "screens/setup/simulator/SimTexts.h"

#include "setup/CodeNames.h"

namespace screens::simulator {

// Keeps the range check below within the name table.
static_assert(setup::kShortPcmCodeNames.size() == kOutputCodes);

std::string OutputCodeName(std::int64_t code) {
    if (code >= 0 && code < kOutputCodes) {
        return std::string(setup::kShortPcmCodeNames[static_cast<std::size_t>(code)]);
    }
    return std::to_string(code);
}

std::string BinaryLines(const std::string& digits) {
    std::string lines;
    for (std::size_t at = 0; at < digits.size(); at += kBinaryDigitsPerLine) {
        // Newlines only separate: 40 digits give 32, a break, then 8.
        if (at != 0) lines += '\n';
        lines += digits.substr(at, kBinaryDigitsPerLine);
    }
    return lines;
}

}  // namespace screens::simulator
