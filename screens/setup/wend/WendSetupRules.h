#pragma once

// The Wend demodulator page without its window: the edits of its menus and
// bit-rate prompt on the stream's WendSetupRecord, the page's two flags,
// "Load Demod/Bitsync" and "Reset", and the texts, lamps, gauges and slider
// it shows of the receiver's status. TWendSetupMMIForm puts them on screen.

#include <cstdint>
#include <functional>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/streamcards/DeviceCards.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::wend {

inline constexpr char kBitRatePrompt[] = "Enter the Bit Rate";
inline constexpr std::int32_t kWendMinBitRate = 30'000;

// The highest rate for the codes: WendMaxBitRate of the demodulation type,
// halved for the bi-phase input codes 3, 4, 5 and 11.
std::uint32_t WendBitRateLimit(std::uint32_t demodType, std::uint32_t inputCode);

struct WendPageEnvironment {
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's; none in tests
    panels::SetupPrompts* prompts = nullptr;      // none: nothing is asked
    std::function<void()> markSetupEdited;        // the owner's
    std::function<void(int)> sleepMs;             // none: the real sleep
};

struct WendSetupView {
    std::string bitRate, loopBandwidth, demodFormat, fmDemodIndex, clockPolarity, dataPolarity,
        derandomizer, inputCode, outputCode;
    // The menu items checked, -1 for none.
    int loopBandwidthItem = -1, demodFormatItem = -1, fmDemodIndexItem = -1, inputCodeItem = -1,
        outputCodeItem = -1;
    bool clockInverted = false, dataInverted = false, derandomizerOn = false;
    bool fmDemodIndexVisible = true;  // both panels' labels, PCM FM only
    bool settingsNotLoadedVisible = false;
};

struct WendStatusView {
    std::string clockCount, fmDemodIndex, qualityNumber, signalStrength;
    std::uint32_t qualityGoodLamp = 0, lockedLamp = 0, presentLamp = 0;
    bool saturationVisible = false;
    std::uint32_t saturationLamp = 0;
    int qualityGauge = 0;  // 0-255
    std::uint32_t qualityColour = 0;
    int strengthGauge = 0;  // -50 .. 0
    std::uint32_t strengthColour = 0;
    int slider = 70;  // 60-80
};

WendStatusView ComputeWendStatusView(const setup::WendStatusRecord& status);

class WendSetupRules : public panels::PageFlags {
  public:
    // The stream must have a Wend.
    WendSetupRules(streamcards::StreamCards& cards, WendPageEnvironment environment);

    bool Busy() const { return busy_; }
    setup::WendSetupRecord& Record() { return device_.Setup(); }

    // Edits: each sets both flags; a cancelled prompt changes nothing.
    bool EditBitRate();
    void ChooseLoopBandwidth(int index);
    void ChooseDemodFormat(int index);
    void ChooseFmDemodIndex(int index);
    void ChooseInputCode(int index);
    void ChooseOutputCode(int index);
    void ToggleClockPolarity();
    void ToggleDataPolarity();
    void ToggleDerandomizer();

    // "Load Demod/Bitsync" and "Reset".
    void Accept();
    void Reset();

    // The view, telling the owner when the setup was edited.
    WendSetupView Refresh();

  private:
    void Sleep(int ms);

    streamcards::StreamCards& cards_;
    streamcards::WendDevice& device_;
    WendPageEnvironment env_;
    bool busy_ = false;
};

}  // namespace screens::wend
