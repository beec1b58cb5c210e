#pragma once

// The window's exchanges with its card, each a sequence of bit-sync library
// calls in the order the card expects them. They run on the window's worker
// thread (an exchange can take a second) and return plain values that the
// window applies on the GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/setup/tarn/TarnLine.h"
#include "screens/setup/tarn/TarnTexts.h"

namespace screens::tarn {

// The channel's setup as read back, and as the window last chose it.
struct TarnSetupCopy {
    std::int32_t bitRate = 0;
    std::int32_t inputCode = 0;
    std::int32_t inputSelection = 0;
    std::int32_t outputCode = 0;
    std::int32_t tapeOutputCode = 0;
    std::int32_t clockPhase = 0;
    std::int32_t decisionState = 0;
    std::int32_t loopBandwidth = 0;
    std::int32_t bertPattern = 0;
    std::uint32_t userPattern = 0;
    std::uint32_t userPatternLength = 0;
    std::int32_t forceErrors = 0;
    std::int32_t rxBertEnable = 0;
    std::int32_t loopback = 0;
    std::int32_t simRouting = 0;
    std::int32_t impedance = 0;
};

// The rows of the window's menus, from the library's name tables.
struct TarnMenuNames {
    std::vector<std::string> inputSources;  // leading blanks removed
    std::vector<std::string> inputCodes;
    std::vector<std::string> outputCodes;
    std::vector<std::string> clockPhases;
    std::vector<std::string> loopBandwidths;
    std::vector<std::string> tapeOutputCodes;
    std::vector<std::string> bertPatterns;
};

// The settings chosen by a menu row and sent as that row.
enum class TarnSetting {
    InputCode,
    OutputCode,
    ClockPhase,
    LoopBandwidth,
    TapeOutputCode,
    Impedance,
    PatternSource
};

// The copy's field of a setting.
std::int32_t& SettingField(TarnSetupCopy& copy, TarnSetting setting);

TarnSetupCopy ReadBackSetup(const TarnLine& line);
TarnMenuNames ReadMenuNames(const TarnLine& line);
TarnStatusReading ReadStatus(const TarnLine& line, bool identity);
// Sends one setting of the line's channel.
std::int32_t SendSetting(const TarnLine& line, TarnSetting setting, std::int32_t row);
// The copy to channel 1 of the same card, in the card's order; channel 1's
// receive-BERT enable is read back into `copy` on the way and sent last.
void SendCopyToSecondChannel(const TarnLine& line, TarnSetupCopy copy);

}  // namespace screens::tarn
