/*
 * Turns the captured frame buffer and the decommutator setup into the texts a dump window shows,
 * keeping no state between calls. MakeDumpShape comes first, and its clamped counts bound what the
 * later calls read. A data cell takes two steps: RecordWordKey packs the raw word and its width
 * into one number, then RecordWordKeyText formats it, so a grid can compare values without making
 * text. Grid coordinates include the title row and column; record coordinates do not.
 */
#include "screens/monitor/dump/FrameGrid.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/TimeText.h"
#include "screens/monitor/dump/WordRadix.h"

namespace screens::dump {
namespace {

constexpr std::int32_t kWordBits = 16;
constexpr double kDataValidLevel = 3.0;

std::string Whole(double value) { return common::FloatToText(5, 0, value); }

}  // namespace

DumpShape MakeDumpShape(const setup::DecomSetupRecord& decom, bool fpi) {
    DumpShape shape;
    shape.wordsPerFrame = std::clamp<std::int32_t>(decom.WordsPerFrame, 1, setup::kDecomWordEntries);
    shape.commonWordLength = decom.CommonWordLength;
    // Clamped as unsigned before the cast: 0 gives one row, and 0xFFFFFFFF gives 1024 instead of
    // turning negative.
    shape.minorFrames = static_cast<std::int32_t>(
        std::clamp<std::uint32_t>(decom.NumSubframes, 1, kMaxMinorFrames));
    // Short frames fit thousands to a block: the FPI window shows them all.
    shape.framesPerInterrupt = std::max<std::int32_t>(decom.FramesPerInterrupt, 1);
    // Not clamped, since FrameGridCell only adds it to a row number to make a label.
    shape.firstFrame = decom.FirstFrame;
    shape.wordAlignment = decom.eWordAlignment;
    shape.fpi = fpi;
    return shape;
}

// With a common length of 12, a WordLen of 10 shows 10 bits, 0 shows 1 and 20 shows 16. With a
// common length of 16 or more, the words' own lengths are not looked at.
std::int32_t WordBits(const setup::DecomSetupRecord& decom, const DumpShape& shape,
                      std::int32_t recordWord) {
    if (recordWord < kTitleColumns || shape.commonWordLength >= kWordBits) return kWordBits;
    const std::int32_t word = recordWord - kTitleColumns;
    // Keeps the index inside the setup's word table; the test above has already turned away
    // negative ones.
    if (word >= setup::kDecomWordEntries) return kWordBits;
    return std::clamp<std::int32_t>(static_cast<std::int32_t>(decom.Words[word].WordLen), 1, kWordBits);
}

std::string FrameGridCell(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                          const DumpShape& shape, std::uint32_t radix, std::int32_t gridRow,
                          std::int32_t gridColumn) {
    if (gridRow < 0 || gridColumn < 0 || gridRow >= shape.GridRows() ||
        gridColumn >= shape.GridColumns()) {
        return {};
    }
    // The corner is blank, then come the header titles, then the data words numbered from 1.
    if (gridRow == 0) {
        if (gridColumn == 0) return {};
        if (gridColumn <= kTitleColumns) return std::string(kColumnTitles[static_cast<std::size_t>(gridColumn - 1)]);
        return std::to_string(gridColumn - kTitleColumns);
    }
    // Grid row 1 is the first frame: with firstFrame 1 it is labelled 1, with firstFrame 0 it is
    // labelled 0.
    if (gridColumn == 0) return std::to_string(shape.firstFrame + gridRow - 1);
    return RecordWordText(buffer, decom, shape, radix, gridRow - 1, gridColumn - 1);
}

std::string RecordWordText(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                           const DumpShape& shape, std::uint32_t radix, std::int32_t frameRow,
                           std::int32_t recordWord) {
    return RecordWordKeyText(RecordWordKey(buffer, decom, shape, frameRow, recordWord), shape, radix);
}

std::uint32_t RecordWordKey(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                            const DumpShape& shape, std::int32_t frameRow, std::int32_t recordWord) {
    const auto bits = static_cast<std::uint32_t>(WordBits(decom, shape, recordWord));
    // The shift binds before the OR: word 0x1234 shown with 12 bits gives 0x000C1234. Widths stop
    // at 16, so a key stays far below the marker the quick-look list uses for a free slot.
    return buffer.RecordWord(frameRow, shape.RecordWords(), recordWord) | bits << 16;
}

// Alignment and radix are applied here and are not in the key, so a change of either leaves the
// keys equal and a comparison of keys does not show it.
std::string RecordWordKeyText(std::uint32_t key, const DumpShape& shape, std::uint32_t radix) {
    const auto bits = static_cast<std::int32_t>(key >> 16);
    const auto raw = static_cast<std::uint16_t>(key & 0xFFFF);
    return FormatWordRadix(AlignedWordValue(raw, bits, shape.wordAlignment), bits, radix);
}

std::string QuickLookValue(const DumpFrameBuffer& buffer, const setup::DecomSetupRecord& decom,
                           const DumpShape& shape, std::uint32_t radix, const WatchItem& item) {
    // An empty name marks a free slot, whose frame and column are not read.
    if (item.name.empty()) return {};
    return RecordWordText(buffer, decom, shape, radix, item.frame, item.wordColumn);
}

std::string DumpCaption(int stream, bool fpi) {
    return std::string("MF Decom (Orvane)") + " Stream " + std::to_string(stream) +
           (fpi ? " FPI Serial Data" : " Serial Data");
}

// The counts come from the setup record, not from the clamped shape, so a label can show more than
// the grid has rows or columns.
SetupLabels MakeSetupLabels(const setup::DecomSetupRecord& decom, double minorFrameRate) {
    SetupLabels labels;
    labels.numSf = Whole(decom.NumSubframes);
    labels.wpf = Whole(decom.WordsPerFrame);
    labels.cwl = Whole(decom.CommonWordLength);
    labels.fpi = Whole(decom.FramesPerInterrupt);
    labels.sfidCountsFrom = Whole(decom.FirstFrame);
    labels.sfidWordNum = Whole(decom.SubFrameIdWord);
    labels.sfidMsb = Whole(decom.SubFrameIdStartBit);
    labels.cardMode = "0";
    labels.minorFrameRateHz = common::FloatToText(7, 1, minorFrameRate);
    return labels;
}

StatusLabels MakeStatusLabels(const StatusInputs& in) {
    StatusLabels labels;
    // The level itself counts as valid; a NaN compares false and shows NO.
    labels.dataValid = in.dataValidValue >= kDataValidLevel ? "YES" : "NO";
    labels.drdyCounter = common::IntToHexText(in.dataReadyCount, 8, true);
    labels.framesMissed = in.hasDataReadyThread ? common::IntToHexText(in.lostFrames, 8, true) : "INACTIVE";
    labels.streamTime = common::SecondsToTimeTextMicro(in.streamTime);
    return labels;
}

}  // namespace screens::dump
