#pragma once

// The names the simulator page shows for the setup's coded fields, which are
// also the captions of the menu items that set them (item i sets i). The
// count direction, bit order and pattern location are the decommutator
// page's names.

#include <cstdint>
#include <string>

#include "screens/setup/decom/DecomTexts.h"

namespace screens::simulator {

using decom::kBitOrderNames;
using decom::kCountDirectionNames;
using decom::kFspLocationNames;
using decom::NameOf;

inline constexpr const char* kSimSubframeModeNames[] = {"NONE", "SFID", "FCC"};
inline constexpr const char* kWaveFormNames[] = {
    "NOTHING", "SINE", "COSINE", "SQUARE", "TRIANGLE", "RAMPUP", "RAMPDOWN", "RANDOM", "USERDEF"};
inline constexpr const char* kConvolutionNames[] = {"NONE", "ONE HALF", "ONE THIRD"};
inline constexpr const char* kConvolutionItems[] = {"None", "Rate 1/2", "Rate 1/3"};
inline constexpr int kOutputCodes = 19;
inline constexpr char kNoUserWaveName[] = "User - No Name";

// The output code's name ("NRZL" ... "RNRZ9"), or the number outside them.
std::string OutputCodeName(std::int64_t code);

// The pattern's binary view as the page shows it: 32 digits a line, so up
// to 64 show whole in the view's two lines.
inline constexpr std::size_t kBinaryDigitsPerLine = 32;
std::string BinaryLines(const std::string& digits);

}  // namespace screens::simulator
