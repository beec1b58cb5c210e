#pragma once

// What one stream status panel shows, computed without a display: the lock
// display, the counters and rates, the bit synchronizer with its confidence
// gauge, and the IRIG reader. The update thread computes a view every
// 250 ms without allocating (fixed buffers, texts from tables); the GUI
// thread only applies it.

#include <cstdint>

namespace screens::status {

// Colours are 0x00BBGGRR values.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kLime = 0x00FF00;
inline constexpr std::uint32_t kYellow = 0x00FFFF;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kGrey = 0x808080;
inline constexpr std::uint32_t kSilver = 0xC0C0C0;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// Lock states 0 "VERIFY", 1 "SEARCH", 2 "LOCK" (yellow, red, green).
const char* LockStateText(std::int64_t state);
std::uint32_t LockStateColour(std::int64_t state);
// Bit-synchronizer states 0-5 and IRIG states 0-7 as the panel shows them;
// another state shows no text and black.
const char* BitsyncStateText(std::int64_t state);
std::uint32_t BitsyncStateColour(std::int64_t state);
const char* IrigStateText(std::int64_t state);
std::uint32_t IrigStateColour(std::int64_t state);

// The confidence gauge: the largest of the word's four bytes, coloured by
// which byte it was (lowest lime, then blue, yellow, highest red; ties go
// to the lowest byte).
struct ConfidenceGauge {
    int progress = 0;
    std::uint32_t colour = kLime;
    bool operator==(const ConfidenceGauge&) const = default;
};
ConfidenceGauge ConfidenceGaugeOf(std::uint32_t confidenceWord);

struct StatusPanelInputs {
    bool active = true;
    // Decommutator.
    double frameTime = 0.0;  // seconds of the year of the latest time tag
    std::int64_t minorPerMajor = 1;
    std::int32_t minorLock = 1;
    std::int32_t majorLock = 1;
    std::uint32_t clockRate = 0;
    bool clockValid = false;
    std::uint32_t interruptsWithLosses = 0;
    std::uint32_t framesTransferred = 0;
    double majorFrameRate = 0.0;
    double minorFrameRate = 0.0;
    bool hasDataReady = false;
    std::uint32_t overflowCount = 0;
    std::uint32_t lostFrames = 0;
    // Bit synchronizer.
    bool hasBitsync = false;
    std::int32_t bitsyncStatus = 0;
    bool hasConfidence = false;
    std::uint32_t confidenceWord = 0;
    // IRIG reader.
    bool hasIrig = false;
    std::int32_t irigStatus = 0;
    double irigTime = 0.0;
};

inline constexpr int kPanelTextBytes = 40;
using PanelText = char[kPanelTextBytes];

struct StatusPanelView {
    PanelText decomTime = {};
    bool majorVisible = false;  // the major-frame label, lamp and caption
    const char* majorText = "";
    std::uint32_t majorLamp = kBlack;
    const char* minorText = "";
    std::uint32_t minorLamp = kBlack;
    const char* clockText = "";
    PanelText clockRate = {};
    std::uint32_t clockRateValue = 0;  // the rate clockRate was written for
    PanelText overflowKernel = {};
    bool dataReadyShown = false;
    PanelText overflowDll = {};
    PanelText missedFrames = {};
    PanelText frameCounter = {};
    PanelText majorFrameRate = {};
    PanelText minorFrameRate = {};
    const char* bitsyncText = "";
    std::uint32_t bitsyncColour = kBlack;
    bool confidenceVisible = false;
    ConfidenceGauge confidence;
    const char* irigText = "";
    std::uint32_t irigColour = kBlack;
    PanelText irigTime = {};
};

void ComputeStatusPanelView(const StatusPanelInputs& in, StatusPanelView& view);

}  // namespace screens::status
