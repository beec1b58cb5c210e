#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace setup {

// The Wend demodulator/receiver's setup and last status, shared whole with the
// driver library; the setup is also written whole into setup files.

struct WendSetupRecord {
    std::uint32_t Model;
    std::uint32_t BitsyncLoopBw;  // 0-8, see kWendLoopBandwidthNames
    std::uint32_t BitRate;        // bits per second
    std::uint32_t DemodType;      // 0 PCM FM, 1 SOQPSK
    std::uint32_t FmDemodIndex;   // 0-15, see kWendFmDemodIndexNames
    std::uint8_t ClockPolarityInverted;
    std::uint8_t DataPolarityInverted;
    std::uint8_t DerandomizerOn;
    std::uint8_t Spare23;
    // Not sent to the demodulator: after a load they become the decommutator's
    // input and output codes.
    std::uint32_t InputCode;   // 0-31, the full PCM code names
    std::uint32_t OutputCode;  // 0-18, the short PCM code names
    std::uint8_t Spare0;
    std::uint8_t Spare1;
    std::uint8_t Spare2;
    std::uint8_t Spare3;
    std::uint8_t Spare4;
    std::uint8_t Spare37[3];
};

struct WendStatusRecord {
    std::uint32_t ClockCount;  // 26 bits used
    std::uint8_t SignalQualityGood;
    std::uint8_t SignalLocked;
    std::uint8_t SignalPresent;
    std::uint8_t Spare7;
    std::uint32_t FmDemodIndex;  // 0-15 in use
    std::uint8_t SignalQualityNumber;
    std::uint8_t SaturationCount;
    std::uint8_t Spare14[2];
    double SignalStrengthDbm;        // 70 MHz signal strength
    std::int32_t SignalStrengthRaw;  // -999 ... 999
    std::uint8_t Spare0;
    std::uint8_t Spare1;
    std::uint8_t Spare2;
    std::uint8_t Spare3;
    std::uint8_t Spare4;
    std::uint8_t Spare33[7];
};

static_assert(sizeof(WendSetupRecord) == 40);
static_assert(offsetof(WendSetupRecord, Model) == 0);
static_assert(offsetof(WendSetupRecord, BitsyncLoopBw) == 4);
static_assert(offsetof(WendSetupRecord, BitRate) == 8);
static_assert(offsetof(WendSetupRecord, DemodType) == 12);
static_assert(offsetof(WendSetupRecord, FmDemodIndex) == 16);
static_assert(offsetof(WendSetupRecord, ClockPolarityInverted) == 20);
static_assert(offsetof(WendSetupRecord, DataPolarityInverted) == 21);
static_assert(offsetof(WendSetupRecord, DerandomizerOn) == 22);
static_assert(offsetof(WendSetupRecord, InputCode) == 24);
static_assert(offsetof(WendSetupRecord, OutputCode) == 28);
static_assert(offsetof(WendSetupRecord, Spare0) == 32);
static_assert(offsetof(WendSetupRecord, Spare4) == 36);

static_assert(sizeof(WendStatusRecord) == 40);
static_assert(offsetof(WendStatusRecord, ClockCount) == 0);
static_assert(offsetof(WendStatusRecord, SignalQualityGood) == 4);
static_assert(offsetof(WendStatusRecord, SignalLocked) == 5);
static_assert(offsetof(WendStatusRecord, SignalPresent) == 6);
static_assert(offsetof(WendStatusRecord, FmDemodIndex) == 8);
static_assert(offsetof(WendStatusRecord, SignalQualityNumber) == 12);
static_assert(offsetof(WendStatusRecord, SaturationCount) == 13);
static_assert(offsetof(WendStatusRecord, SignalStrengthDbm) == 16);
static_assert(offsetof(WendStatusRecord, SignalStrengthRaw) == 24);
static_assert(offsetof(WendStatusRecord, Spare0) == 28);
static_assert(offsetof(WendStatusRecord, Spare3) == 31);
static_assert(offsetof(WendStatusRecord, Spare4) == 32);

// Loop bandwidth AUTO at 1,024,000 bits per second, PCM FM, FM index AUTO,
// everything else 0; the padding bytes are left as they are.
void SetWendSetupDefaults(std::uint32_t model, WendSetupRecord& record);

// Nothing measured yet: -99.9 dBm and a raw reading of -999, everything else 0;
// the padding bytes are left as they are.
void SetWendStatusDefaults(WendStatusRecord& record);

// 23,000,000 for SOQPSK (demodType 1), else 20,000,000 bits per second.
std::uint32_t WendMaxBitRate(std::uint32_t demodType);

// The FM demodulation indices 1, 13, 14 and 15 are unused and become 0 (AUTO);
// any other value is kept.
void ClearUnsupportedWendCode(std::uint32_t& value);

inline constexpr std::array<std::string_view, 9> kWendLoopBandwidthNames = {
    "2.0", "1.0", "0.5", "0.2", "0.1", "0.05", "0.02", "0.01", "AUTO"};

inline constexpr std::array<std::string_view, 2> kWendDemodTypeNames = {"PCM FM", "SOQPSK"};

inline constexpr std::array<std::string_view, 16> kWendFmDemodIndexNames = {
    "AUTO", "unused 1 AUTO", "0.60",          "0.62",         "0.64", "0.66",
    "0.68", "0.70",          "0.72",          "0.74",         "0.76", "0.78",
    "0.80", "unused 2 AUTO", "unused 3 AUTO", "unused 4 AUTO"};

// The Wend's input and output code names are the full and short PCM code
// tables of CodeNames.h (kPcmCodeNames, kShortPcmCodeNames).

}  // namespace setup
