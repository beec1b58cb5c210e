/*
 * Turns a watch list into INI text and back. Saving builds the whole text and then replaces the
 * file with it. Recalling goes through ReadWatchFile, which collects checked items in a separate
 * WatchFileContents, and the list is touched only after that reports ok. Both directions form
 * their keys with ItemKey, so a change of spelling there affects files already saved.
 */
#include "screens/monitor/dump/WatchFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/IniDocument.h"
#include "common/NumberText.h"

namespace screens::dump {
namespace {

// Slot 3 and "Word" give "3_Word".
std::string ItemKey(int slot, const char* field) { return std::to_string(slot) + "_" + field; }

// A key's whole number; nothing when missing, `bad` when present but not one.
std::optional<std::int32_t> ReadNumber(const common::IniDocument& file, const char* section,
                                       const std::string& key, bool& bad) {
    const std::optional<std::string_view> text = file.Find(section, key);
    if (!text) return std::nullopt;
    std::int32_t value = 0;
    // The flag is set here but never cleared, so a caller can pass the same one to several reads
    // and test it once.
    if (text->empty() || !common::TextToInt(*text, value, 10)) {
        bad = true;
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string WatchFileText(const WatchList& list) {
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<common::IniEdit> edits;
    for (int i = 0; i <= list.Highest() && i < kWatchItems; ++i) {
        const WatchItem& item = list.Item(i);
        // Free slots are skipped without renumbering: items in slots 0 and 2 write 0_ and 2_ keys
        // and a count of 3.
        if (item.name.empty()) continue;
        keys.push_back(ItemKey(i, "Frame"));
        values.push_back(std::to_string(item.frame));
        keys.push_back(ItemKey(i, "Word"));
        values.push_back(std::to_string(item.wordColumn));
    }
    // The edits are made once both vectors have stopped growing; growth moves the strings, which
    // would break any edit that merely refers to its text.
    for (std::size_t k = 0; k < keys.size(); ++k) edits.push_back({kWatchItemsSection, keys[k], values[k]});
    const std::string count = std::to_string(list.Highest() + 1);
    edits.push_back({kWatchCountSection, kWatchCountKey, count});
    return common::IniDocument().WithValues(edits);
}

bool SaveWatchFile(const std::string& path, const WatchList& list, std::string& reason) {
    if (common::ReplaceFileContents(path, WatchFileText(list))) return true;
    reason = "the file could not be written";
    return false;
}

WatchFileContents ReadWatchFile(const std::string& path, std::int32_t frames,
                                std::int32_t wordsPerFrame) {
    WatchFileContents contents;
    std::error_code error;
    // The overload with an error code reports failure without throwing, and the size is known
    // before any content is loaded.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        contents.reason = "it cannot be read";
        return contents;
    }
    if (size > kMaxWatchFileBytes) {
        contents.reason = "it is too large for a watch list (" + std::to_string(size) + " bytes)";
        return contents;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open leaves the stream neither good nor at its end, so it is refused here rather
    // than read as an empty file.
    if (!in.good() && !in.eof()) {
        contents.reason = "it cannot be read";
        return contents;
    }
    const common::IniDocument file(std::move(text));
    bool bad = false;
    const std::optional<std::int32_t> count = ReadNumber(file, kWatchCountSection, kWatchCountKey, bad);
    // A count that is present but not a number is refused here too; a count of 0 is accepted and
    // recalls an empty list.
    if (!count || *count < 0) {
        contents.reason = "it has no item count (\"NUMITEMS\")";
        return contents;
    }
    // A count above kWatchItems is cut to it, so no slot lies outside the list.
    for (int i = 0; i < std::min(*count, kWatchItems); ++i) {
        const std::optional<std::int32_t> frame = ReadNumber(file, kWatchItemsSection, ItemKey(i, "Frame"), bad);
        const std::optional<std::int32_t> word = ReadNumber(file, kWatchItemsSection, ItemKey(i, "Word"), bad);
        // One key without its partner refuses the whole file, unlike a place outside the frame,
        // which just drops that item.
        if (bad || frame.has_value() != word.has_value()) {
            contents.reason = "item " + std::to_string(i) + " is incomplete or not a number";
            return contents;
        }
        // A free slot has neither key.
        if (!frame) continue;
        // With 10 words per frame the last column accepted is 14, which is data word 10.
        if (*frame < 0 || *frame >= frames || *word < 0 || *word > wordsPerFrame + (kTitleColumns - 1)) continue;
        contents.items.push_back({i, {*frame, *word}});
    }
    contents.ok = true;
    return contents;
}

bool RecallWatchFile(const std::string& path, std::int32_t frames, std::int32_t wordsPerFrame,
                     WatchList& list, std::string& reason) {
    const WatchFileContents contents = ReadWatchFile(path, frames, wordsPerFrame);
    if (!contents.ok) {
        reason = contents.reason;
        return false;
    }
    list.EraseAll();
    for (const SlotPlace& item : contents.items) {
        bool watched = false;
        for (int i = 0; i <= list.Highest(); ++i) {
            const WatchItem& other = list.Item(i);
            // The name must be tested as well, because EraseAll clears names but leaves the old
            // frame and column in the slots. Of two equal places the lower slot is kept.
            watched |= !other.name.empty() && WatchPlace{other.frame, other.wordColumn} == item.place;
        }
        if (!watched) list.Set(item.slot, item.place);
    }
    return true;
}

}  // namespace screens::dump
