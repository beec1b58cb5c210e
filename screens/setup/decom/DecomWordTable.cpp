#include "screens/setup/decom/DecomWordTable.h"

#include <algorithm>
#include <cstring>

namespace screens::decom {
namespace {

constexpr const char* kBitOrderTexts[] = {"MSB FIRST", "LSB FIRST"};
constexpr const char* kMasterSlaveTexts[] = {"MASTER", "SLAVE"};
constexpr const char* kPassRejectTexts[] = {"PASS", "REJECT"};

DecomWordTable::Range Union(DecomWordTable::Range a, DecomWordTable::Range b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

void DecomWordTable::SetUp(const setup::DecomWordEntry* entries, int count) {
    const int held = std::clamp(count, 0, setup::kDecomWordEntries);
    entries_.assign(entries, entries + held);
    selected_.assign(static_cast<std::size_t>(held), 0);
    selectedCount_ = 0;
    anchor_ = 0;
}

void DecomWordTable::CopyOut(setup::DecomWordEntry* destination) const {
    std::memcpy(destination, entries_.data(), entries_.size() * sizeof(setup::DecomWordEntry));
}

void DecomWordTable::SetSelected(int word, bool selected) {
    std::uint8_t& flag = selected_[static_cast<std::size_t>(word)];
    if ((flag != 0) == selected) return;
    flag = selected ? 1 : 0;
    selectedCount_ += selected ? 1 : -1;
}

DecomWordTable::Range DecomWordTable::ClearSelection() {
    Range cleared;
    for (int word = 0; word < Count() && selectedCount_ > 0; ++word) {
        if (!Selected(word)) continue;
        SetSelected(word, false);
        cleared = Union(cleared, {word, word});
    }
    return cleared;
}

DecomWordTable::Range DecomWordTable::Press(int word, bool shift, bool ctrl) {
    if (word < 0 || word >= Count()) return {};
    if (shift) {
        if (word == anchor_) return {};
        const Range cleared = ClearSelection();
        const Range span{std::min(anchor_, word), std::max(anchor_, word)};
        for (int w = span.first; w <= span.last; ++w) SetSelected(w, true);
        return Union(cleared, span);
    }
    if (ctrl) {
        SetSelected(word, !Selected(word));
        return {word, word};
    }
    const Range cleared = ClearSelection();
    SetSelected(word, !Selected(word));
    anchor_ = word;
    return Union(cleared, {word, word});
}

DecomWordTable::Range DecomWordTable::Apply(WordAttribute attribute, std::uint32_t value) {
    changed_ = true;
    Range touched;
    for (int word = 0; word < Count(); ++word) {
        if (!Selected(word)) continue;
        setup::DecomWordEntry& entry = entries_[static_cast<std::size_t>(word)];
        const std::uint8_t flag = value == 1 ? 1 : 0;
        switch (attribute) {
            case WordAttribute::WordLength:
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
        touched = Union(touched, {word, word});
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
