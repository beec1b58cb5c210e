#pragma once

// The word values dialog without its window: a copy of the simulator's
// per-word entries (length and value), the selection of the grid's clicks,
// and the right-click edits: a length, sequential values, one value for
// all, pseudo-random values. Every value shown or stored is cut to its
// word's length. The grid shows one column per word after a title column,
// and three rows.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/panels/WordGridSource.h"
#include "screens/setup/panels/WordSelection.h"
#include "setup/SimSetupRecord.h"

namespace screens::simulator {

inline constexpr int kValueTableRows = 3;
inline constexpr const char* kValueRowTitles[kValueTableRows] = {"Word Number", "Word Length",
                                                                 "Word Value"};
inline constexpr char kValuePromptSuffix[] = " (0x for hex else decimal)";

// 2^length - 1 for lengths 0 to 16; a length outside them is held to them.
std::uint16_t WordMask(std::int64_t length);

class SimWordTable : public panels::WordGridSource {
  public:
    using Range = panels::WordSelection::Range;

    // Takes a copy of the first `count` entries (held to the table), each
    // value cut to its length, and clears the selection.
    void SetUp(const setup::SimWordEntry* entries, int count);
    void CopyOut(setup::SimWordEntry* destination) const;

    int Rows() const override { return kValueTableRows; }
    int Count() const override { return static_cast<int>(entries_.size()); }
    bool Selected(int word) const override { return selection_.Selected(word); }
    std::string CellText(int row, int column) const override;
    const setup::SimWordEntry& Entry(int word) const { return entries_[word]; }
    bool AnySelected() const { return selection_.AnySelected(); }

    // A press on a word (0-based) with the keys held; it is also the word
    // whose value the prompts propose.
    Range Press(int word, bool shift, bool ctrl);

    // The menu's edits on the selected words; each sets Changed.
    Range SetWordLength(int length);
    // Asks for the starting count and the interval; a refused answer sounds
    // the warning beep and keeps the proposal, a cancelled one changes
    // nothing. The count runs in 32 bits; only the stored values are cut.
    Range SequentialValues(panels::SetupPrompts& prompts);
    Range SameValue(panels::SetupPrompts& prompts);
    Range RandomValues();

    bool ViewHex() const { return viewHex_; }
    void SetViewHex(bool hex) { viewHex_ = hex; }
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

  private:
    // The proposal: the value of the word last pressed.
    std::int32_t Proposed() const;
    bool AskValue(panels::SetupPrompts& prompts, const char* text, std::int32_t& value);
    template <class Next>
    Range Fill(Next next);

    std::vector<setup::SimWordEntry> entries_;
    // Shift with the anchor selects the anchor alone: the range from it to itself.
    panels::WordSelection selection_{panels::WordSelection::ShiftOnAnchor::SelectsAnchor};
    int pressedWord_ = 0;
    bool viewHex_ = false;
    bool changed_ = false;
};

}  // namespace screens::simulator
