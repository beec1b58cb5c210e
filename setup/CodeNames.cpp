/*
 * Searches the name tables and picks a loop-bandwidth class by comparing the rate with one of two
 * rising lists of class tops.
 */
#include "setup/CodeNames.h"

#include <algorithm>

namespace setup {

namespace {

constexpr std::uint32_t kLowestClassedRate = 50;

// The highest bit rate of each class 0-6.
constexpr std::array<std::uint32_t, 7> kNrzClassTops = {400009,  800009,   1600099, 3200099,
                                                        5000099, 10000999, 25000000};
constexpr std::array<std::uint32_t, 7> kOtherClassTops = {200000,  700000,  1200000, 2500000,
                                                          4000000, 9000000, 25000000};

// Matches by substring, so INV_NRZM and RNRZ11 count too; a code past the table does not.
bool IsNrzCode(std::uint32_t inputCode) {
    return inputCode < kPcmCodeNames.size() &&
           kPcmCodeNames[inputCode].find("NRZ") != std::string_view::npos;
}

}  // namespace

// A result of 0 can mean either the first name or no match.
int BitsyncNameIndex(std::span<const std::string_view> table, std::string_view text) {
    const auto found = std::find(table.begin(), table.end(), text);
    return found == table.end() ? 0 : static_cast<int>(found - table.begin());
}

std::int32_t LoopBandwidthForBitRate(std::uint32_t bitRate, std::uint32_t inputCode) {
    const auto& tops = IsNrzCode(inputCode) ? kNrzClassTops : kOtherClassTops;
    if (bitRate < kLowestClassedRate) {
        return 0;
    }
    // Finds the first top not below the rate, so a top belongs to its own class: for NRZ, 400,009
    // gives 0 and 400,010 gives 1.
    const auto above = std::lower_bound(tops.begin(), tops.end(), bitRate);
    return above == tops.end() ? 0 : static_cast<std::int32_t>(above - tops.begin());
}

}  // namespace setup
