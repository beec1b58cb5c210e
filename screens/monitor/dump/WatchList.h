#pragma once

// The quick-look list of a dump window: up to 32 watched words, each a row
// of the frame buffer and a word column (0..4 the header words T1..S1, 5..
// the data words 1..), named after them, and the grammar of a typed entry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace screens::dump {

inline constexpr int kWatchItems = 32;
inline constexpr std::array<std::string_view, 5> kColumnTitles = {"T1", "T2", "T3", "T4", "S1"};
inline constexpr std::int32_t kTitleColumns = 5;

struct WatchItem {
    std::string name;  // empty: a free slot
    std::int32_t frame = 0;
    std::int32_t wordColumn = 0;
};

// "FR" + frame + "W" + data word, or + the column's title: "FR2W10", "FR0T1".
std::string WatchItemName(std::int32_t frame, std::int32_t wordColumn);

struct WatchPlace {
    std::int32_t frame = 0;
    std::int32_t wordColumn = 0;
    bool operator==(const WatchPlace&) const = default;
};

// A typed entry, upper-cased: the word after "WD" (a data word from 1), or
// else the first column title in the text; the frame is the number between
// "FR" and the word. Both as absolute values. Nothing unless
// 0 <= frame < frames and the column <= wordsPerFrame + 4.
std::optional<WatchPlace> ParseTypedWatch(std::string_view text, std::int32_t frames,
                                          std::int32_t wordsPerFrame);

class WatchList {
  public:
    // Into the first free slot; false when the place is watched already or
    // every slot is taken. Returns the slot in `slot`.
    bool Add(const WatchPlace& place, int* slot = nullptr);
    // A typed entry replaces the item of its row.
    void Set(int slot, const WatchPlace& place);
    // Clears one item; the highest index falls to the named item before it.
    void EraseItem(int slot);
    // The "Erase" menu: every item up to the highest.
    void EraseAll();
    // A grid reset: every item empty at (firstFrame, word 0).
    void Reset(std::int32_t firstFrame);

    const WatchItem& Item(int slot) const { return items_.at(static_cast<std::size_t>(slot)); }
    int Highest() const { return highest_; }

  private:
    std::array<WatchItem, kWatchItems> items_{};
    int highest_ = -1;
};

}  // namespace screens::dump
