#pragma once

// The bit-sync page without its window: the edits of its menus, prompt and
// check boxes on the stream's BitsyncSetupRecord, the page's flags, "Load
// Bitsync", the FSP mode, and the texts, lamps and bars it shows. The
// window (TBitsyncSetupMMIForm) puts them on screen; the poll thread
// (pollbitsyncstatusclass) reads the link-analysis values meanwhile.
//
// "Load Bitsync" and the FSP switch run on the page's worker (a card command
// can take a second); the window thread goes on meanwhile and shows the
// result when it comes. The worker and the poll thread meet on two flags:
// the poll's busy count (raised while it reads the card) and the page's
// loading flag (raised while a card command talks to the card). Each side
// raises its own flag before it looks at the other's, so a load never
// meets a read: the command waits for the read in progress, however long
// it takes, and a read refuses to begin while a command runs.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/panels/PageWorker.h"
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
    // Where the card commands run; none: on the caller's thread.
    panels::PageJobRunner* runner = nullptr;
    std::function<void()> cardCommandDone;  // on the window thread: show the result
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

    bool Loading() const { return loading_.load(); }
    setup::BitsyncSetupRecord& Record() { return device_.Setup(); }
    streamcards::BitsyncDevice& Device() { return device_; }
    const streamcards::StreamDevices& Devices() const { return devices_; }
    // The poll thread's read: begun only while no card command runs (false:
    // not begun), ended after the read.
    bool BeginPollRead();
    void EndPollRead() { pollReads_.fetch_sub(1); }
    bool PollReading() const { return pollReads_.load() != 0; }
    // Card commands asked for whose result the window has not shown yet.
    bool CardCommandsPending() const { return commandsPending_ != 0; }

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

    // "Load Bitsync" and the "FSP Mode" button: the record (or the FSP
    // values) taken now, sent on the worker, the result shown after.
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
    // The loading flag up, then the wait for a poll's read in progress.
    void BeginLoading();
    // `command` on the worker between the loading flag's rise and fall (the
    // update thread's turn held off), `settle` ms after it; then, on the
    // window thread, the end of "Load Bitsync".
    void RunCardCommand(std::function<void()> command, int settleMs);
    void FinishCardCommand(std::uint64_t editsAtStart);
    // A command the worker dropped before it began (another took the stream).
    void DropCardCommand();
    bool QuickReactFlag() const;
    template <class Field>
    void Store(int index, std::size_t count, Field setup::BitsyncSetupRecord::*field);

    streamcards::StreamCards& cards_;
    streamcards::BitsyncDevice& device_;
    BitsyncPageEnvironment env_;
    streamcards::StreamDevices devices_;
    bool localQuickReact_ = false;
    // Both sequentially consistent: each side raises its own, then reads the other's.
    std::atomic<bool> loading_{false};
    std::atomic<int> pollReads_{0};
    // The window thread's: edits so far, commands not yet finished.
    std::uint64_t edits_ = 0;
    int commandsPending_ = 0;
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
