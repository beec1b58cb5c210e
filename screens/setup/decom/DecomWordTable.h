#pragma once

// The per-word dialog without its window: a copy of the record's per-word
// entries, one selected flag per word, the selection rules of the grid's
// clicks and the edits of the right-click menu. The grid shows one column
// per word after a title column, and five rows.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/setup/panels/WordGridSource.h"
#include "screens/setup/panels/WordSelection.h"
#include "setup/DecomSetupRecord.h"

namespace screens::decom {

inline constexpr int kWordTableRows = 5;
inline constexpr const char* kWordRowTitles[kWordTableRows] = {
    "Word Number", "Word Length", "Bit Order", "Master / Slave", "Pass / Reject"};

enum class WordAttribute { WordLength, BitOrder, MasterSlave, PassReject };

class DecomWordTable : public panels::WordGridSource {
  public:
    // Takes a copy of the first `count` entries (held to the table) and
    // clears every selection.
    void SetUp(const setup::DecomWordEntry* entries, int count);
    // The entries back into `destination` (count of them).
    void CopyOut(setup::DecomWordEntry* destination) const;

    int Rows() const override { return kWordTableRows; }
    int Count() const override { return static_cast<int>(entries_.size()); }
    const setup::DecomWordEntry& Entry(int word) const { return entries_[word]; }
    bool Selected(int word) const override { return selection_.Selected(word); }
    bool AnySelected() const { return selection_.AnySelected(); }
    int Anchor() const { return selection_.Anchor(); }

    // A press on a word's column (0-based word) with the keys held; the
    // affected range of words, or an empty range when nothing changed.
    using Range = panels::WordSelection::Range;
    Range Press(int word, bool shift, bool ctrl) { return selection_.Press(word, shift, ctrl); }

    // The menu item `value` of an attribute (for WordLength the length 3-16,
    // else 0 or 1) on every selected word; sets Changed.
    Range Apply(WordAttribute attribute, std::uint32_t value);

    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    // The text of a cell: row 0-4, column 0 the titles, column k word k - 1.
    std::string CellText(int row, int column) const override;

  private:
    std::vector<setup::DecomWordEntry> entries_;
    panels::WordSelection selection_;
    bool changed_ = false;
};

}  // namespace screens::decom
