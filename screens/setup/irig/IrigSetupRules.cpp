/*
 * Edits the stream's IRIG record, sends seeds and loads to its device, and turns the record and
 * the last reader status into texts and menu positions. A choice writes one field and raises both
 * page flags; it reaches the view at the next Refresh and the device at Accept. Reader status
 * takes another path: TakeReaderStatus stores it in two members, and ReaderTexts reads it from
 * there. The methods hold the periodic turn while they touch the record or command the device, and
 * prompts run before the turn is taken.
 */
#include "screens/setup/irig/IrigSetupRules.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/app/ControllerCommand.h"
#include "common/Clock.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/TimeText.h"
#include "platform/UiHooks.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/TableNames.h"

namespace screens::irig {
namespace {

// Indexed by the code itself, so B stands before A; the order must follow kCodeB 0, kCodeA 1,
// kCodeG 2.
constexpr std::array<std::string_view, 3> kCodeNames = {"IRIG B", "IRIG A", "IRIG G"};
constexpr std::array<std::string_view, 3> kTrackNames = {"REALTIME", "HALF RATE", "TWICE RATE"};
constexpr std::array<std::string_view, 6> kStatusNames = {"OFF",      "OK",    "BUSY",
                                                          "FLYWHEEL", "ERROR", "RTC"};
// The parser's error codes 1-5.
constexpr std::array<std::string_view, 5> kTimeFieldNames = {"days.", "hours.", "minutes.",
                                                             "seconds.", "miliseconds."};
// The reader's "IRIG Code" items in menu order: "IRIG A", "IRIG B", "IRIG G".
constexpr std::array<std::uint32_t, 3> kReaderCodeItems = {kCodeA, kCodeB, kCodeG};

// The menu lists A first while the codes number B first, so the code is searched for instead of
// used as the index: code 0 gives item 1, code 1 gives item 0, and code 7 gives -1.
int ReaderCodeItem(std::uint32_t code) {
    for (std::size_t i = 0; i < kReaderCodeItems.size(); ++i) {
        if (kReaderCodeItems[i] == code) return static_cast<int>(i);
    }
    return -1;
}

std::string TimeText(double seconds) {
    return common::SecondsToTimeTextMilli(std::isfinite(seconds) ? seconds : 0.0);
}

}  // namespace

std::string IrigCodeName(std::uint32_t code) { return panels::NameAt(kCodeNames, code); }
std::string TrackModeName(std::uint32_t mode) { return panels::NameAt(kTrackNames, mode); }
std::string ReaderStatusName(std::int64_t status) { return panels::NameAt(kStatusNames, status); }

// The cards and their IRIG device are kept by reference and must outlive this object. The device
// list is a copy, so it stays as it was at construction.
IrigSetupRules::IrigSetupRules(streamcards::StreamCards& cards, IrigPageEnvironment environment)
    : cards_(cards),
      device_(*cards.Irig()),
      env_(std::move(environment)),
      devices_(cards.Devices()) {}

void IrigSetupRules::ChooseGeneratorCode(std::uint32_t code) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().GeneratorFormat = code;
    Changed();
}

void IrigSetupRules::ChooseGeneratorTrack(std::uint32_t mode) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().GeneratorTrackMode = mode;
    Changed();
}

void IrigSetupRules::ChooseReaderCode(std::uint32_t code) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().SourceFormat = code;
    Changed();
}

void IrigSetupRules::ChooseSourceExternal(bool external) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().SourceExternal = external ? 1 : 0;
    Changed();
}

void IrigSetupRules::ToggleFlywheel() {
    const panels::TurnScope turn(env_.periodicTurn);
    // Any nonzero value counts as on and becomes 0. The read and the write share one turn, so the
    // update thread can't change the field between them.
    Record().FlywheelEnabled = Record().FlywheelEnabled != 0 ? 0 : 1;
    Changed();
}

void IrigSetupRules::ChooseReaderTrack(std::uint32_t mode) {
    const panels::TurnScope turn(env_.periodicTurn);
    Record().ReaderTrackMode = mode;
    Changed();
}

bool IrigSetupRules::ReaderRefused() const {
    // Without an appState function the seed goes ahead.
    if (!env_.appState || env_.appState() != core::app::kAppProjectLoaded) return false;
    common::SpeakerWarningBeep();
    common::LogInfo(kProjectLoadedText, 1, false);
    return true;
}

bool IrigSetupRules::AskSeedTime(double& seconds) {
    const double now =
        env_.localTimeOfYear ? env_.localTimeOfYear() : common::LocalTimeOfYearSeconds();
    // The prompt opens with the current time, so accepting it unchanged seeds the moment it
    // opened, not the moment it was confirmed.
    std::string text = common::SecondsToTimeTextMicro(now);
    if (env_.prompts == nullptr) return false;
    // Cancel seeds nothing (the proposed time is not taken).
    if (!env_.prompts->AskText("", kSeedPrompt, text)) return false;
    std::int32_t error = 0;
    const double parsed = common::ParseTimeText(text, error);
    if (error != 0) {
        std::string message = kTimeFormatText;
        // Error codes count from 1 and the names from 0, so error 2 adds "hours."; a code outside
        // 1 to 5 still shows the message, without a field.
        if (error >= 1 && error <= static_cast<std::int32_t>(kTimeFieldNames.size())) {
            message += kTimeFieldNames[static_cast<std::size_t>(error - 1)];
        }
        platform::ShowMessageBox(message, kTimeFormatCaption, platform::kMbOk);
        return false;
    }
    // Written only on success, so the caller's value survives a cancel or a bad entry.
    seconds = parsed;
    return true;
}

void IrigSetupRules::SeedReaderToSpecifiedTime() {
    if (ReaderRefused()) return;
    double seconds = 0.0;
    // Asked before the turn is taken, since the operator may leave the prompt open for long and
    // the update thread would have to wait.
    if (!AskSeedTime(seconds)) return;
    const panels::TurnScope turn(env_.periodicTurn);
    device_.SeedReaderTime(seconds);
}

void IrigSetupRules::SeedReaderToCpuTime() {
    if (ReaderRefused()) return;
    const panels::TurnScope turn(env_.periodicTurn);
    device_.SeedReaderTime(kSeedCpuTime);
}

// Unlike the reader's, this seed isn't checked against a loaded project.
void IrigSetupRules::SeedGeneratorToSpecifiedTime() {
    double seconds = 0.0;
    if (!AskSeedTime(seconds)) return;
    const panels::TurnScope turn(env_.periodicTurn);
    device_.SeedGeneratorTime(seconds);
}

void IrigSetupRules::SeedGeneratorToCpuTime() {
    const panels::TurnScope turn(env_.periodicTurn);
    device_.SeedGeneratorTime(kSeedCpuTime);
}

void IrigSetupRules::Accept() {
    {
        // The inner block gives the turn back before the stream summary is updated.
        const panels::TurnScope turn(env_.periodicTurn);
        std::string failure;
        if (!device_.LoadSetup(failure)) common::LogInfo(failure, 1, false);
    }
    // Tested before the flag is cleared, so loading again without an edit skips the summary.
    if (notLoaded_) cards_.UpdateStreamSummary();
    notLoaded_ = false;
}

void IrigSetupRules::TakeReaderStatus(std::int32_t status, double secondsOfYear) {
    readerStatus_ = status;
    readerTime_ = std::isfinite(secondsOfYear) ? secondsOfYear : 0.0;
}

void IrigSetupRules::ReaderTexts(std::string& time, std::string& status) {
    bool external = false;
    {
        const panels::TurnScope turn(env_.periodicTurn);
        external = Record().SourceExternal != 0;
    }
    time = TimeText(readerTime_);
    // With the internal source the stored status is ignored, but the time shown is still the last
    // one taken.
    status = external ? ReaderStatusName(readerStatus_) : "INTERNAL RTC";
}

IrigSetupView IrigSetupRules::Refresh() {
    IrigSetupView view;
    view.generatorVisible = !devices_.daughter;
    view.bitsyncStatusVisible = devices_.bitsync;
    {
        const panels::TurnScope turn(env_.periodicTurn);
        const setup::IrigSetupRecord& r = Record();
        // One radio button must be checked, so an unknown code such as 5 falls back to IRIG B; an
        // unknown reader code gives item -1 instead.
        view.generatorCode =
            r.GeneratorFormat == kCodeA || r.GeneratorFormat == kCodeG ? r.GeneratorFormat : kCodeB;
        view.generatorTrackItem = panels::CheckedItem(kTrackNames.size(), r.GeneratorTrackMode);
        view.generatorTrack = TrackModeName(r.GeneratorTrackMode);
        view.readerCodeItem = ReaderCodeItem(r.SourceFormat);
        view.sourceExternal = r.SourceExternal != 0;
        view.flywheel = r.FlywheelEnabled != 0;
        view.readerTrackItem = panels::CheckedItem(kTrackNames.size(), r.ReaderTrackMode);
        view.code = IrigCodeName(r.SourceFormat);
        view.readerTrack = TrackModeName(r.ReaderTrackMode);
    }
    view.source = view.sourceExternal ? "External" : "Internal RTC";
    view.flywheelText = view.flywheel ? "Enabled" : "Off";
    // Called after the block above has ended, because ReaderTexts takes the turn itself.
    ReaderTexts(view.time, view.status);
    // Runs on each refresh while the flag stays set, not once per edit, so the owner's function
    // must bear repeated calls.
    if (changedSinceSave_ && env_.markSetupEdited) env_.markSetupEdited();
    view.settingsNotLoadedVisible = notLoaded_;
    return view;
}

}  // namespace screens::irig
