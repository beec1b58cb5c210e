#pragma once

// What a dump window's grids and labels show, without a display: the frame
// grid's shape and any one cell's text (the view asks only for the cells it
// shows), the quick-look values and the setup labels. Everything reads the
// frame buffer through its bounded reads.

#include <cstdint>
#include <string>

#include "screens/monitor/dump/DumpFrameBuffer.h"
#include "screens/monitor/dump/WatchList.h"
#include "screens/monitor/dump/WordRadix.h"
#include "setup/DecomSetupRecord.h"

namespace screens::dump {

inline constexpr std::int32_t kMaxMinorFrames = 1024;

// The frame format a window shows, from the stream's decommutator setup,
// held to what the grids can hold (the serial grid at most 1,025 x 16,389
// cells; the FPI grid a row for each record of a block).
struct DumpShape {
    std::int32_t wordsPerFrame = 1;
    std::int32_t commonWordLength = 16;
    std::int32_t minorFrames = 1;  // n: minor frames per major frame
    std::int32_t framesPerInterrupt = 1;
    std::int32_t firstFrame = 0;
    std::uint32_t wordAlignment = 0;
    bool fpi = false;  // the frames-per-interrupt window: one row per record of a block

    std::int32_t RecordWords() const { return wordsPerFrame + kTitleColumns; }
    std::int32_t FrameRows() const { return fpi ? framesPerInterrupt : minorFrames; }
    // The grid's own rows and columns, the title row and column included.
    std::int32_t GridRows() const { return FrameRows() + 1; }
    std::int32_t GridColumns() const { return wordsPerFrame + 6; }
    bool operator==(const DumpShape&) const = default;
};

DumpShape MakeDumpShape(const setup::DecomSetupRecord& decom, bool fpi);

// Bits a record word shows with: 16 for the header words; a data word its
// own WordLen when the common length is below 16, else 16.
std::int32_t WordBits(const setup::DecomSetupRecord& decom, const DumpShape& shape,
                      std::int32_t recordWord);

// A record word of a frame row as the grid, the quick-look list and the
// snapshot show it: its own bits (WordBits, AlignedWordValue) in the radix.
std::string RecordWordText(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                           const DumpShape& shape, std::uint32_t radix, std::int32_t frameRow,
                           std::int32_t recordWord);

// What makes that text besides the shape and the radix, as one number: the
// word as captured (low 16 bits) and the bits it shows with (above them).
// Equal keys make equal texts, so a grid compares keys to know what changed.
std::uint32_t RecordWordKey(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                            const DumpShape& shape, std::int32_t frameRow, std::int32_t recordWord);
std::string RecordWordKeyText(std::uint32_t key, const DumpShape& shape, std::uint32_t radix);

// A cell of the grid (row 0 the titles, column 0 the frame numbers).
std::string FrameGridCell(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                          const DumpShape& shape, std::uint32_t radix, std::int32_t gridRow,
                          std::int32_t gridColumn);

// A watched word's value text, as its cell in the grid shows it; empty for
// a free slot.
std::string QuickLookValue(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                           const DumpShape& shape, std::uint32_t radix, const WatchItem& item);

// The window's captions: "MF Decom (Orvane) Stream <n> Serial Data" and
// "... FPI Serial Data"; `stream` counts from 1.
std::string DumpCaption(int stream, bool fpi);

// The "Setup Info" labels.
struct SetupLabels {
    std::string numSf, wpf, cwl, fpi, sfidCountsFrom, sfidWordNum, sfidMsb, cardMode,
        minorFrameRateHz;
};
SetupLabels MakeSetupLabels(const setup::DecomSetupRecord& decom, double minorFrameRate);

// The "Status Info" labels.
struct StatusLabels {
    std::string dataValid, drdyCounter, framesMissed, streamTime;
};
struct StatusInputs {
    double dataValidValue = 0.0;  // the stream's published data-valid status value
    std::uint32_t dataReadyCount = 0;
    bool hasDataReadyThread = false;
    std::uint32_t lostFrames = 0;
    double streamTime = -1.0;
};
StatusLabels MakeStatusLabels(const StatusInputs& in);

}  // namespace screens::dump
