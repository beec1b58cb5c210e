#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// The bit synchronizer's programmed settings and measurements, kept by the
// stream's bit-sync adapter and filled by the driver library's getters.
struct BitsyncOptionsRecord {
    std::uint8_t AdapterFlag;        // set by the adapter from the card kind
    std::uint8_t HasLinkAnalysis;    // the extended view may be shown
    std::uint8_t HasConfidenceSums;  // the confidence panel may be shown
    std::uint8_t InputSignalAboveThreshold;
    std::uint8_t PllLocked;
    std::uint8_t InputQualityAboveThreshold;
    std::uint8_t OperationalStatus4;  // the fourth operational status flag
    std::uint8_t Spare7;
    // Percentages, a byte each from bit 0: confidence, strong, medium, ones density.
    std::uint32_t PackedPercentages;
    std::uint8_t BuiltInTestFlags;
    std::uint8_t CommunicationFlags;
    std::uint8_t SoftwareVersion;
    std::uint8_t PcmGeneratorFlags;
    std::uint8_t PowerMonitorFlags;
    std::uint8_t Spare17[3];
    std::int32_t BitRate;  // bits per second
    std::uint32_t ClockCount;
    std::uint32_t ErrorCount;
    std::uint32_t BitCount;  // divides ErrorCount into the error rate
    std::uint8_t Spare36[4];
    double BitErrorRate;
    double OffsetFrequencyHz;
    double SignalVoltage;                // AGC volts
    std::uint8_t SignalVoltageState[3];  // the first one set decides
    std::uint8_t Spare67[5];
    double EstimatedEsNoDb;
    std::uint8_t PrnCorrelatorNotLocked;
    std::uint8_t PrnCorrelatorSyncLost;
    std::uint8_t ErrorCountOverflow;
    std::uint8_t Spare83[5];
};

static_assert(sizeof(BitsyncOptionsRecord) == 88);
static_assert(offsetof(BitsyncOptionsRecord, AdapterFlag) == 0);
static_assert(offsetof(BitsyncOptionsRecord, HasLinkAnalysis) == 1);
static_assert(offsetof(BitsyncOptionsRecord, HasConfidenceSums) == 2);
static_assert(offsetof(BitsyncOptionsRecord, InputSignalAboveThreshold) == 3);
static_assert(offsetof(BitsyncOptionsRecord, PllLocked) == 4);
static_assert(offsetof(BitsyncOptionsRecord, InputQualityAboveThreshold) == 5);
static_assert(offsetof(BitsyncOptionsRecord, OperationalStatus4) == 6);
static_assert(offsetof(BitsyncOptionsRecord, PackedPercentages) == 8);
static_assert(offsetof(BitsyncOptionsRecord, BuiltInTestFlags) == 12);
static_assert(offsetof(BitsyncOptionsRecord, PowerMonitorFlags) == 16);
static_assert(offsetof(BitsyncOptionsRecord, BitRate) == 20);
static_assert(offsetof(BitsyncOptionsRecord, ClockCount) == 24);
static_assert(offsetof(BitsyncOptionsRecord, ErrorCount) == 28);
static_assert(offsetof(BitsyncOptionsRecord, BitCount) == 32);
static_assert(offsetof(BitsyncOptionsRecord, BitErrorRate) == 40);
static_assert(offsetof(BitsyncOptionsRecord, OffsetFrequencyHz) == 48);
static_assert(offsetof(BitsyncOptionsRecord, SignalVoltage) == 56);
static_assert(offsetof(BitsyncOptionsRecord, SignalVoltageState) == 64);
static_assert(offsetof(BitsyncOptionsRecord, EstimatedEsNoDb) == 72);
static_assert(offsetof(BitsyncOptionsRecord, PrnCorrelatorNotLocked) == 80);
static_assert(offsetof(BitsyncOptionsRecord, PrnCorrelatorSyncLost) == 81);
static_assert(offsetof(BitsyncOptionsRecord, ErrorCountOverflow) == 82);

// Sets the defaults of the named fields; the spare bytes are left as they are.
void SetBitsyncOptionsDefaults(BitsyncOptionsRecord& record);

}  // namespace setup
