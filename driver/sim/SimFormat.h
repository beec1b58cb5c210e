#pragma once

// The images a simulator setup turns into before it is loaded into the
// card's simulator memory: unique-word and wave-word lists, per-word and
// per-subframe attributes, subframe-ID values, the frame-sync pattern words
// and the wave values. Also the driver's check of a simulator setup.
//
// Every image is computed from the record alone (and the stream's user
// waves), so the same routines serve the card load and the tests; nothing
// here touches a register.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace driver {

inline constexpr std::uint32_t kSimMaxSubframes = 1024;
inline constexpr int kSimMaxSyncWords = 22;
inline constexpr std::uint32_t kSimMinBitRate = 10;
inline constexpr std::uint32_t kSimMaxBitRate = 33000000;

// Reason codes of the simulator check beyond the shared ones (18-23).
inline constexpr std::int32_t kReasonSimBitRate = 24;

using SimUserWaves = std::span<const setup::UserDefWaveRecord, setup::kSimDynamicWords>;

// The subframes the simulator counts through, as numbered on the card.
struct SimSubframeRange {
    std::uint32_t first = 0;  // FirstSubFrameNum (0 when the range collapsed)
    std::uint32_t last = 0;
    std::uint32_t start = 0;  // the smaller of the two
    std::uint32_t end = 0;    // the larger
    std::uint32_t Count() const { return end - start + 1; }
    bool Contains(std::uint32_t subframe) const { return subframe >= start && subframe <= end; }
};

// The SFID word of subframe numbers up to `highest`: the number is shifted
// up so that its top bit (the bit length of `highest`, less one) sits at
// the start bit; a start bit below that leaves it unshifted, at the word's
// low end. The card's subframe-ID memory, the simulated frames and the read
// of an external source's SFID word all use this one rule.
int SimSfidShift(std::int64_t startBit, std::uint32_t highest);
// Subframe `number` in its SFID word (0 once the shift leaves the word).
inline std::uint16_t SimSfidValue(std::uint32_t number, int shift) {
    return static_cast<std::uint16_t>(shift >= 16 ? 0 : number << shift);
}

// A unique word as the card places it.
struct SimUniqueImage {
    std::uint32_t frame = 0;
    std::uint32_t frameInterval = 0;
    std::uint32_t startWord = 0;
    std::uint32_t wordInterval = 0;
    std::uint16_t value = 0;
};

// A wave word as the card places it; slot is the record's dynamic entry (and
// user-wave slot) it came from.
struct SimWaveImage {
    std::uint32_t wordNumber = 0;
    std::uint32_t wordInterval = 0;
    std::uint32_t waveForm = 0;
    int slot = 0;
};

// Word attribute fields.
inline constexpr std::uint16_t kSimWordKindSync = 1;
inline constexpr std::uint16_t kSimWordKindSfid = 2;
inline constexpr std::uint16_t kSimWordKindFirstWave = 3;  // + the wave list index
inline constexpr std::uint16_t kSimLastWordFlag = 0x8000;
inline constexpr std::uint8_t kSimRangeEndFlag = 0x80;

// One entry of the frame-sync pattern image: the word (1-based) and its value.
struct SimSyncWordImage {
    std::uint32_t wordNumber = 0;
    std::uint16_t value = 0;
};

struct SimFormatImages {
    SimSubframeRange range;
    std::vector<SimUniqueImage> uniques;  // at most 7
    std::vector<SimWaveImage> waves;      // at most 5
    // Per word 1 … words (index 0 = word 1): length − 1, unique mask, kind,
    // last-word flag, already packed as the card takes it.
    std::vector<std::uint16_t> wordAttributes;
    // Per subframe of the range (index 0 = range.start): unique-word mask,
    // with the range's end flag.
    std::vector<std::uint8_t> subframeAttributes;
    std::vector<std::uint16_t> sfidValues;  // per subframe of the range
    std::vector<SimSyncWordImage> syncWords;
    // Per wave-list entry, one value per subframe of the range.
    std::vector<std::vector<std::uint16_t>> waveValues;
};

// The words the images cover: WordsPerMinorFrame, held to the record's word
// table (a larger count would read past it).
std::uint32_t SimImageWordCount(const setup::SimSetupRecord& record);

SimSubframeRange SimSubframeRangeOf(const setup::SimSetupRecord& record);
std::vector<SimUniqueImage> SimUniqueList(const setup::SimSetupRecord& record);
std::vector<SimWaveImage> SimWaveList(const setup::SimSetupRecord& record);

// The pattern text read in its radix, kept to its last FrameSyncLength bits.
std::uint64_t SimSyncPatternValue(const setup::SimSetupRecord& record);
// How many words the pattern covers; 0 when it would take more than 22.
int SimSyncWordCount(const setup::SimSetupRecord& record);
// The sync words and their values; none when the pattern takes more than 22
// words.
std::vector<SimSyncWordImage> SimSyncPatternImage(const setup::SimSetupRecord& record);

// The values of one wave word over the range, for a word of `wordLength`
// bits (1-16). A user wave (form 8) reads `userWave`; forms outside 1-8 give
// zeros.
std::vector<std::uint16_t> SimWaveValues(std::uint32_t waveForm, int wordLength,
                                         const SimSubframeRange& range,
                                         const setup::UserDefWaveRecord& userWave);

SimFormatImages BuildSimFormatImages(const setup::SimSetupRecord& record, SimUserWaves userWaves);

// The card's code for an output code 0-15; false for any other code (the
// simulator cannot send it).
bool SimHardwareOutputCode(std::uint32_t outputCode, std::uint16_t& hardwareCode);

// Checks a simulator setup for the card kind (the limits of
// setup::LimitsForCardKind). A record with a field that cannot be right
// (enumerations, wave forms, output code 0-17, or the bit rate unless
// skipBitRate) is replaced by the defaults and refused with code 0;
// otherwise the first failing check gives its code (18-23, then 27, then
// 24) and the operator's text. Output codes 16 and 17 pass that test but the
// simulator cannot send them: they are refused with the code a failed load
// gives (27) and the load's own text, "SIMULATOR PCM OUTPUT FAIL, INVALID
// CODE". The bit rate's range (24) is checked last, skipped or not.
inline constexpr std::int32_t kReasonSimOutputCode = 27;
bool ValidateSimSetupDriver(std::int32_t cardKind, setup::SimSetupRecord* record, bool skipBitRate,
                            std::int32_t* code, std::string& text);

// The record, field by field, into the debug log.
void DumpSimSetup(const setup::SimSetupRecord& record);

}  // namespace driver
