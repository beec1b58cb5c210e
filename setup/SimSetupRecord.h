#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "setup/UserDefWaveRecord.h"

namespace setup {

// The PCM simulator's setup, shared whole with the driver library and written
// whole into setup files. The driver's code reads some fields under older
// names; those are noted beside them.

inline constexpr int kSimWordEntries = 16383;
inline constexpr int kSimDynamicWords = 5;
inline constexpr int kSimUniqueWords = 7;
inline constexpr std::uint32_t kSimMaxWaveForm = 8;  // 8: the user wave of the same slot

// A word that follows a wave form over the major frame.
struct SimDynamicWord {
    std::uint32_t WordNum;  // 1-based (driver: WordNumber)
    std::uint32_t WordInterval;
    std::uint32_t WaveForm;  // 0 off, 1 sine ... 7 random, 8 user wave
};

// A fixed value placed at chosen words and frames.
struct SimUniqueWord {
    std::uint32_t StartFrame;
    std::uint32_t FrameInterval;
    std::uint32_t StartWord;  // 0: unused
    std::uint32_t WordInterval;
    // The card sends the low 16 bits; the whole word is kept so that no value a
    // file or the driver library wrote here is lost.
    std::uint32_t WordValue;
};

// One word position of the simulated minor frame (index 0 = word 1).
struct SimWordEntry {
    std::int16_t SimWordLen;  // bits (driver: WordLen)
    std::uint16_t SimValue;   // (driver: Value)
};

struct SimSetupRecord {
    std::uint32_t BitOrder;           // 0-1
    std::uint32_t SubframeMode;       // 0-3; 0 no subframes
    std::uint32_t SubframeDirection;  // 0 up, 1 down
    std::uint32_t PatternLeads;       // 0-1
    std::uint8_t TrackDecom;          // follows the stream's decommutator setup
    std::uint8_t Spare17[3];
    std::uint32_t SimBitRate;     // 10-33,000,000 bits per second
    std::uint32_t SimOutputCode;  // 0-17
    std::uint32_t SfIdWordNum;    // 1-based (driver: SubFrameIdWord)
    std::uint32_t SfIdStartBit;   // (driver: SubFrameIdStartBit)
    std::uint32_t CommonWordLength;
    std::uint32_t WordsPerMinorFrame;  // (driver: WordsPerFrame)
    std::uint32_t NumSubframes;
    std::uint32_t FsPatternRadix;  // 0 binary, 1 octal, 2 hexadecimal (driver: FrmSyncPatRadix)
    // Pattern text, at most 67 characters and its zero: the field runs up to
    // FrameSyncLength, wider than the driver's older 65 bytes. (driver: FrmSyncPat)
    char FrameSyncPattern[68];
    std::uint32_t FrameSyncLength;   // bits (driver: FrmSyncPatLen)
    std::uint32_t FirstSubFrameNum;  // (driver: FirstFrame)
    std::uint8_t FacEnable;          // (driver: bFACEnable)
    std::uint8_t ExtClockEnable;     // (driver: bExtClockEnable)
    std::uint8_t Spare130[2];
    std::uint32_t Convolution;  // 0 none, 1 rate 1/2, 2 rate 1/3
    std::uint8_t SwapG1G2;
    std::uint8_t InvertG1;
    std::uint8_t DiffEncodingEnable;
    std::uint8_t Spare139;
    // Value of the words without their own value. The card sends the low 16
    // bits; the whole word is kept, as for WordValue.
    std::uint32_t CommonWordValue;
    SimDynamicWord DynamicWords[kSimDynamicWords];
    SimUniqueWord UniqueWords[kSimUniqueWords];
    SimWordEntry Words[kSimWordEntries];
};

static_assert(sizeof(SimDynamicWord) == 12);
static_assert(sizeof(SimUniqueWord) == 20);
static_assert(offsetof(SimUniqueWord, WordValue) == 16);
static_assert(sizeof(SimWordEntry) == 4);
static_assert(offsetof(SimWordEntry, SimValue) == 2);

static_assert(sizeof(SimSetupRecord) == 65876);
static_assert(offsetof(SimSetupRecord, BitOrder) == 0);
static_assert(offsetof(SimSetupRecord, SubframeMode) == 4);
static_assert(offsetof(SimSetupRecord, SubframeDirection) == 8);
static_assert(offsetof(SimSetupRecord, PatternLeads) == 12);
static_assert(offsetof(SimSetupRecord, TrackDecom) == 16);
static_assert(offsetof(SimSetupRecord, SimBitRate) == 20);
static_assert(offsetof(SimSetupRecord, SimOutputCode) == 24);
static_assert(offsetof(SimSetupRecord, SfIdWordNum) == 28);
static_assert(offsetof(SimSetupRecord, SfIdStartBit) == 32);
static_assert(offsetof(SimSetupRecord, CommonWordLength) == 36);
static_assert(offsetof(SimSetupRecord, WordsPerMinorFrame) == 40);
static_assert(offsetof(SimSetupRecord, NumSubframes) == 44);
static_assert(offsetof(SimSetupRecord, FsPatternRadix) == 48);
static_assert(offsetof(SimSetupRecord, FrameSyncPattern) == 52);
static_assert(offsetof(SimSetupRecord, FrameSyncLength) == 120);
static_assert(offsetof(SimSetupRecord, FirstSubFrameNum) == 124);
static_assert(offsetof(SimSetupRecord, FacEnable) == 128);
static_assert(offsetof(SimSetupRecord, ExtClockEnable) == 129);
static_assert(offsetof(SimSetupRecord, Convolution) == 132);
static_assert(offsetof(SimSetupRecord, SwapG1G2) == 136);
static_assert(offsetof(SimSetupRecord, InvertG1) == 137);
static_assert(offsetof(SimSetupRecord, DiffEncodingEnable) == 138);
static_assert(offsetof(SimSetupRecord, CommonWordValue) == 140);
static_assert(offsetof(SimSetupRecord, DynamicWords) == 144);
static_assert(offsetof(SimSetupRecord, UniqueWords) == 204);
static_assert(offsetof(SimSetupRecord, Words) == 344);

// Sets every field to its default without zeroing the record first (spare
// bytes keep what they held) and clears the stream's five user waves. Each
// word's value is pseudo-random, so two default records differ there.
void SetSimSetupDefaults(SimSetupRecord& record,
                         std::span<UserDefWaveRecord, kSimDynamicWords> userWaves);

}  // namespace setup
