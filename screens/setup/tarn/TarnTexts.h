#pragma once

// What the Tarn setup window shows, as plain functions: the rate and
// firmware texts, the impedance names, and the status view composed from one
// status reading of the card and the stream's live status (lamps, the
// soft-bit histogram, the density bars).

#include <array>
#include <cstdint>
#include <string>

#include "screens/setup/streamcards/SetupStatus.h"

namespace screens::tarn {

inline constexpr int kImpedances = 6;
// Index = the library's impedance value.
inline constexpr std::array<const char*, kImpedances> kImpedanceNames = {
    "SE_50_OHMS", "SE_75_OHMS", "SE_120_OHMS", "SE_1000_OHMS", "DP_120_OHMS", "DP_1000_OHMS"};
inline constexpr int kFirstDifferentialImpedance = 4;
inline constexpr char kDifferentialInput[] = "DIFFERENTIAL_PAIR_INPUT";
inline constexpr double kLowestEsN0 = -10.0;

// Bits per second: "12.34M bps", "2.40K bps" (at most 8 characters before
// the unit), else "300 bps".
std::string RateText(std::int64_t bitsPerSecond);
// The high and low 16 bits as 4 upper-case hex digits each, joined by ".".
std::string FirmwareText(std::uint32_t value);
// The name with its leading blanks removed.
std::string WithoutLeadingBlanks(const char* name);
// Which impedance items may be chosen for the input source shown.
std::array<bool, kImpedances> ImpedanceItemsEnabled(const std::string& shownSource);

// One status tick's reads of the card.
struct TarnStatusReading {
    std::int64_t bertErrors = 0;
    std::int64_t bertBits = 0;
    std::int32_t laEnabled = 0;
    std::int32_t laLocked = 0;
    std::int32_t voltageBad = 0;
    std::int32_t signalQuality = 0;
    std::int32_t threshold = 0;
    double esN0 = 0.0;
    std::uint64_t softBits = 0;  // s0-s7 in memory order
    std::int32_t transitionDensity = 0;
    double peakToPeakVolts = 0.0;
    bool symbolRateRead = false;
    std::uint32_t symbolRate = 0;
    // Only the first tick reads the identity.
    bool identityRead = false;
    bool fpgaDateRead = false;
    std::uint32_t fpgaDate = 0;
    std::uint32_t dspFirmware = 0;
};

struct HistogramBar {
    int height = 0;
    std::string hint;
};

// Bars in the order Strong Ones, Probable Ones, centre, Strong Zeros, Probable Zeros.
inline constexpr int kSoftBitBars = 5;

struct TarnStatusView {
    std::string ber;
    std::uint32_t bertLamp = 0;
    std::uint32_t putLamp = 0;
    std::uint32_t qualLamp = 0;
    std::uint32_t thresLamp = 0;
    std::string esN0;
    std::array<HistogramBar, kSoftBitBars> softBitBars;
    HistogramBar zerosBar;
    HistogramBar onesBar;
    std::string confidence;
    std::string transitionDensity;
    std::string inputVoltage;
    bool measuredRateShown = false;  // the measured rate label is left as it was otherwise
    std::string measuredRate;
    std::string offsetFrequency;
    bool identityShown = false;
    bool fpgaShown = false;
    std::string fpgaVersion;
    std::string dspVersion;
};

TarnStatusView ComposeTarnStatus(const TarnStatusReading& reading, std::int64_t setBitRate);

// The stream's side: bit-sync lock and the decommutator's frames and clock.
struct TarnLinkView {
    std::string lockText;
    std::uint32_t lockLamp = 0;   // the "Lock Status" lamp
    std::uint32_t lockShape = 0;  // the "LOCK" LED: the program's colour of the state
    std::string majorText;
    std::uint32_t majorColour = 0;
    std::string minorText;
    std::uint32_t minorColour = 0;
    std::string clockText;
    std::string clockRate;
};

TarnLinkView ComposeTarnLink(const streamcards::SetupStatusSnapshot& status);

}  // namespace screens::tarn
