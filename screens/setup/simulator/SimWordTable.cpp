/*
 * Keeps the copied word entries and applies the menu's edits to them. An edit gathers its answers
 * first and then goes through Fill, which visits the selected words in order, changes each, cuts
 * its value to its length and returns the range touched. A cancelled prompt returns before Fill,
 * so neither the entries nor the changed flag move. Press feeds the selection and also picks the
 * word whose value the next prompt proposes.
 */
#include "screens/setup/simulator/SimWordTable.h"

#include <algorithm>
#include <cstring>

#include "common/NumberOps.h"
#include "common/NumberText.h"
#include "common/Speaker.h"

namespace screens::simulator {

// Length 3 gives 7 and length 12 gives 4095. Length 16 shifts to 65536, which needs the 32-bit
// one, and gives 65535.
std::uint16_t WordMask(std::int64_t length) {
    const std::int64_t bits = std::clamp<std::int64_t>(length, 0, 16);
    return static_cast<std::uint16_t>((std::uint32_t{1} << bits) - 1);
}

// A negative count leaves the table empty. The pressed word goes back to 0 so it can't point past
// a shorter table.
void SimWordTable::SetUp(const setup::SimWordEntry* entries, int count) {
    const int held = std::clamp(count, 0, setup::kSimWordEntries);
    entries_.assign(entries, entries + held);
    for (setup::SimWordEntry& entry : entries_) entry.SimValue &= WordMask(entry.SimWordLen);
    selection_.Reset(held);
    pressedWord_ = 0;
}

// Writes Count() entries, so the destination needs room for that many.
void SimWordTable::CopyOut(setup::SimWordEntry* destination) const {
    std::memcpy(destination, entries_.data(), entries_.size() * sizeof(setup::SimWordEntry));
}

std::string SimWordTable::CellText(int row, int column) const {
    if (row < 0 || row >= kValueTableRows) return {};
    if (column == 0) return kValueRowTitles[row];
    const int word = column - 1;
    if (word < 0 || word >= Count()) return {};
    const setup::SimWordEntry& entry = entries_[static_cast<std::size_t>(word)];
    switch (row) {
        case 0:
            return std::to_string(column);
        case 1:
            return std::to_string(entry.SimWordLen);
        default: {
            const std::uint16_t value = entry.SimValue & WordMask(entry.SimWordLen);
            return viewHex_ ? common::IntToHexText(value, 4, true) : std::to_string(value);
        }
    }
}

// The pressed word is noted whatever the keys do to the selection; a word outside the table leaves
// the old one in place.
SimWordTable::Range SimWordTable::Press(int word, bool shift, bool ctrl) {
    if (word >= 0 && word < Count()) pressedWord_ = word;
    return selection_.Press(word, shift, ctrl);
}

template <class Next>
SimWordTable::Range SimWordTable::Fill(Next next) {
    changed_ = true;
    Range touched;
    for (int word = 0; word < Count(); ++word) {
        if (!selection_.Selected(word)) continue;
        setup::SimWordEntry& entry = entries_[static_cast<std::size_t>(word)];
        next(entry);
        // The mask uses the length `next` may just have set: 300 in a word shortened to 4 bits
        // becomes 12, and lengthening it later doesn't bring the lost bits back.
        entry.SimValue &= WordMask(entry.SimWordLen);
        touched = panels::WordSelection::Union(touched, {word, word});
    }
    return touched;
}

SimWordTable::Range SimWordTable::SetWordLength(int length) {
    return Fill([length](setup::SimWordEntry& entry) {
        entry.SimWordLen = static_cast<std::int16_t>(std::clamp(length, 0, 16));
    });
}

std::int32_t SimWordTable::Proposed() const {
    // True only for an empty table, since Press and SetUp otherwise keep the index inside it.
    if (pressedWord_ >= Count()) return 0;
    return entries_[static_cast<std::size_t>(pressedWord_)].SimValue;
}

bool SimWordTable::AskValue(panels::SetupPrompts& prompts, const char* text, std::int32_t& value) {
    using Answer = panels::SetupPrompts::Answer;
    switch (prompts.AskInteger(std::string(text) + kValuePromptSuffix, value, 0xFFFF, 0)) {
        case Answer::Taken:
            return true;
        // A refused answer still returns true, so the edit goes on with the proposed value; only a
        // cancel stops it.
        case Answer::Refused:
            common::SpeakerWarningBeep();
            return true;
        default:
            return false;
    }
}

SimWordTable::Range SimWordTable::SequentialValues(panels::SetupPrompts& prompts) {
    std::int32_t start = Proposed();
    std::int32_t interval = 5;
    if (!AskValue(prompts, "Enter Starting Count", start)) return {};
    if (!AskValue(prompts, "Enter Interval", interval)) return {};
    // The count steps only at selected words and is never cut itself: start 10 and interval 5 on
    // three 3-bit words run 10, 15, 20 and store 2, 7, 4.
    std::uint32_t count = static_cast<std::uint32_t>(start);
    return Fill([&count, interval](setup::SimWordEntry& entry) {
        entry.SimValue = static_cast<std::uint16_t>(count & WordMask(entry.SimWordLen));
        count += static_cast<std::uint32_t>(interval);
    });
}

SimWordTable::Range SimWordTable::SameValue(panels::SetupPrompts& prompts) {
    std::int32_t value = Proposed();
    if (!AskValue(prompts, "Enter Value To Use", value)) return {};
    return Fill([value](setup::SimWordEntry& entry) {
        entry.SimValue = static_cast<std::uint16_t>(value);
    });
}

SimWordTable::Range SimWordTable::RandomValues() {
    return Fill([](setup::SimWordEntry& entry) {
        entry.SimValue = static_cast<std::uint16_t>(common::RandomMasked(0xFFFF));
    });
}

}  // namespace screens::simulator
