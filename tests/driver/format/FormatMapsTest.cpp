/*
 * Checks the code that turns a decom setup record into format data: memory words, 64-position sync
 * patterns, match thresholds and major frame bytes. The fixed cases build a word entry or start
 * from the default record, change a few fields and compare the results with values worked out by
 * hand. The pattern cases cover both the parsing of a text into 64 bits and its placement at the
 * leading or trailing end, with X where nothing is compared. The last test fills whole records
 * with random bytes, so it can check only sizes, characters and bit ranges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "driver/format/FormatMaps.h"
#include "setup/DecomSetupRecord.h"
#include "setup/PatternText.h"
#include "setup/RecordText.h"
#include "support/DefaultSetup.h"

namespace driver {
namespace {

constexpr auto Defaults = ::test::DefaultDecomSetup;

// The entry starts value-initialized, so fields not set here are zero and a case differs only in
// what it names.
setup::DecomWordEntry Entry(std::uint32_t length, bool lsbFirst, bool reject = false,
                            bool slave = false, bool crc = false) {
    setup::DecomWordEntry entry{};
    entry.WordLen = length;
    entry.LsbFirst = lsbFirst ? 1 : 0;
    entry.Reject = reject ? 1 : 0;
    entry.MSlave = slave ? 1 : 0;
    entry.bCrc = crc ? 1 : 0;
    return entry;
}

TEST(FormatMemoryWord, FlagsAndTheLastWordsCutToItsLowByte) {
    struct Case {
        const char* name;
        setup::DecomWordEntry entry;
        int index;
        // Counts from zero, while the record's SubFrameIdWord counts from 1. The value -1 equals
        // no index, so no word is taken for the subframe ID.
        int sfidIndex;
        std::uint16_t word;
    };
    // The low four bits are the length minus one: 8 gives 7, 12 gives B, 16 gives F. 0x10 marks
    // the last word, 0x20 the subframe ID, 0x40 a reject. LSB first adds 0x480, slave and crc
    // together add 0x300. The last word keeps only its low byte, so 0x48B becomes 0x8B | 0x10 =
    // 0x9B.
    const Case cases[] = {
        {"plain 8-bit", Entry(8, false), 0, -1, 0x0007},
        {"last 8-bit", Entry(8, false), 2, -1, 0x0017},
        {"LSB first 12-bit", Entry(12, true), 0, -1, 0x048B},
        {"LSB first 12-bit, last", Entry(12, true), 2, -1, 0x009B},
        {"subframe ID", Entry(16, false), 1, 1, 0x002F},
        {"reject, slave, crc", Entry(16, false, true, true, true), 0, -1, 0x034F},
        {"slave and crc dropped when last", Entry(16, false, true, true, true), 2, -1, 0x005F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMemoryWord(c.entry, c.index, 3, c.sfidIndex), c.word) << c.name;
}

TEST(PatternToBitText, ReadsEveryRadixWithDontCareDigits) {
    struct Case {
        std::uint32_t radix;
        const char* text;
        std::string tail;  // the low bits; everything above is "0"
    };
    // Each digit, X included, widens to the radix's bit count: one, four or three. The "$" and the
    // blank in the hex text add no bits, and a lower-case digit is read like an upper-case one.
    const Case cases[] = {
        {setup::kRadixBinary, "1X01", "1X01"},
        {setup::kRadixHex, "$fx 3", "1111XXXX0011"},
        {setup::kRadixOctal, "7X1", "111XXX001"},
    };
    for (const Case& c : cases) {
        const std::string bits = PatternToBitText(c.radix, c.text);
        ASSERT_EQ(bits.size(), 64u);
        EXPECT_EQ(bits, std::string(64 - c.tail.size(), '0') + c.tail) << c.text;
    }
    // All 64 bits in octal: 22 digits, the first only 0 or 1.
    EXPECT_EQ(PatternToBitText(setup::kRadixOctal, "1777777777777777777776"),
              std::string(63, '1') + "0");
    // A text that is no pattern sends zeros rather than garbage.
    EXPECT_EQ(PatternToBitText(setup::kRadixHex, "FG"), std::string(64, '0'));
}

TEST(SyncPatternText, LeadingAndTrailingWindows) {
    auto record = Defaults();
    const std::string defaultBits = "11111110011010110010100001000000";
    EXPECT_EQ(BuildFrameSyncPatternText(*record), defaultBits + std::string(32, 'X'));
    // The threshold is the pattern length less its do-not-care bits less the tolerance, so it is
    // the number of bits that must match.
    EXPECT_EQ(SetFspThreshold(*record), 32 - 0 - 1);

    // 16-bit hex "FXXX" trailing: 12 do-not-care bits.
    setup::SetRecordText(record->Fsp, "FXXX");
    record->FspLength = 16;
    record->PatternLeads = 0;
    record->FrameSyncTolerance = 2;
    EXPECT_EQ(BuildFrameSyncPatternText(*record),
              std::string(48, 'X') + "1111" + std::string(12, 'X'));
    EXPECT_EQ(SetFspThreshold(*record), 16 - 12 - 2);

    // Each of the 64 bytes: window bits only on the pattern's positions.
    for (int position = 0; position < kPatternPositions; ++position) {
        const bool inside = InsideSyncWindow(*record, position);
        // A trailing 16-bit pattern fills positions 48 to 63, and the X bits among them still
        // count as inside the window.
        EXPECT_EQ(inside, position >= 48) << position;
    }
    // Inside the window the byte is 0xFC plus a two-bit code: 2 for '1', 3 for '0', 0 for 'X'. The
    // URC codes below have the lowest bit the other way round, 3 for '1' and 2 for '0', so the two
    // functions can't share a table.
    EXPECT_EQ(FrameSyncPatternByte('1', true), 0xFE);
    EXPECT_EQ(FrameSyncPatternByte('0', true), 0xFF);
    EXPECT_EQ(FrameSyncPatternByte('X', true), 0xFC);
    EXPECT_EQ(FrameSyncPatternByte('X', false), 0x00);
    EXPECT_EQ(UrcPatternByte('1'), 3);
    EXPECT_EQ(UrcPatternByte('0'), 2);
    EXPECT_EQ(UrcPatternByte('X'), 0);
}

TEST(SyncPatternText, LsbFirstReversesEachWordOfThePattern) {
    auto record = Defaults();
    setup::SetRecordText(record->Fsp, "1100X01");
    record->FspRadix = setup::kRadixBinary;
    record->FspLength = 7;
    // Seven bits split into words of 3, 3 and 1. Reversing each on its own gives "011", "0X0",
    // "1", and the order of the words stays.
    record->CommonWordLength = 3;
    record->BitOrder = 1;
    // Words "110", "0X0", "1" (the short last word on its own).
    EXPECT_EQ(BuildFrameSyncPatternText(*record), "0110X01" + std::string(57, 'X'));
    record->PatternLeads = 0;
    EXPECT_EQ(BuildFrameSyncPatternText(*record), std::string(57, 'X') + "0110X01");
}

TEST(SyncPatternText, LengthsOutsideTheTextNeverIndexOutsideIt) {
    auto record = Defaults();
    for (const std::int16_t length : {std::int16_t{-5}, std::int16_t{0}, std::int16_t{200}}) {
        record->FspLength = length;
        record->UrcFspLength = length;
        EXPECT_EQ(BuildFrameSyncPatternText(*record).size(), 64u);
        // An unused URC pattern of a length out of range sends nothing to compare.
        EXPECT_EQ(BuildUrcPatternText(*record), std::string(64, 'X'));
        EXPECT_EQ(SetUrcTolerance(*record), 0);
    }
}

TEST(UrcPatternText, AlwaysTrailsWithItsMatchCount) {
    auto record = Defaults();
    // The hex digits expand to "XXXX0101", and a length of 6 keeps the low six bits, "XX0101".
    setup::SetRecordText(record->UrcFsp, "X5");
    record->UrcFspRadix = setup::kRadixHex;
    record->UrcFspLength = 6;
    record->UrcTolerance = 1;
    EXPECT_EQ(BuildUrcPatternText(*record), std::string(58, 'X') + "XX0101");
    EXPECT_EQ(SetUrcTolerance(*record), 6 - 4 - 1);
}

TEST(MajorFrameBytes, ModeAndPosition) {
    struct Case {
        const char* name;
        std::uint32_t method;
        std::uint32_t direction;
        std::int16_t first;
        std::int16_t last;
        std::int16_t urcLength;
        bool sfidLsbFirst;
        std::uint8_t mode;
        std::uint8_t position;
    };
    // For the URC the low nibble of the position follows the same formula with the URC length: 32
    // gives (32 - 5 - 1 + 15) mod 16 = 9, and 40 gives 49 mod 16 = 1. Counting down takes the
    // larger end, 0x2FF with 10 bits, hence 0x93.
    const Case cases[] = {
        // Defaults: 0-63, start bit 5: high nibble bits(63) - 1, low (6 - 5 - 1 + 15) mod 16.
        {"id counter up", 1, 0, 0, 63, 32, false, 0x10, 0x5F},
        {"frames exchanged counting down", 1, 1, 0x2FF, 0x100, 32, false, 0x09, 0x93},
        {"id word LSB first", 1, 0, 0, 63, 32, true, 0x30, 0x55},
        {"FAC", 2, 0, 0, 63, 32, false, 0x50, 0x00},
        {"URC of 32 bits", 3, 0, 0, 63, 32, false, 0x90, 0x59},
        // 2^39 needs 64-bit arithmetic: 40 significant bits.
        {"URC of 40 bits", 3, 0, 0, 63, 40, false, 0x90, 0x51},
        {"no sync method", 0, 1, 0, 63, 32, false, 0x10, 0x00},
    };
    for (const Case& c : cases) {
        auto record = Defaults();
        record->eSyncMethod = c.method;
        record->SubframeDirection = c.direction;
        record->FirstFrame = c.first;
        record->LastFrame = c.last;
        record->UrcFspLength = c.urcLength;
        record->Words[record->SubFrameIdWord - 1].LsbFirst = c.sfidLsbFirst ? 1 : 0;
        EXPECT_EQ(SetMajFsPos(*record), c.position) << c.name;
        EXPECT_EQ(MajFsModeByte(*record), c.mode) << c.name;
    }
}

// Whatever bytes a record holds, every builder stays inside its tables and
// shifts (the sanitizer build checks) and hands out 64 pattern positions.
TEST(FormatBuilders, AnyRecordBytesAreSafe) {
    // The fixed seed makes every run use the same records, so a failing round can be repeated.
    std::mt19937 random(2024);
    auto record = std::make_unique<setup::DecomSetupRecord>();
    auto* bytes = reinterpret_cast<unsigned char*>(record.get());
    for (int round = 0; round < 300; ++round) {
        for (std::size_t i = 0; i < sizeof *record; ++i)
            bytes[i] = static_cast<unsigned char>(random());
        if (round % 2 == 0) {  // texts that end inside their fields, so they parse
            setup::SetRecordText(record->Fsp, "1X0F");
            setup::SetRecordText(record->UrcFsp, "7X7");
        }
        const std::string sync = BuildFrameSyncPatternText(*record);
        const std::string urc = BuildUrcPatternText(*record);
        ASSERT_EQ(sync.size(), 64u);
        ASSERT_EQ(urc.size(), 64u);
        ASSERT_EQ(sync.find_first_not_of("01X"), std::string::npos);
        SetFspThreshold(*record);
        SetUrcTolerance(*record);
        SetMajFsPos(*record);
        MajFsModeByte(*record);
        // WdArrayLength is random here and may be negative or too large, so it is clamped before
        // it bounds an index into Words. The step of 97 samples the table to keep 300 rounds
        // quick.
        const int count =
            std::min<int>(std::max<int>(record->WdArrayLength, 0), setup::kDecomWordEntries);
        for (int i = 0; i < count; i += 97)
            EXPECT_EQ(
                FormatMemoryWord(record->Words[i], i, count, record->SubFrameIdWord - 1) & 0xF800,
                0);
    }
}

}  // namespace
}  // namespace driver
