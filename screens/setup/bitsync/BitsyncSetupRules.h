#pragma once

// The bit-sync page without its window: the edits of its menus, prompt and
// check boxes on the stream's BitsyncSetupRecord, the page's flags, "Load
// Bitsync", the FSP mode, and the texts, lamps and bars it shows. The
// window (TBitsyncSetupMMIForm) puts them on screen; the poll thread
// (pollbitsyncstatusclass) reads the link-analysis values meanwhile.
//
// The poll thread and the window thread meet on two flags: the poll's busy
// flag (set while it reads the card) and the page's loading flag (set while
// "Load Bitsync" or the FSP switch talks to the card; the poll skips its
// reads meanwhile).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/bitsync/FspPattern.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/streamcards/DeviceCards.h"
#include "screens/setup/streamcards/SetupStatus.h"
#include "screens/setup/streamcards/StreamCards.h"
#include "setup/CodeNames.h"

namespace screens::bitsync {

inline constexpr char kBitRatePrompt[] = "Enter the Bit Rate";
inline constexpr std::int32_t kLowestBitRate = 10;
inline constexpr std::int32_t kStatusDoesNotExist = 5;
// "Load Bitsync" waits at most this many times 10 ms for a poll in progress.
inline constexpr int kPollWaits = 100;

struct BitsyncPageEnvironment {
    std::array<std::string, 12> inputNames{};     // the options' names; empty: the built-in ones
    const bool* quickReactOption = nullptr;       // the options' flag; none: a page-local one
    bool quickReact = false;                      // the page-local flag's first value
    // Sets the options' flag, saves it with the options and has later loads
    // send it; none: the page-local flag changes.
    std::function<void(bool)> setQuickReact;
    bool underServer = false;                     // "Quick React Mode" is disabled
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's; none in tests
    panels::SetupPrompts* prompts = nullptr;      // none: nothing is asked
    std::function<void()> markSetupEdited;        // the owner's
    std::function<void(int)> sleepMs;             // none: the real sleep
    std::function<bool()> suspended;              // the program's suspend flag; none: clear
};

// The extended view's output-disable and auto-test check boxes.
struct OutputBoxes {
    bool pcmOffAtUnlock = false;  // "Disable PCM Outputs @ Unlock"
    bool pcmOffAtEsNo = false;    // "Disable PCM Outputs @ EsNo < 5dB"
    bool tapeOffAtUnlock = false;
    bool tapeOffAtEsNo = false;
    bool startupAutoTest = false;
};

enum class PatternSource { Internal, External, Disabled };

struct BitsyncSetupView {
    std::string bitRate, inputSource, inputCode, loopWidth, filterMethod, outputCode;
    std::array<std::string, 12> inputSourceCaptions;
    int inputSourceItem = -1, loopBandwidthItem = -1, inputCodeItem = -1, outputCodeItem = -1;
    bool useFilterChecked = false;
    bool quickReactChecked = false;
    bool quickReactEnabled = true;
    bool do90DegChecked = false;
    bool fspPanelVisible = false;
    bool fspModeDown = false;
    std::string fspCount;
    bool densityVisible = false;
    bool extendedBoxVisible = false;  // "View Extended Functions"
    // The extended view's controls.
    OutputBoxes outputBoxes;
    PatternSource patternSource = PatternSource::Disabled;
    std::string patternSourceText, prnPatternText, forcedErrorText;
    bool pattern15Bit = false;
    bool forcedError = false;
    bool berVisible = false;          // "PRN Pattern", error count, "BER"
    bool forcedErrorVisible = false;  // "Forced Error" label, value and item
    bool settingsNotLoadedVisible = false;
};

// A bar of the confidence or density panel: p percent, its hint.
struct PercentBar {
    int percent = 0;
    std::string hint;
};

struct BitsyncStatusView {
    std::string statusText;
    std::uint32_t statusColour = 0;
    bool confidenceVisible = false;
    PercentBar confidence, strong, medium;
    std::string confidenceValue;
    bool densityShown = false;
    PercentBar zeros, ones;
    std::string densityValue;
    std::uint32_t densityColour = 0;
    bool fspCountChanged = false;
    std::string fspCount;
};

// The link-analysis values and LEDs of the extended view.
struct LinkAnalysisView {
    std::string bitRate, errorCount, clockCount, offsetFrequency, agcThreshold, esNo, ber;
    bool signalVoltageVisible = false;
    std::uint32_t signalVoltageColour = 0;
    std::uint32_t statusLed = 0;
    std::array<std::uint32_t, 3> thresholdLeds{};  // input signal, PLL lock, input quality
    std::array<std::uint32_t, 3> prnLeds{};        // locked, history, overflow
    std::array<std::uint32_t, 6> bitLeds{};        // "BIT"
    std::array<std::uint32_t, 4> commLeds{};       // "Communications"
    std::array<std::uint32_t, 5> pcmGenLeds{};     // "PCM GEN", link analysis active last
    std::array<std::uint32_t, 6> powerLeds{};      // "Power Mon"
    std::string swVersion;
};

LinkAnalysisView ComputeLinkAnalysisView(const setup::BitsyncOptionsRecord& options,
                                         bool berTesting, std::int32_t status);

// The minor frame's length in bits: the word lengths of the entries the
// driver loads (WdArrayLength, held to the table).
std::uint32_t MinorFrameBits(const setup::DecomSetupRecord& decom);

class BitsyncSetupRules : public panels::PageFlags {
  public:
    // The stream must have a bit synchronizer.
    BitsyncSetupRules(streamcards::StreamCards& cards, BitsyncPageEnvironment environment);

    bool Loading() const { return loading_.load(std::memory_order_acquire); }
    setup::BitsyncSetupRecord& Record() { return device_.Setup(); }
    streamcards::BitsyncDevice& Device() { return device_; }
    const streamcards::StreamDevices& Devices() const { return devices_; }
    // The poll thread's busy flag while one runs, else none.
    void SetPollBusyFlag(const std::atomic<bool>* busy) { pollBusy_ = busy; }

    // The highest bit rate of the record's model and input code.
    std::uint32_t MaxBitRate();

    // Edits: each sets both flags; a cancelled prompt changes nothing.
    void ChooseInputSource(int index);
    void ChooseLoopBandwidth(int index);
    void ChooseInputCode(int index);
    void ChooseOutputCode(int index);
    bool EditBitRate();
    void ToggleUseFilter();
    void ToggleQuickReact();
    void ChoosePatternSource(PatternSource source);
    void ChoosePrnPattern(bool fifteenBit);
    void ToggleForcedError();
    void ClickOutputBoxes(const OutputBoxes& boxes, bool do90Deg);
    void Click90DegClkOut(bool checked);

    // "View Extended Functions" clicked (also when the page changes it):
    // BER testing and forced errors off, then "Load Bitsync". Returns whether
    // the extended panel is shown.
    bool ViewExtendedClick(bool checked);
    bool ExtendedBoxVisible();

    // "Load Bitsync" and the "FSP Mode" button.
    void Accept();
    void SwitchFspMode(bool down);

    // The view, telling the owner when the setup was edited.
    BitsyncSetupView Refresh();

    // What the poll thread reads, set by the window thread.
    void SetPageShown(bool shown) { shown_.store(shown, std::memory_order_release); }
    void SetExtendedChecked(bool checked) { extended_.store(checked, std::memory_order_release); }
    bool Suspended() const { return env_.suspended && env_.suspended(); }
    // On the poll thread: the link-analysis reads (while the synchronizer
    // exists and has them), kept for the window thread.
    void ReadBitsyncStatus();
    // On the window thread: the values the poll thread kept since the last take.
    bool TakeLinkAnalysis(LinkAnalysisView& view);
    // The status from the update thread's last values; every 10th also the FSP count.
    BitsyncStatusView DisplayStatus(const streamcards::SetupStatusSnapshot& status);

  private:
    void Changed();
    void Sleep(int ms);
    void WaitForPoll();
    // The loading flag up, then at most 1 s for a poll's read in progress.
    void BeginLoading();
    bool QuickReactFlag() const;
    template <class Field>
    void Store(int index, std::size_t count, Field setup::BitsyncSetupRecord::*field);

    streamcards::StreamCards& cards_;
    streamcards::BitsyncDevice& device_;
    BitsyncPageEnvironment env_;
    streamcards::StreamDevices devices_;
    bool localQuickReact_ = false;
    std::atomic<bool> loading_{false};
    const std::atomic<bool>* pollBusy_ = nullptr;
    std::int32_t pollTicks_ = 0;
    // Shared with the poll thread.
    std::atomic<bool> shown_{false};
    std::atomic<bool> extended_{false};
    std::atomic<bool> berTesting_{false};
    std::atomic<std::int32_t> lastState_{0};
    std::mutex handOverLock_;
    LinkAnalysisView handOver_;
    bool handOverFresh_ = false;
    // The poll thread's own: the values last read.
    setup::BitsyncOptionsRecord held_{};
    std::uint16_t fspCount_ = 0;
};

}  // namespace screens::bitsync
