#include "common/IniDocument.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace common {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// Names and value (names already trimmed) that read back as written; a value
// longer than the read limit would read back cut.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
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

Line LineAt(const std::string& text, std::size_t begin) {
    const std::size_t feed = text.find('\n', begin);
    if (feed == text.npos) return {begin, text.size(), text.size()};
    std::size_t contentEnd = feed;
    if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
    return {begin, contentEnd, feed + 1};
}

}  // namespace

IniDocument::IniDocument(std::string text) : text_(std::move(text)) { Parse(); }

bool IniDocument::CanStore(std::string_view section, std::string_view key, std::string_view value) {
    return Storable(Trim(section), Trim(key), value);
}

void IniDocument::Parse() {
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
            sections_.push_back({line.end, line.end == line.contentEnd, {}});
            sectionIndex_.try_emplace(platform::AsciiLowered(Trim(trimmed.substr(1, close - 1))),
                                      current);
            continue;
        }

        const std::size_t equals = raw.find('=');
        if (current == kNoSection || equals == raw.npos) continue;
        std::size_t valueBegin = line.begin + equals + 1;
        while (valueBegin < line.contentEnd && IsBlank(text_[valueBegin])) ++valueBegin;
        std::string_view value = Unquote(Trim(raw.substr(equals + 1)));
        if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
        Section& section = sections_[current];
        section.entries.try_emplace(platform::AsciiLowered(Trim(raw.substr(0, equals))),
                                    Entry{valueBegin, line.contentEnd, std::string(value)});
        section.insertAt = line.end;
        section.insertNeedsLineEnd = line.end == line.contentEnd;
    }
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
    const auto found = sectionIndex_.find(platform::AsciiLowered(Trim(section)));
    if (found == sectionIndex_.end()) return std::nullopt;
    const auto& entries = sections_[found->second].entries;
    const auto entry = entries.find(platform::AsciiLowered(Trim(key)));
    if (entry == entries.end()) return std::nullopt;
    return std::string_view(entry->second.value);
}

std::optional<std::string> IniDocument::WithValue(std::string_view section, std::string_view key,
                                                  std::string_view value) const {
    const IniEdit edit{section, key, value};
    std::vector<std::size_t> refused;
    std::string result = WithValues({&edit, 1}, &refused);
    if (!refused.empty()) return std::nullopt;
    return result;
}

std::string IniDocument::WithValues(std::span<const IniEdit> edits,
                                    std::vector<std::size_t>* refused) const {
    // New keys of one section, in the order first set; a key set again keeps
    // its place and takes the later value.
    struct NewKeys {
        std::string_view name;  // a new section's name as first spelt
        std::vector<std::pair<std::string_view, std::string_view>> entries;
        std::unordered_map<std::string, std::size_t> byKey;

        void Set(std::string_view key, std::string_view value) {
            const auto [at, added] = byKey.try_emplace(platform::AsciiLowered(key), entries.size());
            if (added) {
                entries.emplace_back(key, value);
            } else {
                entries[at->second].second = value;
            }
        }
    };
    std::unordered_map<const Entry*, std::string_view> replaced;
    std::unordered_map<std::size_t, NewKeys> addedToSection;  // by index into sections_
    std::vector<NewKeys> newSections;
    std::unordered_map<std::string, std::size_t> newSectionIndex;

    for (std::size_t i = 0; i < edits.size(); ++i) {
        const std::string_view section = Trim(edits[i].section);
        const std::string_view key = Trim(edits[i].key);
        if (!Storable(section, key, edits[i].value)) {
            if (refused != nullptr) refused->push_back(i);
            continue;
        }
        std::string sectionName = platform::AsciiLowered(section);
        const auto found = sectionIndex_.find(sectionName);
        if (found == sectionIndex_.end()) {
            const auto [at, added] = newSectionIndex.try_emplace(sectionName, newSections.size());
            if (added) newSections.push_back({section, {}, {}});
            newSections[at->second].Set(key, edits[i].value);
            continue;
        }
        const Section& target = sections_[found->second];
        const auto entry = target.entries.find(platform::AsciiLowered(key));
        if (entry != target.entries.end()) {
            replaced[&entry->second] = edits[i].value;
        } else {
            addedToSection[found->second].Set(key, edits[i].value);
        }
    }

    // Changes inside the text, in text order: a value replaced, or new lines
    // after a section's last entry.
    struct Change {
        std::size_t begin;
        std::size_t end;
        std::string text;
    };
    std::vector<Change> changes;
    changes.reserve(replaced.size() + addedToSection.size());
    std::size_t grown = 0;
    for (const auto& [entry, value] : replaced) {
        changes.push_back({entry->valueBegin, entry->valueEnd, std::string(value)});
        grown += value.size();
    }
    for (const auto& [index, keys] : addedToSection) {
        const Section& target = sections_[index];
        std::string lines = target.insertNeedsLineEnd ? std::string(kLineEnd) : std::string();
        for (const auto& [key, value] : keys.entries) {
            lines.append(key).append("=").append(value).append(kLineEnd);
        }
        grown += lines.size();
        changes.push_back({target.insertAt, target.insertAt, std::move(lines)});
    }
    // Stable: a value replaced at the very end of a text without a final line
    // end and the lines added after it share one position, and the value,
    // pushed first, must stay first.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.begin < b.begin; });

    std::string result;
    result.reserve(text_.size() + grown + 64 * edits.size());
    std::size_t copied = 0;
    for (const Change& change : changes) {
        result.append(text_, copied, change.begin - copied);
        result += change.text;
        copied = change.end;
    }
    result.append(text_, copied);

    for (const NewKeys& section : newSections) {
        if (!result.empty() && result.back() != '\n') result += kLineEnd;
        if (!result.empty()) result += kLineEnd;
        result.append("[").append(section.name).append("]").append(kLineEnd);
        for (const auto& [key, value] : section.entries) {
            result.append(key).append("=").append(value).append(kLineEnd);
        }
    }
    return result;
}

}  // namespace common
