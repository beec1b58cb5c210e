#pragma once

// The program's status area: per-stream summary rows, status-field names
// and one channel block per stream holding the latest frame block and the
// 12 published status values. Under the Sarvex server it lies inside the
// server's client mapping, stand-alone in private memory; other processes
// read it byte by byte, so its layout is fixed and packed.

#include <cstddef>
#include <cstdint>

#include "setup/DecomSetupRecord.h"

namespace core::cards {

inline constexpr int kMaxStreams = 8;
inline constexpr int kStatusFieldCount = 12;
inline constexpr int kStatusNameRows = 40;
inline constexpr int kStatusNameBytes = 19;
// Where the area begins inside the server's client mapping.
inline constexpr std::size_t kStatusAreaServerOffset = 7318;

#pragma pack(push, 1)

struct StreamSummaryRow {
    std::int32_t NumSubframes;
    std::int32_t WordsPerFrame;
    std::int32_t CommonWordLength;
    std::int32_t FramesPerInterrupt;
    std::int32_t FirstFrame;
    std::int32_t SubFrameIdWord;
    std::int32_t SubFrameIdStartBit;
    std::uint8_t LeftAligned;  // 1 when eWordAlignment is 0
    double MinorFrameRate;
    std::int32_t Zero37;
    std::uint8_t FilledFromStream;  // 1 once filled from the stream's own setup
};

struct StatusAreaHeader {
    std::uint8_t LaidOut;  // 1
    std::int32_t StreamCount;
    std::int32_t FieldCount;  // kStatusFieldCount
    std::int32_t Zero9;
    char FieldNames[kStatusNameRows][kStatusNameBytes];
    StreamSummaryRow Rows[kMaxStreams];
};

inline constexpr std::size_t kChannelBlockBytes = 2'130'249;
// In a channel block's head: the count of blocks delivered (u32) and, twice,
// the time of the last block's first frame (f64 seconds of the day-of-year tag).
inline constexpr std::size_t kBlockCounterOffset = 0;
inline constexpr std::size_t kBlockTimeOffsets[] = {16, 8};
inline constexpr std::size_t kFrameCopyOffset = 25;
inline constexpr std::size_t kStatusValuesOffset = 2'129'929;

struct StreamChannelBlock {
    std::uint8_t Head[kFrameCopyOffset];
    std::uint8_t FrameCopy[kStatusValuesOffset - kFrameCopyOffset];  // the latest block
    double StatusValues[kStatusFieldCount];
    std::uint8_t Tail[kChannelBlockBytes - kStatusValuesOffset - kStatusFieldCount * 8];
};

struct StatusArea {
    StatusAreaHeader Header;
    StreamChannelBlock Streams[kMaxStreams];
};

#pragma pack(pop)

static_assert(sizeof(StreamSummaryRow) == 42);
static_assert(offsetof(StreamSummaryRow, NumSubframes) == 0);
static_assert(offsetof(StreamSummaryRow, WordsPerFrame) == 4);
static_assert(offsetof(StreamSummaryRow, CommonWordLength) == 8);
static_assert(offsetof(StreamSummaryRow, FramesPerInterrupt) == 12);
static_assert(offsetof(StreamSummaryRow, FirstFrame) == 16);
static_assert(offsetof(StreamSummaryRow, SubFrameIdWord) == 20);
static_assert(offsetof(StreamSummaryRow, SubFrameIdStartBit) == 24);
static_assert(offsetof(StreamSummaryRow, LeftAligned) == 28);
static_assert(offsetof(StreamSummaryRow, MinorFrameRate) == 29);
static_assert(offsetof(StreamSummaryRow, Zero37) == 37);
static_assert(offsetof(StreamSummaryRow, FilledFromStream) == 41);

static_assert(offsetof(StatusAreaHeader, LaidOut) == 0);
static_assert(offsetof(StatusAreaHeader, StreamCount) == 1);
static_assert(offsetof(StatusAreaHeader, FieldCount) == 5);
static_assert(offsetof(StatusAreaHeader, Zero9) == 9);
static_assert(offsetof(StatusAreaHeader, FieldNames) == 13);
static_assert(offsetof(StatusAreaHeader, Rows) == 773);
static_assert(sizeof(StatusAreaHeader) == 1109);

static_assert(sizeof(StreamChannelBlock) == kChannelBlockBytes);
static_assert(offsetof(StreamChannelBlock, FrameCopy) == 25);
static_assert(offsetof(StreamChannelBlock, StatusValues) == 2'129'929);

static_assert(offsetof(StatusArea, Streams) == 1109);
static_assert(sizeof(StatusArea) == 17'043'101);

// The status values' positions, in the order of their names.
enum StatusField : int {
    kStatusDataValid,
    kStatusMajorFrame,
    kStatusMinorFrame,
    kStatusFrameTime,
    kStatusClock,
    kStatusWordAlign,
    kStatusIrigTime,
    kStatusBitStatus,
    kStatusBitConfidence,
    kStatusIrigStatus,
    kStatusDemodDbm,
    kStatusDemodQuality,
};
static_assert(kStatusDemodQuality + 1 == kStatusFieldCount);

// The status-field names in the order of the status values.
extern const char* const kStatusFieldNames[kStatusFieldCount];

// Field count, the zero word and the name rows (rows 0-11 filled, the rest zero).
void BuildStatusFieldNames(StatusAreaHeader& header);

// The summary row of a decommutator setup; `filled` marks a row taken from
// the stream's own setup rather than the defaults.
void FillSummaryRow(const setup::DecomSetupRecord& decom, bool filled, StreamSummaryRow& row);

}  // namespace core::cards
