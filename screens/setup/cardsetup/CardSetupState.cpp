#include "screens/setup/cardsetup/CardSetupState.h"

#include <algorithm>

#include "common/FileDialogs.h"
#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "core/app/ControllerCommand.h"
#include "core/app/SetupFileNames.h"
#include "platform/AsciiCase.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "screens/setup/panels/HandlerScopes.h"

namespace screens::cardsetup {
namespace {

// The record-form file beside an INI-form one: Save after an import must
// not write the record form over the file it imported, nor over another
// file whose name is its name up to a first dot.
std::string RecordFormPath(const std::string& asciiPath) {
    const std::size_t nameAt = asciiPath.find_last_of("/\\") + 1;  // 0 without a folder
    const std::size_t dot = asciiPath.rfind('.');
    const std::size_t nameEnd = dot == std::string::npos || dot < nameAt ? asciiPath.size() : dot;
    return asciiPath.substr(0, nameEnd) + "." + kRecordExtension;
}

// A bare name lies in the setup folder; a path is kept.
std::string SetupPath(const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) return name;
    return CardSetupState::SetupFolder() + name;
}

// The stream status window hidden for a scope and shown again at its end,
// when it was shown.
class StatusWindowHidden {
  public:
    explicit StatusWindowHidden(const CardSetupEnvironment& env)
        : env_(env), wasShown_(env.hideStatusWindow && env.hideStatusWindow()) {}
    ~StatusWindowHidden() {
        if (wasShown_ && env_.showStatusWindow) env_.showStatusWindow();
    }
    StatusWindowHidden(const StatusWindowHidden&) = delete;
    StatusWindowHidden& operator=(const StatusWindowHidden&) = delete;

  private:
    const CardSetupEnvironment& env_;
    bool wasShown_;
};

}  // namespace

CardSetupState::CardSetupState(streamcards::StreamCards& cards, CardSetupEnvironment environment)
    : cards_(cards), env_(std::move(environment)) {}

void CardSetupState::SetPage(PageKind kind, panels::SetupPage* page) {
    pages_[static_cast<int>(kind)] = page;
}

std::int32_t CardSetupState::AppState() const {
    return env_.appState ? env_.appState() : kAppStateRunning;
}

template <class Each>
void CardSetupState::ForPages(std::span<const PageKind> order, Each each) const {
    for (PageKind kind : order) {
        if (panels::SetupPage* page = Page(kind)) each(*page);
    }
}

std::string CardSetupState::SetupFolder() { return platform::ResolveExistingPath(kSetupFolder); }

void CardSetupState::MarkSetupEdited() {
    setupEdited_ = true;
    CaptionChanged();
}

void CardSetupState::ClearSetupEdited() {
    setupEdited_ = false;
    CaptionChanged();
}

std::string CardSetupState::Caption() {
    const streamcards::StreamDevices devices = cards_.Devices();
    return CardSetupCaption(devices.cardKind, cards_.Stream(), devices.daughter,
                            cards_.SetupFileName(), setupEdited_);
}

void CardSetupState::CaptionChanged() {
    if (env_.captionChanged) env_.captionChanged();
}

bool CardSetupState::RefusedAsProtected(const std::string& path) const {
    if (platform::AsciiUppered(common::ExtractFileBaseName(path)) != kProtectedBaseName) {
        return false;
    }
    common::SpeakerWarningBeep();
    platform::ShowMessageBox(kProtectedText, "", platform::kMbOk | platform::kMbIconExclamation);
    return true;
}

void CardSetupState::RefreshAll() {
    ForPages(kRefreshOrder, [](panels::SetupPage& page) { page.RefreshPanel(); });
    CaptionChanged();
}

void CardSetupState::Save() {
    const std::string name = cards_.SetupFileName();
    if (name.empty()) {
        SaveAs();
        return;
    }
    // A recalled raw-record file is protected as Save As protects it.
    if (RefusedAsProtected(name)) return;
    SaveTo(name);
}

void CardSetupState::SaveTo(const std::string& name) {
    {
        const panels::TurnScope turn(env_.periodicTurn);
        if (!cards_.SaveSetupFile(SetupPath(name))) return;
        // Only a file written becomes the stream's: a Save As that failed
        // leaves the stream the name it had.
        cards_.SetSetupFileName(name);
    }
    ForPages(kRefreshOrder, [](panels::SetupPage& page) { page.SetChangedSinceSave(false); });
    ClearSetupEdited();
}

bool CardSetupState::RefusedInProject() const {
    if (AppState() != core::app::kAppProjectLoaded) return false;
    common::SpeakerErrorBeep();
    return true;
}

bool CardSetupState::ChooseFile(bool save, const char* extension, std::string& chosen) {
    const std::string current = cards_.SetupFileName();
    return save ? common::SaveFileDialog(0, SetupFolder(), extension, chosen, current)
                : common::OpenFileDialog(0, SetupFolder(), extension, chosen, current);
}

void CardSetupState::SaveAs() {
    std::string chosen;
    if (RefusedInProject() || !ChooseFile(true, kRecordExtension, chosen)) return;
    if (RefusedAsProtected(chosen)) return;
    // Refused before anything is written: the files on disk, the stream's
    // name and the edits stay as they were.
    if (!core::app::StreamTakesSetupFile(core::app::SetupFileUse::Save, cards_.Stream(), chosen,
                                         SetupPath(chosen), true)) {
        return;
    }
    SaveTo(chosen);
}

void CardSetupState::LoadFile(bool ascii) {
    if (env_.showSetupFileMenus) env_.showSetupFileMenus(AppState() == kAppStateRunning);
    if (RefusedInProject()) return;
    const bool wasRunning = cards_.StreamRunning();
    {
        const panels::TurnScope turn(env_.periodicTurn);
        cards_.DisableStreamInterrupts();
    }
    // Shown again after every ending below, success or not.
    const StatusWindowHidden statusHidden(env_);
    // A choice given up or a file that does not load leaves the stream as it was.
    const auto restart = [this, wasRunning] {
        if (!wasRunning) return;
        const panels::TurnScope turn(env_.periodicTurn);
        cards_.EnableStreamInterrupts();
    };
    if (setupEdited_) {
        const int answer =
            platform::ShowMessageBox(kSaveFirstText, kSaveFirstCaption,
                                     platform::kMbYesNoCancel | platform::kMbIconQuestion);
        if (answer == platform::kIdYes) {
            Save();
        } else if (answer != platform::kIdNo) {
            const panels::TurnScope turn(env_.periodicTurn);
            cards_.EnableStreamInterrupts();
            return;
        }
    }
    std::string chosen;
    if (!ChooseFile(false, ascii ? kAsciiExtension : kRecordExtension, chosen)) {
        restart();
        return;
    }
    // An import names the stream after the record form beside the file.
    const std::string name = ascii ? RecordFormPath(chosen) : chosen;
    if (!core::app::StreamTakesSetupFile(core::app::SetupFileUse::Load, cards_.Stream(), name,
                                         chosen, true)) {
        restart();
        return;
    }
    bool loaded = false;
    {
        const panels::TurnScope turn(env_.periodicTurn);
        loaded = ascii ? cards_.ImportAsciiSetupFile(chosen) : cards_.LoadSetupFile(chosen);
        if (loaded) {
            cards_.SetSetupFileName(name);
            setupEdited_ = ascii;
            CaptionChanged();
            cards_.LoadDecomSetupAndStart();
        }
    }
    if (!loaded) {
        if (ascii) {
            common::LogError(kInvalidFileText, 1, true);
        } else {
            common::SpeakerErrorBeep();
            platform::ShowMessageBox(kInvalidFileText, kInvalidFileCaption,
                                     platform::kMbOk | platform::kMbIconStop);
        }
        restart();
        return;
    }
    CaptionChanged();
    ForPages(kRecallRefreshOrder, [ascii](panels::SetupPage& page) {
        page.SetChangedSinceSave(ascii);
        page.SetNotLoaded(false);
        page.RefreshPanel();
    });
    setupEdited_ = ascii;
    CaptionChanged();
}

void CardSetupState::ExportAscii() {
    std::string chosen;
    if (RefusedInProject() || !ChooseFile(true, kAsciiExtension, chosen)) return;
    const panels::TurnScope turn(env_.periodicTurn);
    cards_.ExportAsciiSetupFile(chosen);
}

void CardSetupState::LoadAll() {
    ForPages(kLoadAllOrder, [](panels::SetupPage& page) { page.Accept(); });
}

void CardSetupState::SetDefaults() {
    {
        const panels::TurnScope turn(env_.periodicTurn);
        cards_.SetSetupDefaults();
    }
    ForPages(kDefaultsFlagOrder, [](panels::SetupPage& page) { page.SetChangedSinceSave(true); });
    LoadAll();
}

}  // namespace screens::cardsetup
