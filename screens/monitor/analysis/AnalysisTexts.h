#pragma once

// The texts the PCM analysis window shows for a view of the engine.

#include <string>

#include "screens/monitor/analysis/PcmAnalysis.h"

namespace screens::analysis {

inline constexpr char kAnalysisCaption[] = "PCM Analysis Info Stream ";
inline constexpr char kAnalysisFolder[] = "\\USER\\SERVERFILES\\MISCUSER\\";
inline constexpr char kAnalysisExtension[] = "Anl";
inline constexpr char kNotApplicable[] = "N/A";

struct AnalysisTexts {
    std::string wpf, cwl, fpi, numSf, processed;
    std::string minorFrameRate, frameTime, density, framesLost, crcErrors, crcBer, peakBer, elapsed;
    // The CRC properties panel.
    std::string crcType, wordStart, wordStop, fillValue;
};

// `stream` counts from 1 in the caption.
std::string AnalysisCaption(int stream);
AnalysisTexts MakeAnalysisTexts(const AnalysisView& view);

}  // namespace screens::analysis
