/*
 * Decides whether single values of a frame format are acceptable and words the refusal when they
 * are not. The checks keep no state and can be called separately; only the subframe-ID placement
 * check runs another one first. Limits that depend on the card come from LimitsForCardKind, while
 * block limits are passed in by the caller. The number formatter affects only the wording, not the
 * verdict, and text keeps its old content when a check passes.
 */
#include "setup/SetupChecks.h"

#include <algorithm>
#include <bit>

#include "common/NumberText.h"
#include "setup/CardLimits.h"

namespace setup {

namespace {

constexpr std::int64_t kMinPatternBits = 3;
constexpr std::int64_t kMaxSyncPatternBits = 64;
constexpr std::int64_t kMaxUrcPatternBits = 32;
constexpr std::int64_t kMaxWordBits = 16;
constexpr std::int64_t kHeaderWords = 5;

std::string Whole(std::int64_t value) { return WholeNumberText(value, 0); }

std::string RangeText(std::string_view subject, std::int64_t low, std::int64_t high,
                      NumberText number, int digits) {
    return std::string(subject) + " MUST be between " + number(low, digits) + " and " +
           number(high, digits);
}

// Significant bits of a minor-frame number; a negative one cannot be counted
// in any word.
std::int64_t CounterBits(std::int64_t highestFrame) {
    // The highest frame 63 needs 6 bits and 64 needs 7; 0 needs none. The 64 returned for a
    // negative number is more than a start bit within a 16-bit word can provide, so
    // CheckSfidStartBit refuses it.
    return highestFrame < 0 ? 64 : std::bit_width(static_cast<std::uint64_t>(highestFrame));
}

}  // namespace

// The digits parameter is there to match NumberText and is ignored, which is why callers in this
// namespace can pass 0.
std::string WholeNumberText(std::int64_t value, int /*digits*/) {
    return common::FloatToText(24, 0, static_cast<double>(value));
}

bool CheckSyncPatternLength(std::int64_t length, std::string& text, NumberText number) {
    if (length >= kMinPatternBits && length <= kMaxSyncPatternBits) {
        return true;
    }
    text = RangeText("Sync Pattern Length", kMinPatternBits, kMaxSyncPatternBits, number, 2);
    return false;
}

bool CheckUrcPatternLength(std::int64_t length, std::string& text, NumberText number) {
    if (length >= kMinPatternBits && length <= kMaxUrcPatternBits) {
        return true;
    }
    text = "URC  " +
           RangeText("URC Sync Pattern Length", kMinPatternBits, kMaxUrcPatternBits, number, 2);
    return false;
}

bool CheckCommonWordLength(std::int64_t length, std::string& text) {
    if (length >= 1 && length <= kMaxWordBits) {
        return true;
    }
    text = RangeText("Common Word Length", 1, kMaxWordBits, WholeNumberText, 0);
    return false;
}

bool CheckWordsPerFrame(std::int32_t cardKind, std::int64_t words, std::int64_t blockLimit,
                        std::string& text, NumberText number) {
    if (words < 1) {
        text = "Words Per Minor Frame MUST be at least 1";
        return false;
    }
    const std::int64_t maxWords = LimitsForCardKind(cardKind).maxWordsPerFrame;
    // Both limits must hold. A frame takes its data words plus five header words at two bytes
    // each, so 256 words need (256 + 5) * 2 = 522 bytes of the block.
    if (words <= maxWords && (words + kHeaderWords) * 2 <= blockLimit) {
        return true;
    }
    text = "Words Per Minor Frame MUST be less than " + number(maxWords, 4);
    return false;
}

bool CheckSubframeCount(std::int32_t cardKind, std::int64_t count, std::string& text,
                        NumberText number) {
    const std::int64_t maxSubframes = LimitsForCardKind(cardKind).maxSubframes;
    // Tests the upper bound only; a count of 0 or less passes.
    if (count <= maxSubframes) {
        return true;
    }
    text = "Too Many Subframes, Max is " + number(maxSubframes, 4);
    return false;
}

bool CheckSfidWord(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& text) {
    // Has no lower bound, unlike CheckSfidWordNumber, which also requires the word to be at least
    // 1.
    if (sfidWord <= wordsPerFrame) {
        return true;
    }
    text = "SFID MUST be less than or equal to Words Per Minor Frame " + Whole(wordsPerFrame);
    return false;
}

bool CheckSfidWordNumber(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& text) {
    if (sfidWord >= 1 && sfidWord <= wordsPerFrame) {
        return true;
    }
    text = RangeText("SF ID Word", 1, wordsPerFrame, WholeNumberText, 0);
    return false;
}

std::int64_t SyncPatternWords(std::int64_t patternLength, std::int64_t commonWordLength) {
    // Raising the divisor to 1 avoids a division by zero. Adding wordLength - 1 rounds up: with
    // 16-bit words a 32-bit pattern covers 2 words and a 33-bit one covers 3.
    const std::int64_t wordLength = std::max<std::int64_t>(commonWordLength, 1);
    return (patternLength + wordLength - 1) / wordLength;
}

bool CheckSfidWordPlacement(std::int64_t patternLength, std::int64_t commonWordLength,
                            std::int64_t sfidWord, std::int64_t wordsPerFrame, bool patternLeads,
                            bool countsUp, std::string& text) {
    // Goes first because SyncPatternWords would quietly treat a length of 0 as 1, and the refusal
    // would then blame the subframe-ID word.
    if (!CheckCommonWordLength(commonWordLength, text)) {
        return false;
    }
    const std::int64_t s = SyncPatternWords(patternLength, commonWordLength);
    if (patternLeads) {
        // For a 32-bit pattern over 16-bit words s is 2, so counting up the first accepted word is
        // 3. Counting down also accepts word s, the value LowestLeadingSfidWordForLoad returns for
        // that direction.
        const bool clear = countsUp ? sfidWord > s : sfidWord >= s;
        if (!clear) {
            text = "SfId Word Must be Greater than " + Whole(s);
        }
        return clear;
    }
    // A trailing pattern begins at word wordsPerFrame - s + 1: with 256 words and s = 2 it covers
    // 255 and 256, leaving 254 as the last accepted word.
    if (sfidWord < wordsPerFrame - s + 1) {
        return true;
    }
    text = "SfId Word Must be Less than " +
           Whole(countsUp ? wordsPerFrame - s + 1 : wordsPerFrame - s);
    return false;
}

std::int64_t LowestLeadingSfidWordForLoad(std::int64_t patternWords, std::int64_t firstFrame,
                                          bool countsUp) {
    // With a two-word pattern counting up, a first frame of 0 gives word 2, 1 gives word 3 and 3
    // gives word 5.
    return countsUp ? firstFrame + patternWords : patternWords;
}

bool CheckSfidStartBit(std::int64_t sfidWordLength, std::int64_t startBit,
                       std::int64_t highestFrame, std::string& text, NumberText number) {
    if (startBit < 0 || startBit > sfidWordLength - 1) {
        text = "SF ID Start Bit MUST be in the range of 0 to " + number(sfidWordLength - 1, 2);
        return false;
    }
    // The counter occupies the start bit and the bits below it, down to bit 0. Start bit 5 with
    // highest frame 63 gives 5 - 6 + 1 = 0 and just fits; highest frame 64 gives -1 and is
    // refused.
    if (startBit - CounterBits(highestFrame) + 1 < 0) {
        text = "Not enough bits for SF ID for the number of minor frames. Check Start Bit";
        return false;
    }
    return true;
}

bool CheckFramesPerInterrupt(std::int64_t wordsPerFrame, std::int64_t framesPerInterrupt,
                             std::int64_t blockLimit, std::int64_t& maxFrames, std::string& text,
                             NumberText number) {
    // Counting at least one word keeps frameBytes at 12 or more, so the division below cannot be
    // by zero.
    const std::int64_t frameBytes = (std::max<std::int64_t>(wordsPerFrame, 1) + kHeaderWords) * 2;
    // Set before the tests, so the caller receives it on refusal too. A 256-word frame takes 522
    // bytes, so a limit of 2000 would give 3.
    maxFrames = blockLimit / frameBytes;
    if (framesPerInterrupt < 1) {
        text = "Frames Per Interrupt MUST be at least 1";
        return false;
    }
    if (framesPerInterrupt * frameBytes <= blockLimit) {
        return true;
    }
    text = "Frames Per Interrupt TOO LARGE for the card.  Max is " + number(blockLimit, 5) +
           " bytes." + "  Max Frames Per Interrupt is " + number(maxFrames, 3);
    return false;
}

bool CheckPatternTextEnds(bool terminated, std::size_t fieldSize, std::string_view patternName,
                          std::string& text) {
    if (terminated) {
        return true;
    }
    // One byte of the field is reserved for the terminating zero: a 66-byte field allows 65
    // characters.
    text = std::string(patternName) + " MUST be at most " +
           Whole(static_cast<std::int64_t>(fieldSize) - 1) + " characters";
    return false;
}

}  // namespace setup
