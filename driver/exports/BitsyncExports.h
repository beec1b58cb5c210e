#pragma once

// The bit-synchronizer exports. Each plain name serves the Pell bit
// synchronizer of the card's channel position A; its twin with the suffix
// `Ch2` serves position B. They answer from the Pell object's cache (which
// its I/O thread refreshes), raise refresh requests or send commands over the
// daughter-card link. In simulation most return 0 with their outputs untouched.
//
// Text outputs receive at most driver::kPellTextBytes bytes, terminating
// zero included. A null output pointer answers 27.

#include <cstdint>

#include "platform/Export.h"
#include "setup/BitsyncSetupRecord.h"

namespace driver {
inline constexpr std::int32_t kStatusFspFailed = 32;
inline constexpr std::int32_t kStatusBuiltInTestFailed = 38;
inline constexpr std::int32_t kStatusNoLinkBitCount = 39;
inline constexpr std::int32_t kStatusNoLinkErrorCount = 40;
inline constexpr std::int32_t kStatusNoOffsetFrequency = 41;
inline constexpr std::int32_t kStatusSignalVoltageFailed = 42;
inline constexpr std::int32_t kStatusNoEsNo = 43;
inline constexpr std::int32_t kStatusLinkAnalysisFailed = 45;
inline constexpr std::int32_t kStatusNoConfidence = 46;
// The confidence level reported while neither the bit synchronizer nor the
// decommutator is locked.
inline constexpr std::uint32_t kUnlockedConfidenceLevel = 0x321E1400;
}  // namespace driver

// Declares an export and its channel-B twin with the same arguments.
#define ORVANE_BITSYNC_EXPORT_PAIR(name, ...)                                  \
    ORVANE_MODULE_EXPORT std::int32_t name(std::int32_t card __VA_OPT__(, ) __VA_ARGS__); \
    ORVANE_MODULE_EXPORT std::int32_t name##Ch2(std::int32_t card __VA_OPT__(, ) __VA_ARGS__)

extern "C" {

// out := 11, the highest input source.
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncMaxInputSource, std::int32_t* out);
// Lock status 0-4; 2 in simulation.
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncStatus, std::int32_t* status);
// Programs the whole setup and copies the stored one (as corrected) back.
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneLoadBitsyncSetup, setup::BitsyncSetupRecord* setup);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncOptions, std::uint8_t* kind2Or4,
                           std::uint8_t* extendedOptions, std::uint8_t* further);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncProgrammedBitRate, std::uint32_t* bitRate);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncConfidenceLevel, std::uint32_t* level);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncProgrammedInputCode, std::uint32_t* code);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncProgrammedOutputCode, std::uint32_t* code);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncProgrammedLoopBw, std::uint8_t* code);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitSyncOperationalStatus, std::uint8_t* flag0,
                           std::uint8_t* flag1, std::uint8_t* flag2, std::uint8_t* flag3);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetLinkAnalysisOperationalStatus, std::uint8_t* flag0,
                           std::uint8_t* flag1, std::uint8_t* flag2);
// Overall, serial interface, internal software version, sync PCM generator
// and power monitor status.
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncBIT, std::uint8_t* overall, std::uint8_t* serial,
                           std::uint8_t* softwareVersion, std::uint8_t* generator,
                           std::uint8_t* powerMonitor);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncLinkAnalysisBitCount, std::uint32_t* count);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncLinkAnalysisErrorCount, std::uint32_t* count);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncOffsetFrequency, char* text);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncSignalVoltage, char* text);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncSignalVoltageWStatus, char* text, std::uint8_t* flag0,
                           std::uint8_t* flag1, std::uint8_t* flag2);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBitsyncEstimatedEsNo, char* text);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBsEnableFspOption, std::uint8_t* installed);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneEnableBsFspSigQualMode, std::uint32_t bitsPerFrame,
                           std::uint32_t tolerance, std::uint32_t fspLength,
                           std::uint32_t patternHigh, std::uint32_t patternLow);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneDisableBsFspSigQualMode);
ORVANE_BITSYNC_EXPORT_PAIR(OrvaneGetBsFspCount, std::uint16_t* count);
}

#undef ORVANE_BITSYNC_EXPORT_PAIR
