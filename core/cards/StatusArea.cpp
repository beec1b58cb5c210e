/*
 * Fills two parts of the status area: the field names in its header and the summary row of a
 * decommutator setup.
 */
#include "core/cards/StatusArea.h"

#include <cstring>

namespace core::cards {

// The order must match StatusField, since readers pair names and values by position: entry 4 is
// both kStatusClock and D__OV_DEC_CLOCK.
const char* const kStatusFieldNames[kStatusFieldCount] = {
    "D__OV_DATAVALID", "D__OV_DEC_MAJFRM",  "D__OV_DEC_MINFRM", "D__OV_DEC_TOY",
    "D__OV_DEC_CLOCK", "D__OV_DEC_RTALIGN", "D__OV_IRIG_TIME",  "D__OV_BIT_STATUS",
    "D__OV_BIT_CONF",  "D__OV_IRIG_STATUS", "D__OV_DEMOD_DBM",  "D__OV_DEMOD_QUAL"};

// LaidOut, StreamCount and the rows are left for the caller. Clearing the names first and copying
// at most 18 of 19 bytes keeps each one terminated.
void BuildStatusFieldNames(StatusAreaHeader& header) {
    header.FieldCount = kStatusFieldCount;
    header.Zero9 = 0;
    std::memset(header.FieldNames, 0, sizeof(header.FieldNames));
    for (int i = 0; i < kStatusFieldCount; ++i) {
        std::strncpy(header.FieldNames[i], kStatusFieldNames[i], kStatusNameBytes - 1);
    }
}

void FillSummaryRow(const setup::DecomSetupRecord& decom, bool filled, StreamSummaryRow& row) {
    double minorFrameRate = 0.0;
    double majorFrameRate = 0.0;
    // The major rate is computed along with the minor one, but the row has no place for it.
    setup::CalcFrameRates(decom, minorFrameRate, majorFrameRate);
    row.NumSubframes = static_cast<std::int32_t>(decom.NumSubframes);
    row.WordsPerFrame = decom.WordsPerFrame;
    row.CommonWordLength = decom.CommonWordLength;
    row.FramesPerInterrupt = decom.FramesPerInterrupt;
    row.FirstFrame = decom.FirstFrame;
    row.SubFrameIdWord = decom.SubFrameIdWord;
    row.SubFrameIdStartBit = decom.SubFrameIdStartBit;
    row.LeftAligned = decom.eWordAlignment == 0 ? 1 : 0;
    row.MinorFrameRate = minorFrameRate;
    row.Zero37 = 0;
    row.FilledFromStream = filled ? 1 : 0;
}

}  // namespace core::cards
