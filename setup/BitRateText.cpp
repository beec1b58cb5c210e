/*
 * Formats a rate by splitting its decimal text at the point and trimming only the fraction, so
 * zeros in the integer part survive.
 */
#include "setup/BitRateText.h"

#include "common/NumberText.h"
#include "common/TextEdit.h"

namespace setup {

std::string BitRateText(std::uint32_t bitRate) {
    std::string text = common::FloatToText(9, 9, bitRate * 1.0e-6);
    // A decimal comma would otherwise defeat the split below.
    common::ReplaceChar(text, ',', '.', false);
    std::string integerPart = common::TextBefore(text, ".");
    std::string fraction = common::TextAfter(text, ".");
    if (integerPart.empty() && fraction.empty()) {
        integerPart = text;  // no point within the first nine characters
    }
    // "024000" becomes "024"; an all-zero fraction becomes empty and prints as "0".
    common::TrimRightChar(fraction, '0');
    return integerPart + "." + (fraction.empty() ? std::string("0") : fraction) + " Mbps";
}

}  // namespace setup
