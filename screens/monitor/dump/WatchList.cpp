/*
 * Keeps watched places in fixed slots, names them and parses typed entries into places. An empty
 * name marks a free slot, and highest_ is the last named slot or -1, so loops over the list can
 * stop there. Code that changes a name has to keep highest_ in step.
 */
#include "screens/monitor/dump/WatchList.h"

#include <algorithm>
#include <cstdlib>

#include "common/NumberText.h"

namespace screens::dump {
namespace {

// A whole number as its absolute value; nothing for any other text.
std::optional<std::int64_t> AbsoluteNumber(std::string_view text) {
    std::int32_t value = 0;
    if (text.empty() || !common::TextToInt(text, value, 10)) return std::nullopt;
    // The value is widened before its sign is dropped, so even the smallest 32-bit number has an
    // absolute value that fits.
    return std::llabs(value);
}

}  // namespace

std::string WatchItemName(std::int32_t frame, std::int32_t wordColumn) {
    std::string name = "FR" + std::to_string(frame);
    if (wordColumn >= kTitleColumns) {
        // Column 5 becomes W1 and column 14 becomes W10; a negative column adds nothing after the
        // frame.
        name += "W" + std::to_string(wordColumn - (kTitleColumns - 1));
    } else if (wordColumn >= 0) {
        name += kColumnTitles[static_cast<std::size_t>(wordColumn)];
    }
    std::erase(name, ' ');
    return name;
}

std::optional<WatchPlace> ParseTypedWatch(std::string_view typed, std::int32_t frames,
                                          std::int32_t wordsPerFrame) {
    std::string text;
    // Spaces go and letters are raised first, so "fr 2 wd 10" is searched as "FR2WD10" and gives
    // frame 2, column 14.
    for (char c : typed) {
        if (c == ' ') continue;
        text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::size_t fr = text.find("FR");
    if (fr == std::string::npos) return std::nullopt;
    std::size_t wordAt = text.find("WD");
    std::int64_t column = 0;
    if (wordAt != std::string::npos) {
        const std::optional<std::int64_t> word = AbsoluteNumber(std::string_view(text).substr(wordAt + 2));
        if (!word) return std::nullopt;
        column = *word + (kTitleColumns - 1);
    } else {
        std::size_t title = 0;
        // Titles are tried in table order, not by their position in the text, and the search
        // starts after "FR".
        for (; title < kColumnTitles.size(); ++title) {
            wordAt = text.find(kColumnTitles[title], fr + 2);
            if (wordAt != std::string::npos) break;
        }
        if (title == kColumnTitles.size()) return std::nullopt;
        column = static_cast<std::int64_t>(title);
    }
    // A word part that stands before the end of "FR" is refused; the unsigned length taken below
    // would otherwise wrap.
    if (wordAt < fr + 2) return std::nullopt;
    const std::optional<std::int64_t> frame =
        AbsoluteNumber(std::string_view(text).substr(fr + 2, wordAt - (fr + 2)));
    if (!frame || *frame >= frames || column > std::int64_t{wordsPerFrame} + (kTitleColumns - 1)) {
        return std::nullopt;
    }
    return WatchPlace{static_cast<std::int32_t>(*frame), static_cast<std::int32_t>(column)};
}

bool WatchList::Add(const WatchPlace& place, int* slot) {
    // The scan goes on after a free slot is found, because the same place may be watched in a
    // later one.
    int free = -1;
    for (int i = 0; i < kWatchItems; ++i) {
        const WatchItem& item = items_[static_cast<std::size_t>(i)];
        if (item.name.empty()) {
            if (free < 0) free = i;
        } else if (item.frame == place.frame && item.wordColumn == place.wordColumn) {
            return false;
        }
    }
    if (free < 0) return false;
    Set(free, place);
    if (slot != nullptr) *slot = free;
    return true;
}

void WatchList::Set(int slot, const WatchPlace& place) {
    if (slot < 0 || slot >= kWatchItems) return;
    WatchItem& item = items_[static_cast<std::size_t>(slot)];
    item.name = WatchItemName(place.frame, place.wordColumn);
    item.frame = place.frame;
    item.wordColumn = place.wordColumn;
    // This can only raise the index; lowering it is left to the erasing methods and Reset.
    highest_ = std::max(highest_, slot);
}

void WatchList::EraseItem(int slot) {
    if (slot < 0 || slot >= kWatchItems) return;
    // The frame and column stay behind. With slots 0 and 5 named, erasing 5 drops highest_ to 0,
    // while erasing 0 leaves it at 5.
    items_[static_cast<std::size_t>(slot)].name.clear();
    while (highest_ >= 0 && items_[static_cast<std::size_t>(highest_)].name.empty()) --highest_;
}

void WatchList::EraseAll() {
    for (int i = 0; i <= highest_ && i < kWatchItems; ++i) items_[static_cast<std::size_t>(i)].name.clear();
    highest_ = -1;
}

void WatchList::Reset(std::int32_t firstFrame) {
    // Unlike EraseAll, this rewrites the place of every slot, named or not.
    for (WatchItem& item : items_) item = WatchItem{"", firstFrame, 0};
    highest_ = -1;
}

}  // namespace screens::dump
