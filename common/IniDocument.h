#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace common {

// One entry to set in a batch (IniDocument::WithValues).
struct IniEdit {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// The text of a profile (INI) file, parsed once, read with the Windows
// profile rules and edited so that every line but the one written keeps its
// bytes:
// - "[name]" opens a section; ";" starts a comment; "key = value" is an entry;
//   any other line (no "=", "[" without "]", entries before the first
//   section) is kept but is not an entry;
// - section and key names match ignoring (ASCII) case and surrounding blanks;
//   the first section of a name is the one read and written, and in it the
//   first entry of a key;
// - the value is the text after the first "=", trimmed, with one pair of
//   matching quotes (" or ') removed, cut at kMaxValueLength characters;
// - CR LF and LF line ends both read; lines this class adds end in CR LF.
class IniDocument {
  public:
    static constexpr std::size_t kMaxValueLength = 1023;

    IniDocument() = default;
    explicit IniDocument(std::string text);

    const std::string& Text() const { return text_; }

    // The value of the key; nothing when the section or the key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    // Whether the names and the value can be stored so that they read back:
    // not when a name is empty, there is a line break anywhere, a key holds
    // "=" or would read as a comment or a section, a section name holds "]",
    // or the value is longer than kMaxValueLength.
    static bool CanStore(std::string_view section, std::string_view key, std::string_view value);

    // The text with the key set to the value: an existing entry keeps
    // everything up to its value, a new key follows the last entry of its
    // section, a new section goes to the end of the text. Nothing when the
    // entry cannot be stored (CanStore).
    std::optional<std::string> WithValue(std::string_view section, std::string_view key,
                                         std::string_view value) const;

    // The text with every edit made, as the same WithValue calls one after
    // the other would leave it (a key set twice keeps the last value), in
    // one pass over the text. Edits WithValue would refuse are left out and
    // their positions in `edits` added to `refused`.
    std::string WithValues(std::span<const IniEdit> edits,
                           std::vector<std::size_t>* refused = nullptr) const;

  private:
    struct Entry {
        std::size_t valueBegin;  // first byte of the value as written (after "=" and blanks)
        std::size_t valueEnd;    // end of the line's text, before its line end
        std::string value;       // as read
    };
    struct Section {
        std::size_t insertAt;     // just past the last entry line (or the header line)
        bool insertNeedsLineEnd;  // that line is the last one and has no line end
        std::unordered_map<std::string, Entry> entries;  // by lower-case key, first wins
    };

    void Parse();

    std::string text_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // by lower-case name, first wins
};

}  // namespace common
