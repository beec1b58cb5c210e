#pragma once

// The names of the coded fields of a parameter database, as the popup shows
// them; the index is the stored value.

#include <cstdint>
#include <span>
#include <string_view>

namespace setup {

std::span<const std::string_view> DbaseTypeNames();       // eDbaseType: "PCM", ...
std::span<const std::string_view> ZozivazaModeNames();    // "First Value", ...
std::span<const std::string_view> FormulaOpNames();       // 0 "NONE" .. 13 "INVERT"
std::span<const std::string_view> ModeFunctionNames();    // 27
std::span<const std::string_view> ClassificationNames();  // 13
std::span<const std::string_view> DataFormatNames();      // 12
std::span<const std::string_view> SpecialProcessNames();  // "None" .. "Reversed + Byte Swap"

// The name of a stored value; empty when the table has none for it.
std::string_view NameOf(std::span<const std::string_view> names, std::int64_t value);

}  // namespace setup
