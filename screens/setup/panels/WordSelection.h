#pragma once

// The selection of the per-word dialogs' grids: one flag per word, chosen by
// presses on a word's column. A plain press selects the word alone and makes
// it the anchor; Shift selects from the anchor to the word; Ctrl toggles the
// word. The dialogs differ on Shift with the anchor itself: the per-word
// dialog leaves its selection as it is, the word values dialog selects the
// anchor alone.

#include <cstdint>
#include <vector>

namespace screens::panels {

class WordSelection {
  public:
    enum class ShiftOnAnchor { KeepsSelection, SelectsAnchor };
    explicit WordSelection(ShiftOnAnchor shiftOnAnchor = ShiftOnAnchor::KeepsSelection)
        : shiftOnAnchor_(shiftOnAnchor) {}

    // A range of words, first to last; empty when last < first.
    struct Range {
        int first = 0;
        int last = -1;
        bool Empty() const { return last < first; }
    };
    static Range Union(Range a, Range b);

    // `count` words, none selected, the anchor on word 0.
    void Reset(int count);

    int Count() const { return static_cast<int>(selected_.size()); }
    bool Selected(int word) const { return selected_[static_cast<std::size_t>(word)] != 0; }
    bool AnySelected() const { return selectedCount_ > 0; }
    int Anchor() const { return anchor_; }

    // A press on a word (0-based) with the keys held; the words whose
    // selection changed, empty when none did.
    Range Press(int word, bool shift, bool ctrl);

  private:
    Range Clear();
    void Set(int word, bool selected);

    ShiftOnAnchor shiftOnAnchor_;
    std::vector<std::uint8_t> selected_;
    int selectedCount_ = 0;
    int anchor_ = 0;
};

}  // namespace screens::panels
