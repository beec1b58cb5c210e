#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// The keys a batch of edits adds to a profile text, each found again when
// the batch sets it twice: an open-addressed table of small slots sized once
// for the batch, so a key costs one probe mostly and no allocation (a table
// of nodes cost a cache miss or two a key and a free each at the end).
// Names match ignoring ASCII case, as IniDocument's do.
class IniBatchKeys {
  public:
    // Room for `most` keys, all a batch can add (more are taken, by a
    // rebuild of the table).
    explicit IniBatchKeys(std::size_t most);

    // The number kept for the key of the section (an index the caller
    // chooses) and false when it was added before; else keeps `number` for it
    // and gives it back with true. The key's text must outlive the table.
    std::pair<std::uint32_t, bool> Add(std::size_t section, std::string_view key,
                                       std::uint32_t number);

    // Starts fetching the slot where Add of this key (trimmed) will look: a
    // table of a large batch is mostly out of the caches, and a key fetched
    // some keys ahead is there when it is added.
    void FetchAhead(std::string_view key) const;

  private:
    void Resize(std::size_t most);

    struct Slot {
        std::uint32_t tag;    // high half of the hash: most mismatches end here
        std::uint32_t place;  // 1 + index into names_; 0 when free
    };
    struct Name {
        std::size_t section;
        std::string_view key;
        std::uint32_t number;
    };

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<Name> names_;
};

}  // namespace common
