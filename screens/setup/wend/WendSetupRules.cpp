/*
 * Applies the operator's edits to the card's setup record, sends that record to the device and
 * computes what the page shows. An edit checks its input, takes the periodic turn, writes the
 * record and calls Changed; Accept later loads the device, and Refresh reads the record back as a
 * view. The record is reached only inside a TurnScope, and no scope is held over the prompt or the
 * settling pause. ComputeWendStatusView stands apart and works from a status record alone.
 */
#include "screens/setup/wend/WendSetupRules.h"

#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "common/ProgramLog.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageSteps.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/TableNames.h"
#include "setup/BitRateText.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/CodeNames.h"

namespace screens::wend {
namespace {

// Pause in milliseconds after a load or reset command, during which busy_ stays set.
constexpr int kCommandSettleMs = 5;

std::uint32_t Lamp(bool on) { return on ? panels::kGreen : panels::kRed; }

// 4 is red, 5 to 29 yellow, 30 and up green.
std::uint32_t QualityColour(int quality) {
    if (quality < 5) return panels::kRed;
    return quality < 30 ? panels::kYellow : panels::kGreen;
}

// Both bounds belong to the better colour: -5.0 is green, -10.0 yellow and -10.1 red.
std::uint32_t StrengthColour(double dbm) {
    if (dbm >= -5.0) return panels::kGreen;
    return dbm >= -10.0 ? panels::kYellow : panels::kRed;
}

// The slider's place for the FM index in use: 0.60 ... 0.80 at 60 ... 80.
int SliderPosition(std::uint32_t index) {
    // Each index step moves the slider by 2: index 2 gives 60, 7 gives 70 and 12 gives 80. Any
    // other index rests in the middle at 70.
    if (index >= 2 && index <= 12) return static_cast<int>(56 + 2 * index);
    return 70;
}

}  // namespace

std::uint32_t WendBitRateLimit(std::uint32_t demodType, std::uint32_t inputCode) {
    const std::uint32_t most = setup::WendMaxBitRate(demodType);
    // Bi-phase input codes get half the demodulator's limit: a maximum of 20,000,000 becomes
    // 10,000,000.
    return setup::BitsyncCodeIsBiPhase(inputCode) ? most / 2 : most;
}

WendStatusView ComputeWendStatusView(const setup::WendStatusRecord& status) {
    WendStatusView view;
    view.clockCount = std::to_string(status.ClockCount);
    view.fmDemodIndex = panels::NameAt(setup::kWendFmDemodIndexNames, status.FmDemodIndex);
    view.qualityNumber = std::to_string(status.SignalQualityNumber);
    view.signalStrength = common::FloatToText(12, 1, status.SignalStrengthDbm);
    view.qualityGoodLamp = Lamp(status.SignalQualityGood != 0);
    view.lockedLamp = Lamp(status.SignalLocked != 0);
    view.presentLamp = Lamp(status.SignalPresent != 0);
    // NaN or infinity becomes -99.9, because converting NaN to int below would be undefined. Such
    // a reading gives an empty gauge, a red bar colour and no saturation lamp.
    const double dbm = std::isfinite(status.SignalStrengthDbm) ? status.SignalStrengthDbm : -99.9;
    // The lamp appears only above 0 dBm, is green below 1 dBm and red from there on.
    view.saturationVisible = dbm > 0.0;
    view.saturationLamp = dbm < 1.0 ? panels::kGreen : panels::kRed;
    view.qualityGauge = std::clamp<int>(status.SignalQualityNumber, 0, 255);
    view.qualityColour = QualityColour(view.qualityGauge);
    // The cast drops the fraction towards zero, so -7.9 shows as -7. The colour is taken from the
    // unclamped value.
    view.strengthGauge = static_cast<int>(std::clamp(dbm, -50.0, 0.0));
    view.strengthColour = StrengthColour(dbm);
    view.slider = SliderPosition(status.FmDemodIndex);
    return view;
}

// cards.Wend() is dereferenced at once, so the rules may be built only for cards that have this
// device.
WendSetupRules::WendSetupRules(streamcards::StreamCards& cards, WendPageEnvironment environment)
    : cards_(cards), device_(*cards.Wend()), env_(std::move(environment)) {}

void WendSetupRules::Sleep(int ms) { panels::SleepMs(env_.sleepMs, ms); }

bool WendSetupRules::EditBitRate() {
    std::uint32_t rate = 0;
    std::uint32_t upper = 0;
    {
        // Rate and limit are copied within a short turn that ends before the prompt opens;
        // otherwise the turn would be held for as long as the operator thinks.
        const panels::TurnScope turn(env_.periodicTurn);
        rate = Record().BitRate;
        upper = setup::WendMaxBitRate(Record().DemodType);
    }
    // The prompt works on the local rate. If it is cancelled, the record is untouched and not
    // marked as changed.
    if (!panels::AskBitRate(env_.prompts, kBitRatePrompt, rate, upper, kWendMinBitRate)) {
        return false;
    }
    const panels::TurnScope turn(env_.periodicTurn);
    Record().BitRate = rate;
    Changed();
    return true;
}

void WendSetupRules::ChooseLoopBandwidth(int index) {
    // An index outside the table is dropped before the cast, where -1 would become 4294967295. The
    // other Choose methods guard their tables in the same way.
    if (panels::CheckedItem(setup::kWendLoopBandwidthNames.size(), index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    Record().BitsyncLoopBw = static_cast<std::uint32_t>(index);
    Changed();
}

void WendSetupRules::ChooseDemodFormat(int index) {
    if (panels::CheckedItem(setup::kWendDemodTypeNames.size(), index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    Record().DemodType = static_cast<std::uint32_t>(index);
    Changed();
}

void WendSetupRules::ChooseFmDemodIndex(int index) {
    if (panels::CheckedItem(setup::kWendFmDemodIndexNames.size(), index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    std::uint32_t value = static_cast<std::uint32_t>(index);
    // May alter the value, so the stored index can differ from the one chosen. Working on a local
    // means the record receives only the final value.
    setup::ClearUnsupportedWendCode(value);
    Record().FmDemodIndex = value;
    Changed();
}

void WendSetupRules::ChooseInputCode(int index) {
    if (panels::CheckedItem(setup::kPcmCodeNames.size(), index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    setup::WendSetupRecord& record = Record();
    record.InputCode = static_cast<std::uint32_t>(index);
    // The new code is stored first because the limit depends on it. A rate of 15,000,000 under a
    // halved limit of 10,000,000 drops to that; choosing the former code again does not bring it
    // back.
    record.BitRate = std::min(record.BitRate, WendBitRateLimit(record.DemodType, record.InputCode));
    Changed();
}

void WendSetupRules::ChooseOutputCode(int index) {
    if (panels::CheckedItem(setup::kShortPcmCodeNames.size(), index) < 0) return;
    const panels::TurnScope turn(env_.periodicTurn);
    Record().OutputCode = static_cast<std::uint32_t>(index);
    Changed();
}

void WendSetupRules::ToggleClockPolarity() {
    const panels::TurnScope turn(env_.periodicTurn);
    // Any non-zero value counts as inverted, so a stored 2 becomes 0, where flipping the lowest
    // bit would give 3.
    Record().ClockPolarityInverted = Record().ClockPolarityInverted != 0 ? 0 : 1;
    Changed();
}

void WendSetupRules::ToggleDataPolarity() {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().DataPolarityInverted = Record().DataPolarityInverted != 0 ? 0 : 1;
    Changed();
}

void WendSetupRules::ToggleDerandomizer() {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().DerandomizerOn = Record().DerandomizerOn != 0 ? 0 : 1;
    Changed();
}

void WendSetupRules::Accept() {
    busy_ = true;
    {
        // The turn ends before the pause below, so periodic work is not held up while the command
        // settles.
        const panels::TurnScope turn(env_.periodicTurn);
        std::string failure;
        if (!device_.LoadSetup(failure)) common::LogInfo(failure, 1, false);
    }
    Sleep(kCommandSettleMs);
    busy_ = false;
    // A stream fed by the demodulator takes its bit rate from this record.
    if (notLoaded_) cards_.UpdateStreamSummary();
    // Cleared last, because the line above still needs it to decide whether the stream summary is
    // updated.
    notLoaded_ = false;
}

void WendSetupRules::Reset() {
    busy_ = true;
    {
        const panels::TurnScope turn(env_.periodicTurn);
        device_.SendResetCmd();
    }
    Sleep(kCommandSettleMs);
    busy_ = false;
}

WendSetupView WendSetupRules::Refresh() {
    WendSetupView view;
    {
        // All fields are copied within one turn, so the view cannot mix values from before and
        // after another change.
        const panels::TurnScope turn(env_.periodicTurn);
        const setup::WendSetupRecord& r = Record();
        view.bitRate = setup::BitRateText(r.BitRate);
        view.loopBandwidth = panels::NameAt(setup::kWendLoopBandwidthNames, r.BitsyncLoopBw);
        view.demodFormat = panels::NameAt(setup::kWendDemodTypeNames, r.DemodType);
        view.fmDemodIndex = panels::NameAt(setup::kWendFmDemodIndexNames, r.FmDemodIndex);
        view.inputCode = panels::NameAt(setup::kPcmCodeNames, r.InputCode);
        view.outputCode = panels::NameAt(setup::kShortPcmCodeNames, r.OutputCode);
        view.loopBandwidthItem =
            panels::CheckedItem(setup::kWendLoopBandwidthNames.size(), r.BitsyncLoopBw);
        view.demodFormatItem = panels::CheckedItem(setup::kWendDemodTypeNames.size(), r.DemodType);
        view.fmDemodIndexItem =
            panels::CheckedItem(setup::kWendFmDemodIndexNames.size(), r.FmDemodIndex);
        view.inputCodeItem = panels::CheckedItem(setup::kPcmCodeNames.size(), r.InputCode);
        view.outputCodeItem = panels::CheckedItem(setup::kShortPcmCodeNames.size(), r.OutputCode);
        view.clockInverted = r.ClockPolarityInverted != 0;
        view.dataInverted = r.DataPolarityInverted != 0;
        view.derandomizerOn = r.DerandomizerOn != 0;
        // The FM index is shown for demod format 0 only.
        view.fmDemodIndexVisible = r.DemodType == 0;
    }
    view.clockPolarity = view.clockInverted ? "Inverted" : "Normal";
    view.dataPolarity = view.dataInverted ? "Inverted" : "Normal";
    view.derandomizer = view.derandomizerOn ? "On" : "Off";
    // Called on every refresh while the flag is set, not just on the first, so the callback must
    // bear repetition. An empty callback is skipped.
    if (changedSinceSave_ && env_.markSetupEdited) env_.markSetupEdited();
    view.settingsNotLoadedVisible = notLoaded_;
    return view;
}

}  // namespace screens::wend
