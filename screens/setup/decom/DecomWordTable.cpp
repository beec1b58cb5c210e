/*
 * Holds a working copy of the per-word entries, so edits stay here until CopyOut writes them back.
 * SetUp sizes the entries and the selection together, which lets one word index serve both. Apply
 * changes the selected words and CellText turns an entry into the grid's text.
 */
#include "screens/setup/decom/DecomWordTable.h"

#include <algorithm>
#include <cstring>

namespace screens::decom {
namespace {

constexpr const char* kBitOrderTexts[] = {"MSB FIRST", "LSB FIRST"};
constexpr const char* kMasterSlaveTexts[] = {"MASTER", "SLAVE"};
constexpr const char* kPassRejectTexts[] = {"PASS", "REJECT"};

}  // namespace

void DecomWordTable::SetUp(const setup::DecomWordEntry* entries, int count) {
    // A negative count gives an empty table, and one above kDecomWordEntries is cut to it.
    const int held = std::clamp(count, 0, setup::kDecomWordEntries);
    entries_.assign(entries, entries + held);
    selection_.Reset(held);
}

void DecomWordTable::CopyOut(setup::DecomWordEntry* destination) const {
    // The destination needs room for Count() entries, as no size is passed in.
    std::memcpy(destination, entries_.data(), entries_.size() * sizeof(setup::DecomWordEntry));
}

DecomWordTable::Range DecomWordTable::Apply(WordAttribute attribute, std::uint32_t value) {
    // Set before the loop, so it becomes true even when no word is selected.
    changed_ = true;
    Range touched;
    for (int word = 0; word < Count(); ++word) {
        if (!Selected(word)) continue;
        setup::DecomWordEntry& entry = entries_[static_cast<std::size_t>(word)];
        // Only 1 sets a flag; 0, 2 or any other value clears it.
        const std::uint8_t flag = value == 1 ? 1 : 0;
        switch (attribute) {
            case WordAttribute::WordLength:
                // A length of 2 is stored as 3 and 20 as 16.
                entry.WordLen = std::clamp<std::uint32_t>(value, 3, 16);
                break;
            case WordAttribute::BitOrder:
                entry.LsbFirst = flag;
                break;
            case WordAttribute::MasterSlave:
                entry.MSlave = flag;
                break;
            case WordAttribute::PassReject:
                entry.Reject = flag;
                break;
        }
        touched = panels::WordSelection::Union(touched, {word, word});
    }
    return touched;
}

std::string DecomWordTable::CellText(int row, int column) const {
    if (row < 0 || row >= kWordTableRows) return {};
    if (column == 0) return kWordRowTitles[row];
    const int word = column - 1;
    if (word < 0 || word >= Count()) return {};
    const setup::DecomWordEntry& entry = entries_[static_cast<std::size_t>(word)];
    switch (row) {
        case 0:
            return std::to_string(column);
        case 1:
            return std::to_string(entry.WordLen);
        case 2:
            return kBitOrderTexts[entry.LsbFirst != 0 ? 1 : 0];
        case 3:
            return kMasterSlaveTexts[entry.MSlave != 0 ? 1 : 0];
        default:
            return kPassRejectTexts[entry.Reject != 0 ? 1 : 0];
    }
}

}  // namespace screens::decom
