/*
 * Turns card states and setup record fields into what the pages show, and computes the pattern
 * texts and frame counts stored back. States index fixed tables and fall back to an empty text or
 * black outside them. A pattern edit goes from a PatternField's text through ConvertPatternRadix
 * into PatternViews, and SetPatternText writes one view back with its radix. Nothing is kept
 * between calls; what changes is in the caller's records.
 */
#include "screens/setup/panels/SetupPanelRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/UiHooks.h"
#include "screens/setup/panels/PanelColours.h"
#include "setup/BitRateText.h"
#include "setup/PatternText.h"

namespace screens::panels {
namespace {

constexpr const char* kLockTexts[] = {"VERIFY", "SEARCH", "LOCK"};
constexpr std::uint32_t kLockColours[] = {kYellow, kRed, kGreen};
// Must equal the length of both tables above, since it is the only bound on their index.
constexpr std::int64_t kLockStates = 3;

constexpr const char* kBitsyncTexts[] = {"NOCLK_NOSIG", "SEARCH", "LOCK",
                                         "LOCK",        "ERROR",  "DOES NOT EXIST"};
constexpr std::uint32_t kBitsyncColours[] = {kBlack, kRed, kGreen, kYellow, kRed, kGrey};
constexpr std::int64_t kBitsyncStates = 6;

constexpr std::int64_t kShortestPattern = 3;
constexpr std::int64_t kLongestPattern = 64;

// Leading "0" digits dropped, then padded on the left with "0" or cut to
// the last `digits` digits.
std::string FitDigits(const std::string& text, std::int64_t digits) {
    // "0012" fitted to 6 digits gives "000012", and "1FF" fitted to 2 gives "FF". A text of zeros
    // trims to nothing and comes back as all zeros.
    const std::size_t first = text.find_first_not_of('0');
    std::string trimmed = first == std::string::npos ? std::string() : text.substr(first);
    const auto want = static_cast<std::size_t>(digits);
    if (trimmed.size() >= want) return trimmed.substr(trimmed.size() - want);
    return std::string(want - trimmed.size(), '0') + trimmed;
}

}  // namespace

const char* LockStateText(std::int64_t state) {
    return state >= 0 && state < kLockStates ? kLockTexts[state] : "";
}

std::uint32_t LockStateColour(std::int64_t state) {
    return state >= 0 && state < kLockStates ? kLockColours[state] : kBlack;
}

const char* BitsyncStateText(std::int64_t state) {
    return state >= 0 && state < kBitsyncStates ? kBitsyncTexts[state] : "";
}

std::uint32_t BitsyncStateColour(std::int64_t state) {
    return state >= 0 && state < kBitsyncStates ? kBitsyncColours[state] : kBlack;
}

ClockValidityView ShowClockValidity(std::int64_t minorPerMajor, std::int64_t minorState,
                                    std::int64_t majorState, bool clockValid,
                                    std::uint32_t clockRate) {
    ClockValidityView view;
    // With fewer than two minor frames per major frame there is no separate major lock to show.
    view.majorVisible = minorPerMajor >= 2;
    if (view.majorVisible) {
        view.majorText = LockStateText(majorState);
        view.majorLamp = clockValid ? LockStateColour(majorState) : kBlack;
    }
    view.minorText = LockStateText(minorState);
    view.minorLamp = clockValid ? LockStateColour(minorState) : kBlack;
    if (clockValid) {
        view.clockText = "VALID CLOCK";
    } else {
        view.clockText = "INVALID CLOCK";
        view.majorLamp = kBlack;
        // Without a valid clock the lamps ignore the lock states, while the lock texts set above
        // stay. The minor lamp is black beside a visible major row and silver when it stands
        // alone.
        view.minorLamp = view.majorVisible ? kBlack : kSilver;
    }
    view.rateText = setup::BitRateText(clockRate);
    return view;
}

SfidBits SfidBitPicture(std::int64_t msbPosition, std::int64_t counterWidth,
                        std::int64_t wordLength) {
    SfidBits bits;
    // Held to at least 1 first, so that top is never below 0 and the clamps that follow have a
    // valid range.
    bits.wordLength = static_cast<int>(std::clamp<std::int64_t>(wordLength, 1, 64));
    const std::int64_t top = bits.wordLength - 1;
    bits.highest = static_cast<int>(std::clamp<std::int64_t>(msbPosition, 0, top));
    // Msb 7 with a width of 4 in an 8-bit word gives bits 4 to 7. Msb 3 with a width of 6 would
    // start at -2 and is held to 0.
    bits.lowest =
        static_cast<int>(std::clamp<std::int64_t>(msbPosition - counterWidth + 1, 0, top));
    return bits;
}

int SignificantBits(std::uint64_t value) {
    // Starting at 1 makes 0 count as one bit; 5 gives 3. The loop stops at 64 because shifting a
    // 64-bit value by 64 is undefined.
    int bits = 1;
    while (bits < 64 && (value >> bits) != 0) ++bits;
    return bits;
}

const std::string& PatternViews::InRadix(std::uint32_t radix) const {
    if (radix == setup::kRadixBinary) return binary;
    if (radix == setup::kRadixOctal) return octal;
    return hex;
}

bool ConvertPatternRadix(std::uint32_t radix, std::int64_t length, std::string_view pattern,
                         PatternViews& views) {
    if (length < kShortestPattern || length > kLongestPattern) return false;
    std::string hex;
    if (!setup::PatternToHexText(pattern, radix, hex)) return false;
    std::string binary;
    std::string octal;
    setup::PatternToBinaryText(pattern, radix, binary);
    setup::PatternToOctalText(pattern, radix, octal);
    // The digit counts round up: 33 bits need 9 hex digits, 33 binary and 11 octal. The views are
    // written only here, after the checks that can return false.
    views.hex = FitDigits(hex, (length + 3) / 4);
    views.binary = FitDigits(binary, length);
    views.octal = FitDigits(octal, (length + 2) / 3);
    return true;
}

bool PatternTextIsValid(std::uint32_t radix, std::string_view text) {
    std::string binary;
    setup::DontCareMask mask{};
    std::uint64_t value = 0;
    // Only the verdict is wanted; the decoded bits, mask and value are discarded.
    return setup::PatternStringToBits(radix, text, binary, mask, value);
}

// Looks for the capital letter only.
bool HasDontCareDigits(std::string_view text) { return text.find('X') != std::string_view::npos; }

bool CheckDontCareBits(std::string_view patternText) {
    if (!HasDontCareDigits(patternText)) return false;
    platform::ShowMessageBox(kDontCareText, kDontCareCaption,
                             platform::kMbOk | platform::kMbIconExclamation);
    return true;
}

// Bounded by the capacity, so a field filled without a terminating zero is not read past its end.
std::string PatternField::Text() const { return std::string(text, ::strnlen(text, capacity)); }

void PatternField::StoreText(std::string_view value) const {
    // The capacity must be at least 1, or the subtraction wraps around.
    const std::size_t kept = std::min(value.size(), capacity - 1);
    // Clearing the whole field removes the tail of a longer old pattern and supplies the
    // terminating zero. The value must not point into this same field, as it would be wiped before
    // the copy.
    std::memset(text, 0, capacity);
    std::memcpy(text, value.data(), kept);
}

// The result points into the record, which must outlive it, but the length is a copy: after a
// length change, build the field again.
PatternField DecomPatternField(setup::DecomSetupRecord& record, bool frameSync) {
    if (frameSync) {
        return {&record.FspRadix, record.Fsp, sizeof(record.Fsp), record.FspLength};
    }
    return {&record.UrcFspRadix, record.UrcFsp, sizeof(record.UrcFsp), record.UrcFspLength};
}

PatternField SimPatternField(setup::SimSetupRecord& record) {
    return {&record.FsPatternRadix, record.FrameSyncPattern, sizeof(record.FrameSyncPattern),
            record.FrameSyncLength};
}

void SetPatternText(const PatternField& field, std::uint32_t radix, const PatternViews& views) {
    *field.radix = radix;
    field.StoreText(views.InRadix(radix));
}

void CopyPerWordEntries(std::int64_t count, const setup::DecomWordEntry* source,
                        setup::DecomWordEntry* destination) {
    // A negative count copies nothing. The memmove below also allows the two tables to overlap.
    const std::int64_t held = std::clamp<std::int64_t>(count, 0, setup::kDecomWordEntries);
    std::memmove(destination, source, static_cast<std::size_t>(held) * sizeof(*source));
}

std::int16_t MaxFramesPerInterrupt(setup::DecomSetupRecord& record, bool smallBuffer) {
    const std::int64_t minor = std::max<std::int64_t>(record.NumSubframes, 1);
    const std::int64_t words =
        std::clamp<std::int64_t>(record.WordsPerFrame, 1, setup::kDecomWordEntries);
    const std::int64_t buffer = smallBuffer ? kSmallFrameBuffer : kLargeFrameBuffer;
    // The large buffer with 64 words gives 131072 / 138 = 949, held to 255; the small one with 251
    // words gives 32768 / 512 = 64.
    const std::int64_t fit = std::min<std::int64_t>(buffer / ((words + 5) * 2), 255);
    std::int64_t result = fit;
    if (fit / minor >= 1) {
        // Rounds down to whole major frames: a fit of 255 with 32 minor frames gives 7 * 32 = 224.
        result = (fit / minor) * minor;
    } else {
        // Not even one major frame fits, so its size is halved until it is below the fit: 100
        // minor frames with a fit of 64 give 50. Equal is not enough, so 128 gives 32 and not 64.
        // If halving reaches 0, the fit itself is used.
        std::int64_t halved = minor;
        for (int i = 0; i < 8; ++i) {
            halved /= 2;
            if (halved < fit) {
                result = halved >= 1 ? halved : fit;
                break;
            }
        }
    }
    // In this mode an interrupt covers exactly one major frame, so the 224 above becomes 32.
    // Otherwise the mode is cleared in the caller's record and the count already found stands.
    if (record.bMajorFrameModeEnable != 0) {
        if (minor <= fit) {
            result = minor;
        } else {
            record.bMajorFrameModeEnable = 0;
        }
    }
    // A frame too large for the buffer still goes one per interrupt: 0 would
    // never interrupt.
    record.FramesPerInterrupt = static_cast<std::int16_t>(std::max<std::int64_t>(result, 1));
    return record.FramesPerInterrupt;
}

}  // namespace screens::panels
