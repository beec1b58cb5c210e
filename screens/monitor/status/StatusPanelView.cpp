/*
 * Turns a stream's raw numbers into finished texts and colours. Fixed tables map state numbers to
 * pairs of text and colour, Format prints counters into the view's own buffers, and
 * ComputeStatusPanelView combines both. The view also carries state between calls, since its clock
 * rate text is reused, so a caller should pass the same view for a stream each time.
 */
#include "screens/monitor/status/StatusPanelView.h"

#include <cstdio>
#include <iterator>

#include "common/TimeText.h"
#include "setup/BitRateText.h"

namespace screens::status {
namespace {

// text points to a string literal, so a view can hold the pointer without owning or copying it.
struct State {
    const char* text;
    std::uint32_t colour;
};

constexpr State kLockStates[] = {{"VERIFY", kYellow}, {"SEARCH", kRed}, {"LOCK", kLime}};
// The state number is the index, so the order matters; states 2 and 3 both read LOCK and differ
// only in colour.
constexpr State kBitsyncStates[] = {{"NOCLK_NOSIG", kBlack}, {"SEARCH", kRed},
                                    {"LOCK", kLime},         {"LOCK", kYellow},
                                    {"ERROR", kRed},         {"DOES NOT EXIST", kGrey}};
constexpr State kIrigStates[] = {{"OFF", kBlack},       {"OK", kLime},      {"BUSY", kGrey},
                                 {"FLYWHEEL", kYellow}, {"ERROR", kRed},    {"RTC", kWhite},
                                 {"REALTIME", kYellow}, {"HALF RATE", kRed}};
constexpr State kUnknownState = {"", kBlack};
constexpr char kNotInstalled[] = "NOT INSTALLED";

template <std::size_t N>
const State& StateOf(const State (&table)[N], std::int64_t index) {
    // The index is compared as a signed 64-bit value, so a negative or too large state falls to
    // kUnknownState instead of reading outside the table.
    if (index < 0 || index >= static_cast<std::int64_t>(N)) return kUnknownState;
    return table[index];
}

// out is a reference to the array, so sizeof gives its 40 bytes; longer text is cut there and
// still ends in a null. The format must match the type of value.
void Format(PanelText& out, const char* format, auto value) {
    std::snprintf(out, sizeof(out), format, value);
}

}  // namespace

const char* LockStateText(std::int64_t state) { return StateOf(kLockStates, state).text; }
std::uint32_t LockStateColour(std::int64_t state) { return StateOf(kLockStates, state).colour; }
const char* BitsyncStateText(std::int64_t state) { return StateOf(kBitsyncStates, state).text; }
std::uint32_t BitsyncStateColour(std::int64_t state) {
    return StateOf(kBitsyncStates, state).colour;
}
const char* IrigStateText(std::int64_t state) { return StateOf(kIrigStates, state).text; }
std::uint32_t IrigStateColour(std::int64_t state) { return StateOf(kIrigStates, state).colour; }

ConfidenceGauge ConfidenceGaugeOf(std::uint32_t confidenceWord) {
    static constexpr std::uint32_t kByteColours[] = {kLime, kBlue, kYellow, kRed};
    ConfidenceGauge gauge;
    // Starting below zero lets byte 0 win even in a zero word, which gives progress 0 in lime. For
    // 0x0A285028 the bytes are 40, 80, 40 and 10 from the lowest, so the result is 80 in blue.
    int largest = -1;
    for (int byte = 0; byte < 4; ++byte) {
        const int value = static_cast<int>(confidenceWord >> (8 * byte) & 0xFF);
        // Strictly larger: a tie keeps the lower byte.
        if (value > largest) {
            largest = value;
            gauge.colour = kByteColours[byte];
        }
    }
    gauge.progress = largest;
    return gauge;
}

void ComputeStatusPanelView(const StatusPanelInputs& in, StatusPanelView& view) {
    common::WriteTimeTextMilli(in.frameTime, view.decomTime);

    // The lock display: lamps black without a valid clock; a lone minor-frame
    // lamp turns silver so it does not read as a missing one.
    view.majorVisible = in.minorPerMajor >= 2;
    view.majorText = LockStateText(in.majorLock);
    view.minorText = LockStateText(in.minorLock);
    view.majorLamp = in.clockValid ? LockStateColour(in.majorLock) : kBlack;
    view.minorLamp =
        in.clockValid ? LockStateColour(in.minorLock) : (view.majorVisible ? kBlack : kSilver);
    view.clockText = in.clockValid ? "VALID CLOCK" : "INVALID CLOCK";
    // Written again only when the rate changes: a steady refresh allocates nothing.
    if (view.clockRate[0] == '\0' || view.clockRateValue != in.clockRate) {
        // The empty-text test covers a fresh view, whose clockRateValue of 0 would otherwise match
        // a real rate of 0.
        std::snprintf(view.clockRate, sizeof(view.clockRate), "%s",
                      setup::BitRateText(in.clockRate).c_str());
        view.clockRateValue = in.clockRate;
    }

    Format(view.overflowKernel, "%6u", in.interruptsWithLosses);
    view.dataReadyShown = in.hasDataReady;
    Format(view.overflowDll, "%6u", in.hasDataReady ? in.overflowCount : 0u);
    Format(view.missedFrames, "%9u", in.hasDataReady ? in.lostFrames : 0u);
    Format(view.frameCounter, "%8u", in.framesTransferred);
    Format(view.majorFrameRate, "%6.1f", in.majorFrameRate);
    Format(view.minorFrameRate, "%6.1f", in.minorFrameRate);

    view.bitsyncText = in.hasBitsync ? BitsyncStateText(in.bitsyncStatus) : kNotInstalled;
    view.bitsyncColour = in.hasBitsync ? BitsyncStateColour(in.bitsyncStatus) : kBlack;
    view.confidenceVisible = in.hasBitsync && in.hasConfidence;
    // Computed even when the gauge is hidden; confidenceVisible tells the panel whether to use it.
    view.confidence = ConfidenceGaugeOf(in.confidenceWord);

    view.irigText = in.hasIrig ? IrigStateText(in.irigStatus) : kNotInstalled;
    view.irigColour = in.hasIrig ? IrigStateColour(in.irigStatus) : kBlack;
    common::WriteTimeTextMilli(in.hasIrig ? in.irigTime : 0.0, view.irigTime);
}

}  // namespace screens::status
