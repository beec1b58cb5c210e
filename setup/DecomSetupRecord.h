#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// One decommutator channel's frame format, shared whole with the driver
// library and written whole into setup files: every offset below is part of
// both interfaces. The driver's code reads some fields under older names; those
// are noted beside them.

inline constexpr int kDecomWordEntries = 16383;  // the most words per minor frame

// One word position of the minor frame (index 0 = word 1).
struct DecomWordEntry {
    std::uint32_t iWdNum;   // the entry's own 0-based index
    std::uint32_t WordLen;  // bits, 1-16 (driver: iWdLen)
    // Non-zero: the word is sent least significant bit first. The card sets its
    // LSB-first format bits from it, and the defaults set it when BitOrder is 1.
    // The setup file's key for it is "MsbFirst". (driver: bLSBF)
    std::uint8_t LsbFirst;
    std::uint8_t LeftAlign;  // left-aligned in its 16-bit slot (driver: bLeftAlign)
    std::uint8_t MSlave;     // (driver: bSlave)
    std::uint8_t Reject;     // not output (driver: bReject)
    std::uint8_t bCrc;       // takes part in the CRC; format-memory bit 9 on the card
    std::uint8_t Spare13[3];
};

struct DecomSetupRecord {
    std::int16_t WordsPerFrame;     // sync pattern words included
    std::uint8_t CommonWordLength;  // bits; counts the words the sync pattern covers
    std::uint8_t PcmInputCode;      // 0-18
    std::uint32_t BitOrder;
    std::int16_t SubFrameIdWord;  // 1-based
    std::int16_t SubFrameIdStartBit;
    std::int16_t FirstFrame;
    std::int16_t LastFrame;
    std::uint32_t FspRadix;      // 0 binary, 1 octal, 2 hexadecimal (driver: FrmSyncPatRadix)
    char Fsp[66];                // "X" digits do not care (driver: FrmSyncPat)
    std::int16_t FspLength;      // bits, 3-64 (driver: FrmSyncPatLen)
    std::uint32_t PatternLeads;  // 1: the pattern starts the minor frame
    std::uint8_t bBurstEnable;
    std::uint8_t bMajorFrameModeEnable;
    std::int16_t iChkFrm;
    std::int16_t iVfyFrm;
    std::uint8_t Spare98[2];
    std::uint32_t eDataPolarity;
    std::uint8_t bFACEnable;
    std::uint8_t Spare105[3];
    std::uint32_t eSyncMethod;  // 0 no subframes, 3 URC (uses the second pattern)
    std::uint8_t bForceSync;
    std::uint8_t Spare113;
    std::int16_t FrameSyncTolerance;
    std::uint8_t bGMode;
    std::uint8_t Spare117[3];
    std::uint32_t eClockPolarity;
    std::int16_t FramesPerInterrupt;
    std::uint8_t Spare126[2];
    std::uint32_t eInputSource;
    std::uint32_t UrcFspRadix;  // (driver: URCPatRadix)
    char UrcFsp[66];            // (driver: URCSyncPat)
    std::int16_t UrcFspLength;  // bits, 3-32 (driver: URCPatLen)
    std::int16_t UrcTolerance;
    std::uint8_t Spare206[2];
    std::uint32_t eWordAlignment;
    std::uint32_t eBitWindow;
    std::int16_t WdArrayLength;  // entries the driver loads; WordsPerFrame in the defaults
    std::uint8_t Spare218[2];
    DecomWordEntry Words[kDecomWordEntries];
    std::uint32_t NumSubframes;       // minor frames per major frame
    std::uint32_t SubframeDirection;  // 0 the subframe ID counts up, 1 down
    std::int32_t BitRate;             // bits per second
    std::uint32_t BlockLength;        // bytes per block; written by the driver library
    std::uint32_t FrameLength;        // bytes per frame; written by the driver library
};

static_assert(sizeof(DecomWordEntry) == 16);
static_assert(offsetof(DecomWordEntry, iWdNum) == 0);
static_assert(offsetof(DecomWordEntry, WordLen) == 4);
static_assert(offsetof(DecomWordEntry, LsbFirst) == 8);
static_assert(offsetof(DecomWordEntry, LeftAlign) == 9);
static_assert(offsetof(DecomWordEntry, MSlave) == 10);
static_assert(offsetof(DecomWordEntry, Reject) == 11);
static_assert(offsetof(DecomWordEntry, bCrc) == 12);
static_assert(offsetof(DecomWordEntry, Spare13) == 13);

static_assert(sizeof(DecomSetupRecord) == 262368);
static_assert(offsetof(DecomSetupRecord, WordsPerFrame) == 0);
static_assert(offsetof(DecomSetupRecord, CommonWordLength) == 2);
static_assert(offsetof(DecomSetupRecord, PcmInputCode) == 3);
static_assert(offsetof(DecomSetupRecord, BitOrder) == 4);
static_assert(offsetof(DecomSetupRecord, SubFrameIdWord) == 8);
static_assert(offsetof(DecomSetupRecord, SubFrameIdStartBit) == 10);
static_assert(offsetof(DecomSetupRecord, FirstFrame) == 12);
static_assert(offsetof(DecomSetupRecord, LastFrame) == 14);
static_assert(offsetof(DecomSetupRecord, FspRadix) == 16);
static_assert(offsetof(DecomSetupRecord, Fsp) == 20);
static_assert(offsetof(DecomSetupRecord, FspLength) == 86);
static_assert(offsetof(DecomSetupRecord, PatternLeads) == 88);
static_assert(offsetof(DecomSetupRecord, bBurstEnable) == 92);
static_assert(offsetof(DecomSetupRecord, bMajorFrameModeEnable) == 93);
static_assert(offsetof(DecomSetupRecord, iChkFrm) == 94);
static_assert(offsetof(DecomSetupRecord, iVfyFrm) == 96);
static_assert(offsetof(DecomSetupRecord, Spare98) == 98);
static_assert(offsetof(DecomSetupRecord, eDataPolarity) == 100);
static_assert(offsetof(DecomSetupRecord, bFACEnable) == 104);
static_assert(offsetof(DecomSetupRecord, eSyncMethod) == 108);
static_assert(offsetof(DecomSetupRecord, bForceSync) == 112);
static_assert(offsetof(DecomSetupRecord, FrameSyncTolerance) == 114);
static_assert(offsetof(DecomSetupRecord, bGMode) == 116);
static_assert(offsetof(DecomSetupRecord, eClockPolarity) == 120);
static_assert(offsetof(DecomSetupRecord, FramesPerInterrupt) == 124);
static_assert(offsetof(DecomSetupRecord, eInputSource) == 128);
static_assert(offsetof(DecomSetupRecord, UrcFspRadix) == 132);
static_assert(offsetof(DecomSetupRecord, UrcFsp) == 136);
static_assert(offsetof(DecomSetupRecord, UrcFspLength) == 202);
static_assert(offsetof(DecomSetupRecord, UrcTolerance) == 204);
static_assert(offsetof(DecomSetupRecord, eWordAlignment) == 208);
static_assert(offsetof(DecomSetupRecord, eBitWindow) == 212);
static_assert(offsetof(DecomSetupRecord, WdArrayLength) == 216);
static_assert(offsetof(DecomSetupRecord, Words) == 220);
static_assert(offsetof(DecomSetupRecord, NumSubframes) == 262348);
static_assert(offsetof(DecomSetupRecord, SubframeDirection) == 262352);
static_assert(offsetof(DecomSetupRecord, BitRate) == 262356);
static_assert(offsetof(DecomSetupRecord, BlockLength) == 262360);
static_assert(offsetof(DecomSetupRecord, FrameLength) == 262364);

// Zeroes the record, then sets the defaults: 256 words of 16 bits, the 32-bit
// pattern FE6B2840 leading for both patterns, subframe ID in word 3 counting
// 0-63, one frame per interrupt, simulator input, 1,024,000 bits per second.
void SetDecomSetupDefaults(DecomSetupRecord& record);

// Minor frames per second from the bit rate and the summed word lengths of the
// frame, and major frames per second from that; 0.0 where the bit rate or a
// count is below 1.
void CalcFrameRates(const DecomSetupRecord& record, double& minorFrameRate, double& majorFrameRate);

}  // namespace setup
