/*
 * Keeps the flags together with a running count of the set ones; outside Reset a flag changes only
 * through Set, which keeps the two in step. Press returns one span covering the words it touched,
 * so a grid can refresh just those columns.
 */
#include "screens/setup/panels/WordSelection.h"

#include <algorithm>

namespace screens::panels {

WordSelection::Range WordSelection::Union(Range a, Range b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    // The gap between the ranges is covered too: {2, 2} and {7, 9} give {2, 9}.
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

void WordSelection::Reset(int count) {
    selected_.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    selectedCount_ = 0;
    anchor_ = 0;
}

void WordSelection::Set(int word, bool selected) {
    std::uint8_t& flag = selected_[static_cast<std::size_t>(word)];
    if ((flag != 0) == selected) return;
    flag = selected ? 1 : 0;
    selectedCount_ += selected ? 1 : -1;
}

WordSelection::Range WordSelection::Clear() {
    Range cleared;
    for (int word = 0; word < Count() && selectedCount_ > 0; ++word) {
        if (!Selected(word)) continue;
        Set(word, false);
        cleared = Union(cleared, {word, word});
    }
    return cleared;
}

WordSelection::Range WordSelection::Press(int word, bool shift, bool ctrl) {
    if (word < 0 || word >= Count()) return {};
    if (shift) {
        if (word == anchor_ && shiftOnAnchor_ == ShiftOnAnchor::KeepsSelection) return {};
        const Range cleared = Clear();
        const Range span{std::min(anchor_, word), std::max(anchor_, word)};
        // With the anchor on 5, Shift on word 2 selects 2 to 5. The anchor stays on 5, so the next
        // Shift press measures from there again.
        for (int w = span.first; w <= span.last; ++w) Set(w, true);
        return Union(cleared, span);
    }
    if (ctrl) {
        Set(word, !Selected(word));
        return {word, word};
    }
    const Range cleared = Clear();
    Set(word, true);
    anchor_ = word;
    return Union(cleared, {word, word});
}

}  // namespace screens::panels
