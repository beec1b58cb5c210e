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
    // The look-up tables point into the text, so a copy or a move parses
    // the text again in its new place.
    IniDocument(const IniDocument& other);
    IniDocument(IniDocument&& other);
    IniDocument& operator=(const IniDocument& other);
    IniDocument& operator=(IniDocument&& other);

    const std::string& Text() const { return text_; }

    // The value of the key; nothing when the section or the key is missing.
    // The view is of this document's text: it lasts until the document is
    // assigned to or destroyed.
    // `next`, when given, is a reader's place in the file: the entry there is
    // tried first, and on a find it is set past the entry found, so a reader
    // that reads keys in the file's order finds each without a hash look-up.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key,
                                         std::size_t* next = nullptr) const;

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

    // Names as spelt (trimmed), hashed and compared ignoring ASCII case, so
    // a look-up folds nothing and allocates nothing.
    struct NameHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        bool operator()(std::string_view a, std::string_view b) const;
    };

  private:
    struct Entry {
        std::size_t section;     // index into sections_
        std::string_view key;    // as spelt, within text_
        std::size_t valueBegin;  // first byte of the value as written (after "=" and blanks)
        std::size_t valueEnd;    // end of the line's text, before its line end
        std::string_view value;  // as read, within text_
    };
    struct Section {
        std::string_view name;    // as spelt, within text_
        std::size_t insertAt;     // just past the last entry line (or the header line)
        bool insertNeedsLineEnd;  // that line is the last one and has no line end
        bool first;               // the first section of its name: the one read and written
    };
    // A key of one section (its index into sections_), the key within text_.
    struct EntryName {
        std::size_t section;
        std::string_view key;
    };
    struct EntryNameHash {
        std::size_t operator()(const EntryName& name) const;
    };
    struct EntryNameEqual {
        bool operator()(const EntryName& a, const EntryName& b) const;
    };

    void Parse();
    const Entry* Lookup(std::string_view section, std::string_view key, std::size_t* next) const;

    std::string text_;
    std::vector<Section> sections_;
    // First wins, for sections and for keys within a section: entries_ holds
    // the entries that are read, in text order.
    std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> sectionIndex_;
    std::vector<Entry> entries_;
    std::unordered_map<EntryName, std::size_t, EntryNameHash, EntryNameEqual> entryIndex_;
};

}  // namespace common
