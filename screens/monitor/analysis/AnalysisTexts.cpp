/*
 * Turns one AnalysisView into the strings the window shows, keeping no state of its own.
 */
#include "screens/monitor/analysis/AnalysisTexts.h"

#include "common/NumberText.h"
#include "common/TimeText.h"

namespace screens::analysis {
namespace {

std::string Whole(double value, int maxChars) { return common::FloatToText(maxChars, 0, value); }

}  // namespace

std::string AnalysisCaption(int stream) { return kAnalysisCaption + std::to_string(stream); }

AnalysisTexts MakeAnalysisTexts(const AnalysisView& view) {
    AnalysisTexts t;
    t.wpf = Whole(view.format.wordsPerFrame, 9);
    t.cwl = Whole(view.format.wordLength, 9);
    t.fpi = Whole(view.format.recordsPerBatch, 9);
    t.numSf = Whole(view.format.minorFramesPerMajor, 9);
    t.processed = Whole(view.framesProcessed, 16);
    t.minorFrameRate = common::FormatFixedStd(view.minorFrameRate, 0, 1);
    t.frameTime = common::SecondsToTimeTextMicro(view.frameTime);
    t.density = common::FormatFixedStd(view.density, 0, 1);
    t.framesLost = std::to_string(view.currentLost);
    t.crcErrors = std::to_string(view.crcErrors);
    t.crcBer = common::FloatToSciText(3, 2, view.crcRatio);
    t.peakBer = common::FloatToSciText(3, 2, view.peakRatio);
    // Both times are -1 before the first frame, so the elapsed time then reads as zero instead of
    // a stray value.
    t.elapsed = common::FormatFixedStd(view.frameTime - view.startTime, 0, 2);
    t.crcType = view.crc32 ? "CRC-32" : "CRC-16";
    // The view counts words from 0 and the window from 1: a check that starts at word 0 shows as
    // 1.
    t.wordStart = std::to_string(view.crcWordStart + 1);
    t.wordStop = std::to_string(view.crcWordStop + 1);
    // The fill value is shown only when the CRC words are included, with 8 hex digits for CRC-32
    // and 4 for CRC-16.
    t.fillValue = view.includeCrcWords
                      ? common::IntToHexText(view.fillValue, view.crc32 ? 8 : 4, false)
                      : kNotApplicable;
    return t;
}

}  // namespace screens::analysis
