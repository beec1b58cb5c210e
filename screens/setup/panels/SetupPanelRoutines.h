#pragma once

// What the setup pages and the stream status window share: the frame-lock
// and clock indicators, the picture of the subframe-ID bits, the sync
// pattern in its three radices with the don't-care check, the pattern
// fields of the decommutator and simulator records, the per-word copy and
// the most frames per interrupt that fit the card's buffer. Plain functions
// that return texts, colours and visibility; the pages put them on screen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/DecomSetupRecord.h"
#include "setup/SimSetupRecord.h"

namespace screens::panels {

// --- Frame lock and clock ---------------------------------------------------

// Lock states 0 "VERIFY", 1 "SEARCH", 2 "LOCK"; another state shows no text
// and a black lamp.
const char* LockStateText(std::int64_t state);
std::uint32_t LockStateColour(std::int64_t state);

struct ClockValidityView {
    bool majorVisible = false;  // the major-frame label, lamp and caption
    const char* majorText = "";
    std::uint32_t majorLamp = 0;
    const char* minorText = "";
    std::uint32_t minorLamp = 0;
    const char* clockText = "";
    std::string rateText;
};

ClockValidityView ShowClockValidity(std::int64_t minorPerMajor, std::int64_t minorState,
                                    std::int64_t majorState, bool clockValid,
                                    std::uint32_t clockRate);

// Bit-synchronizer states 0-5: "NOCLK_NOSIG", "SEARCH", "LOCK", "LOCK",
// "ERROR", "DOES NOT EXIST"; another state shows no text and a black lamp.
const char* BitsyncStateText(std::int64_t state);
std::uint32_t BitsyncStateColour(std::int64_t state);

// --- The subframe-ID bit picture -----------------------------------------------

inline constexpr char kSfidCaption[] = "Msb  ............................................ Lsb";

// Which bits of a word of `wordLength` bits (at least 1) the counter uses:
// from msb - width + 1 up to msb, both ends held to the word. Bit 0 is the
// rightmost cell of the picture.
struct SfidBits {
    int wordLength = 1;
    int lowest = 0;
    int highest = -1;  // below lowest: no bit is used
    bool Used(int bit) const { return bit >= lowest && bit <= highest; }
};
SfidBits SfidBitPicture(std::int64_t msbPosition, std::int64_t counterWidth,
                        std::int64_t wordLength);

// The bits a counter needs for `value` (at least 1).
int SignificantBits(std::uint64_t value);

// --- Patterns -----------------------------------------------------------------

// The pattern in the three radices, each padded or cut to the digits the
// length needs; "X" digits are carried through.
struct PatternViews {
    std::string octal;
    std::string binary;
    std::string hex;
    // The text of a stored radix: 0 binary, 1 octal, 2 (or more) hex.
    const std::string& InRadix(std::uint32_t radix) const;
};

// Only for a length of 3 to 64 bits and a text that converts; false leaves
// `views` as they were.
bool ConvertPatternRadix(std::uint32_t radix, std::int64_t length, std::string_view pattern,
                         PatternViews& views);

bool PatternTextIsValid(std::uint32_t radix, std::string_view text);
bool HasDontCareDigits(std::string_view text);

inline constexpr char kDontCareText[] =
    "FRAME SYNC PATTERN CONTAINS DONT CARE BITS. YOU MUST REMOVE THEM TO CONVERT TO A "
    "DIFFERENT BASE";
inline constexpr char kDontCareCaption[] = "DONT CARE BITS SET";
// True, after telling the operator, when the text holds "X" digits.
bool CheckDontCareBits(std::string_view patternText);

// The radix, text and length of one of a record's patterns. The text field
// is a fixed array: every store is held to it and keeps its terminating zero.
struct PatternField {
    std::uint32_t* radix = nullptr;
    char* text = nullptr;
    std::size_t capacity = 0;  // bytes of the field, its zero included
    std::int64_t length = 0;

    std::string Text() const;
    // Stores at most capacity - 1 characters and zeroes the rest.
    void StoreText(std::string_view value) const;
};
PatternField DecomPatternField(setup::DecomSetupRecord& record, bool frameSync);
PatternField SimPatternField(setup::SimSetupRecord& record);

// Stores the radix and, as the text, the view of that radix.
void SetPatternText(const PatternField& field, std::uint32_t radix, const PatternViews& views);

// --- Words and frames per interrupt ----------------------------------------

// Copies entries 0 .. count - 1 whole; a count outside the table is held to it.
void CopyPerWordEntries(std::int64_t count, const setup::DecomWordEntry* source,
                        setup::DecomWordEntry* destination);

inline constexpr std::int64_t kLargeFrameBuffer = 131072;
inline constexpr std::int64_t kSmallFrameBuffer = 32768;

// The most frames per interrupt the buffer holds, in whole major frames
// where they fit (one major frame in major-frame mode, which is switched off
// when it does not fit); stored in FramesPerInterrupt and returned. Never
// below 1, even when not one frame fits the buffer.
std::int16_t MaxFramesPerInterrupt(setup::DecomSetupRecord& record, bool smallBuffer);

}  // namespace screens::panels
