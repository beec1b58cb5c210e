/*
 * Turns a decommutator setup record into register bytes and writes them to a channel. A pattern's
 * text becomes 64 characters in PatternToBitText, is then trimmed and aligned by its build
 * function, and is coded one byte per position on its way to the pattern register. Word entries
 * take a separate path, through FormatMemoryWord into format memory. SetformatMemory and
 * MajFsModeByte also correct the record they are given, so code that reads its subframe fields
 * afterwards sees the changed values.
 */
#include "driver/format/FormatMaps.h"

#include <algorithm>
#include <bit>

#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "setup/PatternText.h"
#include "setup/RecordText.h"

namespace driver {

namespace {

// Values of eSyncMethod. Only the Id and Urc methods mark a subframe-ID word in format memory and
// give a non-zero position byte.
constexpr std::uint32_t kSyncMethodNone = 0;
constexpr std::uint32_t kSyncMethodId = 1;
constexpr std::uint32_t kSyncMethodFac = 2;
constexpr std::uint32_t kSyncMethodUrc = 3;

// Keeps a pattern length within 0 to 64, so 64 minus the result is always a valid offset into the
// bit text.
int ClampedLength(std::int64_t length) {
    return static_cast<int>(std::clamp<std::int64_t>(length, 0, kPatternPositions));
}

int CountDontCare(const std::string& bitText) {
    return static_cast<int>(std::count(bitText.begin(), bitText.end(), 'X'));
}

// The subframe-ID word's entry, or none when the word lies outside the table.
const setup::DecomWordEntry* SfidEntry(const setup::DecomSetupRecord& record) {
    // SubFrameIdWord counts from 1, so a value of 0 gives index -1 and means no entry.
    const int index = record.SubFrameIdWord - 1;
    if (index < 0 || index >= setup::kDecomWordEntries) return nullptr;
    return &record.Words[index];
}

bool SfidLsbFirst(const setup::DecomSetupRecord& record) {
    const setup::DecomWordEntry* entry = SfidEntry(record);
    return entry != nullptr && entry->LsbFirst != 0;
}

// The page is selected again before every access, because its register doubles as the low format
// address and any format-memory write overwrites the page number.
void WritePaged(decomchannelclass& channel, int page, int reg, std::uint8_t value) {
    channel.WriteRegister(channel.RegisterOffset(kRegPageSelect), static_cast<std::uint8_t>(page));
    channel.WriteRegister(channel.RegisterOffset(reg), value);
}

// Sets the address before the two data bytes that belong to it. Address 300 goes out as high 1 and
// low 44.
void WriteFormatWord(decomchannelclass& channel, int address, std::uint8_t low, std::uint8_t high) {
    channel.WriteRegister(channel.RegisterOffset(kRegFormatAddressHigh),
                          static_cast<std::uint8_t>(address / 256));
    channel.WriteRegister(channel.RegisterOffset(kRegFormatAddressLow),
                          static_cast<std::uint8_t>(address % 256));
    channel.WriteRegister(channel.RegisterOffset(kRegFormatLow), low);
    channel.WriteRegister(channel.RegisterOffset(kRegFormatHigh), high);
}

}  // namespace

std::uint16_t FormatMemoryWord(const setup::DecomWordEntry& entry, int index, int entryCount,
                               int sfidIndex) {
    const bool last = index == entryCount - 1;
    // Lengths 1 to 16 are stored as 0 to 15 to fit four bits. An 8-bit LSB-first word gives
    // 0x0487; as the last word it would be 0x0497, and the mask below leaves 0x97, dropping bit 10
    // along with any slave or CRC flag.
    std::uint32_t word = (entry.WordLen - 1) & 0x0F;
    if (last) word |= kFormatLastWord;
    if (index == sfidIndex) word |= kFormatSfidWord;
    if (entry.Reject != 0) word |= kFormatReject;
    if (entry.LsbFirst != 0) word |= kFormatLsbFirst;
    if (entry.MSlave != 0) word |= kFormatSlave;
    if (entry.bCrc != 0) word |= kFormatCrc;
    // The last word's entry has room for the low flag byte only.
    if (last) word &= 0x00FF;
    return static_cast<std::uint16_t>(word);
}

std::string PatternToBitText(std::uint32_t radix, std::string_view text) {
    std::string bitText;
    setup::DontCareMask mask{};
    std::uint64_t value = 0;
    if (!setup::PatternStringToBits(radix, setup::NormalizePatternText(text), bitText, mask,
                                    value)) {
        // These zeros are cared-for bits, not X, so an unreadable text takes nothing off the match
        // counts.
        return std::string(kPatternPositions, '0');
    }
    // The mask is folded into the text, so later steps can move, reverse and count do-not-care
    // bits as ordinary characters.
    for (int i = 0; i < kPatternPositions; ++i)
        if (mask[static_cast<std::size_t>(i)] != 0) bitText[static_cast<std::size_t>(i)] = 'X';
    return bitText;
}

void ReverseWordBits(std::string& bitText, int first, int length, int wordLength) {
    // A word length below 1 would keep the loop below from ever advancing.
    if (wordLength < 1) return;
    const int end = std::min(first + length, static_cast<int>(bitText.size()));
    for (int start = std::max(first, 0); start < end; start += wordLength) {
        // Cuts the last word at the end of the range: 20 characters in words of 8 are reversed as
        // 8, 8 and 4.
        const int stop = std::min(start + wordLength, end);
        std::reverse(bitText.begin() + start, bitText.begin() + stop);
    }
}

std::string BuildFrameSyncPatternText(const setup::DecomSetupRecord& record) {
    std::string bits = PatternToBitText(record.FspRadix, setup::RecordText(record.Fsp));
    const int n = ClampedLength(record.FspLength);
    // The pattern occupies the last n of the 64 characters. With n = 24, first is 40 and the
    // pattern is characters 40 to 63.
    int first = kPatternPositions - n;
    // A leading pattern moves to the front and is padded with X behind it; with n = 24 it ends up
    // at 0 to 23.
    if (record.PatternLeads != 0) {
        bits = bits.substr(static_cast<std::size_t>(first)) +
               std::string(static_cast<std::size_t>(first), 'X');
        // The reversal below must start where the pattern now lies.
        first = 0;
    } else {
        std::fill_n(bits.begin(), first, 'X');
    }
    // Runs after the alignment so that words are counted from the pattern's own first bit, not
    // from the start of the 64 characters.
    if (record.BitOrder == 1) ReverseWordBits(bits, first, n, record.CommonWordLength);
    return bits;
}

// A URC pattern stays at the end of the text whatever PatternLeads says, and its words are not
// reversed; BitOrder enters the URC setup through MajFsModeByte.
std::string BuildUrcPatternText(const setup::DecomSetupRecord& record) {
    if (!UrcPatternUsable(record)) return std::string(kPatternPositions, 'X');
    std::string bits = PatternToBitText(record.UrcFspRadix, setup::RecordText(record.UrcFsp));
    std::fill_n(bits.begin(), kPatternPositions - ClampedLength(record.UrcFspLength), 'X');
    return bits;
}

// Inside the window "1" gives 0xFE, "0" gives 0xFF and a do-not-care bit 0xFC, which keeps the
// latter distinct from the padding's 0.
std::uint8_t FrameSyncPatternByte(char bit, bool insideWindow) {
    std::uint8_t value = bit == '1' ? 2 : bit == '0' ? 3 : 0;
    if (insideWindow) value |= 0xFC;
    return value;
}

// The codes for "1" and "0" are swapped compared with FrameSyncPatternByte, so the two functions
// are not interchangeable.
std::uint8_t UrcPatternByte(char bit) { return bit == '1' ? 3 : bit == '0' ? 2 : 0; }

// Both the URC pattern and its match count ask this, so they fall back to their neutral values
// together.
bool UrcPatternUsable(const setup::DecomSetupRecord& record) {
    return record.UrcFspLength >= kMinUrcPatternBits && record.UrcFspLength <= kMaxUrcPatternBits;
}

// Must agree with the alignment in BuildFrameSyncPatternText: for 24 bits the window is 0 to 23
// when leading and 40 to 63 when trailing. A length of 0 leaves no position inside.
bool InsideSyncWindow(const setup::DecomSetupRecord& record, int position) {
    const int n = ClampedLength(record.FspLength);
    return record.PatternLeads != 0 ? position < n : position > kPatternPositions - 1 - n;
}

// A 16-bit pattern with 2 do-not-care bits and a tolerance of 1 needs 13 matches.
std::uint8_t SetUrcTolerance(const setup::DecomSetupRecord& record) {
    if (!UrcPatternUsable(record)) return 0;
    const std::string bits = PatternToBitText(record.UrcFspRadix, setup::RecordText(record.UrcFsp));
    return static_cast<std::uint8_t>(record.UrcFspLength - CountDontCare(bits) -
                                     record.UrcTolerance);
}

std::uint8_t SetFspThreshold(const setup::DecomSetupRecord& record) {
    // Counts in the unaligned text, because the X padding added by BuildFrameSyncPatternText would
    // be subtracted as if it were part of the pattern.
    const std::string bits = PatternToBitText(record.FspRadix, setup::RecordText(record.Fsp));
    return static_cast<std::uint8_t>(record.FspLength - CountDontCare(bits) -
                                     record.FrameSyncTolerance);
}

std::uint8_t MajFsModeByte(setup::DecomSetupRecord& record) {
    const std::uint32_t method = record.eSyncMethod;
    // Has to come before the direction is tested below, so a setup without a sync method always
    // takes the first branch.
    if (method == kSyncMethodNone) record.SubframeDirection = 0;
    std::uint32_t value = method == kSyncMethodFac ? 0x40 : 0;
    // For the ID method either the record's bit order or the ID word's own flag sets 0x20; for URC
    // only the bit order does.
    if (method == kSyncMethodId && (record.BitOrder == 1 || SfidLsbFirst(record))) value += 0x20;
    if (method == kSyncMethodUrc) value += 0x80 + (record.BitOrder == 1 ? 0x20 : 0);
    // Only bits 8 and 9 of each frame number go into this byte.
    const std::uint32_t firstHigh = (static_cast<std::uint16_t>(record.FirstFrame) >> 8) & 0x03;
    const std::uint32_t lastHigh = (static_cast<std::uint16_t>(record.LastFrame) >> 8) & 0x03;
    // Frames 0 to 599 with direction 0 give (2 << 2) + 0 + 0x10 = 0x18; frames 599 to 0 with the
    // other direction give 2 << 2 = 0x08. The method bits are added to that.
    if (record.SubframeDirection == 0) {
        value += (lastHigh << 2) + firstHigh + 0x10;
    } else {
        value += (firstHigh << 2) + lastHigh;
    }
    return static_cast<std::uint8_t>(value);
}

std::uint8_t SetMajFsPos(const setup::DecomSetupRecord& record) {
    const std::uint32_t method = record.eSyncMethod;
    if (method != kSyncMethodId && method != kSyncMethodUrc) return 0;
    // The larger number is taken so that either counting direction works; a negative one is
    // treated as 0.
    const std::int64_t highest = std::max(record.FirstFrame, record.LastFrame);
    const std::uint64_t m = highest > 0 ? static_cast<std::uint64_t>(highest) : 0;
    const std::int64_t highNibble = static_cast<std::int64_t>(std::bit_width(m)) - 1;
    std::uint64_t n = m;
    if (method == kSyncMethodUrc) {
        // 64-bit: a URC pattern may be as long as the frame-sync one.
        const int exponent = std::clamp<int>(record.UrcFspLength - 1, 0, 63);
        // Bit 'length - 1' alone makes bit_width(n) equal the URC pattern length, so the formula
        // below serves both methods. The high nibble still comes from the frame numbers.
        n = std::uint64_t{1} << exponent;
    }
    // For highest frame 599 (10 bits) and start bit 0 this is 10 - 0 - 1 + 15 = 24, whose low
    // nibble is 8; with the high nibble 9 the byte is 0x98.
    std::int64_t lowNibble =
        static_cast<std::int64_t>(std::bit_width(n)) - record.SubFrameIdStartBit - 1 + 15;
    // An LSB-first ID word is placed by its word length instead: start bit 0 in a 16-bit word
    // gives 0 + 1 - 16 + 15 = 0.
    if (const setup::DecomWordEntry* entry = SfidEntry(record); entry && entry->LsbFirst != 0)
        lowNibble = record.SubFrameIdStartBit + 1 - static_cast<std::int64_t>(entry->WordLen) + 15;
    return static_cast<std::uint8_t>((highNibble & 0x0F) << 4 | (lowNibble & 0x0F));
}

bool SetformatMemory(decomchannelclass& channel, setup::DecomSetupRecord& record) {
    if (!channel.Usable() || record.WdArrayLength < 1) return false;
    // Simulation reports success before any register is written and before the record is changed.
    if (gSimulateMode.load()) return true;
    const int control = channel.RegisterOffset(kRegControl);
    // Stops the channel before its format memory is rewritten. The last written control value is
    // the base, so the other control bits keep their state.
    channel.WriteRegister(control,
                          static_cast<std::uint8_t>(channel.WrittenShadow(control) & ~kControlRun));
    const int count = std::min<int>(record.WdArrayLength, setup::kDecomWordEntries);
    int sfidIndex = -1;
    if (record.eSyncMethod == kSyncMethodNone) {
        // Moves the ID word one past the frame and leaves that in the record; sfidIndex stays -1,
        // so no entry is flagged.
        record.SubFrameIdWord = static_cast<std::int16_t>(count + 1);
    } else if (record.eSyncMethod == kSyncMethodId || record.eSyncMethod == kSyncMethodUrc) {
        sfidIndex = record.SubFrameIdWord - 1;
    }
    std::uint8_t firstLow = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t word = FormatMemoryWord(record.Words[i], i, count, sfidIndex);
        if (i == 0) firstLow = static_cast<std::uint8_t>(word);
        WriteFormatWord(channel, i, static_cast<std::uint8_t>(word),
                        static_cast<std::uint8_t>(word >> 8));
    }
    // One word past the frame repeats word 0's low byte.
    WriteFormatWord(channel, count, firstLow, 0);
    // The run bit is still clear here; this function does not set it again.
    return true;
}

void SetUrcSyncPattern(decomchannelclass& channel, const setup::DecomSetupRecord& record) {
    const std::string bits = BuildUrcPatternText(record);
    // All 64 bytes go to one register without an index, so the order of the writes alone gives
    // each its position.
    for (int i = 0; i < kPatternPositions; ++i)
        WritePaged(channel, 1, kRegPatternData, UrcPatternByte(bits[static_cast<std::size_t>(i)]));
}

void SetFrameSyncPattern(decomchannelclass& channel, const setup::DecomSetupRecord& record) {
    const std::string bits = BuildFrameSyncPatternText(record);
    for (int i = 0; i < kPatternPositions; ++i)
        WritePaged(
            channel, 0, kRegPatternData,
            FrameSyncPatternByte(bits[static_cast<std::size_t>(i)], InsideSyncWindow(record, i)));
}

// Takes a writable record because computing the byte may clear SubframeDirection.
void SetMajFsMode(decomchannelclass& channel, setup::DecomSetupRecord& record) {
    WritePaged(channel, 1, kRegMajorFrame, MajFsModeByte(record));
}

}  // namespace driver
