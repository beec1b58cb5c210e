#pragma once

// The name a page shows for a record's coded field: the table's entry, or
// the number itself when the value lies outside the table (a record changed
// elsewhere is never read past its table).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace screens::panels {

// The index names an entry of a table of `count`.
inline bool InTable(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

inline std::string NameAt(std::span<const std::string_view> table, std::int64_t index) {
    if (InTable(index, table.size())) {
        return std::string(table[static_cast<std::size_t>(index)]);
    }
    return std::to_string(index);
}

// The menu item to check for the value: -1 (none) outside the table.
inline int CheckedItem(std::size_t items, std::int64_t index) {
    return InTable(index, items) ? static_cast<int>(index) : -1;
}

}  // namespace screens::panels
