#pragma once

// The Tarn's name tables: rows of a code byte and a 41-byte name, as the
// enumerators hand them out, and the code lookups the channel setup uses.

#include <cstddef>
#include <cstdint>
#include <span>

namespace bitsync {

struct TarnNameRow {
    std::uint8_t code;
    char name[41];
};
static_assert(sizeof(TarnNameRow) == 42);
static_assert(offsetof(TarnNameRow, name) == 1);

enum class TarnTable {
    InputSources,
    ClockPhases,
    LoopBandwidths,
    OutputsDisabling,
    BertPatterns,  // all 32 rows; the enumerator offers the first 18
    PcmCodes,
    RoutingChannel0,
    RoutingChannel1,
};

std::span<const TarnNameRow> Rows(TarnTable table);

inline constexpr int kPcmCodeRows = 54;
inline constexpr int kRoutingRows = 13;
inline constexpr int kEnumeratedBertPatterns = 18;

// The code byte of a PCM-code row; false for a row outside the table.
bool PcmCodeOfRow(int row, std::uint8_t& code);
// The first row whose code is `code`, or kPcmCodeRows when none has it.
int PcmRowOfCode(std::uint8_t code);

// The routing code a channel's setup sends for a row: channel 0 or 1 picks
// the block, a row of 13 or more counts as row 0, channel 2 sends 0.
std::uint8_t RoutingCode(int channel, int row);
// The row a read-back routing code stands for: 1-9 as they are, 12 -> 10,
// 13 -> 11, 16 -> 12, anything else row 0.
std::uint8_t RoutingRowOfCode(std::uint8_t code);

}  // namespace bitsync
