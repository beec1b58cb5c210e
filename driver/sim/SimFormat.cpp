/*
 * Turns a simulator setup record into the tables the card takes, and checks or logs such a record.
 * BuildSimFormatImages settles the subframe range and the compacted unique and wave lists first,
 * because the attribute masks, the SFID shift and the wave tables are all indexed by them. Word
 * numbers are 1-based here and table indexes 0-based, and word lengths pass through one clamp so
 * that later shifts stay in range. The builders only read the record, while ValidateSimSetupDriver
 * can change it and leaves building to its caller.
 */
#include "driver/sim/SimFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/NumberOps.h"
#include "common/ProgramLog.h"
#include "setup/PatternText.h"
#include "setup/SetupValidation.h"

namespace driver {

namespace {

constexpr std::int32_t kDumpLogCode = 0;
constexpr double kTwoPi = 6.28318;

// A length of 0 becomes 1 and one of 40 becomes 16, so shifts by length - 1 or 16 - length can
// never be negative or leave a 16-bit word.
int ClampedWordLength(std::int64_t length) {
    return static_cast<int>(std::clamp<std::int64_t>(length, 1, 16));
}

// The length of word `number` (1-based); the common length outside the table.
int WordLengthOf(const setup::SimSetupRecord& record, std::uint32_t number) {
    // Word 1 sits at index 0. The upper bound is the clamped word count, so a wave word numbered
    // past the frame gets the common length instead of reading outside the table.
    if (number >= 1 && number <= SimImageWordCount(record)) {
        return ClampedWordLength(record.Words[number - 1].SimWordLen);
    }
    return ClampedWordLength(record.CommonWordLength);
}

// Words start, start + interval, ... up to `words` (only start when the
// interval is 0); calls mark(word) for each.
template <typename Mark>
void ForEachPlacedWord(std::uint32_t start, std::uint32_t interval, std::uint32_t words,
                       Mark mark) {
    // Word number 0 means the entry is not placed, and the callers' masks have no meaning for
    // index 0.
    if (start == 0) return;
    // The counter is 64 bits wide because start + interval may pass the 32-bit limit, where it
    // would wrap and keep marking words. Start 3 with interval 4 in a 12-word frame marks 3, 7 and
    // 11.
    for (std::uint64_t word = start; word <= words; word += interval) {
        mark(static_cast<std::uint32_t>(word));
        if (interval == 0) break;
    }
}

// Frame 2 with interval 4 matches subframes 2, 6, 10 and so on, counted from the entry's own frame
// and not from the range start. The test for earlier subframes must come first, since the unsigned
// subtraction below would wrap. Interval 0 matches the one frame only.
bool UniqueFallsOnSubframe(const SimUniqueImage& unique, const SimSubframeRange& range,
                           std::uint32_t subframe) {
    if (!range.Contains(subframe) || subframe < unique.frame) return false;
    if (subframe == unique.frame) return true;
    return unique.frameInterval != 0 && (subframe - unique.frame) % unique.frameInterval == 0;
}

std::uint16_t Random15() { return static_cast<std::uint16_t>(common::RandomMasked(0x7FFF)); }

}  // namespace

std::uint32_t SimImageWordCount(const setup::SimSetupRecord& record) {
    return std::min<std::uint32_t>(record.WordsPerMinorFrame, setup::kSimWordEntries);
}

SimSubframeRange SimSubframeRangeOf(const setup::SimSetupRecord& record) {
    const std::int64_t count = std::clamp<std::int64_t>(record.NumSubframes, 1, kSimMaxSubframes);
    const std::int64_t maxSubframe = kSimMaxSubframes - 1;
    std::int64_t first = std::min<std::int64_t>(record.FirstSubFrameNum, maxSubframe);
    // Counting up from 1 with 32 subframes ends at 32; counting down from 31 with 32 subframes
    // ends at 0. The sum is signed so that a negative result can be clamped to 0 instead of
    // wrapping.
    std::int64_t last = record.SubframeDirection != 0 ? count - first - 1 : first + count - 1;
    last = std::clamp<std::int64_t>(last, 0, maxSubframe);
    // A range of one number is widened to the full 0 to 1023, so a setup with a single subframe
    // counting up from 0 still yields 1024 entries in each per-subframe table.
    if (first == last) {
        first = 0;
        last = maxSubframe;
    }
    SimSubframeRange range;
    range.first = static_cast<std::uint32_t>(first);
    range.last = static_cast<std::uint32_t>(last);
    range.start = std::min(range.first, range.last);
    range.end = std::max(range.first, range.last);
    return range;
}

// With highest 31 (5 bits) and start bit 15 the shift is 11, which puts the number in bits 15 to
// 11. With start bit 3 the result would be -1, so it is held at 0.
int SimSfidShift(std::int64_t startBit, std::uint32_t highest) {
    // 16 already shifts every number out of the word.
    return static_cast<int>(
        std::clamp<std::int64_t>(startBit - common::BitWidth(highest) + 1, 0, 16));
}

std::vector<SimUniqueImage> SimUniqueList(const setup::SimSetupRecord& record) {
    std::vector<SimUniqueImage> list;
    for (const setup::SimUniqueWord& entry : record.UniqueWords) {
        // Unused entries are dropped, so an entry's list index can differ from its record index.
        // The list index is the one that picks the mask bit in the word and subframe attributes.
        if (entry.StartWord == 0) continue;
        SimUniqueImage image;
        // Any nonzero first subframe number moves the frame up by exactly one, so StartFrame 0
        // becomes card frame 1.
        image.frame = record.FirstSubFrameNum != 0 ? entry.StartFrame + 1 : entry.StartFrame;
        // A single subframe counting up collapses to the full range in SimSubframeRangeOf, so
        // interval 1 repeats the word on every subframe from its frame onward.
        image.frameInterval = record.NumSubframes == 1 ? 1 : entry.FrameInterval;
        image.startWord = entry.StartWord;
        image.wordInterval = entry.WordInterval;
        image.value = static_cast<std::uint16_t>(entry.WordValue & 0xFFFF);
        list.push_back(image);
    }
    return list;
}

std::vector<SimWaveImage> SimWaveList(const setup::SimSetupRecord& record) {
    std::vector<SimWaveImage> list;
    for (int slot = 0; slot < setup::kSimDynamicWords; ++slot) {
        const setup::SimDynamicWord& entry = record.DynamicWords[slot];
        if (entry.WaveForm == 0) continue;
        // The slot is stored because skipped entries shift the list: wave forms 0, 1, 8 give list
        // indexes 0 and 1 for slots 1 and 2, and the user waves are looked up by slot.
        list.push_back(SimWaveImage{entry.WordNum, entry.WordInterval, entry.WaveForm, slot});
    }
    return list;
}

std::uint64_t SimSyncPatternValue(const setup::SimSetupRecord& record) {
    // The field may fill its whole array with no terminator, so the scan is bounded by the array
    // size.
    const std::string_view field(record.FrameSyncPattern,
                                 strnlen(record.FrameSyncPattern, sizeof record.FrameSyncPattern));
    std::string binary;
    setup::DontCareMask mask{};
    std::uint64_t value = 0;
    if (!setup::PatternStringToBits(record.FsPatternRadix, setup::NormalizePatternText(field),
                                    binary, mask, value)) {
        return 0;
    }
    const std::uint32_t length = record.FrameSyncLength;
    if (length == 0) return 0;
    // Shifting a 64-bit one by 64 is undefined, hence the separate case. Otherwise the high bits
    // are dropped: 0xFAF320 with length 12 keeps 0x320.
    return length >= 64 ? value : value & ((std::uint64_t{1} << length) - 1);
}

// Adds up real word lengths from the end of the frame where the pattern sits. A 24-bit pattern
// over 10-bit words reaches 10, 20, 30 and returns 3. Running out of frame words gives 0 too, just
// like passing the 22-word limit.
int SimSyncWordCount(const setup::SimSetupRecord& record) {
    const std::uint32_t words = SimImageWordCount(record);
    const bool leads = record.PatternLeads == 1;
    std::uint64_t bits = 0;
    for (std::uint32_t taken = 1; taken <= words && taken <= kSimMaxSyncWords; ++taken) {
        const std::uint32_t number = leads ? taken : words - taken + 1;
        bits += static_cast<std::uint64_t>(WordLengthOf(record, number));
        if (bits >= record.FrameSyncLength) return static_cast<int>(taken);
    }
    return 0;
}

std::vector<SimSyncWordImage> SimSyncPatternImage(const setup::SimSetupRecord& record) {
    std::vector<SimSyncWordImage> image;
    const std::uint32_t words = SimImageWordCount(record);
    const std::uint32_t length = std::min<std::uint32_t>(record.FrameSyncLength, 64);
    // A pattern that needs more words than the card places is not placed at all.
    if (words == 0 || length == 0 || SimSyncWordCount(record) == 0) return image;
    const std::uint64_t pattern = SimSyncPatternValue(record);
    const bool leads = record.PatternLeads == 1;
    // A trailing pattern is dealt backwards from its last bit, so its fill direction is the
    // reverse of a leading one; BitOrder 1 then flips either case.
    const bool msbFirst = leads != (record.BitOrder == 1);
    // Pattern bit i in pattern order (0 = the first sent).
    auto patternBit = [&](std::uint32_t i) {
        return static_cast<std::uint16_t>(pattern >> (length - 1 - i) & 1);
    };

    std::uint32_t dealt = 0;
    for (std::uint32_t taken = 1; taken <= words && taken <= kSimMaxSyncWords && dealt < length;
         ++taken) {
        // A trailing pattern is walked from the last word back, so its image entries come out in
        // descending word order.
        const std::uint32_t number = leads ? taken : words - taken + 1;
        const int wordLength = WordLengthOf(record, number);
        std::uint16_t value = 0;
        // Take pattern 0xABC of 12 bits over 8-bit words, with BitOrder not 1. Leading, word 1
        // gets 0xAB and word 2 gets 0xC0, padded with zeros below. Trailing, the last word gets
        // 0xBC and the one before it 0x0A. Leading with BitOrder 1, word 1 is 0xAB mirrored, 0xD5.
        for (int b = 0; b < wordLength; ++b) {
            std::uint16_t bit = 0;
            if (dealt < length) {
                bit = leads ? patternBit(dealt) : patternBit(length - 1 - dealt);
                ++dealt;
            } else if (!leads) {
                break;  // a trailing pattern stops at its first bit
            }
            if (msbFirst) {
                value = static_cast<std::uint16_t>(value | bit << (wordLength - 1 - b));
            } else {
                value = static_cast<std::uint16_t>(value | bit << b);
            }
        }
        image.push_back(SimSyncWordImage{number, value});
    }
    return image;
}

std::vector<std::uint16_t> SimWaveValues(std::uint32_t waveForm, int wordLength,
                                         const SimSubframeRange& range,
                                         const setup::UserDefWaveRecord& userWave) {
    const int bits = ClampedWordLength(wordLength);
    const std::uint32_t n = range.Count();
    const std::uint32_t half = n / 2;
    const double step = kTwoPi / n;
    const std::uint32_t full = (1u << bits) - 1;
    // The 0.9 lets truncation reach full scale. For 8 bits mid is 127.9, so the peak of 255.8
    // becomes 255 and the trough 0; for 16 bits the final clamp holds the peak at 65535.
    const double mid = static_cast<double>(full / 2) + 0.9;
    // Spreads full scale over the steps between the first and last subframe: 8 bits over 0 to 31
    // rises about 8.23 per step. The equal case avoids dividing by zero.
    const double slope =
        range.end == range.start ? 1.0 : static_cast<double>(full) / (range.end - range.start);
    const std::uint32_t userCount =
        std::min<std::uint32_t>(userWave.NumWords, setup::kUserWaveValues);

    std::vector<std::uint16_t> values(n, 0);
    for (std::uint32_t k = 0; k < n; ++k) {
        double value = 0;
        switch (waveForm) {
            case 1:
                value = mid + std::sin(k * step) * mid;
                break;
            case 2:
                value = mid + std::cos(k * step) * mid;
                break;
            case 3:
                // Integer division gives quarter and three-quarter scale: 64, then 192 from the
                // middle of the range on, for 8 bits.
                value = (full + 1) / 4 * (k >= half ? 3 : 1);
                break;
            case 4:
                // Rises to full scale at the middle of the range for every word length.
                if (half != 0) {
                    // With 32 subframes and 8 bits, k = 8 gives 127, k = 16 gives 255 and k = 31
                    // gives 15.
                    const std::uint64_t up = k < half ? k : 2 * half - std::min(k, 2 * half);
                    value = static_cast<double>(std::uint64_t{full} * up / half);
                }
                break;
            case 5:
                // The last subframe is set to full scale outright, so rounding of the slope cannot
                // leave the ramp short; the falling ramp below ends on 0 in the same way.
                value = k == n - 1 ? full : std::round(k * slope);
                break;
            case 6:
                value = k == n - 1 ? 0 : full - std::round(k * slope);
                break;
            case 7:
                // The sum runs from 32767 to 38228 before the shift, so the noise stays just
                // around mid-scale: 127 to 149 for 8 bits. Values are drawn afresh on each call,
                // so two builds of one record can differ.
                value = (Random15() / 6 + 32767) >> (16 - bits);
                break;
            case 8:
                // Subframes beyond the user wave's own count take its default value. Neither is
                // cut to the word length here.
                value = k < userCount && k < setup::kUserWaveValues ? userWave.Values[k]
                                                                    : userWave.DefaultValue;
                break;
            default:
                break;
        }
        // The clamp comes before the cast because converting a double outside the 16-bit range is
        // undefined. The cast truncates, which the 0.9 in mid relies on.
        values[k] = static_cast<std::uint16_t>(std::clamp(value, 0.0, 65535.0));
    }
    return values;
}

SimFormatImages BuildSimFormatImages(const setup::SimSetupRecord& record, SimUserWaves userWaves) {
    SimFormatImages images;
    images.range = SimSubframeRangeOf(record);
    images.uniques = SimUniqueList(record);
    images.waves = SimWaveList(record);
    const SimSubframeRange& range = images.range;
    const std::uint32_t words = SimImageWordCount(record);

    // One extra element lets both tables be indexed by the 1-based word number; index 0 stays
    // unused.
    std::vector<std::uint8_t> uniqueMask(words + 1, 0);
    std::vector<std::uint16_t> kind(words + 1, 0);
    for (std::size_t j = 0; j < images.uniques.size(); ++j) {
        const SimUniqueImage& unique = images.uniques[j];
        ForEachPlacedWord(unique.startWord, unique.wordInterval, words, [&](std::uint32_t w) {
            uniqueMask[w] = static_cast<std::uint8_t>(uniqueMask[w] | 1u << j);
        });
    }
    for (std::size_t i = 0; i < images.waves.size(); ++i) {
        const SimWaveImage& wave = images.waves[i];
        ForEachPlacedWord(wave.wordNumber, wave.wordInterval, words, [&](std::uint32_t w) {
            // List index 0 gives kind 3 and index 4 gives kind 7, the largest that fits the three
            // kind bits.
            kind[w] = static_cast<std::uint16_t>(kind[w] | (kSimWordKindFirstWave + i));
        });
    }
    const int syncWords = SimSyncWordCount(record);
    // Order sets priority: sync words replace wave kinds, and the SFID word below replaces either.
    // The unique mask is kept apart, so a word can carry it along with any kind.
    for (int taken = 1; taken <= syncWords; ++taken) {
        const std::uint32_t w = record.PatternLeads == 1 ? taken : words - taken + 1;
        kind[w] = kSimWordKindSync;
    }
    if (record.SfIdWordNum >= 1 && record.SfIdWordNum <= words) {
        kind[record.SfIdWordNum] = kSimWordKindSfid;
    }
    images.wordAttributes.resize(words);
    for (std::uint32_t w = 1; w <= words; ++w) {
        const int length = ClampedWordLength(record.Words[w - 1].SimWordLen);
        // An 8-bit word holding unique 0 and the first wave packs to 0x3701: length - 1 in bits 8
        // to 11, uniques in bits 0 to 6, kind in bits 12 to 14. As the frame's last word it
        // becomes 0xB701.
        std::uint16_t attribute = static_cast<std::uint16_t>(
            ((length - 1) << 8 & 0xF00) | (uniqueMask[w] & 0x7F) | (kind[w] << 12 & 0x7000));
        if (w == words) attribute |= kSimLastWordFlag;
        images.wordAttributes[w - 1] = attribute;
    }

    images.subframeAttributes.assign(range.Count(), 0);
    for (std::uint32_t s = range.start; s <= range.end; ++s) {
        std::uint8_t mask = 0;
        for (std::size_t j = 0; j < images.uniques.size(); ++j) {
            if (UniqueFallsOnSubframe(images.uniques[j], range, s)) {
                mask = static_cast<std::uint8_t>(mask | 1u << j);
            }
        }
        images.subframeAttributes[s - range.start] = mask;
    }
    // A nonzero direction flags the lowest subframe number, otherwise the highest is flagged. Bit
    // 7 is free for this because the unique mask uses at most bits 0 to 6. It must follow the loop
    // above, which assigns whole entries.
    images.subframeAttributes[record.SubframeDirection != 0 ? 0 : range.Count() - 1] |=
        kSimRangeEndFlag;

    // One shift, taken from the highest number, serves the whole range, so the bits of every
    // subframe number keep the same place in the word.
    const int shift = SimSfidShift(record.SfIdStartBit, range.end);
    images.sfidValues.resize(range.Count());
    for (std::uint32_t s = range.start; s <= range.end; ++s)
        images.sfidValues[s - range.start] = SimSfidValue(s, shift);

    images.syncWords = SimSyncPatternImage(record);
    for (const SimWaveImage& wave : images.waves) {
        // The length of the wave's first word applies to all its repeats, even where those words
        // have other lengths.
        images.waveValues.push_back(SimWaveValues(
            wave.waveForm, WordLengthOf(record, wave.wordNumber), range, userWaves[wave.slot]));
    }
    return images;
}

bool SimHardwareOutputCode(std::uint32_t outputCode, std::uint16_t& hardwareCode) {
    // Indexed by the setup's output code, so position matters: code 1 maps to 2 and code 10 to 1.
    // On refusal the output argument is left untouched.
    static constexpr std::uint16_t kCodes[16] = {0,  2,  3, 8, 10, 11, 12, 13,
                                                 14, 15, 1, 9, 4,  6,  16, 32};
    if (outputCode >= 16) return false;
    hardwareCode = kCodes[outputCode];
    return true;
}

bool ValidateSimSetupDriver(std::int32_t cardKind, setup::SimSetupRecord* record, bool skipBitRate,
                            std::int32_t* code, std::string& text) {
    if (record == nullptr || code == nullptr) return false;
    const std::uint32_t bitRate = record->SimBitRate;
    const bool bitRateInRange = bitRate >= kSimMinBitRate && bitRate <= kSimMaxBitRate;
    // The shared check counts a bad bit rate as corruption; when the caller
    // skips that test the rate is judged below instead.
    if (skipBitRate && !bitRateInRange) record->SimBitRate = kSimMinBitRate;
    const bool valid = setup::ValidateSimSetup(cardKind, *record, *code, text);
    // Returning before the rate is put back matters: the record now holds the defaults, and
    // restoring would write the rejected rate into them.
    if (!valid && *code == setup::kReasonAccepted) return false;  // reset to the defaults
    // Restored even when another check failed, so the caller gets its own rate back along with the
    // refusal.
    if (skipBitRate && !bitRateInRange) record->SimBitRate = bitRate;
    if (!valid) return false;
    std::uint16_t hardwareCode = 0;
    if (!SimHardwareOutputCode(record->SimOutputCode, hardwareCode)) {
        *code = kReasonSimOutputCode;
        text = "SIMULATOR PCM OUTPUT FAIL, INVALID CODE";
        return false;
    }
    // Last: a caller that loads a held simulator takes this refusal alone as
    // the rate it holds the simulator at.
    if (record->SimBitRate < kSimMinBitRate || record->SimBitRate > kSimMaxBitRate) {
        *code = kReasonSimBitRate;
        text = "Simulator Bit rate MUST be between 10 and 33000000";
        return false;
    }
    return true;
}

void DumpSimSetup(const setup::SimSetupRecord& r) {
    // Only numbers go through this helper, since std::to_string takes no text; the sync pattern is
    // therefore written separately, with its length bounded by the array.
    auto line = [](std::string_view label, auto value) {
        common::WriteLogText(std::string(label) + " " + std::to_string(value), kDumpLogCode);
    };
    common::WriteLogText("The Setup Data Used is as follow:", kDumpLogCode);
    line("BitOrder              ", r.BitOrder);
    line("SubframeMode          ", r.SubframeMode);
    line("SubframeDirection     ", r.SubframeDirection);
    line("PatternLeads          ", r.PatternLeads);
    line("TrackDecom            ", r.TrackDecom);
    line("SimBitRate            ", r.SimBitRate);
    line("SimOutputCode         ", r.SimOutputCode);
    line("SubFrameIdWord        ", r.SfIdWordNum);
    line("SubFrameIdStartBit Lsb", r.SfIdStartBit);
    line("CommonWordLength      ", r.CommonWordLength);
    line("WordsPerFrame         ", r.WordsPerMinorFrame);
    line("NumSubframes          ", r.NumSubframes);
    line("FirstFrame            ", r.FirstSubFrameNum);
    line("FrmSyncPatRadix       ", r.FsPatternRadix);
    common::WriteLogText(
        std::string("FrmSyncPat             ") +
            std::string(r.FrameSyncPattern, strnlen(r.FrameSyncPattern, sizeof r.FrameSyncPattern)),
        kDumpLogCode);
    line("FrmSyncPatLen         ", r.FrameSyncLength);
    line("bFACEnable            ", r.FacEnable);
    line("bExtClockEnable       ", r.ExtClockEnable);
    line("Convolution           ", r.Convolution);
    common::WriteLogText("Dynamic Word Info...", kDumpLogCode);
    // Unused entries are logged as well, so positions here match the record's slots and not the
    // compacted lists.
    for (const setup::SimDynamicWord& entry : r.DynamicWords) {
        line("     WordNumber     ", entry.WordNum);
        line("     WordInterval   ", entry.WordInterval);
        line("     WaveForm       ", entry.WaveForm);
    }
    common::WriteLogText("Unique Word Info...", kDumpLogCode);
    for (const setup::SimUniqueWord& entry : r.UniqueWords) {
        line("     StartFrame     ", entry.StartFrame);
        line("     FrameInterval  ", entry.FrameInterval);
        line("     StartWord      ", entry.StartWord);
        line("     WordInterval   ", entry.WordInterval);
        line("     WordValue      ", entry.WordValue);
    }
    common::WriteLogText("Frame Word Info...", kDumpLogCode);
    // The clamped count keeps the dump inside the word table even when WordsPerMinorFrame is
    // larger.
    for (std::uint32_t w = 0; w < SimImageWordCount(r); ++w) {
        line("     WordLen  ", r.Words[w].SimWordLen);
        line("        Value    ", r.Words[w].SimValue);
    }
    common::WriteLogText("---end setup data---", kDumpLogCode);
}

}  // namespace driver
