#pragma once

// What one quick-status strip shows, computed without a display: which
// shapes are visible in which colour, the bit-sync hint and the bit-rate
// and time texts. Live views come from the stream's own status, playback
// views from the 12 status values the server publishes, which are another
// process's memory: any value, NaN included, gives a view (an index outside
// its colour table shows black).

#include <cstdint>

#include "core/cards/StatusArea.h"

namespace core::mainwindow {

// Colours are 0x00BBGGRR values.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kGreen = 0x00FF00;
inline constexpr std::uint32_t kDarkGreen = 0x008000;
inline constexpr std::uint32_t kYellow = 0x00FFFF;
inline constexpr std::uint32_t kGrey = 0x808080;
inline constexpr std::uint32_t kSilver = 0xC0C0C0;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// The colour of `index` in each table; kBlack for an index outside it.
std::uint32_t LockStateColour(std::int64_t index);
std::uint32_t BitsyncStatusColour(std::int64_t index);
std::uint32_t IrigStatusColour(std::int64_t index);

struct ShapeView {
    bool visible = false;
    std::uint32_t colour = kBlack;
    bool operator==(const ShapeView&) const = default;
};

// Fixed buffers: a view is computed on the update thread every 250 ms
// without allocating.
inline constexpr int kStripTextBytes = 40;

struct StripView {
    ShapeView bitsync;
    ShapeView minorFrame;
    ShapeView majorFrame;
    ShapeView irig;
    char bitsyncHint[kStripTextBytes] = {};
    char bitRate[kStripTextBytes] = {};
    std::uint32_t bitRateValue = 0;  // the rate bitRate was written for
    char time[kStripTextBytes] = {};
};

struct LiveStripInputs {
    bool hasBitsync = false;
    std::int32_t bitsyncStatus = 0;
    bool hasConfidence = false;    // the bit synchronizer reports a confidence level
    std::uint32_t confidence = 0;  // percent
    std::int64_t minorPerMajor = 1;
    std::int32_t minorLock = 1;
    std::int32_t majorLock = 1;
    std::uint32_t bitRate = 0;  // 0: no clock
    bool hasIrig = false;
    std::int32_t irigStatus = 0;
    double irigTime = 0.0;  // seconds of the year
};

// The minor and major frame shapes and the bit-rate text.
void ShowBitRate(StripView& view, std::int64_t minorPerMajor, std::int64_t minorLock,
                 std::int64_t majorLock, std::uint32_t bitRate, bool clock);

void LiveStripView(const LiveStripInputs& in, StripView& view);

// `values` in the order of kStatusFieldNames; `minorPerMajor` from the
// stream's summary row.
void PlaybackStripView(const double (&values)[cards::kStatusFieldCount], std::int32_t minorPerMajor,
                       StripView& view);

// A published value rounded to the nearest integer and held to
// [low, high]; `fallback` for NaN.
std::int64_t RoundedValue(double value, std::int64_t low, std::int64_t high, std::int64_t fallback);

}  // namespace core::mainwindow
