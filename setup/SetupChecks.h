#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace setup {

// The single checks of a frame format, shared by the decommutator and the
// simulator validation and by the driver library's own. Each returns true,
// or writes the operator's text and returns false; none changes anything
// else. Values are taken as 64-bit numbers so that no record field can wrap
// on the way in.

// How a number is written into an operator's text: `digits` is the
// significant digits the driver library's log gives it.
using NumberText = std::string (*)(std::int64_t value, int digits);
// The program writes every number whole and in full.
std::string WholeNumberText(std::int64_t value, int digits);

bool CheckSyncPatternLength(std::int64_t length, std::string& text,
                            NumberText number = WholeNumberText);  // 3-64 bits
bool CheckUrcPatternLength(std::int64_t length, std::string& text,
                           NumberText number = WholeNumberText);  // 3-32 bits

// 1-16 bits: the sync pattern's word count is its length divided by this.
bool CheckCommonWordLength(std::int64_t length, std::string& text);

// At least 1 and at most the kind's words, and one frame fits the block limit.
bool CheckWordsPerFrame(std::int32_t cardKind, std::int64_t words, std::int64_t blockLimit,
                        std::string& text, NumberText number = WholeNumberText);

bool CheckSubframeCount(std::int32_t cardKind, std::int64_t count, std::string& text,
                        NumberText number = WholeNumberText);

// The subframe-ID word lies no further than the last word of the frame.
bool CheckSfidWord(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& text);

// The subframe-ID word is a word of the frame (1-based), so its own word length
// can be looked up.
bool CheckSfidWordNumber(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& text);

// Words the sync pattern covers: its length over the common word length,
// rounded up (a common word length below 1 counts as 1).
std::int64_t SyncPatternWords(std::int64_t patternLength, std::int64_t commonWordLength);

// The subframe-ID word does not sit on the words the sync pattern covers.
bool CheckSfidWordPlacement(std::int64_t patternLength, std::int64_t commonWordLength,
                            std::int64_t sfidWord, std::int64_t wordsPerFrame, bool patternLeads,
                            bool countsUp, std::string& text);

// The lowest subframe-ID word the driver library's load takes behind a
// leading pattern of `patternWords` words. Counting up it also adds the
// first minor-frame number, so with a first frame above 1 the load refuses
// words CheckSfidWordPlacement takes; with 0 it takes the pattern's last word.
std::int64_t LowestLeadingSfidWordForLoad(std::int64_t patternWords, std::int64_t firstFrame,
                                          bool countsUp);

// The start bit lies inside the subframe-ID word and leaves enough bits below
// it to count up to the highest minor-frame number.
bool CheckSfidStartBit(std::int64_t sfidWordLength, std::int64_t startBit,
                       std::int64_t highestFrame, std::string& text,
                       NumberText number = WholeNumberText);

// At least one frame per interrupt, and the block fits the limit. maxFrames
// receives the most frames per interrupt that fit (0 when not one does).
bool CheckFramesPerInterrupt(std::int64_t wordsPerFrame, std::int64_t framesPerInterrupt,
                             std::int64_t blockLimit, std::int64_t& maxFrames, std::string& text,
                             NumberText number = WholeNumberText);

// A pattern text ends inside its record field of fieldSize bytes.
bool CheckPatternTextEnds(bool terminated, std::size_t fieldSize, std::string_view patternName,
                          std::string& text);

}  // namespace setup
