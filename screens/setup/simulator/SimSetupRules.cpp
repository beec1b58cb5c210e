/*
 * Turns the operator's choices on the simulator page into edits of the stream's PCM simulator
 * record, and turns that record back into the texts and flags the page shows. Refresh() pulls in
 * the decom's format when tracking is on, converts the sync pattern and returns View(). Collect()
 * goes the other way, parsing both grids, resetting refused rows and reporting them afterwards.
 * Menu, check box and prompt handlers mostly go through Store(), which writes one field, runs a
 * dependent reset and marks the change. Writes to the record are made under the periodic turn,
 * while prompts, editors and message boxes run outside it. LoadSimulator() collects first, then
 * validates, then loads the card.
 */
#include "platform/AsciiCase.h"
#include "screens/setup/panels/TableNames.h"
#include "screens/setup/simulator/SimSetupRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/NumberText.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PatternEdits.h"
#include "screens/setup/simulator/SimTexts.h"
#include "setup/BitRateText.h"
#include "setup/PatternText.h"

namespace screens::simulator {
namespace {

using Sim = setup::SimSetupRecord;

constexpr std::uint32_t kNoSubframes = 0;
// Offset between the word length menu and its value: item 0 is a 3-bit word.
constexpr int kShortestWord = 3;
constexpr std::int32_t kMostWords = setup::kSimWordEntries;
constexpr std::int32_t kHighestBitRate = 33'000'000;
// Scroll range used when the simulator reports the same value for minimum and maximum, which would
// leave the bar no travel.
constexpr double kDefaultDeviationMinimum = 150.0;
constexpr double kDefaultDeviationMaximum = 6000.0;

std::string Number(std::int64_t value) { return std::to_string(value); }

// Decimal as TextToInt stores it (the leading number of a text that does not
// read whole).
std::int64_t Decimal(const std::string& text) {
    // Starts at 0, so a text with no leading number that leaves the value untouched reads as 0.
    std::int32_t value = 0;
    common::TextToInt(text, value, 10);
    return value;
}

// "0x" and at least one digit reads as hex, anything else as decimal.
std::uint16_t UniqueValue(const std::string& text) {
    std::uint16_t value = 0;
    // A bare "0x" has two characters, so it fails the size test and goes down the decimal path.
    // "0x1F" is read in base 16 and gives 31. The prefix must be a lowercase x, which
    // UniqueGridKey keeps as typed.
    const bool hex = text.size() >= 3 && text.compare(0, 2, "0x") == 0;
    common::TextToUShort(text, value, hex ? 16 : 10);
    return value;
}

// Both callers, Collect and LoadSimulator, reach this after their turn has ended, so an open box
// does not hold up whoever waits for the turn. Keep new calls outside a TurnScope too.
void Complain(const std::string& message, const char* caption) {
    platform::ShowMessageBox(message, caption, platform::kMbOk | platform::kMbIconExclamation);
}

// The u32 fields of the grids hold signed values (-1: an unused unique word).
std::int64_t Signed(std::uint32_t field) { return static_cast<std::int32_t>(field); }

}  // namespace

// Hex digits are raised to upper case, but a lowercase x passes through because UniqueValue
// recognises "0x" and not "0X".
char UniqueGridKey(char key) {
    if (key == 'x') return key;
    return platform::AsciiUpper(key);
}

// The card must already have a simulator: its pointer is dereferenced here without a test.
SimSetupRules::SimSetupRules(streamcards::StreamCards& cards, SimPageEnvironment environment)
    : cards_(cards),
      simulator_(*cards.Simulator()),
      env_(std::move(environment)),
      devices_(cards.Devices()) {}

// The upper limit comes before the lower one in the arguments, here and in AskAndStore; swapping
// them would compile without complaint.
panels::SetupPrompts::Answer SimSetupRules::Ask(const std::string& prompt, std::int32_t& value,
                                                std::int32_t upper, std::int32_t lower) {
    return panels::AskNumber(env_.prompts, prompt, value, upper, lower);
}

// --- Refresh and view ----------------------------------------------------------

void SimSetupRules::FollowDecom() {
    // Takes no turn of its own. Refresh, Collect and Store call it with the turn already held, and
    // a new caller must do the same.
    if (Record().TrackDecom != 0) simulator_.TrackDecomSetup(cards_.Decom());
}

SimPanelView SimSetupRules::Refresh() {
    const panels::TurnScope edit(env_.periodicTurn);
    FollowDecom();
    const panels::PatternField field = panels::SimPatternField(Record());
    // Fills views_, the pattern's renderings that View() copies out. Calling View() alone
    // therefore shows the renderings left by the last conversion, even if the pattern has been
    // edited since.
    panels::ConvertPatternRadix(*field.radix, field.length, field.Text(), views_);
    return View();
}

SimPanelView SimSetupRules::View() const {
    const Sim& record = simulator_.Setup();
    SimPanelView view;
    view.trackDecom = record.TrackDecom != 0;
    // With tracking on the format follows the decom, so hand edits on those panels would be
    // overwritten by the next FollowDecom.
    view.formatPanelsEnabled = !view.trackDecom;

    view.commonWordLength = Number(record.CommonWordLength);
    view.wordsPerMinorFrame = Number(record.WordsPerMinorFrame);
    view.bitOrder = NameOf(kBitOrderNames, record.BitOrder);
    view.fspLocation = NameOf(kFspLocationNames, record.PatternLeads);
    view.subframeMode = NameOf(kSimSubframeModeNames, record.SubframeMode);

    view.minorPanelVisible = record.SubframeMode != kNoSubframes;
    view.countDirection = NameOf(kCountDirectionNames, record.SubframeDirection);
    view.firstMinorFrame = Number(record.FirstSubFrameNum);
    view.numMinorFrames = Number(record.NumSubframes);
    view.sfidWord = Number(record.SfIdWordNum);
    view.sfidMsb = Number(record.SfIdStartBit);
    // The SFID word number counts from 1; the table from 0. A number outside
    // the table shows the common length.
    std::int64_t wordLength = record.CommonWordLength;
    const std::int64_t sfidIndex = static_cast<std::int64_t>(record.SfIdWordNum) - 1;
    if (sfidIndex >= 0 && sfidIndex < setup::kSimWordEntries) {
        wordLength = record.Words[sfidIndex].SimWordLen;
    }
    // Finds the highest frame number the SFID has to carry, which sets how many bits the picture
    // marks. Counting from 0 with 32 frames gives last = 0 + 32 - 1 = 31; counting from 1 gives
    // 32. A count of 0 is taken as 1, since the unsigned subtraction would otherwise wrap around.
    const std::uint64_t first = record.FirstSubFrameNum;
    const std::uint64_t last = first + std::max<std::uint64_t>(record.NumSubframes, 1) - 1;
    view.sfidBits = panels::SfidBitPicture(
        record.SfIdStartBit, panels::SignificantBits(std::max(first, last)), wordLength);

    // SimPatternField wants a mutable record because the same field object can also store text.
    // View() just reads through it, so the cast does not change the setup.
    Sim& editable = const_cast<Sim&>(record);
    const panels::PatternField field = panels::SimPatternField(editable);
    view.patternLength = Number(record.FrameSyncLength);
    view.pattern = field.Text();
    view.views = views_;
    // Caps a radix beyond the known ones at hex, so the page has a radio button to match.
    view.radix = std::min<std::uint32_t>(record.FsPatternRadix, setup::kRadixHex);
    // Hex needs whole groups of four bits and octal whole groups of three. A 24-bit pattern allows
    // both, a 32-bit one hex alone, and a 25-bit one neither.
    view.hexEnabled = record.FrameSyncLength % 4 == 0;
    view.octalEnabled = record.FrameSyncLength % 3 == 0;

    view.bitRate = setup::BitRateText(record.SimBitRate);
    view.outputCode = OutputCodeName(record.SimOutputCode);
    view.convolution = NameOf(kConvolutionNames, record.Convolution);
    view.externalClock = record.ExtClockEnable != 0;
    view.swapG1G2 = record.SwapG1G2 != 0;
    view.invertG1 = record.InvertG1 != 0;
    view.convolutionBoxesVisible = record.Convolution != 0;
    view.convolutionChecked = record.Convolution;

    const auto& corners = simulator_.FilterCorners();
    for (int i = 0; i < streamcards::kSimPremodFilters; ++i) {
        view.filterItems[i] = Number(std::lround(corners[i])) + " kHz";
        // A corner of zero or less hides its menu item, while the item keeps its index, so the
        // index passed to ChoosePremodFilter still matches the simulator's table.
        view.filterItemVisible[i] = corners[i] > 0.0;
    }
    // Clamped before use because the next line indexes the corner table with it.
    view.filterChecked =
        std::clamp<std::int32_t>(simulator_.FilterIndex(), 0, streamcards::kSimPremodFilters - 1);
    view.premodFilter = "Pre Mod " + Number(std::lround(corners[view.filterChecked])) + " kHz";
    view.deviation =
        "BaseBand " + common::FloatToText(7, 3, simulator_.Deviation() * 0.001) + " Vpp";
    double minimum = simulator_.DeviationMinimum();
    double maximum = simulator_.DeviationMaximum();
    // Exact comparison is intended: equal limits mean there is no range to scroll through, and the
    // default one replaces both ends together.
    if (minimum == maximum) {
        minimum = kDefaultDeviationMinimum;
        maximum = kDefaultDeviationMaximum;
    }
    view.deviationMinimum = static_cast<std::int32_t>(std::lround(minimum));
    view.deviationMaximum = static_cast<std::int32_t>(std::lround(maximum));
    view.deviationPosition = simulator_.Deviation();

    for (int row = 0; row < kDynamicRows; ++row) {
        const setup::SimDynamicWord& word = record.DynamicWords[row];
        DynamicRowView& shown = view.dynamicRows[row];
        shown.label = Number(row + 1) + "   ";
        shown.start = Number(Signed(word.WordNum));
        shown.interval = Number(Signed(word.WordInterval));
        // A user wave shows its own name instead of the generic wave form name. Waves are matched
        // to dynamic words by row, and strnlen keeps the read inside the array when the name fills
        // it without a terminator.
        if (word.WaveForm == kUserWaveForm) {
            const setup::UserDefWaveRecord& wave = simulator_.Waves()[row];
            const std::string name(wave.Name, strnlen(wave.Name, sizeof(wave.Name)));
            shown.waveForm = name.empty() ? kNoUserWaveName : name;
        } else {
            shown.waveForm = NameOf(kWaveFormNames, word.WaveForm);
        }
    }
    // Unique words hold their start frame counted from 0, whatever the operator's numbering. When
    // frames count from 1, base is 1 and a stored 4 is shown as 5; ReadUniqueWords subtracts the
    // same base, so the value survives the round trip. Change both places together.
    const std::int64_t base = record.FirstSubFrameNum != 0 ? 1 : 0;
    for (int row = 0; row < kUniqueRows; ++row) {
        const setup::SimUniqueWord& word = record.UniqueWords[row];
        UniqueRowView& shown = view.uniqueRows[row];
        shown.label = Number(row + base) + "  ";
        shown.cells[0] = Number(Signed(word.StartFrame) + base);
        shown.cells[1] = Number(Signed(word.FrameInterval));
        shown.cells[2] = Number(Signed(word.StartWord));
        shown.cells[3] = Number(Signed(word.WordInterval));
        // Cuts the value to 16 bits, the width UniqueValue can return and four hex digits can
        // show.
        const std::uint32_t value = word.WordValue & 0xFFFF;
        shown.cells[4] = uniqueHex_ ? common::IntToHexText(value, 4, true) : Number(value);
    }

    view.settingsNotLoadedVisible = notLoaded_;
    view.stopped = simulator_.Stopped();
    view.startStopCaption = view.stopped ? "Start" : "Stop";
    view.runState = view.stopped ? "Stopped" : "Running";
    return view;
}

// --- The grids -------------------------------------------------------------------

std::int64_t SimSetupRules::SyncWords() const {
    const Sim& record = simulator_.Setup();
    // A common length of 0 is taken as 1 to keep the division defined. The quotient is rounded up,
    // so a partly used word counts as a sync word: 24 pattern bits in 10-bit words give (24 + 9) /
    // 10 = 3.
    const std::int64_t length = std::max<std::uint32_t>(record.CommonWordLength, 1);
    return (static_cast<std::int64_t>(record.FrameSyncLength) + length - 1) / length;
}

// Parses the dynamic grid straight into the record and checks each active row against the sync
// pattern and the SFID word. Refused rows are reset on the spot and their messages queued, because
// the caller holds the turn and shows the boxes later. It relies on the format fields being
// current, as SyncWords and the limits are worked out from them.
void SimSetupRules::ReadDynamicWords(const SimGridTexts& grids, Complaints& complaints) {
    Sim& record = Record();
    const std::int64_t words = std::max<std::uint32_t>(record.WordsPerMinorFrame, 1);
    const std::int64_t sync = SyncWords();
    // First word of the sync pattern when the pattern ends the frame. With 64 words and 3 sync
    // words it is 62, so starts 62 to 64 are refused and 61 is the last one allowed. With a
    // leading pattern the test is against sync instead, and starts 1 to 3 are refused.
    const std::int64_t lastBeforeSync = words - sync + 1;
    for (int row = 0; row < kDynamicRows; ++row) {
        setup::SimDynamicWord& word = record.DynamicWords[row];
        // Out-of-range starts are pulled into 1 to words without a message, so a blank or
        // unreadable cell becomes word 1.
        const std::int64_t start =
            std::clamp<std::int64_t>(Decimal(grids.dynamic[row][0]), 1, words);
        const std::int64_t interval =
            std::clamp<std::int64_t>(Decimal(grids.dynamic[row][1]), 0, words);
        word.WordNum = static_cast<std::uint32_t>(start);
        word.WordInterval = static_cast<std::uint32_t>(interval);
        // A row with no wave form keeps its numbers but is not checked: it may sit on a sync word
        // until ChooseWaveForm gives it a form, and the next Collect then judges it.
        if (word.WaveForm == 0) continue;
        std::string message;
        if (record.PatternLeads == 1 && start <= sync) {
            message = "The Wave Word Start Must Be Greater Than " + Number(sync) +
                      "  (check framesync pattern length).";
        } else if (record.PatternLeads != 1 && start >= lastBeforeSync) {
            message = "The Wave Word Start Must Be Less Than " + Number(lastBeforeSync) +
                      "  (check framesync pattern length).";
        } else if (interval > words) {
            message = "The Wave Word Interval Must Be Less Than " + Number(words) +
                      "  (check words per minor frame).";
        } else if (record.SubframeMode != kNoSubframes && start == record.SfIdWordNum) {
            message = "The Wave Word Start CANNOT Be (cause of sfid) " + Number(record.SfIdWordNum);
        }
        if (message.empty()) continue;
        // The reset also clears the wave form, so the row counts as unused at the next Collect and
        // the same complaint is not raised again.
        word = {1, 0, 0};
        complaints.push_back({message, kDynamicErrorCaption});
    }
}

// Works like ReadDynamicWords, but without clamping: negative numbers are stored through the
// unsigned fields and read back by Signed(), which lets -1 stand for an unused word.
void SimSetupRules::ReadUniqueWords(const SimGridTexts& grids, Complaints& complaints) {
    Sim& record = Record();
    const std::int64_t words = record.WordsPerMinorFrame;
    const std::int64_t sync = SyncWords();
    const std::int64_t lastBeforeSync = words - sync + 1;
    const std::int64_t base = record.FirstSubFrameNum != 0 ? 1 : 0;
    for (int row = 0; row < kUniqueRows; ++row) {
        setup::SimUniqueWord& word = record.UniqueWords[row];
        const auto& cells = grids.unique[row];
        // Back to counting from 0. With frames numbered from 1, a typed 1 is stored as 0, while a
        // typed 0 becomes -1 and is refused below if subframes are in use.
        const std::int64_t startFrame = Decimal(cells[0]) - base;
        const std::int64_t frameInterval = Decimal(cells[1]);
        const std::int64_t startWord = Decimal(cells[2]);
        const std::int64_t wordInterval = Decimal(cells[3]);
        word.StartFrame = static_cast<std::uint32_t>(startFrame);
        word.FrameInterval = static_cast<std::uint32_t>(frameInterval);
        word.StartWord = static_cast<std::uint32_t>(startWord);
        word.WordInterval = static_cast<std::uint32_t>(wordInterval);
        word.WordValue = UniqueValue(cells[4]);
        // A start word below 1 marks the row as unused, so the checks are skipped and its other
        // cells are kept as typed.
        if (startWord < 1) continue;
        std::string message;
        if (record.PatternLeads != 1 && startWord >= lastBeforeSync) {
            message = "The Unique Word Start Must Be Less Than " + Number(lastBeforeSync) +
                      "  (check framesync pattern length).";
        } else if (record.PatternLeads == 1 && startWord <= sync) {
            message = "The Unique Word Start Must Be Greater Than " + Number(sync) +
                      "  (check framesync pattern length).";
        } else if (wordInterval > words) {
            message = "The Unique Word Interval Must Be Less Than " + Number(words) +
                      "  (check words per minor frame).";
        } else if (record.SubframeMode != kNoSubframes) {
            // The frame checks belong here because frame numbers carry meaning once there are
            // subframes; without them a row is judged by its word numbers alone.
            if (startWord == record.SfIdWordNum) {
                message =
                    "The Unique Word Start CANNOT Be (cause of sfid) " + Number(record.SfIdWordNum);
            } else if (frameInterval > record.NumSubframes) {
                message = "The Unique Word Frame Interval Must Be Less Than " +
                          Number(record.NumSubframes);
            } else if (base > startFrame + base) {
                message =
                    "The Unique Word Start Frame Must Be Greater Than or Equal To " + Number(base);
            }
        }
        if (message.empty()) continue;
        // The -1 puts the row back to unused, so the next Collect passes over it in silence.
        word = {0, 0, static_cast<std::uint32_t>(-1), 0, 0};
        complaints.push_back(
            {"UNIQUE WORD NUMBER " + Number(row) + "  " + message, kUniqueErrorCaption});
    }
}

// Order matters here: snapshot, read both grids, compare, then follow the decom. The comparison
// must come before FollowDecom so that it reflects the grids and not the decom's copy.
void SimSetupRules::Collect(const SimGridTexts& grids, bool trackDecomChecked) {
    Complaints complaints;
    {
        const panels::TurnScope edit(env_.periodicTurn);
        Sim& record = Record();
        setup::SimDynamicWord dynamicBefore[kDynamicRows];
        setup::SimUniqueWord uniqueBefore[kUniqueRows];
        std::memcpy(dynamicBefore, record.DynamicWords, sizeof(dynamicBefore));
        std::memcpy(uniqueBefore, record.UniqueWords, sizeof(uniqueBefore));
        ReadDynamicWords(grids, complaints);
        ReadUniqueWords(grids, complaints);
        // Compares values, not texts, so retyping 7 as 07 is no edit. A refused row counts as one
        // when its reset differs from what was stored before.
        if (std::memcmp(dynamicBefore, record.DynamicWords, sizeof(dynamicBefore)) != 0 ||
            std::memcmp(uniqueBefore, record.UniqueWords, sizeof(uniqueBefore)) != 0) {
            Changed();
        }
        record.TrackDecom = trackDecomChecked ? 1 : 0;
        FollowDecom();
    }
    // The refused rows are already reset; the boxes say why, without the turn.
    for (const Complaint& complaint : complaints) Complain(complaint.text, complaint.caption);
}

// Remembers the grid's own row number, where 1 is the first dynamic word. ChooseWaveForm subtracts
// the 1 later, so a click on row 0 selects nothing it will act on.
void SimSetupRules::SelectDynamicCell(int row, int column) {
    dynamicRow_ = row;
    dynamicColumn_ = column;
}

bool SimSetupRules::DropOnDynamicRow(int row, const DroppedPlace& place) {
    // A negative start word or frame means the parameter has no usable place; returning false
    // before the turn is taken leaves the row untouched.
    if (!panels::InTable(row, kDynamicRows) || place.startWord < 0 || place.startFrame < 0) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    setup::SimDynamicWord& word = Record().DynamicWords[row];
    // Dropped places count words from 0 and the record from 1, so a parameter at place 4 lands on
    // word 5. The row's wave form is left as it was.
    word.WordNum = static_cast<std::uint32_t>(place.startWord + 1);
    word.WordInterval = static_cast<std::uint32_t>(place.wordInterval);
    Changed();
    return true;
}

bool SimSetupRules::DropOnUniqueRow(int row, const DroppedPlace& place) {
    if (!panels::InTable(row, kUniqueRows) || place.startWord < 0 || place.startFrame < 0) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    setup::SimUniqueWord& word = Record().UniqueWords[row];
    word.StartWord = static_cast<std::uint32_t>(place.startWord + 1);
    word.WordInterval = static_cast<std::uint32_t>(place.wordInterval);
    // Unlike the start word, the frame gets no + 1: the record counts start frames from 0, and
    // View() adds the base for display.
    word.StartFrame = static_cast<std::uint32_t>(place.startFrame);
    word.FrameInterval = static_cast<std::uint32_t>(place.frameInterval);
    Changed();
    return true;
}

// --- Menu items --------------------------------------------------------------------

template <class Field>
bool SimSetupRules::Store(Field setup::SimSetupRecord::*field, Field value,
                          void (SimSetupRules::*then)()) {
    const panels::TurnScope edit(env_.periodicTurn);
    Record().*field = value;
    // The follow-up runs after the store because it reads the new value, as ResetWordLengths does
    // with the common length. It shares the turn, so the field and what depends on it change
    // together.
    if (then != nullptr) (this->*then)();
    Changed();
    return true;
}

// Words 1 to N are the table's entries 0 to N - 1, the same entries the
// word values dialog edits.
void SimSetupRules::ResetWordLengths() {
    Sim& record = Record();
    const int words = WordCount();
    for (int i = 0; i < words; ++i) {
        record.Words[i].SimWordLen = static_cast<std::int16_t>(record.CommonWordLength);
    }
}

// Leaves the minor frame fields alone while a subframe mode is set. Without one it settles on a
// single frame numbered 0, which also makes the unique grid's base 0.
void SimSetupRules::ResetMinorFrameWithoutSubframes() {
    Sim& record = Record();
    if (record.SubframeMode != kNoSubframes) return;
    record.FirstSubFrameNum = 0;
    record.NumSubframes = 1;
    record.SubframeDirection = 0;
}

// A wrapper with the signature Store() expects for a follow-up. It runs after a new bit rate or
// output code is in the record, so the filter is selected from the new setting.
void SimSetupRules::SelectFilterForRate() { simulator_.SelectPremodFilter(); }

bool SimSetupRules::ChooseCountDirection(int index) {
    if (!panels::InTable(index, std::size(kCountDirectionNames))) return false;
    return Store(&Sim::SubframeDirection, static_cast<std::uint32_t>(index));
}

bool SimSetupRules::ChooseCountsFrom(int index) {
    if (!panels::InTable(index, 2)) return false;
    // The menu index is itself the first frame number: item 0 counts from 0 and item 1 from 1.
    return Store(&Sim::FirstSubFrameNum, static_cast<std::uint32_t>(index));
}

bool SimSetupRules::ChooseSfidMsb(int index) {
    if (!panels::InTable(index, 16)) return false;
    return Store(&Sim::SfIdStartBit, static_cast<std::uint32_t>(index));
}

bool SimSetupRules::ChooseCommonWordLength(int index) {
    // Fourteen items from 3 to 16 bits: index 5 gives 5 + 3 = 8. A longer menu would need this
    // limit raised with it.
    if (!panels::InTable(index, 14)) return false;
    return Store(&Sim::CommonWordLength, static_cast<std::uint32_t>(index + kShortestWord),
                 &SimSetupRules::ResetWordLengths);
}

bool SimSetupRules::ChooseBitOrder(int index) {
    if (!panels::InTable(index, std::size(kBitOrderNames))) return false;
    return Store(&Sim::BitOrder, static_cast<std::uint32_t>(index),
                 &SimSetupRules::ResetWordLengths);
}

bool SimSetupRules::ChooseFspLocation(int index) {
    if (!panels::InTable(index, std::size(kFspLocationNames))) return false;
    return Store(&Sim::PatternLeads, static_cast<std::uint32_t>(index));
}

bool SimSetupRules::ChooseSubframeMode(int index) {
    if (!panels::InTable(index, std::size(kSimSubframeModeNames))) return false;
    return Store(&Sim::SubframeMode, static_cast<std::uint32_t>(index),
                 &SimSetupRules::ResetMinorFrameWithoutSubframes);
}

bool SimSetupRules::ChooseOutputCode(int index) {
    if (!panels::InTable(index, kOutputCodes)) return false;
    return Store(&Sim::SimOutputCode, static_cast<std::uint32_t>(index),
                 &SimSetupRules::SelectFilterForRate);
}

// Writes two fields that must agree, so it takes one turn for both instead of calling Store():
// item 0 switches differential encoding off, and the other items switch it on.
bool SimSetupRules::ChooseConvolution(int index) {
    if (!panels::InTable(index, std::size(kConvolutionNames))) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    Record().Convolution = static_cast<std::uint32_t>(index);
    Record().DiffEncodingEnable = index == 0 ? 0 : 1;
    Changed();
    return true;
}

// Acts on the row last given to SelectDynamicCell and returns false without storing if that row is
// no dynamic word or the editor is cancelled.
bool SimSetupRules::ChooseWaveForm(int index) {
    if (!panels::InTable(index, std::size(kWaveFormNames)) || !panels::InTable(dynamicRow_ - 1, kDynamicRows)) {
        return false;
    }
    const int row = dynamicRow_ - 1;
    const auto form = static_cast<std::uint32_t>(index);
    // Capped at the number of values a user wave can hold, since the editor is told to work on
    // this many.
    const std::uint32_t frames =
        std::min<std::uint32_t>(Record().NumSubframes, setup::kUserWaveValues);
    // The choice is made on a copy of the wave and its file name, stored only
    // once it stands: the update thread's poll reads the stream's records
    // while the editor runs, and the editor's Cancel leaves the word as it was.
    setup::UserDefWaveRecord wave = simulator_.Waves()[row];
    std::string fileName = simulator_.WaveFileNames()[row];
    // A new wave form counts its wave over the frames of a major frame.
    if (Record().DynamicWords[row].WaveForm != form) wave.NumWords = frames;
    // Without an editor in the environment the choice is stored directly. With one, it runs before
    // the turn is taken, so a long edit does not hold up the poll.
    if (index == kUserWaveForm && env_.editUserWave &&
        !env_.editUserWave(wave, fileName, static_cast<int>(frames))) {
        return false;
    }
    const panels::TurnScope edit(env_.periodicTurn);
    Record().DynamicWords[row].WaveForm = form;
    simulator_.Waves()[row] = wave;
    simulator_.WaveFileNames()[row] = fileName;
    Changed();
    return true;
}

bool SimSetupRules::ChoosePremodFilter(int index) {
    if (!panels::InTable(index, streamcards::kSimPremodFilters)) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    // The filter and the deviation are set on the simulator object and not through the record, so
    // these two handlers flag the unsaved change directly instead of calling Changed().
    simulator_.SetPremodFilterSelection(index);
    changedSinceSave_ = true;
    return true;
}

bool SimSetupRules::ChangeDeviation(std::int32_t position) {
    const panels::TurnScope edit(env_.periodicTurn);
    simulator_.SetDeviation(position);
    changedSinceSave_ = true;
    return true;
}

// --- Check boxes -------------------------------------------------------------------

bool SimSetupRules::ClickExternalClock(bool checked) {
    return Store(&Sim::ExtClockEnable, static_cast<std::uint8_t>(checked ? 1 : 0));
}

bool SimSetupRules::ClickSwapG1G2(bool checked) {
    return Store(&Sim::SwapG1G2, static_cast<std::uint8_t>(checked ? 1 : 0));
}

bool SimSetupRules::ClickInvertG1(bool checked) {
    return Store(&Sim::InvertG1, static_cast<std::uint8_t>(checked ? 1 : 0));
}

bool SimSetupRules::ClickTrackDecom(bool checked) {
    return Store(&Sim::TrackDecom, static_cast<std::uint8_t>(checked ? 1 : 0),
                 &SimSetupRules::FollowDecom);
}

// --- Prompts -------------------------------------------------------------------------

bool SimSetupRules::AskAndStore(const char* prompt, std::uint32_t setup::SimSetupRecord::*field,
                                std::int32_t upper, std::int32_t lower,
                                void (SimSetupRules::*then)()) {
    // The prompt works on signed numbers, so a stored value above INT32_MAX is capped first; a
    // plain cast would offer a negative one.
    std::int32_t value =
        static_cast<std::int32_t>(std::min<std::uint32_t>(Record().*field, INT32_MAX));
    // An answer other than Taken leaves the record unmarked and unchanged. The turn is taken
    // afterwards, inside Store().
    if (Ask(prompt, value, upper, lower) != panels::SetupPrompts::Answer::Taken) return false;
    return Store(field, static_cast<std::uint32_t>(value), then);
}

bool SimSetupRules::EditWordsPerMinorFrame() {
    return AskAndStore("Enter the number of Words per Minor Frame", &Sim::WordsPerMinorFrame,
                       kMostWords, 3, &SimSetupRules::ResetWordLengths);
}

bool SimSetupRules::EditMinorFrameCount() {
    return AskAndStore("Enter the number of Minor Frames per Major Frame", &Sim::NumSubframes, 1024,
                       1);
}

bool SimSetupRules::EditSfidWord() {
    return AskAndStore("Enter the Word Number for the SF ID", &Sim::SfIdWordNum, kMostWords, 1);
}

bool SimSetupRules::EditBitRate() {
    // A new rate also selects the premodulation filter again, through the follow-up.
    return AskAndStore("Enter the Bit Rate", &Sim::SimBitRate, kHighestBitRate, 0,
                       &SimSetupRules::SelectFilterForRate);
}

bool SimSetupRules::EditPatternLength() {
    Sim& record = Record();
    std::int32_t value =
        static_cast<std::int32_t>(std::min<std::uint32_t>(record.FrameSyncLength, 64));
    if (Ask("Enter the number of bits for the frame sync pattern", value, 64, 3) !=
        panels::SetupPrompts::Answer::Taken) {
        return false;
    }
    {
        const panels::TurnScope edit(env_.periodicTurn);
        record.FrameSyncLength = static_cast<std::uint32_t>(value);
        // The old pattern's bits no longer fit the new length, so the standard pattern for that
        // length replaces them. The length is stored first, as the field object is built from the
        // record.
        panels::StoreStandardPattern(panels::SimPatternField(record), value);
        Changed();
    }
    // A length may rule out the radix in use, as going from 24 to 25 bits does for hex. ClickRadix
    // is called after the block has ended because it is handed the periodic turn itself.
    const std::uint32_t radix = panels::RadixForLength(record.FsPatternRadix, value);
    if (radix != record.FsPatternRadix) ClickRadix(radix);
    return true;
}

bool SimSetupRules::EditPattern(std::uint32_t radix) {
    // The prompts are passed on by reference below, so a null pointer has to be turned away here.
    if (env_.prompts == nullptr) return false;
    const panels::PatternField field = panels::SimPatternField(Record());
    std::string text = field.Text();
    if (!panels::AskPatternText(
            *env_.prompts,
            std::string("Enter the FSP pattern in ") + panels::PatternRadixWord(radix), radix,
            text)) {
        return false;
    }
    const panels::TurnScope edit(env_.periodicTurn);
    field.StoreText(platform::AsciiUppered(text));
    Changed();
    return true;
}

std::uint32_t SimSetupRules::ClickRadix(std::uint32_t radix) {
    const bool checked = radix == setup::kRadixHex || radix == setup::kRadixOctal;
    bool converted = false;
    // The helper returns the radix that stands after the click, which can differ from the one
    // asked for; the page should set its radio buttons from this result. A click that converts
    // nothing does not mark the setup changed.
    const std::uint32_t held = panels::ClickPatternRadix(panels::SimPatternField(Record()), radix,
                                                         checked, env_.periodicTurn, converted);
    if (converted) Changed();
    return held;
}

// --- Word values --------------------------------------------------------------------

int SimSetupRules::WordCount() const {
    // Capped at the table size, so loops and copies over Words stay in bounds even when the record
    // holds a larger word count.
    return static_cast<int>(
        std::min<std::uint32_t>(simulator_.Setup().WordsPerMinorFrame, setup::kSimWordEntries));
}

void SimSetupRules::ApplyWordValues(const setup::SimWordEntry* entries, bool changed) {
    const panels::TurnScope edit(env_.periodicTurn);
    // The caller must supply at least WordCount() entries. memmove, unlike memcpy, also permits
    // entries to point into the record's own table.
    std::memmove(Record().Words, entries, static_cast<std::size_t>(WordCount()) * sizeof(*entries));
    if (changed) Changed();
}

// --- Load, Start and Stop -------------------------------------------------------

bool SimSetupRules::RunStartStop() {
    if (simulator_.Stopped()) {
        // A setup the card refused leaves the simulator standing still, and
        // the page says so.
        if (!simulator_.LoadSetup()) {
            common::WriteLogText("Simulator for Stream " + Number(cards_.Stream() + 1) +
                                     " not started: its setup did not load",
                                 kInvalidSimLogLevel);
            return false;
        }
        simulator_.SetStopped(false);
        return true;
    }
    const bool held = simulator_.LoadHeldSetup();
    simulator_.SetStopped(true);
    return held;
}

void SimSetupRules::StartStop() {
    const panels::TurnScope edit(env_.periodicTurn);
    RunStartStop();
}

void SimSetupRules::LoadSimulator(const SimGridTexts& grids, bool trackDecomChecked) {
    // The grids must be in the record before validation, or the card would get the values from
    // before the last typing. Collect takes and ends its own turn, and shows its boxes before the
    // load begins.
    Collect(grids, trackDecomChecked);
    std::string reason;
    bool loaded = false;
    bool valid = false;
    {
        const panels::TurnScope edit(env_.periodicTurn);
        valid = simulator_.ValidateSetup(reason);
        if (valid) {
            // Turned over and back by the start/stop action: the simulator
            // keeps running or standing still as it did.
            simulator_.SetStopped(!simulator_.Stopped());
            loaded = RunStartStop();
        }
    }
    // A setup that fails validation has not touched the card or the run state. The box is shown
    // here, after the turn above has ended.
    if (!valid) {
        const std::string message = "INVALID SIM SETUP DATA....." + reason;
        common::WriteLogText(message, kInvalidSimLogLevel);
        Complain(message, kInvalidSimCaption);
    }
    const panels::TurnScope edit(env_.periodicTurn);
    // Tested before the flag is cleared below; the other way round, a successful load would skip
    // the summary update.
    if (notLoaded_) cards_.UpdateStreamSummary();
    // A setup the card did not take is still not what it runs.
    if (loaded) notLoaded_ = false;
}

}  // namespace screens::simulator
