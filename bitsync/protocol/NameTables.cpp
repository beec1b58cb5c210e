/*
 * Holds the fixed tables that pair a code with its name, and converts between row numbers and
 * codes. Rows() hands out a whole table as a view of static storage, so nothing is copied and the
 * view stays valid while the program runs. In the simpler tables a row's position equals its code;
 * the PCM and routing tables break that rule and need the lookup functions. Row order therefore
 * matters: moving a row changes what a remembered row number means.
 */
#include "bitsync/protocol/NameTables.h"

#include <iterator>

namespace bitsync {

namespace {

// The leading blanks are part of the names as handed out. A name has room for 40 bytes and its
// terminating zero; a longer literal does not compile.
constexpr TarnNameRow kInputSources[] = {
    {0, "SINGLE_ENDED_ONE_INPUT"},
    {1, "   SINGLE_ENDED_TWO_INPUT"},
    {2, "  DIFFERENTIAL_PAIR_INPUT"},
    {3, "   BSYNC_LOOPBACK_TEST"},
};

// The two escaped bytes are the UTF-8 degree sign, so each name takes one byte more than it shows.
// A hex digit typed straight after an escape would be read as part of it.
constexpr TarnNameRow kClockPhases[] = {
    {0, "  0\xC2\xB0"}, {1, " 90\xC2\xB0"}, {2, "180\xC2\xB0"}, {3, "270\xC2\xB0"}};

// Codes 8-15 fit the setup's four-bit field but have no name here.
constexpr TarnNameRow kLoopBandwidths[] = {
    {0, "0.01%"}, {1, "0.02%"}, {2, "0.05%"}, {3, "0.10%"},
    {4, "0.20%"}, {5, "0.50%"}, {6, "1.00%"}, {7, "2.00%"},
};

// The setup encoder has its own limit of six rows; a row added here is sent as 0 until that limit
// is raised too.
constexpr TarnNameRow kOutputsDisabling[] = {
    {0, "Enable all PCM Outputs (default)"},   {1, "All Outputs Disabled @ PLL Unlock"},
    {2, "All Outputs Disabled @ Es/No < 5dB"}, {3, "Tape Out Disabled @ PLL Unlock"},
    {4, "Tape Out Disabled @ Es/No < 5dB"},    {5, "All Outputs Disabled Unconditionally"},
};

// One row for each value of the setup's five-bit pattern field, so a decoded pattern can index the
// table directly.
constexpr TarnNameRow kBertPatterns[] = {
    {0, "All '0's"},
    {1, "All '1's"},
    {2, "Alternating '0' & '1'"},
    {3, "2^3-1, PN 7-bit"},
    {4, "2^4-1, PN 15-bit"},
    {5, "2^5-1, PN 31-bit"},
    {6, "2^6-1, PN 63-bit"},
    {7, "2^7-1, PN 127-bit"},
    {8, "2^9-1, PN 511-bit"},
    {9, "2^10-1, PN 1023-bit"},
    {10, "2^11-1, PN 2047-bit"},
    {11, "2^15-1, PN 32,767-bit"},
    {12, "2^17-1, PN 131,071-bit"},
    {13, "2^18-1, PN 262,143-bit"},
    {14, "2^20-1, PN 1,048,575-bit"},
    {15, "2^21-1, PN 2,097,151-bit"},
    {16, "2^22-1, PN 4,194,303-bit"},
    {17, "2^23-1, PN 8,388,607-bit"},
    {18, "User Pattern"},
    {19, "Unused"}, {20, "Unused"}, {21, "Unused"}, {22, "Unused"}, {23, "Unused"},
    {24, "Unused"}, {25, "Unused"}, {26, "Unused"}, {27, "Unused"}, {28, "Unused"},
    {29, "Unused"}, {30, "Unused"}, {31, "Unused"},
};

// Bit 7 of a code marks the inverted form.
constexpr TarnNameRow kPcmCodes[] = {
    {0x00, "NRZ-L"},          {0x01, "NRZ-M"},          {0x02, "NRZ-S"},
    {0x80, "Inv.NRZ-L"},      {0x81, "Inv.NRZ-M"},      {0x82, "Inv.NRZ-S"},
    {0x03, "R11NRZ-L"},       {0x04, "R11NRZ-M"},       {0x05, "R11NRZ-S"},
    {0x83, "Inv.R11NRZ-L"},   {0x84, "Inv.R11NRZ-M"},   {0x85, "Inv.R11NRZ-S"},
    {0x06, "R15NRZ-L"},       {0x07, "R15NRZ-M"},       {0x08, "R15NRZ-S"},
    {0x86, "Inv.R15NRZ-L"},   {0x87, "Inv.R15NRZ-M"},   {0x88, "Inv.R15NRZ-S"},
    {0x09, "R17NRZ-L"},       {0x0A, "R17NRZ-M"},       {0x0B, "R17NRZ-S"},
    {0x89, "Inv.R17NRZ-L"},   {0x8A, "Inv.R17NRZ-M"},   {0x8B, "Inv.R17NRZ-S"},
    {0x0C, "R23NRZ-L"},       {0x0D, "R23NRZ-M"},       {0x0E, "R23NRZ-S"},
    {0x8C, "Inv.R23NRZ-L"},   {0x8D, "Inv.R23NRZ-M"},   {0x8E, "Inv.R23NRZ-S"},
    {0x40, "BIO-L"},          {0x41, "BIO-M"},          {0x42, "BIO-S"},
    {0xC0, "Inv.BIO-L"},      {0xC1, "Inv.BIO-M"},      {0xC2, "Inv.BIO-S"},
    {0x43, "RZ"},             {0xC3, "Inv.RZ"},         {0x44, "DM-M"},
    {0x45, "DM-S"},           {0xC4, "Inv.DM-M"},       {0xC5, "Inv.DM-S"},
    {0x46, "DBIO-M"},         {0x47, "DBIO-S"},         {0xC6, "Inv.DBIO-M"},
    {0xC7, "Inv.DBIO-S"},     {0x48, "Modified DM-M"},  {0x49, "Modified DM-S"},
    {0xC8, "Inv.Mod'ed DMM"}, {0xC9, "Inv.Mod'ed DMS"}, {0x4F, "K7 Viterbi"},
    {0xCF, "Inv.K7 Viterbi"}, {0x50, "K7 Viterbi NRZ-M"}, {0xD0, "Inv.K7 Viterbi NRZ-M"},
};
// The lookups below run to kPcmCodeRows, not to the array's own size, so a constant that is too
// large would read past the end.
static_assert(std::size(kPcmCodes) == kPcmCodeRows);

// Codes 10, 11, 14 and 15 are skipped, so row and code part after row 9: row 10 holds code 12 and
// row 12 holds code 16.
constexpr TarnNameRow kRoutingChannel0[] = {
    {0, "CH1 SE 1"},           {1, "CH1 SE 2"},           {2, "CH1 SE 3"},
    {3, "CH1 SE 4"},           {4, "CH2 SE 1 -> CH1"},    {5, "CH2 SE 2 -> CH1"},
    {6, "CH2 SE 3 -> CH1"},    {7, "CH2 SE 4 -> CH1"},    {8, "CH1 Diff 1"},
    {9, "CH1 Diff 2"},         {12, "CH2 Diff 1 -> CH1"}, {13, "CH2 Diff 2 -> CH1"},
    {16, "CH1 Int. PRN Src"},
};

// The "Not Valid" rows keep the codes level with channel 0's, row for row. That is why
// RoutingRowOfCode can do without a channel.
constexpr TarnNameRow kRoutingChannel1[] = {
    {0, "CH2 SE 1"},   {1, "CH2 SE 2"},   {2, "CH2 SE 3"},  {3, "CH2 SE 4"},
    {4, "Not Valid"},  {5, "Not Valid"},  {6, "Not Valid"}, {7, "Not Valid"},
    {8, "CH2 DIFF 1"}, {9, "CH2 DIFF 2"}, {12, "Not Valid"}, {13, "Not Valid"},
    {16, "CH2 Int. PRN Src"},
};
static_assert(std::size(kRoutingChannel0) == kRoutingRows);
static_assert(std::size(kRoutingChannel1) == kRoutingRows);

}  // namespace

std::span<const TarnNameRow> Rows(TarnTable table) {
    switch (table) {
        case TarnTable::InputSources: return kInputSources;
        case TarnTable::ClockPhases: return kClockPhases;
        case TarnTable::LoopBandwidths: return kLoopBandwidths;
        case TarnTable::OutputsDisabling: return kOutputsDisabling;
        case TarnTable::BertPatterns: return kBertPatterns;
        case TarnTable::PcmCodes: return kPcmCodes;
        case TarnTable::RoutingChannel0: return kRoutingChannel0;
        case TarnTable::RoutingChannel1: return kRoutingChannel1;
    }
    // Reached only by a value cast from outside the enumeration, which gets an empty span.
    return {};
}

bool PcmCodeOfRow(int row, std::uint8_t& code) {
    // A refused row leaves the caller's code untouched. Row 3 yields 0x80, as the inverted forms
    // are interleaved with the plain ones.
    if (row < 0 || row >= kPcmCodeRows) return false;
    code = kPcmCodes[row].code;
    return true;
}

int PcmRowOfCode(std::uint8_t code) {
    // Searched in turn because the codes are not sorted. 0x80 is found at row 3; 0x10 is in no row
    // and gives 54, which PcmCodeOfRow refuses.
    for (int row = 0; row < kPcmCodeRows; ++row)
        if (kPcmCodes[row].code == code) return row;
    return kPcmCodeRows;
}

std::uint8_t RoutingCode(int channel, int row) {
    if (channel != 0 && channel != 1) return 0;
    // Falling back to row 0 keeps the index inside the table: on channel 0, row 11 gives code 13
    // and row 13 gives code 0.
    if (row < 0 || row >= kRoutingRows) row = 0;
    return (channel == 0 ? kRoutingChannel0 : kRoutingChannel1)[row].code;
}

std::uint8_t RoutingRowOfCode(std::uint8_t code) {
    // Written out by hand from the routing tables, so a code added there needs a case here.
    // Unlisted codes such as 10 cannot be told from a real code 0.
    if (code >= 1 && code <= 9) return code;
    switch (code) {
        case 12: return 10;
        case 13: return 11;
        case 16: return 12;
        default: return 0;
    }
}

}  // namespace bitsync
