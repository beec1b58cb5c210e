/*
 * Edits the stream's bit-sync record, sends it to the card and turns records and status values
 * into texts and colours. Edits take the periodic turn, change the record and count themselves in
 * edits_; Accept and SwitchFspMode then take copies under the turn and hand a command to
 * RunCardCommand, whose finish compares the edit counts to decide whether the "not loaded" mark
 * may go. Refresh and DisplayStatus build views for the window thread. ReadBitsyncStatus builds
 * one on the poll thread and passes it over under handOverLock_, so BER testing and the last state
 * are mirrored in atomics for it.
 */
#include "screens/setup/bitsync/BitsyncSetupRules.h"

#include <algorithm>
#include <cstring>

#include "common/NumberText.h"
#include "common/ProgramLog.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageSteps.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/TableNames.h"
#include "setup/BitRateText.h"
#include "setup/FrameStatistics.h"

namespace screens::bitsync {
namespace {

constexpr int kCommandSettleMs = 5;
constexpr int kPollWaitMs = 10;
// Counted in DisplayStatus calls that find the link analysis readable, not in milliseconds.
constexpr int kFspCountEvery = 10;
// Bounds the index into both env_.inputNames and the built-in names, so it must not exceed the
// size of either.
constexpr std::size_t kInputSources = 12;

std::uint32_t Led(bool on) { return on ? panels::kGreen : panels::kRed; }

bool Bit(std::uint8_t flags, int bit) { return (flags >> bit & 1) != 0; }

// The lamps follow the order of `bits`, not the order in the byte. With flags 0x0A and bits {1, 2,
// 3, 4}, bits 1 and 3 are set, giving green, red, green, red.
template <std::size_t N>
std::array<std::uint32_t, N> BitLeds(std::uint8_t flags, const int (&bits)[N]) {
    std::array<std::uint32_t, N> leds{};
    for (std::size_t i = 0; i < N; ++i) leds[i] = Led(Bit(flags, bits[i]));
    return leds;
}

// Keeps the first `most` characters; a shorter text comes back unchanged.
std::string Cut(std::string text, std::size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

PercentBar Bar(const char* name, std::uint32_t percent) {
    return {static_cast<int>(percent), name + std::to_string(percent) + "%"};
}

// Ones at 0 or 100 percent, a signal without any transitions in value, is red. 1 to 10 and 90 to
// 99 are yellow, 11 to 89 green; the bounds 10 and 90 themselves are yellow.
std::uint32_t DensityColour(std::uint32_t ones) {
    if (ones == 0 || ones == 100) return panels::kRed;
    return ones > 10 && ones < 90 ? panels::kGreen : panels::kYellow;
}

}  // namespace

// Works only on its arguments and touches no shared state, so the poll thread can call it without
// a lock or the turn.
LinkAnalysisView ComputeLinkAnalysisView(const setup::BitsyncOptionsRecord& o, bool berTesting,
                                         std::int32_t status) {
    LinkAnalysisView view;
    const bool ber = berTesting;
    view.bitRate = Cut(std::to_string(o.BitRate), 9);
    // Without BER testing the count held in the options is hidden behind "0", just as the PRN
    // lamps below go grey.
    view.errorCount = ber ? Cut(std::to_string(o.ErrorCount), 12) : "0";
    view.clockCount = Cut(std::to_string(o.ClockCount), 12);
    view.offsetFrequency = common::FloatToSciText(5, 4, o.OffsetFrequencyHz);
    view.ber = common::FloatToSciText(5, 4, o.BitErrorRate);
    view.agcThreshold = common::FloatToText(12, 1, o.SignalVoltage);
    view.esNo = common::FloatToText(12, 1, o.EstimatedEsNoDb);
    const std::uint32_t voltageColours[] = {panels::kYellow, panels::kGreen, panels::kRed};
    // The first state that is set wins, in the order yellow, green, red: states {0, 1, 1} show
    // green. With none set the lamp stays hidden.
    for (std::size_t i = 0; i < 3; ++i) {
        if (o.SignalVoltageState[i] == 0) continue;
        view.signalVoltageVisible = true;
        view.signalVoltageColour = voltageColours[i];
        break;
    }
    view.statusLed = panels::BitsyncStateColour(status);
    view.thresholdLeds = {Led(o.InputSignalAboveThreshold != 0), Led(o.PllLocked != 0),
                          Led(o.InputQualityAboveThreshold != 0)};
    const std::uint8_t prn[] = {o.PrnCorrelatorNotLocked, o.PrnCorrelatorSyncLost,
                                o.ErrorCountOverflow};
    // These three flags report trouble, so the test is the reverse of the other lamps: zero is
    // green, anything else red.
    for (std::size_t i = 0; i < 3; ++i) view.prnLeds[i] = ber ? Led(prn[i] == 0) : panels::kGrey;
    view.bitLeds = BitLeds(o.BuiltInTestFlags, {0, 1, 3, 4, 5, 7});
    view.commLeds = BitLeds(o.CommunicationFlags, {1, 2, 3, 4});
    const auto gen = BitLeds(o.PcmGeneratorFlags, {1, 2, 3, 4});
    std::copy(gen.begin(), gen.end(), view.pcmGenLeds.begin());
    // The fifth lamp reports an activity, not a fault, so a clear bit is grey where the other four
    // would be red.
    view.pcmGenLeds[4] = Bit(o.PcmGeneratorFlags, 6) ? panels::kGreen : panels::kGrey;
    view.powerLeds = BitLeds(o.PowerMonitorFlags, {0, 1, 2, 3, 4, 5});
    view.swVersion = common::IntToHexText(o.SoftwareVersion, 4, false);
    return view;
}

// The clamp keeps the loop inside Words whatever the record holds; a negative length gives 0 bits.
// A length of 3 with words of 8, 16 and 8 bits gives 32.
std::uint32_t MinorFrameBits(const setup::DecomSetupRecord& decom) {
    const std::int64_t words =
        std::clamp<std::int64_t>(decom.WdArrayLength, 0, setup::kDecomWordEntries);
    std::uint32_t bits = 0;
    for (std::int64_t w = 0; w < words; ++w) bits += decom.Words[w].WordLen;
    return bits;
}

// cards.Bitsync() is dereferenced at once, so it must not be null. localQuickReact_ reads env_,
// not the moved-from parameter, which relies on env_ being declared before it in the class.
BitsyncSetupRules::BitsyncSetupRules(streamcards::StreamCards& cards,
                                     BitsyncPageEnvironment environment)
    : cards_(cards),
      device_(*cards.Bitsync()),
      env_(std::move(environment)),
      devices_(cards.Devices()),
      localQuickReact_(env_.quickReact) {
    // Done once here, so later lookups and the captions can use inputNames without checking for
    // empty entries.
    for (std::size_t i = 0; i < kInputSources; ++i) {
        if (env_.inputNames[i].empty()) env_.inputNames[i] = setup::kBitsyncInputNames[i];
    }
    const panels::TurnScope turn(env_.periodicTurn);
    Record().QuickReactMode = QuickReactFlag() ? 1 : 0;
}

// Call it with the turn held and after the record is changed: it reads the record to refresh
// berTesting_, the copy the poll thread uses because it does not take the turn. The count in
// edits_ lets FinishCardCommand notice edits made since its command was asked for.
void BitsyncSetupRules::Changed() {
    PageFlags::Changed();
    ++edits_;
    berTesting_.store(Record().BerTestingEnabled != 0, std::memory_order_release);
}

void BitsyncSetupRules::Sleep(int ms) { panels::SleepMs(env_.sleepMs, ms); }

bool BitsyncSetupRules::QuickReactFlag() const {
    return env_.quickReactOption != nullptr ? *env_.quickReactOption : localQuickReact_;
}

std::uint32_t BitsyncSetupRules::MaxBitRate() {
    const setup::BitsyncSetupRecord& r = Record();
    return setup::BitsyncMaxBitRate(r.Model, r.InputCode);
}

// An index outside the table is dropped before the turn is taken, so neither the record nor the
// flags change. The check also keeps the cast to the field's type to known menu positions.
template <class Field>
void BitsyncSetupRules::Store(int index, std::size_t count,
                              Field setup::BitsyncSetupRecord::*field) {
    if (panels::CheckedItem(count, index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    Record().*field = static_cast<Field>(index);
    Changed();
}

void BitsyncSetupRules::ChooseInputSource(int index) {
    Store(index, kInputSources, &setup::BitsyncSetupRecord::InputSource);
}

void BitsyncSetupRules::ChooseLoopBandwidth(int index) {
    Store(index, setup::kLoopBandwidthNamesB.size(), &setup::BitsyncSetupRecord::LoopBandwidth);
}

void BitsyncSetupRules::ChooseInputCode(int index) {
    Store(index, setup::kPcmCodeNames.size(), &setup::BitsyncSetupRecord::InputCode);
    const panels::TurnScope turn(env_.periodicTurn);
    // The limit depends on the input code, so a rate that was allowed under the old code may be
    // too high for the new one. It is only ever lowered: going back to the former code does not
    // bring the former rate back.
    Record().BitRate = std::min(Record().BitRate, MaxBitRate());
}

void BitsyncSetupRules::ChooseOutputCode(int index) {
    Store(index, setup::kShortPcmCodeNames.size(), &setup::BitsyncSetupRecord::OutputCode);
}

bool BitsyncSetupRules::EditBitRate() {
    std::uint32_t rate = 0;
    std::uint32_t upper = 0;
    {
        // The turn covers only the copying of the two values. It is let go before the prompt
        // opens, since holding it while the user types would keep the update thread waiting.
        const panels::TurnScope turn(env_.periodicTurn);
        rate = Record().BitRate;
        upper = MaxBitRate();
    }
    if (!panels::AskBitRate(env_.prompts, kBitRatePrompt, rate, upper, kLowestBitRate)) {
        return false;
    }
    const panels::TurnScope turn(env_.periodicTurn);
    Record().BitRate = rate;
    Changed();
    return true;
}

// The field is the opposite of the menu item: 0 means the filter is in use, as Refresh shows it.
void BitsyncSetupRules::ToggleUseFilter() {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().BitDecisionDetector = Record().BitDecisionDetector != 0 ? 0 : 1;
    Changed();
}

void BitsyncSetupRules::ToggleQuickReact() {
    // Disabled under the server, which owns the options there.
    if (env_.underServer) return;
    // The flag itself must change, not just the record, because Accept and Refresh both write
    // QuickReactFlag() back into the record and would undo a change made there alone.
    const bool flag = !QuickReactFlag();
    localQuickReact_ = flag;
    if (env_.setQuickReact) env_.setQuickReact(flag);
    const panels::TurnScope turn(env_.periodicTurn);
    Record().QuickReactMode = flag ? 1 : 0;
    Changed();
}

void BitsyncSetupRules::ChoosePatternSource(PatternSource source) {
    const panels::TurnScope turn(env_.periodicTurn);
    setup::BitsyncSetupRecord& r = Record();
    switch (source) {
        case PatternSource::Internal:
            r.BerTestingEnabled = 1;
            r.ExtBerMode = 0;
            break;
        case PatternSource::External:
            r.BerTestingEnabled = 1;
            r.ExtBerMode = 1;
            break;
        // ExtBerMode keeps its last value here; Refresh looks at BerTestingEnabled first and shows
        // "Disabled" whatever it holds.
        case PatternSource::Disabled:
            r.BerTestingEnabled = 0;
            break;
    }
    Changed();
}

void BitsyncSetupRules::ChoosePrnPattern(bool fifteenBit) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().Pattern15Bit = fifteenBit ? 1 : 0;
    Changed();
}

void BitsyncSetupRules::ToggleForcedError() {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().KnownErrorMode = Record().KnownErrorMode != 0 ? 0 : 1;
    Changed();
}

// Writes all six fields from the boxes' present state, so the caller must pass every box and not
// only the one clicked.
void BitsyncSetupRules::ClickOutputBoxes(const OutputBoxes& boxes, bool do90Deg) {
    const panels::TurnScope turn(env_.periodicTurn);
    setup::BitsyncSetupRecord& r = Record();
    r.NrzlDcOutputDisabledAtSymbolUnlock = boxes.pcmOffAtUnlock ? 1 : 0;
    r.NrzlDcOutputDisabledAtEsNo5Db = boxes.pcmOffAtEsNo ? 1 : 0;
    r.PcmEncoderOutputDisabledAtSymbolUnlock = boxes.tapeOffAtUnlock ? 1 : 0;
    r.PcmEncoderOutputDisabledAtEsNo5Db = boxes.tapeOffAtEsNo ? 1 : 0;
    r.StartupAutoTestEnabled = boxes.startupAutoTest ? 1 : 0;
    r.Do90DegClkOut = do90Deg ? 1 : 0;
    Changed();
}

void BitsyncSetupRules::Click90DegClkOut(bool checked) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().Do90DegClkOut = checked ? 1 : 0;
    Changed();
}

bool BitsyncSetupRules::ExtendedBoxVisible() {
    const std::uint32_t model = Record().Model;
    return device_.HasLinkAnalysis() && model != 2 && model != 3;
}

// Loads the card on checking and on unchecking alike. The two fields are cleared before Accept
// because it copies the record at once.
bool BitsyncSetupRules::ViewExtendedClick(bool checked) {
    {
        const panels::TurnScope turn(env_.periodicTurn);
        Record().BerTestingEnabled = 0;
        Record().KnownErrorMode = 0;
    }
    // Changed() is not called here, so the poll thread's copy has to be cleared by hand.
    berTesting_.store(false, std::memory_order_release);
    Accept();
    return checked && ExtendedBoxVisible();
}

// On false the count is already taken back, so EndPollRead must follow only a call that returned
// true; an extra one would unbalance the count BeginLoading waits on.
bool BitsyncSetupRules::BeginPollRead() {
    // Busy first, then the loading flag: a command that raised its flag
    // before this either is seen here or sees this read and waits for it.
    pollReads_.fetch_add(1);
    if (!loading_.load()) return true;
    pollReads_.fetch_sub(1);
    return false;
}

void BitsyncSetupRules::BeginLoading() {
    // Raised first: a poll that starts while we wait then skips its read.
    // No limit to the wait: a load that met a read would corrupt both.
    loading_.store(true);
    while (PollReading()) Sleep(kPollWaitMs);
}

// Called on the window thread, which alone touches commandsPending_ and edits_, so neither is
// atomic. The caller must have let go of the periodic turn, because the job takes it, and without
// a runner does so on this same thread.
void BitsyncSetupRules::RunCardCommand(std::function<void()> command, int settleMs) {
    ++commandsPending_;
    auto job = [this, command = std::move(command), settleMs] {
        // Comes before the turn is taken, so the update thread is not held up while a poll read
        // runs to its end.
        BeginLoading();
        {
            const panels::TurnScope turn(env_.periodicTurn);
            command();
        }
        // The turn is already free during the settling time, but the loading flag is still up, so
        // no poll read begins until the time is over.
        if (settleMs > 0) Sleep(settleMs);
        loading_.store(false);
    };
    // The count is copied when the command is asked for, not when it starts. Say one command is
    // queued at count 4, an edit makes it 5 and a second is queued: the first finish sees 5
    // against 4 and keeps the mark, the second sees 5 against 5 and clears it.
    auto done = [this, edits = edits_] { FinishCardCommand(edits); };
    if (env_.runner == nullptr) {
        job();
        done();
        return;
    }
    env_.runner->Run(std::move(job), std::move(done), [this] { DropCardCommand(); });
}

// Takes the place of FinishCardCommand for such a command, so commandsPending_ still goes down
// once for each request.
void BitsyncSetupRules::DropCardCommand() {
    --commandsPending_;
    // The record holds what the card never took: counted as an edit, so a
    // command still in hand does not clear the mark when it ends.
    ++edits_;
    notLoaded_ = true;
    if (env_.cardCommandDone) env_.cardCommandDone();
}

void BitsyncSetupRules::FinishCardCommand(std::uint64_t editsAtStart) {
    --commandsPending_;
    // Must come before the mark is cleared below, as it tests the mark.
    if (notLoaded_) cards_.UpdateStreamSummary();
    // An edit made while the command ran is not in the card yet.
    if (edits_ == editsAtStart) notLoaded_ = false;
    if (env_.cardCommandDone) env_.cardCommandDone();
}

void BitsyncSetupRules::Accept() {
    // The job gets this copy, so edits made while it waits or runs cannot slip into the load half
    // done; they count as new edits instead.
    setup::BitsyncSetupRecord record;
    {
        const panels::TurnScope turn(env_.periodicTurn);
        Record().QuickReactMode = QuickReactFlag() ? 1 : 0;
        record = Record();
    }
    // The dual Tarn's channels are set in the Tarn window.
    if (devices_.tarnCard) {
        // Nothing is sent, yet the empty command still goes through the runner, so the finish runs
        // in the same order as for a real load.
        RunCardCommand([] {}, 0);
        return;
    }
    RunCardCommand(
        [this, record] {
            std::string failure;
            if (!device_.LoadSetup(record, failure)) common::LogInfo(failure, 1, false);
        },
        kCommandSettleMs);
}

void BitsyncSetupRules::SwitchFspMode(bool down) {
    if (!down) {
        RunCardCommand([this] { device_.DisableFspSigQualMode(); }, kCommandSettleMs);
        return;
    }
    // The pattern is converted here and not in the job, so the job works on values fixed at the
    // click and never reads the decom record.
    bool converts = false;
    std::uint32_t mode[5] = {};
    {
        const panels::TurnScope turn(env_.periodicTurn);
        const setup::DecomSetupRecord& decom = cards_.Decom();
        FspBits bits;
        // strnlen bounds the read to the array, in case the pattern fills it and leaves no
        // terminating zero.
        const std::string text = StripRadixPrefix(
            decom.FspRadix, std::string(decom.Fsp, strnlen(decom.Fsp, sizeof(decom.Fsp))));
        converts = FspTextToBits(decom.FspRadix, text, bits);
        if (converts) {
            // In the driver's order: the tolerance comes before the length.
            const std::uint32_t values[5] = {
                MinorFrameBits(decom), static_cast<std::uint32_t>(decom.FrameSyncTolerance),
                static_cast<std::uint32_t>(decom.FspLength), bits.High32(), bits.Low32()};
            std::copy(std::begin(values), std::end(values), std::begin(mode));
        }
    }
    RunCardCommand(
        [this, converts, mode] {
            // A pattern that does not convert sends nothing.
            if (converts) device_.EnableFspSigQualMode(mode);
        },
        kCommandSettleMs);
}

// Not a pure read: it brings QuickReactMode in line with the option, refreshes berTesting_ and may
// call markSetupEdited.
BitsyncSetupView BitsyncSetupRules::Refresh() {
    BitsyncSetupView view;
    view.inputSourceCaptions = env_.inputNames;
    view.densityVisible = device_.DensityView();
    view.extendedBoxVisible = ExtendedBoxVisible();
    view.quickReactEnabled = !env_.underServer;
    view.fspPanelVisible = device_.FspOption();
    // Asked of the device rather than remembered from the click, so the button shows the device's
    // own state.
    view.fspModeDown = device_.FspOption() && device_.FspEnabled();
    view.fspCount = std::to_string(fspCount_);
    {
        const panels::TurnScope turn(env_.periodicTurn);
        setup::BitsyncSetupRecord& r = Record();
        r.QuickReactMode = QuickReactFlag() ? 1 : 0;
        view.bitRate = setup::BitRateText(r.BitRate);
        // An input source outside the table is shown as its plain number and, with a negative item
        // index, ticks no menu entry.
        view.inputSource = panels::CheckedItem(kInputSources, r.InputSource) >= 0
                               ? env_.inputNames[r.InputSource]
                               : std::to_string(r.InputSource);
        view.inputCode = panels::NameAt(setup::kPcmCodeNames, r.InputCode);
        view.loopWidth = panels::NameAt(setup::kLoopBandwidthNamesB, r.LoopBandwidth);
        view.outputCode = panels::NameAt(setup::kShortPcmCodeNames, r.OutputCode);
        view.inputSourceItem = panels::CheckedItem(kInputSources, r.InputSource);
        view.loopBandwidthItem =
            panels::CheckedItem(setup::kLoopBandwidthNamesB.size(), r.LoopBandwidth);
        view.inputCodeItem = panels::CheckedItem(setup::kPcmCodeNames.size(), r.InputCode);
        view.outputCodeItem = panels::CheckedItem(setup::kShortPcmCodeNames.size(), r.OutputCode);
        view.filterMethod = r.BitDecisionDetector != 0 ? "NONE" : "USE RRC FILTER";
        view.useFilterChecked = r.BitDecisionDetector == 0;
        view.quickReactChecked = r.QuickReactMode != 0;
        view.do90DegChecked = r.Do90DegClkOut != 0;
        view.outputBoxes = {
            r.NrzlDcOutputDisabledAtSymbolUnlock != 0, r.NrzlDcOutputDisabledAtEsNo5Db != 0,
            r.PcmEncoderOutputDisabledAtSymbolUnlock != 0, r.PcmEncoderOutputDisabledAtEsNo5Db != 0,
            r.StartupAutoTestEnabled != 0};
        const bool ber = r.BerTestingEnabled != 0;
        berTesting_.store(ber, std::memory_order_release);
        view.patternSource = !ber                ? PatternSource::Disabled
                             : r.ExtBerMode != 0 ? PatternSource::External
                                                 : PatternSource::Internal;
        view.pattern15Bit = r.Pattern15Bit != 0;
        view.forcedError = r.KnownErrorMode != 0;
        view.berVisible = ber;
        // Forced errors belong to the internal pattern, so the item is hidden both with BER
        // testing off and with an external source.
        view.forcedErrorVisible = ber && r.ExtBerMode == 0;
    }
    view.patternSourceText = view.patternSource == PatternSource::External   ? "External"
                             : view.patternSource == PatternSource::Internal ? "Internal"
                                                                             : "Disabled";
    view.prnPatternText = view.pattern15Bit ? "15 Bit" : "11 Bit";
    view.forcedErrorText = view.forcedError ? "On" : "Off";
    // Called after the turn is released, and again on each refresh while the change is unsaved, so
    // the callback has to bear repeats.
    if (changedSinceSave_ && env_.markSetupEdited) env_.markSetupEdited();
    view.settingsNotLoadedVisible = notLoaded_;
    return view;
}

BitsyncStatusView BitsyncSetupRules::DisplayStatus(const streamcards::SetupStatusSnapshot& status) {
    BitsyncStatusView view;
    const std::int32_t state = status.bitsyncState;
    // Stored before anything else, for the poll thread, which uses it to decide whether to read
    // and how to colour the status lamp.
    lastState_.store(state, std::memory_order_release);
    view.statusText = panels::BitsyncStateText(state);
    view.statusColour = panels::BitsyncStateColour(state);
    const bool exists = state != kStatusDoesNotExist;
    if (exists && device_.HasConfidenceSums()) {
        view.confidenceVisible = true;
        // Four percentages share one word, lowest byte first: confidence, strong, medium, ones.
        // 0x3C0A1E50 gives 80, 30, 10 and 60, hence zeros 40 and a green density.
        const std::uint32_t packed = status.bitsyncPercentages;
        const std::uint32_t confidence = std::min<std::uint32_t>(packed & 0xFF, 100);
        view.confidence = Bar("Confidence ", confidence);
        view.strong = Bar("Strong ", std::min<std::uint32_t>(packed >> 8 & 0xFF, 100));
        view.medium = Bar("Medium ", std::min<std::uint32_t>(packed >> 16 & 0xFF, 100));
        view.confidenceValue = std::to_string(confidence) + " % ";
        if (device_.DensityView()) {
            // The cap at 100 also protects the subtraction for zeros: these are unsigned, so a
            // byte of 101 or more would wrap to a huge value.
            const std::uint32_t ones = std::min<std::uint32_t>(packed >> 24 & 0xFF, 100);
            view.densityShown = true;
            view.ones = Bar("Ones ", ones);
            view.zeros = Bar("Zeros ", 100 - ones);
            view.densityValue = std::to_string(ones) + " % ";
            view.densityColour = DensityColour(ones);
        }
    }
    // The tick goes up only when the first two tests pass, so statuses without a readable
    // synchronizer do not count towards the ten.
    if (exists && device_.LinkAnalysisReadable() && ++pollTicks_ >= kFspCountEvery) {
        pollTicks_ = 0;
        // Stays 0 when the FSP mode is off, so an old count is replaced by 0 at the next tenth
        // tick.
        std::uint16_t count = 0;
        if (device_.FspEnabled()) device_.GetFspCount(count);
        fspCount_ = count;
        view.fspCountChanged = true;
        view.fspCount = std::to_string(count);
    }
    return view;
}

// Runs on the poll thread and does not raise the busy count itself, so the caller must be between
// BeginPollRead and EndPollRead for the read to keep clear of card commands.
void BitsyncSetupRules::ReadBitsyncStatus() {
    if (Suspended() || !shown_.load(std::memory_order_acquire)) return;
    if (!extended_.load(std::memory_order_acquire)) return;
    const std::int32_t state = lastState_.load(std::memory_order_acquire);
    if (state != kStatusDoesNotExist && device_.LinkAnalysisReadable() &&
        device_.HasLinkAnalysis()) {
        device_.ReadLinkAnalysis(held_);
        // The link-analysis bit count is the clocks counted: the page's
        // "Clock Count" and the divisor of its error rate.
        held_.ClockCount = held_.BitCount;
        // Needs the ClockCount set just above; calculated earlier it would divide by the previous
        // value.
        held_.BitErrorRate = setup::CalcLinkAnalysisErrorRate(held_);
    }
    // The values already held are shown even when nothing was read.
    LinkAnalysisView view =
        ComputeLinkAnalysisView(held_, berTesting_.load(std::memory_order_acquire), state);
    // The view is built before the lock is taken, so the window thread waits for a move at most. A
    // view not yet taken is overwritten: the window gets the newest, not each one.
    const std::lock_guard<std::mutex> lock(handOverLock_);
    handOver_ = std::move(view);
    handOverFresh_ = true;
}

bool BitsyncSetupRules::TakeLinkAnalysis(LinkAnalysisView& view) {
    const std::lock_guard<std::mutex> lock(handOverLock_);
    // False leaves the caller's view as it was, so the window can skip repainting.
    if (!handOverFresh_) return false;
    view = handOver_;
    handOverFresh_ = false;
    return true;
}

}  // namespace screens::bitsync
