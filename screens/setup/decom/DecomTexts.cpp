/*
 * Turns stored codes into display words, giving an index outside its table back as digits rather
 * than reading past the end.
 */
#include "screens/setup/decom/DecomTexts.h"

namespace screens::decom {

std::string NameOf(NameTable table, std::int64_t index) {
    if (index >= 0 && index < static_cast<std::int64_t>(table.size())) {
        return table[static_cast<std::size_t>(index)];
    }
    return std::to_string(index);
}

std::string TarnRoutingName(std::int64_t selection, int bitsyncChannel) {
    std::string name = NameOf(kTarnRoutingNames, selection);
    // Of the routing captions only this one takes the channel: 2 gives "Bit Sync Ch2".
    if (selection == 1) name += std::to_string(bitsyncChannel);
    return name;
}

const char* RadixWord(std::uint32_t radix) { return kRadixWords[radix < 2 ? radix : 2]; }

}  // namespace screens::decom
