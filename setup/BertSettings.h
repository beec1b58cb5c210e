#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// The BERT set-up and its latest results for one stream.
struct BertSettings {
    std::uint32_t Pattern15Bit;  // 1 when PatternIndex is 1 ("2^15")
    std::uint32_t PatternIndex;
    std::uint32_t BitRate;  // BERT clock, bits per second
    std::uint32_t OutputCode;
    std::uint8_t KnownErrorMode;  // forced-error injection
    std::uint8_t Spare17[3];
    std::uint32_t InputSource;  // 4: the stream's bit synchronizer or demodulator
    std::uint8_t DataPolarityNormal;
    std::uint8_t ClockPolarityNormal;
    std::uint8_t Spare26[2];
    std::uint32_t AccumulatedErrors;
    double AvgBer;
    std::uint32_t AvgErrorCount;
    std::uint32_t AvgClockCount;
    double PeakBer;  // 1.0 or more: none yet
    double MinBer;
    double CurBer;
    std::uint32_t CurErrorCount;
    std::uint32_t CurClockCount;
    std::int32_t AvgPeriodSecs;  // readings averaged: 1, 2, 5, 10, 30 or 60
    std::uint8_t NoSync;
    std::uint8_t ClockOverflow;
    std::uint8_t Spare86[2];
    double GreenThreshold;   // largest BER still green
    double YellowThreshold;  // largest BER still yellow
    std::uint8_t SyncLossSeen;
    std::uint8_t Spare105[7];
};

static_assert(sizeof(BertSettings) == 112);
static_assert(offsetof(BertSettings, Pattern15Bit) == 0);
static_assert(offsetof(BertSettings, PatternIndex) == 4);
static_assert(offsetof(BertSettings, BitRate) == 8);
static_assert(offsetof(BertSettings, OutputCode) == 12);
static_assert(offsetof(BertSettings, KnownErrorMode) == 16);
static_assert(offsetof(BertSettings, InputSource) == 20);
static_assert(offsetof(BertSettings, DataPolarityNormal) == 24);
static_assert(offsetof(BertSettings, ClockPolarityNormal) == 25);
static_assert(offsetof(BertSettings, AccumulatedErrors) == 28);
static_assert(offsetof(BertSettings, AvgBer) == 32);
static_assert(offsetof(BertSettings, AvgErrorCount) == 40);
static_assert(offsetof(BertSettings, AvgClockCount) == 44);
static_assert(offsetof(BertSettings, PeakBer) == 48);
static_assert(offsetof(BertSettings, MinBer) == 56);
static_assert(offsetof(BertSettings, CurBer) == 64);
static_assert(offsetof(BertSettings, CurErrorCount) == 72);
static_assert(offsetof(BertSettings, CurClockCount) == 76);
static_assert(offsetof(BertSettings, AvgPeriodSecs) == 80);
static_assert(offsetof(BertSettings, NoSync) == 84);
static_assert(offsetof(BertSettings, ClockOverflow) == 85);
static_assert(offsetof(BertSettings, GreenThreshold) == 88);
static_assert(offsetof(BertSettings, YellowThreshold) == 96);
static_assert(offsetof(BertSettings, SyncLossSeen) == 104);

// Zeroes the record, then sets the defaults: the 2^15 pattern at 1,024,000
// bits per second from input 5, normal polarities, one-second averages, no
// peak yet, and thresholds of 1e-6 (green) and 1e-4 (yellow).
void SetBertSettingsDefaults(BertSettings& record);

}  // namespace setup
