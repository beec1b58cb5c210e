/*
 * Parses a profile text into sections and entries that are views into the one string the object
 * owns, finds values through two hash indexes, and builds edited texts without changing its own.
 * Parse has to run again whenever the string is replaced or moved, as names, values and offsets
 * all refer to the string it scanned. A lookup goes from section name to section index, then from
 * that index and the key to an entry. Edits use the same indexes, become a list of changes ordered
 * by position, and are spliced into a copy of the text, with new sections at its end.
 */
#include "common/IniDocument.h"

#include <algorithm>

#include "common/IniBatchKeys.h"
#include "platform/AsciiCase.h"

namespace common {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

// The line feed is not in the list: a name given with a feed at its edge keeps it through Trim and
// is refused by Storable, while a carriage return there is trimmed away.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Takes off one pair of equal quotes at most. A single quote character alone, or a value opened
// with one kind and closed with the other, stays as it is.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A plain loop: find_first_of with a set of two searches the set once a byte.
bool HasLineBreak(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

// Names and value (names already trimmed) that read back as written; a value
// longer than the read limit would read back cut.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
    // A refused name would be parsed as something else: "]" ends a section name early, "=" ends a
    // key early, a leading ";" makes the line a comment and a leading "[" makes it a header.
    return !section.empty() && !key.empty() && !HasLineBreak(section) && !HasLineBreak(key) &&
           !HasLineBreak(value) && value.size() <= IniDocument::kMaxValueLength &&
           section.find(']') == section.npos && key.find('=') == key.npos && key.front() != ';' &&
           key.front() != '[';
}

// One line of the text: [begin, contentEnd) is its text, [contentEnd, end) its line end.
struct Line {
    std::size_t begin;
    std::size_t contentEnd;
    std::size_t end;
};

// For "a\r\nb" from 0 the result is begin 0, contentEnd 1, end 3. A last line without a feed has
// contentEnd equal to end, which is how Parse knows that a line end is missing. A carriage return
// not followed by a feed stays in the content.
Line LineAt(const std::string& text, std::size_t begin) {
    const std::size_t feed = text.find('\n', begin);
    if (feed == text.npos) return {begin, text.size(), text.size()};
    std::size_t contentEnd = feed;
    if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
    return {begin, contentEnd, feed + 1};
}

}  // namespace

IniDocument::IniDocument(std::string text) : text_(std::move(text)) { Parse(); }

// Only the text is copied and then parsed anew; copied views would still point into the other
// object's string.
IniDocument::IniDocument(const IniDocument& other) : IniDocument(other.text_) {}

// Moving a short string can put its characters at a new address, so the views are made again here
// too. The other object is then emptied through the move assignment, which does not call this
// constructor, so there is no recursion.
IniDocument::IniDocument(IniDocument&& other) : IniDocument(std::move(other.text_)) {
    other = IniDocument();
}

IniDocument& IniDocument::operator=(const IniDocument& other) {
    if (this != &other) {
        text_ = other.text_;
        Parse();
    }
    return *this;
}

IniDocument& IniDocument::operator=(IniDocument&& other) {
    // Without this test a self-move would clear the text it has just kept.
    if (this != &other) {
        text_ = std::move(other.text_);
        Parse();
        // A moved-from string may hold anything, so it is cleared before its indexes are rebuilt
        // from it.
        other.text_.clear();
        other.Parse();
    }
    return *this;
}

// Bytes are folded to lower case before they are mixed in, so names that NameEqual holds equal
// hash alike, as the maps require. Changing one of the two means changing the other.
std::size_t IniDocument::NameHash::operator()(std::string_view name) const {
    std::size_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(platform::AsciiLower(c))) * 1099511628211ull;
    return hash;
}

bool IniDocument::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return platform::EqualIgnoringAsciiCase(a, b);
}

std::size_t IniDocument::EntryNameHash::operator()(const EntryName& name) const {
    // The multiplier is odd, so different section indexes give different products and the same key
    // in two sections gets two hashes.
    return NameHash{}(name.key) ^ (name.section * 0x9E3779B97F4A7C15ull);
}

bool IniDocument::EntryNameEqual::operator()(const EntryName& a, const EntryName& b) const {
    return a.section == b.section && platform::EqualIgnoringAsciiCase(a.key, b.key);
}

// Applies the same trimming and the same test as WithValues, so an edit accepted here is not
// refused there.
bool IniDocument::CanStore(std::string_view section, std::string_view key, std::string_view value) {
    return Storable(Trim(section), Trim(key), value);
}

void IniDocument::Parse() {
    sections_.clear();
    sectionIndex_.clear();
    entries_.clear();
    entryIndex_.clear();
    // A line gives one entry at most, so the number of feeds plus one, for a last line without a
    // feed, bounds both containers.
    const auto lines = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
    entries_.reserve(lines);
    entryIndex_.reserve(lines);
    // Left in place, the mark would hide the "[" of a header on the first line.
    std::size_t position = text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
    std::size_t current = kNoSection;
    while (position < text_.size()) {
        const Line line = LineAt(text_, position);
        position = line.end;
        const std::string_view raw(text_.data() + line.begin, line.contentEnd - line.begin);
        const std::string_view trimmed = Trim(raw);
        if (trimmed.empty() || trimmed.front() == ';') continue;

        if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            if (close == trimmed.npos) {
                current = kNoSection;  // a broken header: its lines belong to no section
                continue;
            }
            current = sections_.size();
            const std::string_view name = Trim(trimmed.substr(1, close - 1));
            // The first section of a name keeps the index. Later ones are still stored, but marked
            // as not first, and cannot be reached by name.
            const bool first = sectionIndex_.try_emplace(name, current).second;
            // Until an entry follows, new lines go directly below the header.
            sections_.push_back({name, line.end, line.end == line.contentEnd, first});
            continue;
        }

        const std::size_t equals = raw.find('=');
        if (current == kNoSection || equals == raw.npos) continue;
        // The range to be replaced runs from the first nonblank character to the end of the line,
        // so it includes quotes and trailing blanks that the value read does not. In a line k =
        // "v" at offset 0 it begins at 4, with the quote, and a new value replaces the quotes too.
        std::size_t valueBegin = line.begin + equals + 1;
        while (valueBegin < line.contentEnd && IsBlank(text_[valueBegin])) ++valueBegin;
        std::string_view value = Unquote(Trim(raw.substr(equals + 1)));
        // Only the value read is cut; the range in the text still covers all of it.
        if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
        Section& section = sections_[current];
        const std::string_view key = Trim(raw.substr(0, equals));
        // The first of two equal keys in a section wins. The later line gets no entry and stays in
        // the text untouched.
        if (entryIndex_.try_emplace(EntryName{current, key}, entries_.size()).second)
            entries_.push_back({current, key, valueBegin, line.contentEnd, value});
        // Moves behind every line with a "=", duplicates included, but not behind comments or
        // blank lines, so added keys come before a section's trailing comments.
        section.insertAt = line.end;
        section.insertNeedsLineEnd = line.end == line.contentEnd;
    }
}

const IniDocument::Entry* IniDocument::Lookup(std::string_view section, std::string_view key,
                                              std::size_t* next) const {
    section = Trim(section);
    key = Trim(key);
    // A caller reading keys in text order passes its position and mostly needs no hashing. The
    // guess counts only in the first section of its name, since the indexes would not lead to an
    // entry of a later one.
    if (next != nullptr && *next < entries_.size()) {
        const Entry& entry = entries_[*next];
        const Section& in = sections_[entry.section];
        if (in.first && platform::EqualIgnoringAsciiCase(entry.key, key) &&
            platform::EqualIgnoringAsciiCase(in.name, section)) {
            ++*next;
            return &entry;
        }
    }
    const auto found = sectionIndex_.find(section);
    if (found == sectionIndex_.end()) return nullptr;
    const auto entry = entryIndex_.find(EntryName{found->second, key});
    if (entry == entryIndex_.end()) return nullptr;
    // After a find by index the guess is the entry behind it: found at 5, the next try is 6. A
    // miss leaves the position alone.
    if (next != nullptr) *next = entry->second + 1;
    return &entries_[entry->second];
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key,
                                                  std::size_t* next) const {
    const Entry* entry = Lookup(section, key, next);
    if (entry == nullptr) return std::nullopt;
    // The view points into this object's text and ends with it, or with the next assignment to it.
    return entry->value;
}

std::optional<std::string> IniDocument::WithValue(std::string_view section, std::string_view key,
                                                  std::string_view value) const {
    const IniEdit edit{section, key, value};
    std::vector<std::size_t> refused;
    // The refused list is the only sign of a rejected edit, as the text comes back unchanged then.
    std::string result = WithValues({&edit, 1}, &refused);
    if (!refused.empty()) return std::nullopt;
    return result;
}

std::string IniDocument::WithValues(std::span<const IniEdit> edits,
                                    std::vector<std::size_t>* refused) const {
    // New keys of one section, in the order first set; a key set again keeps
    // its place and takes the later value. One table finds the keys of all
    // of them: by index into sections_, then past its end for new sections.
    struct NewKeys {
        std::string_view name;  // a new section's name as first spelt
        std::vector<std::pair<std::string_view, std::string_view>> entries;
    };
    IniBatchKeys placeOfNewKey(edits.size());
    std::size_t newLinesSize = 0;  // of every new "key=value" line
    auto set = [&](NewKeys& keys, std::size_t section, std::string_view key,
                   std::string_view value) {
        // The number offered is the place the key would take in its section's list. A second key
        // gets 1, and setting it again gives 1 back with false.
        const auto [at, added] = placeOfNewKey.Add(
            section, key, static_cast<std::uint32_t>(keys.entries.size()));
        if (added) {
            keys.entries.emplace_back(key, value);
        } else {
            keys.entries[at].second = value;
        }
        // A key set twice is counted twice; the sum only sizes the reserve below.
        newLinesSize += key.size() + value.size() + 1 + kLineEnd.size();
    };
    // The last edit (1 + its index) of each entry of the text set again; made
    // only when one is.
    std::vector<std::uint32_t> lastEditOfEntry;
    std::size_t replacedSize = 0;
    std::unordered_map<std::size_t, NewKeys> addedToSection;  // by index into sections_
    std::vector<NewKeys> newSections;
    std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> newSectionIndex;

    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (i + kFetchAhead < edits.size()) placeOfNewKey.FetchAhead(Trim(edits[i + kFetchAhead].key));
        const std::string_view section = Trim(edits[i].section);
        const std::string_view key = Trim(edits[i].key);
        if (!Storable(section, key, edits[i].value)) {
            if (refused != nullptr) refused->push_back(i);
            continue;
        }
        const auto found = sectionIndex_.find(section);
        if (found == sectionIndex_.end()) {
            const auto [at, added] = newSectionIndex.try_emplace(section, newSections.size());
            if (added) newSections.push_back({section, {}});
            set(newSections[at->second], sections_.size() + at->second, key, edits[i].value);
            continue;
        }
        // Only the first section of the name is searched, so a key found just in a later one of
        // that name is added to the first.
        const auto entry = entryIndex_.find(EntryName{found->second, key});
        if (entry != entryIndex_.end()) {
            if (lastEditOfEntry.empty()) lastEditOfEntry.resize(entries_.size());
            lastEditOfEntry[entry->second] = static_cast<std::uint32_t>(i + 1);
            replacedSize += edits[i].value.size();
        } else {
            set(addedToSection[found->second], found->second, key, edits[i].value);
        }
    }

    // Changes inside the text, in text order: a value replaced, or new lines
    // after a section's last entry.
    struct Change {
        std::size_t begin;
        std::size_t end;
        std::string_view value;          // a value replaced
        const Section* section;          // or, when set, the new lines of this section
        const NewKeys* keys;
    };
    std::vector<Change> changes;
    for (std::size_t e = 0; e < lastEditOfEntry.size(); ++e) {
        if (lastEditOfEntry[e] == 0) continue;
        const Entry& entry = entries_[e];
        changes.push_back({entry.valueBegin, entry.valueEnd,
                           edits[lastEditOfEntry[e] - 1].value, nullptr, nullptr});
    }
    const std::size_t replacedCount = changes.size();  // in text order, as entries_ is
    // The map gives its sections in no fixed order, hence the sort below. Their places all differ,
    // as a later section inserts after its own header. The pointers to the key lists hold because
    // the map no longer changes.
    for (const auto& [index, keys] : addedToSection) {
        const Section& target = sections_[index];
        changes.push_back({target.insertAt, target.insertAt, {}, &target, &keys});
    }
    auto byPlace = [](const Change& a, const Change& b) { return a.begin < b.begin; };
    std::sort(changes.begin() + static_cast<std::ptrdiff_t>(replacedCount), changes.end(), byPlace);
    // Stable: a value replaced at the very end of a text without a final line
    // end and the lines added after it share one position, and the value must
    // stay first.
    std::inplace_merge(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(replacedCount),
                       changes.end(), byPlace);

    auto appendLines = [](std::string& out, const NewKeys& keys) {
        for (const auto& [key, value] : keys.entries) {
            out.append(key).append("=").append(value).append(kLineEnd);
        }
    };
    std::string result;
    std::size_t newSectionsSize = 0;
    // Eight is two brackets, the header's line end, and up to two line ends before it.
    for (const NewKeys& section : newSections) newSectionsSize += section.name.size() + 8;
    result.reserve(text_.size() + replacedSize + newLinesSize + newSectionsSize +
                   kLineEnd.size() * (addedToSection.size() + 1));
    std::size_t copied = 0;
    for (const Change& change : changes) {
        // Copies the untouched text up to the change. With "[A]\r\nk=1\r\n", k set to 22 and a new
        // m=3, it copies 0 to 7, writes 22, copies 8 to 10 and adds the m line. An insertion has
        // equal begin and end, so it drops nothing.
        result.append(text_, copied, change.begin - copied);
        if (change.keys == nullptr) {
            result += change.value;
        } else {
            if (change.section->insertNeedsLineEnd) result += kLineEnd;
            appendLines(result, *change.keys);
        }
        copied = change.end;
    }
    result.append(text_, copied);

    for (const NewKeys& section : newSections) {
        // First ends an unfinished last line, then adds a blank line before the header. An empty
        // result gets neither and starts with the header itself.
        if (!result.empty() && result.back() != '\n') result += kLineEnd;
        if (!result.empty()) result += kLineEnd;
        result.append("[").append(section.name).append("]").append(kLineEnd);
        appendLines(result, section);
    }
    return result;
}

}  // namespace common
