/*
 * Holds the display texts of the coded fields in constant tables, where an entry's position is the
 * stored value, and hands them out as spans. Only the mode function names are put together at run
 * time, on first use. NameOf looks a value up in whichever span the caller passes.
 */
#include "setup/pdbase/PdbaseNames.h"

#include <array>
#include <string>

namespace setup {

namespace {

// Moving or inserting an entry in these tables would rename values already stored in files, so a
// new name can only go at the end.
constexpr std::string_view kDbaseTypes[] = {"PCM", "CHAPTER 8", "1553"};
constexpr std::string_view kZozivazaModes[] = {"First Value", "Last Value", "Least Value",
                                               "Greatest Value", "Average Value"};
constexpr std::string_view kFormulaOps[] = {"NONE", "XOR", "AND",      "OR",    "ROR",
                                            "ROL",  "SHR", "SHL",      "MULT",  "DIV",
                                            "ADD",  "SUB", "BYTESWAP", "INVERT"};
constexpr std::string_view kClassifications[] = {"NONE",
                                                 "UNCLASSIFIED",
                                                 "FOR OFFICIAL USE ONLY",
                                                 "FOREIGN MILITARY SALES",
                                                 "CONFIDENTIAL",
                                                 "SECRET",
                                                 "TOPSECRET",
                                                 "USER DEF 1",
                                                 "USER DEF 2",
                                                 "USER DEF 3",
                                                 "USER DEF 4",
                                                 "USER DEF 5",
                                                 "USER DEF 6"};
constexpr std::string_view kDataFormats[] = {"BINARY",        "TWOS COMP",   "SINGLE PRECISION",
                                             "OFFSET BINARY", "IEEE INT",    "IEEE SINGLE",
                                             "DEC SINGLE",    "MILSTD 1750", "ONES COMP",
                                             "LUT",           "DOUBLE",      "MULTI WORD DOUBLE"};
constexpr std::string_view kSpecialProcesses[] = {
    "None", "Byte Swap", "Word Swap", "Word Swap + Byte Swap", "Reversed", "Reversed + Byte Swap"};

// Nine functions, then the same nine marking the value INVALID, then STALE.
constexpr std::string_view kModeFunctionBases[] = {"Equals",      "Greater Than", "Less Than",
                                                   "Logical OR",  "Bitwise OR",   "Logical AND",
                                                   "Bitwise AND", "Bitwise XOR",  "Does Not Equal"};
constexpr std::string_view kModeFunctionSuffixes[] = {"", " - Set INVALID", " - Set STALE"};
// Nine bases times three suffixes, 27.
constexpr std::size_t kModeFunctionCount =
    std::size(kModeFunctionBases) * std::size(kModeFunctionSuffixes);

// The names are views into the strings of the same object, so a copied table's views would still
// point at the source's texts. Suffixes run in the outer loop, making the value suffix * 9 + base:
// 10 is 1 * 9 + 1, "Greater Than - Set INVALID".
struct ModeFunctionTable {
    std::array<std::string, kModeFunctionCount> texts;
    std::array<std::string_view, kModeFunctionCount> names;
    ModeFunctionTable() {
        std::size_t i = 0;
        for (std::string_view suffix : kModeFunctionSuffixes) {
            for (std::string_view base : kModeFunctionBases) {
                texts[i] = std::string(base) + std::string(suffix);
                // The view is taken from the string in its final place; a view of the temporary
                // sum would dangle.
                names[i] = texts[i];
                ++i;
            }
        }
    }
};

}  // namespace

std::span<const std::string_view> DbaseTypeNames() { return kDbaseTypes; }
std::span<const std::string_view> ZozivazaModeNames() { return kZozivazaModes; }
std::span<const std::string_view> FormulaOpNames() { return kFormulaOps; }
std::span<const std::string_view> ClassificationNames() { return kClassifications; }
std::span<const std::string_view> DataFormatNames() { return kDataFormats; }
std::span<const std::string_view> SpecialProcessNames() { return kSpecialProcesses; }

std::span<const std::string_view> ModeFunctionNames() {
    // Static, since the returned span points into it and must outlive the call.
    static const ModeFunctionTable table;
    return table.names;
}

std::string_view NameOf(std::span<const std::string_view> names, std::int64_t value) {
    // The sign test comes before the cast, which would turn -1 into a huge unsigned number. With
    // the three database types, 2 gives "1553" and 3 gives an empty view.
    return value >= 0 && static_cast<std::uint64_t>(value) < names.size() ? names[value]
                                                                          : std::string_view();
}

}  // namespace setup
