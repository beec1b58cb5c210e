#pragma once

// The names the decommutator page shows for the record's coded fields, which
// are also the captions of the menu items that set them (item i sets i).

#include <cstdint>
#include <span>
#include <string>

namespace screens::decom {

using NameTable = std::span<const char* const>;

inline constexpr const char* kCountDirectionNames[] = {"UP", "DOWN"};
inline constexpr const char* kBitOrderNames[] = {"MSB FIRST", "LSB FIRST"};
inline constexpr const char* kFspLocationNames[] = {"TRAILS", "LEADS"};
inline constexpr const char* kSubframeModeNames[] = {"NONE", "SFID", "FCC", "URC"};
inline constexpr const char* kDataPolarityNames[] = {"NORMAL", "INVERT", "AUTO"};
inline constexpr const char* kClockPolarityNames[] = {"NORMAL", "INVERT"};
inline constexpr const char* kAlignmentNames[] = {"LEFT", "RIGHT"};
inline constexpr const char* kPcmInputCodeNames[] = {
    "NRZL", "NRZM",     "NRZS",     "BIOL", "BIOM",   "BIOS",   "DMM",    "DMS",    "MDMM",
    "MDMS", "INV_NRZL", "INV_BIOL", "RZ",   "INV_RZ", "RNRZ11", "RNRZ15", "RNRZ17", "RNRZ23"};
inline constexpr const char* kRadixWords[] = {"BINARY", "OCTAL", "HEX"};

// The Tarn input routing selections; "Bit Sync Ch" takes the channel digit.
inline constexpr const char* kTarnRoutingNames[] = {"Other Source", "Bit Sync Ch", "BSync Combined",
                                                    "Rear Connector"};
inline constexpr int kTarnRoutings = 4;
inline constexpr const char kSimulationSourceName[] = "HeskSim";
inline constexpr int kDataSources = 6;

// The table's name at the index, or the number itself outside the table.
std::string NameOf(NameTable table, std::int64_t index);
// "Bit Sync Ch1" for selection 1 on channel 1; the table's name otherwise.
std::string TarnRoutingName(std::int64_t selection, int bitsyncChannel);
// "HEX", "BINARY" or "OCTAL" for a stored radix (2 and above are hex).
const char* RadixWord(std::uint32_t radix);

}  // namespace screens::decom
