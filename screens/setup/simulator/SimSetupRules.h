#pragma once

// The simulator page without its window: the edits of every panel's menu,
// prompt and check box on the stream's simulator setup, the two word grids
// read back with their checks (Collect), the page's two flags, the texts and
// states it shows, "Load Simulator", Start and Stop, and the filter and
// deviation that act on the card at once. The window (TSimSetupMMIForm)
// puts the view on screen and calls these from its handlers.
//
// Every edit takes the update thread's turn while it changes the record;
// prompts and boxes are asked before or after, without it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/streamcards/SimulatorCards.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::simulator {

inline constexpr char kDynamicErrorCaption[] = "DYNAMIC WORD SETUP ERROR";
inline constexpr char kUniqueErrorCaption[] = "UNIQUE WORD SETUP ERROR";
inline constexpr char kInvalidSimCaption[] = "SIMULATOR SETUP INVALID";
inline constexpr std::int32_t kInvalidSimLogLevel = 255;
inline constexpr int kDynamicRows = setup::kSimDynamicWords;
inline constexpr int kUniqueRows = setup::kSimUniqueWords;
inline constexpr int kUniqueColumns = 5;
inline constexpr int kWaveFormColumn = 3;
inline constexpr int kUserWaveForm = 8;

// What the page needs beside the stream.
struct SimPageEnvironment {
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's; none in tests
    int* handlerDepth = nullptr;  // the program's count of handlers running (HandlerScope)
    panels::SetupPrompts* prompts = nullptr;  // none: nothing is asked
    std::function<void()> markSetupEdited;    // the owner's
    // The program's suspend flag: leaving a grid does not collect while set.
    std::function<bool()> suspended;
    // Runs the user wave editor on a dynamic word's wave and file name with
    // the wave length; false when the operator cancelled it. None: nothing is
    // edited.
    std::function<bool(setup::UserDefWaveRecord& wave, std::string& fileName, int length)>
        editUserWave;
};

// The grids' texts as the operator left them: the dynamic grid's start and
// interval columns, the unique grid's five columns.
struct SimGridTexts {
    std::array<std::array<std::string, 2>, kDynamicRows> dynamic;
    std::array<std::array<std::string, kUniqueColumns>, kUniqueRows> unique;
};

struct DynamicRowView {
    std::string label, start, interval, waveForm;
};

struct UniqueRowView {
    std::string label;
    std::array<std::string, kUniqueColumns> cells;
};

struct SimPanelView {
    bool trackDecom = false;
    bool formatPanelsEnabled = true;  // major frame, minor frame, pattern

    std::string commonWordLength, wordsPerMinorFrame, bitOrder, fspLocation, subframeMode;

    bool minorPanelVisible = true;
    std::string countDirection, firstMinorFrame, numMinorFrames, sfidWord, sfidMsb;
    panels::SfidBits sfidBits;

    std::string patternLength, pattern;
    panels::PatternViews views;
    std::uint32_t radix = 0;  // the checked button: 0 binary, 1 octal, 2 hex
    bool hexEnabled = false;
    bool octalEnabled = false;

    std::string bitRate, outputCode, convolution;
    bool externalClock = false, swapG1G2 = false, invertG1 = false;
    bool convolutionBoxesVisible = false;  // "Swap G1 & G2" and "Invert G1"
    std::uint32_t convolutionChecked = 0;

    std::int32_t filterChecked = 0;
    std::array<std::string, streamcards::kSimPremodFilters> filterItems;
    std::array<bool, streamcards::kSimPremodFilters> filterItemVisible{};
    std::string premodFilter, deviation;
    std::int32_t deviationMinimum = 0, deviationMaximum = 0, deviationPosition = 0;

    std::array<DynamicRowView, kDynamicRows> dynamicRows;
    std::array<UniqueRowView, kUniqueRows> uniqueRows;

    bool settingsNotLoadedVisible = false;
    bool stopped = true;
    std::string startStopCaption, runState;  // "Start"/"Stopped" or "Stop"/"Running"
};

// A parameter's PCM place dropped on a grid row.
struct DroppedPlace {
    std::int32_t startWord = -1;  // 0-based; negative: not a PCM place
    std::int32_t wordInterval = 0;
    std::int32_t startFrame = -1;
    std::int32_t frameInterval = 0;
};

// A key typed into the unique grid: upper-cased, but for the "x" of a "0x"
// value.
char UniqueGridKey(char key);

class SimSetupRules : public panels::PageFlags {
  public:
    // The stream must have a simulator.
    SimSetupRules(streamcards::StreamCards& cards, SimPageEnvironment environment);

    setup::SimSetupRecord& Record() { return simulator_.Setup(); }
    streamcards::SimulatorCards& Simulator() { return simulator_; }

    // Follows the decommutator when "Track Decom" is set, then the view.
    SimPanelView Refresh();
    SimPanelView View() const;

    // Both grids into the record with their checks (a refused row says why
    // in a box and is reset), "Track Decom" from its box. Sets both flags
    // when the grids changed the record.
    void Collect(const SimGridTexts& grids, bool trackDecomChecked);

    // The dynamic grid's selected cell (rows 1-5, columns from 1).
    void SelectDynamicCell(int row, int column);
    int DynamicRow() const { return dynamicRow_; }
    int DynamicColumn() const { return dynamicColumn_; }
    bool WaveFormMenuVisible() const { return dynamicColumn_ == kWaveFormColumn; }

    // A key typed into the unique grid.
    void KeyTyped() { Changed(); }

    // The unique grid's values in hex; only the view changes.
    void SetUniqueHex(bool hex) { uniqueHex_ = hex; }

    // Menu items by index; each sets both flags and returns true when it
    // changed the record.
    bool ChooseCountDirection(int index);
    bool ChooseCountsFrom(int index);
    bool ChooseSfidMsb(int index);
    bool ChooseCommonWordLength(int index);  // item 0 is "3"
    bool ChooseBitOrder(int index);
    bool ChooseFspLocation(int index);
    bool ChooseSubframeMode(int index);
    bool ChooseOutputCode(int index);
    bool ChooseConvolution(int index);
    // The selected dynamic row's wave form; "USERDEF" runs the wave editor,
    // and its Cancel leaves the word as it was (false).
    bool ChooseWaveForm(int index);
    // Act on the card at once; set the edited flag only.
    bool ChoosePremodFilter(int index);
    bool ChangeDeviation(std::int32_t position);

    // Check boxes.
    bool ClickExternalClock(bool checked);
    bool ClickSwapG1G2(bool checked);
    bool ClickInvertG1(bool checked);
    bool ClickTrackDecom(bool checked);

    // Prompts.
    bool EditWordsPerMinorFrame();
    bool EditMinorFrameCount();
    bool EditSfidWord();
    bool EditPatternLength();
    bool EditBitRate();
    // `radix` is the panel's checked button.
    bool EditPattern(std::uint32_t radix);
    // A radix button clicked; the radix the pattern holds afterwards, whose
    // button is to be checked (the stored one when it was not converted).
    std::uint32_t ClickRadix(std::uint32_t radix);

    // A parameter dropped on a data row (0-based) of a grid.
    bool DropOnDynamicRow(int row, const DroppedPlace& place);
    bool DropOnUniqueRow(int row, const DroppedPlace& place);

    // "Word Attributes": the first WordCount() entries go to the dialog.
    int WordCount() const;
    void ApplyWordValues(const setup::SimWordEntry* entries, bool changed);

    // "Load Simulator": Collect, the check, then the load that keeps the
    // simulator running or stopped as it was. A load the card refuses
    // leaves it stopped and the settings not loaded.
    void LoadSimulator(const SimGridTexts& grids, bool trackDecomChecked);
    // "Start"/"Stop".
    void StartStop();

  private:
    template <class Field>
    bool Store(Field setup::SimSetupRecord::*field, Field value,
               void (SimSetupRules::*then)() = nullptr);
    bool AskAndStore(const char* prompt, std::uint32_t setup::SimSetupRecord::*field,
                     std::int32_t upper, std::int32_t lower,
                     void (SimSetupRules::*then)() = nullptr);
    panels::SetupPrompts::Answer Ask(const std::string& prompt, std::int32_t& value,
                                     std::int32_t upper, std::int32_t lower);
    void ResetWordLengths();
    void ResetMinorFrameWithoutSubframes();
    void SelectFilterForRate();
    void FollowDecom();
    // The grid checks: a refused row is reset and its complaint kept for a
    // box.
    struct Complaint {
        std::string text;
        const char* caption;
    };
    using Complaints = std::vector<Complaint>;
    void ReadDynamicWords(const SimGridTexts& grids, Complaints& complaints);
    void ReadUniqueWords(const SimGridTexts& grids, Complaints& complaints);
    std::int64_t SyncWords() const;
    // Loads the setup to run it (false: the load failed and it stays stopped)
    // or holds it still.
    bool RunStartStop();

    streamcards::StreamCards& cards_;
    streamcards::SimulatorCards& simulator_;
    SimPageEnvironment env_;
    streamcards::StreamDevices devices_;
    bool uniqueHex_ = false;
    int dynamicRow_ = 1;
    int dynamicColumn_ = kWaveFormColumn;
    panels::PatternViews views_;  // the last conversion that succeeded
};

}  // namespace screens::simulator
