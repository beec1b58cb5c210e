/*
 * Turns card reads and stream status into finished texts, lamp colours and bar heights, so that a
 * window only has to copy them. ComposeTarnStatus works from one reading of the card and
 * ComposeTarnLink from the stream's snapshot; neither needs the other to run first. Both fill a
 * new view from their arguments and keep nothing between calls. The small helpers above them hold
 * the byte arithmetic and the wording that the views share.
 */
#include "screens/setup/tarn/TarnTexts.h"

#include "common/NumberText.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SetupPanelRoutines.h"

namespace screens::tarn {
namespace {

using panels::kBlack;
using panels::kGreen;
using panels::kGrey;
using panels::kRed;
using panels::kYellow;

constexpr int kRateChars = 8;
constexpr int kEsN0Chars = 5;
constexpr std::int32_t kLocked = 2;

// Soft-bit byte n of the 64-bit value, in memory order.
int SoftBit(std::uint64_t softBits, int n) {
    // Byte 0 is the lowest 8 bits, which is memory order on a little-endian machine. With 0x0201,
    // n = 1 gives 2. n must stay within 0 to 7, as a shift by 64 is undefined.
    return static_cast<int>((softBits >> (8 * n)) & 0xFF);
}

// The card sums its bytes in 8 bits.
int ByteSum(int a, int b, int c, int d) { return (a + b + c + d) & 0xFF; }

// The hint carries the value and not the height, so a scaled bar still names the real figure:
// value 45 at height 88 reads "45%".
HistogramBar Bar(const char* hint, int value, int height) {
    return {height, hint + std::to_string(value) + "%"};
}

// Only 1 and 2 are told apart; every other state, 0 included, reads "Verify".
void FrameState(std::int32_t state, std::string& text, std::uint32_t& colour) {
    if (state == 1) {
        text = "Search";
        colour = kBlack;
    } else if (state == 2) {
        text = "Lock";
        colour = kGreen;
    } else {
        text = "Verify";
        colour = kYellow;
    }
}

}  // namespace

std::string RateText(std::int64_t bitsPerSecond) {
    const auto value = static_cast<double>(bitsPerSecond);
    // The unit is chosen on the whole number before dividing. Zero and negative rates fall through
    // to plain "bps", so -5000 stays "-5000 bps".
    if (bitsPerSecond >= 1'000'000)
        return common::FloatToText(kRateChars, 2, value / 1e6) + "M bps";
    if (bitsPerSecond >= 1'000) return common::FloatToText(kRateChars, 2, value / 1e3) + "K bps";
    return std::to_string(bitsPerSecond) + " bps";
}

std::string FirmwareText(std::uint32_t value) {
    return common::IntToHexText(value >> 16, 4, false) + "." +
           common::IntToHexText(value & 0xFFFF, 4, false);
}

std::string WithoutLeadingBlanks(const char* name) {
    // Building a std::string from a null pointer is undefined, so null becomes an empty text here.
    if (name == nullptr) return {};
    const std::string text(name);
    const std::size_t first = text.find_first_not_of(' ');
    // A name of blanks alone has no first character to keep, and substr(npos) would throw. Only
    // spaces are stripped; a leading tab stays.
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::array<bool, kImpedances> ImpedanceItemsEnabled(const std::string& shownSource) {
    // The match is exact. The differential name enables items 4 and 5, and any other text, even an
    // empty one, enables items 0 to 3.
    const bool differential = shownSource == kDifferentialInput;
    std::array<bool, kImpedances> enabled{};
    for (int i = 0; i < kImpedances; ++i) {
        enabled[i] = (i >= kFirstDifferentialImpedance) == differential;
    }
    return enabled;
}

TarnStatusView ComposeTarnStatus(const TarnStatusReading& reading, std::int64_t setBitRate) {
    TarnStatusView view;
    // With no bits counted the rate is taken as 0 instead of dividing by zero. 5 errors in 1000
    // bits give 0.005.
    const double ber = reading.bertBits != 0 ? static_cast<double>(reading.bertErrors) /
                                                   static_cast<double>(reading.bertBits)
                                             : 0.0;
    view.ber = ber == 0.0 ? "0.0" : common::FloatToSciText(3, 2, ber);
    // The order matters: a disabled test is grey whatever its counts say, an unlocked one red, and
    // errors are looked at only once it is locked.
    if (reading.laEnabled == 0) {
        view.bertLamp = kGrey;
    } else if (reading.laLocked == 0) {
        view.bertLamp = kRed;
    } else {
        view.bertLamp = reading.bertErrors == 0 && !(ber > 0.0) ? kGreen : kYellow;
    }
    view.putLamp = reading.voltageBad != 0 ? kRed : kGrey;
    view.qualLamp = reading.signalQuality != 0 ? kGreen : kGrey;
    view.thresLamp = reading.threshold != 0 ? kGreen : kGrey;

    // Readings below the floor are raised to it, so -12.5 is shown as -10. The strict comparison
    // further down then counts a raised value as no signal.
    const double esN0 = reading.esN0 < kLowestEsN0 ? kLowestEsN0 : reading.esN0;
    view.esN0 = common::FloatToText(kEsN0Chars, 2, esN0);

    int s[8];
    for (int n = 0; n < 8; ++n) s[n] = SoftBit(reading.softBits, n);
    int zeroSum = 0;
    int oneSum = 0;
    int confidence = 0;
    if (reading.threshold != 0 && esN0 > kLowestEsN0) {
        // The sums wrap at 256 as the card's do: 100 + 100 + 50 + 10 gives 4.
        zeroSum = ByteSum(s[0], s[1], s[2], s[3]);
        oneSum = ByteSum(s[4], s[5], s[6], s[7]);
        confidence = ByteSum(s[0], s[1], s[4], s[5]);
    } else {
        // Without a signal above the threshold the histogram shows nothing
        // of the bytes the card left from its last signal.
        for (int n : {0, 1, 2, 5, 6}) s[n] = 0;
    }
    // Integer mean of bytes 0 and 4: 50 and 31 give 40, and so a bar height of 160.
    const int centre = (s[0] + s[4]) / 2;
    // The order must match the one given for kSoftBitBars. Halving before multiplying makes
    // heights move in steps of 4, so 44 and 45 both give 88.
    view.softBitBars = {
        Bar("Strong Ones ", s[5], (s[5] / 2) * 4), Bar("Probable Ones ", s[6], (s[6] / 2) * 4),
        Bar("Total Ones and Zeris ", centre, centre * 4),
        Bar("Strong Zeros ", s[1], (s[1] / 2) * 4), Bar("Probable Zeros ", s[2], (s[2] / 2) * 4)};
    view.zerosBar = Bar("Zeros ", zeroSum, zeroSum);
    view.onesBar = Bar("Ones ", oneSum, oneSum);
    view.confidence = std::to_string(confidence) + " % ";

    view.transitionDensity = std::to_string(reading.transitionDensity) + " % ";
    view.inputVoltage = common::FormatFixedStd(reading.peakToPeakVolts, 0, 2) + " Volts ";
    view.measuredRateShown = reading.symbolRateRead;
    if (reading.symbolRateRead) view.measuredRate = RateText(reading.symbolRate);
    // Without a measured rate the offset is the whole set rate. The 64-bit type lets the
    // difference go negative when the card measures more than was set.
    const std::int64_t measured = reading.symbolRateRead ? reading.symbolRate : 0;
    view.offsetFrequency = std::to_string(setBitRate - measured) + " Hz ";

    view.identityShown = reading.identityRead;
    // The FPGA text needs its own successful read as well as the identity, while the DSP text
    // needs only the identity.
    view.fpgaShown = reading.identityRead && reading.fpgaDateRead;
    if (view.fpgaShown) view.fpgaVersion = FirmwareText(reading.fpgaDate);
    if (view.identityShown) view.dspVersion = FirmwareText(reading.dspFirmware);
    return view;
}

TarnLinkView ComposeTarnLink(const streamcards::SetupStatusSnapshot& status) {
    TarnLinkView view;
    // The text and its lamp know two states only; the LED shape gets its colour from the raw state
    // value.
    const bool locked = status.bitsyncState == kLocked;
    view.lockText = locked ? "LOCKED" : "SEARCH";
    view.lockLamp = locked ? kGreen : kBlack;
    view.lockShape = panels::BitsyncStateColour(status.bitsyncState);
    FrameState(status.majorLock, view.majorText, view.majorColour);
    FrameState(status.minorLock, view.minorText, view.minorColour);
    // An invalid clock shows 0.0 even if the snapshot still carries a bit rate.
    if (status.clockValid) {
        view.clockText = "Valid Clock";
        view.clockRate = common::FormatFixedStd(status.bitRate / 1e6, 0, 1) + " Mbps";
    } else {
        view.clockText = "InValid Clock";
        view.clockRate = "0.0 Mbps";
    }
    return view;
}

}  // namespace screens::tarn
