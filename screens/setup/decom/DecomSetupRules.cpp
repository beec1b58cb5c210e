/*
 * Turns clicks, menu choices and prompt answers into changes of the stream's decommutator record,
 * and turns that record back into display text. A typical edit checks its input, takes the update
 * thread's turn with a TurnScope, writes the field, adjusts the fields that depend on it and calls
 * Changed(). Refresh() then normalises the record and returns a full view; View() uses the pattern
 * conversions Refresh() stored, so it shows old ones if called straight after an edit. LoadDecom()
 * validates the record before the card gets it, while notLoaded_ and restartShown_ carry the
 * outcome of the buttons into the next view.
 */
#include "platform/AsciiCase.h"
#include "screens/setup/decom/DecomSetupRules.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/app/ControllerCommand.h"
#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/decom/DecomTexts.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PatternEdits.h"
#include "screens/setup/panels/TableNames.h"
#include "setup/PatternText.h"
#include "setup/SetupValidation.h"

namespace screens::decom {
namespace {

// The first two are values of eSyncMethod, the next two values of eInputSource. kUrcMode and
// kSourceTarn are both 3 but belong to different fields and are not interchangeable.
constexpr std::uint32_t kNoSubframes = 0;
constexpr std::uint32_t kUrcMode = 3;
constexpr std::uint32_t kSourceTarn = 3;
constexpr std::uint32_t kSourceMezzanine = 4;
constexpr std::int32_t kLowestBitRate = 10;
constexpr std::int32_t kHighestBitRate = 33'000'000;
// Added to the menu index in ChooseCommonWordLength(), so the 14 entries 0 to 13 store lengths 3
// to 16.
constexpr int kShortestWord = 3;

std::string Number(std::int64_t value) { return std::to_string(value); }

using Decom = setup::DecomSetupRecord;

}  // namespace

DecomSetupRules::DecomSetupRules(streamcards::StreamCards& cards, DecomPageEnvironment environment)
    : cards_(cards), env_(std::move(environment)), devices_(cards.Devices()) {}

// Guards the edits that alter the frame format: they are turned down while a project is loaded. It
// beeps as a side effect, so call it only for a real attempt by the operator, not to find out
// whether an item should be enabled. Without an appState callback nothing is refused.
bool DecomSetupRules::Refused() const {
    if (!env_.appState || env_.appState() != core::app::kAppProjectLoaded) return false;
    common::SpeakerErrorBeep();
    return true;
}

// The upper limit comes before the lower one, here and in AskAndStore(): the arguments 1024, 1
// mean 1 to 1024.
panels::SetupPrompts::Answer DecomSetupRules::Ask(const std::string& prompt, std::int32_t& value,
                                                  std::int32_t upper, std::int32_t lower) {
    return panels::AskNumber(env_.prompts, prompt, value, upper, lower);
}

// --- Refresh and view --------------------------------------------------------

void DecomSetupRules::TakeSourceBitRate() {
    setup::DecomSetupRecord& record = Record();
    std::int32_t rate = 0;
    // When the card cannot give a rate for this source, the record keeps the one it has.
    // Refresh(), SetMaxFpi() and LoadDecom() call this with the turn already taken.
    if (cards_.SourceBitRate(record.eInputSource, rate)) record.BitRate = rate;
}

DecomPanelView DecomSetupRules::Refresh() {
    {
        // The view reads the record too, which the update thread's poll writes.
        const panels::TurnScope edit(env_.periodicTurn);
        setup::DecomSetupRecord& record = Record();
        TakeSourceBitRate();
        setup::ApplyMajorFrameMode(record);
        // The last frame is derived, never entered: first frame 1 with 32 subframes gives 32,
        // first frame 0 gives 31. The sum is done in 64 bits so that a count of 0 yields -1 before
        // the narrowing instead of wrapping round; View() treats a negative last frame as 0.
        record.LastFrame = static_cast<std::int16_t>(
            record.FirstFrame + static_cast<std::int64_t>(record.NumSubframes) - 1);
        if (record.eClockPolarity >= 2) record.eClockPolarity = 0;
        // A don't-care digit can only be shown in binary.
        const panels::PatternField fsp = panels::DecomPatternField(record, true);
        panels::PatternViews views;
        // The first conversion goes into a local because its binary form is needed just to look
        // for don't-care digits. If there are any and the radix is not binary, both text and radix
        // in the record are rewritten, which is why fspViews_ is converted afterwards from the
        // record's current values.
        if (panels::ConvertPatternRadix(*fsp.radix, fsp.length, fsp.Text(), views) &&
            panels::HasDontCareDigits(views.binary) && *fsp.radix != setup::kRadixBinary) {
            panels::SetPatternText(fsp, setup::kRadixBinary, views);
        }
        panels::ConvertPatternRadix(record.FspRadix, record.FspLength, fsp.Text(), fspViews_);
        const panels::PatternField urc = panels::DecomPatternField(record, false);
        panels::ConvertPatternRadix(record.UrcFspRadix, record.UrcFspLength, urc.Text(), urcViews_);
        // Comes after the corrections above, so that the simulator follows the adjusted record.
        // None of this calls Changed(): a refresh by itself does not count as an operator's edit.
        cards_.FollowDecomWithSimulator();
        return View();
    }
}

PatternPanelView DecomSetupRules::PatternView(bool frameSync) const {
    setup::DecomSetupRecord& record = cards_.Decom();
    const panels::PatternField field = panels::DecomPatternField(record, frameSync);
    PatternPanelView view;
    view.length = Number(field.length);
    view.pattern = field.Text();
    // These conversions date from the last Refresh(), while length, text and radix are read from
    // the record now.
    view.views = frameSync ? fspViews_ : urcViews_;
    // A radix above the hex value is shown as hex, so the view always names one of the known radio
    // buttons.
    view.radix = std::min<std::uint32_t>(*field.radix, setup::kRadixHex);
    // A hex digit stands for 4 bits and an octal digit for 3, so the length must divide evenly: 24
    // bits allow both, 32 only hex, 33 only octal, and 31 leaves just binary.
    view.hexEnabled = field.length % 4 == 0;
    view.octalEnabled = field.length % 3 == 0;
    if (!frameSync) {
        view.visible = record.eSyncMethod == kUrcMode;
        view.tolerance = Number(record.UrcTolerance);
    }
    return view;
}

std::string DecomSetupRules::DataSourceName() const {
    const std::uint32_t source = cards_.Decom().eInputSource;
    // Simulation mode is tested before the card, so the simulation name wins even when a TARN card
    // is present. With neither, the name comes from the ordinary table.
    if (source == kSourceTarn) {
        if (cards_.SimulationMode()) return kSimulationSourceName;
        if (devices_.tarnCard) {
            return TarnRoutingName(cards_.TarnInputRouting(), devices_.bitsyncChannel);
        }
    }
    if (source < env_.sourceNames.size()) return env_.sourceNames[source];
    // A source number outside the name table is shown as a plain number, so an odd value in the
    // record stays visible to the operator.
    return Number(source);
}

// Follows the same precedence as DataSourceName(), so that the caption in the menu agrees with the
// label on the panel.
DataSourceMenuView DecomSetupRules::DataSourceMenu() const {
    DataSourceMenuView menu;
    for (int i = 0; i < kDataSources; ++i) menu.captions[i] = env_.sourceNames[i];
    if (cards_.SimulationMode()) {
        menu.captions[kSourceTarn] = kSimulationSourceName;
    } else if (devices_.tarnCard) {
        menu.captions[kSourceTarn] =
            TarnRoutingName(cards_.TarnInputRouting(), devices_.bitsyncChannel);
        menu.tarnSubmenu = true;
        // With a TARN card outside simulation mode, the mezzanine entry is hidden and the TARN
        // entry opens a submenu of routings instead of being a plain choice.
        menu.visible[kSourceMezzanine] = false;
        for (int j = 0; j < kTarnRoutings; ++j) {
            menu.routingCaptions[j] = TarnRoutingName(j, devices_.bitsyncChannel);
        }
        menu.routingChecked = cards_.TarnInputRouting();
    }
    return menu;
}

DecomPanelView DecomSetupRules::View() const {
    const setup::DecomSetupRecord& record = cards_.Decom();
    DecomPanelView view;
    view.mode = {record.bGMode != 0, record.bFACEnable != 0, record.bForceSync != 0,
                 record.bBurstEnable != 0, record.bMajorFrameModeEnable != 0};
    // Raw data mode has no field of its own: it is shown as on when both bits are set, also when
    // the operator ticked the two boxes one by one.
    view.rawDataMode = record.bGMode != 0 && record.bForceSync != 0;

    view.syncWindow = Number(record.eBitWindow);
    view.syncTolerance = Number(record.FrameSyncTolerance);

    view.minorPanelVisible = record.eSyncMethod != kNoSubframes;
    view.countDirection = NameOf(kCountDirectionNames, record.SubframeDirection);
    view.firstMinorFrame = Number(record.FirstFrame);
    view.numMinorFrames = Number(record.NumSubframes);
    view.sfidWord = Number(record.SubFrameIdWord);
    view.sfidMsb = Number(record.SubFrameIdStartBit);
    std::int64_t wordLength = record.CommonWordLength;
    // Word numbers count from 1, the table from 0, so word 1 reads Words[0]. A number outside the
    // table keeps the common word length chosen above.
    const int sfidIndex = record.SubFrameIdWord - 1;
    if (sfidIndex >= 0 && sfidIndex < setup::kDecomWordEntries) {
        wordLength = record.Words[sfidIndex].WordLen;
    }
    // The width of the subframe ID is the URC pattern's length in URC mode, otherwise the bits
    // needed for the highest frame number. The 0 in the list keeps a negative value from becoming
    // a huge one in the unsigned cast.
    const std::int64_t width =
        record.eSyncMethod == kUrcMode
            ? record.UrcFspLength
            : panels::SignificantBits(static_cast<std::uint64_t>(
                  std::max<std::int64_t>({record.FirstFrame, record.LastFrame, 0})));
    view.sfidBits = panels::SfidBitPicture(record.SubFrameIdStartBit, width, wordLength);

    view.commonWordLength = Number(record.CommonWordLength);
    view.wordsPerMinorFrame = Number(record.WordsPerFrame);
    view.bitOrder = NameOf(kBitOrderNames, record.BitOrder);
    view.fspLocation = NameOf(kFspLocationNames, record.PatternLeads);
    view.subframeMode = NameOf(kSubframeModeNames, record.eSyncMethod);

    view.fsp = PatternView(true);
    view.urc = PatternView(false);

    view.dataPolarity = NameOf(kDataPolarityNames, record.eDataPolarity);
    view.clockPolarity = NameOf(kClockPolarityNames, record.eClockPolarity);
    view.dataSource = DataSourceName();
    view.framesPerInterrupt = Number(record.FramesPerInterrupt);
    view.outputAlignment = NameOf(kAlignmentNames, record.eWordAlignment);
    view.pcmInputCode = NameOf(kPcmInputCodeNames, record.PcmInputCode);
    view.dataSourceMenu = DataSourceMenu();

    // Assigns just the base part of the view, leaving the fields filled in above untouched. The
    // same FileState() thus serves a full refresh and a change of file alone.
    static_cast<FileStateView&>(view) = FileState();
    view.bitsyncStatusVisible = devices_.bitsync;
    view.settingsNotLoadedVisible = notLoaded_;
    view.restartAfterDumpVisible = restartShown_;
    return view;
}

// Two rules, each on its own input: the hidden file menus (a project
// loaded, playback, a command running) take the items and boxes that change
// the frame's size, whatever the file; the protected raw-record file locks
// the frame format on top. The raw-record file never lifts what the hidden
// menus take, and nothing depends on the file shown before.
// Major-frame mode is the GUI thread's to change, so this reads the record
// without the update thread's turn.
FileStateView DecomSetupRules::FileState() const {
    FileStateView state;
    state.formatPanelsEnabled = !protectedFile_;
    state.loadDecomEnabled = !protectedFile_;
    state.outputAlignmentItemEnabled = !protectedFile_;
    state.fpiItemsEnabled = !protectedFile_;
    state.fileItemsVisible = fileMenusVisible_;
    state.majorFrameModeBoxEnabled = fileMenusVisible_;
    state.facEnableBoxEnabled = fileMenusVisible_;
    // Hiding and disabling are separate: with a protected file, visible file menus and major-frame
    // mode off, the frames-per-interrupt items are shown but greyed. With major-frame mode on they
    // are hidden whatever the file.
    state.fpiItemsVisible = fileMenusVisible_ && cards_.Decom().bMajorFrameModeEnable == 0;
    return state;
}

void DecomSetupRules::ShowFileState(bool visible, const std::string& setupFileName) {
    // Compares the base name in capitals, so the case in which the file name was typed or stored
    // does not matter. Both flags are overwritten on each call.
    protectedFile_ = platform::AsciiUppered(common::ExtractFileBaseName(setupFileName)) == kProtectedBaseName;
    fileMenusVisible_ = visible;
}

// --- Mode panel --------------------------------------------------------------

bool DecomSetupRules::ClickModeBoxes(const ModeBoxes& boxes) {
    const panels::TurnScope edit(env_.periodicTurn);
    setup::DecomSetupRecord& record = Record();
    record.bGMode = boxes.gMode ? 1 : 0;
    record.bFACEnable = boxes.facEnable ? 1 : 0;
    record.bForceSync = boxes.extSync ? 1 : 0;
    record.bBurstEnable = boxes.burstMode ? 1 : 0;
    record.bMajorFrameModeEnable = boxes.majorFrameMode ? 1 : 0;
    // Major-frame mode needs subframes, so a tick in that box is dropped without them. Returning
    // true even then lets the page refresh and show the box as the record has it.
    if (record.eSyncMethod == kNoSubframes) record.bMajorFrameModeEnable = 0;
    Changed();
    return true;
}

bool DecomSetupRules::ClickRawDataMode(bool checked) {
    const panels::TurnScope edit(env_.periodicTurn);
    // Clearing the box clears both bits, including one that was already set before raw data mode
    // was switched on.
    Record().bGMode = checked ? 1 : 0;
    Record().bForceSync = checked ? 1 : 0;
    Changed();
    return true;
}

// --- Menu items ----------------------------------------------------------------

template <class Field>
bool DecomSetupRules::Store(int index, std::size_t count, Field setup::DecomSetupRecord::*field,
                            const StoreRule& rule) {
    // The index is checked before Refused(), so an index outside the table is ignored without a
    // beep; items not marked as format skip the project check altogether.
    if (!panels::InTable(index, count) || (rule.format && Refused())) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    Record().*field = static_cast<Field>(index + rule.offset);
    // Runs after the field is written and within the same turn, because the follow-up steps read
    // the new value: FillWordsFromCommon() copies the CommonWordLength just stored.
    if (rule.then != nullptr) (this->*rule.then)();
    Changed();
    return true;
}

bool DecomSetupRules::ChooseSyncWindow(int index) { return Store(index, 4, &Decom::eBitWindow); }

bool DecomSetupRules::ChooseSyncTolerance(int index) {
    return Store(index, 16, &Decom::FrameSyncTolerance);
}

bool DecomSetupRules::ChooseCountDirection(int index) {
    return Store(index, std::size(kCountDirectionNames), &Decom::SubframeDirection);
}

bool DecomSetupRules::ChooseCountsFrom(int index) {
    // Index 0 or 1 is itself the first frame number; the last frame follows at the next Refresh().
    return Store(index, 2, &Decom::FirstFrame, {.format = true});
}

bool DecomSetupRules::ChooseSfidMsb(int index) {
    return Store(index, 16, &Decom::SubFrameIdStartBit);
}

// Overwrites the length and bit order of every word in the frame, so individual settings made
// under "Word Attributes" are lost when the common length, the bit order or the word count is
// changed. Entries beyond the frame's word count keep their old contents.
void DecomSetupRules::FillWordsFromCommon() {
    setup::DecomSetupRecord& record = Record();
    // The clamp keeps the loop inside the Words table even if the record holds a count that is
    // negative or too large.
    const int words = std::clamp<int>(record.WordsPerFrame, 0, setup::kDecomWordEntries);
    for (int i = 0; i < words; ++i) {
        record.Words[i].WordLen = record.CommonWordLength;
        record.Words[i].LsbFirst = record.BitOrder == 1 ? 1 : 0;
    }
}

bool DecomSetupRules::ChooseCommonWordLength(int index) {
    return Store(
        index, 14, &Decom::CommonWordLength,
        {.format = true, .offset = kShortestWord, .then = &DecomSetupRules::FillWordsFromCommon});
}

bool DecomSetupRules::ChooseBitOrder(int index) {
    return Store(index, std::size(kBitOrderNames), &Decom::BitOrder,
                 {.then = &DecomSetupRules::FillWordsFromCommon});
}

bool DecomSetupRules::ChooseFspLocation(int index) {
    return Store(index, std::size(kFspLocationNames), &Decom::PatternLeads);
}

void DecomSetupRules::ResetMinorFrameWithoutSubframes() {
    setup::DecomSetupRecord& record = Record();
    // Runs after each choice of subframe mode but acts only when subframes were turned off. The
    // values then describe a single frame numbered 0, which agrees with the sum in Refresh(): 0 +
    // 1 - 1 = 0.
    if (record.eSyncMethod != kNoSubframes) return;
    record.FirstFrame = 0;
    record.LastFrame = 0;
    record.NumSubframes = 1;
    record.SubframeDirection = 0;
    record.bMajorFrameModeEnable = 0;
}

bool DecomSetupRules::ChooseSubframeMode(int index) {
    return Store(index, std::size(kSubframeModeNames), &Decom::eSyncMethod,
                 {.format = true, .then = &DecomSetupRules::ResetMinorFrameWithoutSubframes});
}

bool DecomSetupRules::ChooseUrcTolerance(int index) {
    return Store(index, 16, &Decom::UrcTolerance);
}

bool DecomSetupRules::ChooseDataPolarity(int index) {
    return Store(index, std::size(kDataPolarityNames), &Decom::eDataPolarity);
}

bool DecomSetupRules::ChooseClockPolarity(int index) {
    return Store(index, std::size(kClockPolarityNames), &Decom::eClockPolarity);
}

bool DecomSetupRules::ChooseOutputAlignment(int index) {
    return Store(index, std::size(kAlignmentNames), &Decom::eWordAlignment);
}

// Choosing a source from the main menu also puts the TARN routing back to 0; a particular routing
// is chosen through ChooseTarnRouting().
void DecomSetupRules::ClearTarnRouting() { cards_.SetTarnInputRouting(0); }

bool DecomSetupRules::ChooseDataSource(int index) {
    return Store(index, kDataSources, &Decom::eInputSource,
                 {.then = &DecomSetupRules::ClearTarnRouting});
}

bool DecomSetupRules::ChooseTarnRouting(int selection) {
    if (!panels::InTable(selection, kTarnRoutings)) return false;
    // Source and routing are set in one turn, so they change together as far as the update thread
    // is concerned. Store() is not used because its follow-up step would reset the routing.
    const panels::TurnScope edit(env_.periodicTurn);
    Record().eInputSource = kSourceTarn;
    cards_.SetTarnInputRouting(selection);
    Changed();
    return true;
}

bool DecomSetupRules::ChoosePcmInputCode(int index) {
    return Store(index, std::size(kPcmInputCodeNames), &Decom::PcmInputCode);
}

bool DecomSetupRules::SetMaxFpi() {
    const panels::TurnScope edit(env_.periodicTurn);
    TakeSourceBitRate();
    setup::DecomSetupRecord& record = Record();
    // The rate is brought into range before the calculation that works from the record, so a rate
    // of 0 goes in as 10. The clamped value stays in the record.
    record.BitRate = std::clamp(record.BitRate, kLowestBitRate, kHighestBitRate);
    panels::MaxFramesPerInterrupt(record, false);
    Changed();
    return true;
}

// --- Prompts -----------------------------------------------------------------

template <class Field>
bool DecomSetupRules::AskAndStore(const char* prompt, Field setup::DecomSetupRecord::*field,
                                  std::int32_t upper, std::int32_t lower, const StoreRule& rule) {
    // Refusal comes before the prompt, so the operator is not asked for a number that would then
    // be thrown away.
    if (rule.format && Refused()) return false;
    std::int32_t value =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(Record().*field, INT32_MIN, INT32_MAX));
    // The prompt is open without the turn being held, so the update thread can go on polling while
    // the operator types. The turn is taken only for the write.
    if (Ask(prompt, value, upper, lower) != panels::SetupPrompts::Answer::Taken) return false;
    const panels::TurnScope edit(env_.periodicTurn);
    Record().*field = static_cast<Field>(value);
    if (rule.then != nullptr) (this->*rule.then)();
    Changed();
    return true;
}

bool DecomSetupRules::EditMinorFrameCount() {
    return AskAndStore("Enter the number of Minor Frames per Major Frame", &Decom::NumSubframes,
                       1024, 1, {.format = true});
}

bool DecomSetupRules::EditSfidWord() {
    return AskAndStore("Enter the Word Number for the SF ID", &Decom::SubFrameIdWord,
                       setup::kDecomWordEntries, 1);
}

bool DecomSetupRules::EditWordsPerFrame() {
    // The word count has a lower limit of 3. Refilling the words afterwards gives those newly
    // added to the frame the common length and bit order, not whatever their entries held.
    return AskAndStore("Enter the number of Words per Minor Frame", &Decom::WordsPerFrame,
                       setup::kDecomWordEntries, 3,
                       {.format = true, .then = &DecomSetupRules::FillWordsFromCommon});
}

bool DecomSetupRules::EditFramesPerInterrupt() {
    return AskAndStore("Enter the number of Frames Per Interrupt", &Decom::FramesPerInterrupt, 255,
                       1, {.format = true});
}

bool DecomSetupRules::EditPatternLength(bool frameSync) {
    setup::DecomSetupRecord& record = Record();
    std::int32_t value = frameSync ? record.FspLength : record.UrcFspLength;
    // The limits differ by panel: 3 to 64 bits for the frame sync pattern, 3 to 32 for the URC.
    if (Ask("Enter the number of bits for the frame sync pattern", value, frameSync ? 64 : 32, 3) !=
        panels::SetupPrompts::Answer::Taken) {
        return false;
    }
    {
        const panels::TurnScope edit(env_.periodicTurn);
        (frameSync ? record.FspLength : record.UrcFspLength) = static_cast<std::int16_t>(value);
        // The length is stored first because the pattern field is built from the record and must
        // already carry the new one. The previous pattern text is not kept.
        panels::StoreStandardPattern(panels::DecomPatternField(record, frameSync), value);
        Changed();
    }
    if (!frameSync) return true;
    // The checked radix must suit the new length; the button's handler
    // converts the pattern as a click would.
    const std::uint32_t radix = panels::RadixForLength(record.FspRadix, value);
    // Called after the scope above has closed, since ClickRadix() hands the turn on to the
    // conversion itself. Without this step the record could hold a radix whose digits do not
    // divide the new length.
    if (radix != record.FspRadix) ClickRadix(true, radix);
    return true;
}

bool DecomSetupRules::EditPattern(bool frameSync, std::uint32_t radix) {
    if (env_.prompts == nullptr) return false;
    const panels::PatternField field = panels::DecomPatternField(Record(), frameSync);
    const std::string prompt =
        std::string("Enter the ") + (frameSync ? "FSP" : "URC") + " pattern in " + RadixWord(radix);
    std::string text = field.Text();
    if (frameSync) {
        if (!panels::AskPatternText(*env_.prompts, prompt, radix, text)) return false;
    } else {
        // Whatever the box holds when it closes, the proposed text after Cancel.
        std::string typed = text;
        if (env_.prompts->AskText(kInputPatternCaption, prompt, typed)) text = typed;
    }
    const panels::TurnScope edit(env_.periodicTurn);
    // Capitals give hex digits one form in the record, so "eb90" is stored as "EB90".
    field.StoreText(platform::AsciiUppered(text));
    Changed();
    return true;
}

std::uint32_t DecomSetupRules::ClickRadix(bool frameSync, std::uint32_t radix) {
    // The URC panel's Octal converts without the don't-care check.
    const bool checked = radix == setup::kRadixHex || (frameSync && radix == setup::kRadixOctal);
    bool converted = false;
    const std::uint32_t held =
        panels::ClickPatternRadix(panels::DecomPatternField(Record(), frameSync), radix, checked,
                                  env_.periodicTurn, converted);
    // A click that converts nothing leaves the record's changed state alone.
    if (converted) Changed();
    return held;
}

// --- Word attributes ---------------------------------------------------------

void DecomSetupRules::FollowWithSimulator() {
    const panels::TurnScope edit(env_.periodicTurn);
    cards_.FollowDecomWithSimulator();
}

int DecomSetupRules::WordCount() const {
    return std::clamp<int>(cards_.Decom().WordsPerFrame, 0, setup::kDecomWordEntries);
}

// The count is taken from the record, not from the caller, so entries must cover WordCount()
// words. They are copied even when changed is false; the flag only decides whether this counts as
// an edit.
void DecomSetupRules::ApplyWordAttributes(const setup::DecomWordEntry* entries, bool changed) {
    const panels::TurnScope edit(env_.periodicTurn);
    panels::CopyPerWordEntries(WordCount(), entries, Record().Words);
    if (changed) Changed();
}

// --- Buttons -----------------------------------------------------------------

void DecomSetupRules::LoadDecom() {
    const panels::TurnScope edit(env_.periodicTurn);
    // Interrupts go off and the simulator is brought into step before validation, so both happen
    // even for a setup that is then rejected.
    cards_.DisableStreamInterrupts();
    cards_.FollowDecomWithSimulator();
    std::int32_t reason = 0;
    std::string text;
    // Held to the limits the card itself checks the load against, so that a
    // setup it would refuse is refused here with the reason.
    const bool valid = setup::ValidateDecomSetup(devices_.setupKind, Record(), reason, text);
    bool loaded = false;
    if (valid) {
        cards_.LoadDecomSetupAndStart();
        // Passing the validation is not proof of a load; whether the stream is running afterwards
        // is what counts.
        loaded = cards_.StreamRunning();
        TakeSourceBitRate();
    } else {
        const std::string message =
            "INVALID DECOM SETUP DATA for Stream " + Number(cards_.Stream() + 1) + " ..... " + text;
        common::LogInfo(message, cards_.Stream() + 1, false);
        platform::ShowMessageBox(message, kInvalidSetupCaption,
                                 platform::kMbOk | platform::kMbIconExclamation);
    }
    // Has to stay above the line that clears notLoaded_: the summary is updated when the settings
    // were unloaded on entry, whether or not this attempt succeeded.
    if (notLoaded_) cards_.UpdateStreamSummary();
    // A setup the card refused is still not what it runs: the stream did
    // not start. Before, the page took a setup that passed its own check as
    // loaded even when the card then refused it.
    if (loaded) notLoaded_ = false;
    // Any load attempt, even a rejected one, ends the state after a dump: the restart button
    // disappears and a new dump is allowed.
    restartShown_ = false;
}

void DecomSetupRules::FlushFrameBuffers() {
    const panels::TurnScope edit(env_.periodicTurn);
    // The buffers are emptied before interrupts are turned on, so that the stream resumes with
    // none of the old frames waiting.
    cards_.FlushDecomFrameBuffers();
    cards_.EnableStreamInterrupts();
}

void DecomSetupRules::DumpFrameBuffers() {
    // One dump is allowed until RestartAfterDump() or LoadDecom() clears the flag; a second press
    // just shows a message and leaves the card alone. The flag also makes the restart button
    // visible in the next view.
    if (restartShown_) {
        platform::ShowMessageBox(kAlreadyDumpedText, "", platform::kMbOk);
        return;
    }
    const panels::TurnScope edit(env_.periodicTurn);
    cards_.DumpDecomFrameBuffers();
    restartShown_ = true;
}

void DecomSetupRules::RestartAfterDump() {
    const panels::TurnScope edit(env_.periodicTurn);
    cards_.EnableStreamInterrupts();
    restartShown_ = false;
}

}  // namespace screens::decom
