/*
 * Edits a user wave record in place, keeping a backup for Cancel, and tracks the file name and
 * whether there are unsaved edits. Prompts change the label, default value and word count, while
 * ReadBack takes in the grid's texts. Saving and recalling meet in the same rule: the working name
 * changes and the edited mark clears only once the file operation has succeeded. Recall and Accept
 * first go through OfferSave, which can stop them.
 */
#include "platform/AsciiCase.h"
#include "screens/setup/simulator/UserWaveEditor.h"

#include <algorithm>
#include <cstring>

#include "common/FileDialogs.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/Speaker.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "setup/files/UserWaveFile.h"

namespace screens::simulator {
namespace {

constexpr char kNotAssigned[] = "Not Assigned";
constexpr char kCaptionStart[] = "UserDef Wave Editor : ";

std::string WaveFolder() { return platform::ResolveExistingPath(kWaveFolder); }

// A relative name lies under the root; any name is found ignoring case.
std::string WavePath(const std::string& fileName) {
    return platform::ResolveExistingPath(fileName);
}

}  // namespace

// The proposal is copied first because `fileName` also receives the choice.
bool DialogWaveFileChooser::ChooseSave(std::string& fileName) {
    const std::string proposed = fileName;
    return common::SaveFileDialog(0, WaveFolder(), kWaveExtension, fileName, proposed);
}

bool DialogWaveFileChooser::ChooseOpen(std::string& fileName) {
    const std::string proposed = fileName;
    return common::OpenFileDialog(0, WaveFolder(), kWaveExtension, fileName, proposed);
}

// The backup is taken before any edit can happen. Holding the length to at least 1 and at most the
// record's value count keeps Rows above zero and the positions inside Values.
UserWaveEditor::UserWaveEditor(setup::UserDefWaveRecord& wave, const std::string& fileName,
                               int length, panels::SetupPrompts* prompts, WaveFileChooser* files)
    : wave_(wave),
      backup_(wave),
      initialName_(fileName),
      workingName_(fileName),
      length_(std::clamp(length, 1, setup::kUserWaveValues)),
      prompts_(prompts),
      files_(files) {}

// Rounds up, so with 16 columns a length of 40 makes 3 rows; the last label then ends at the
// length, "32 - 39".
int UserWaveEditor::Rows() const { return (length_ + kWaveColumns - 1) / kWaveColumns; }

std::string UserWaveEditor::RowLabel(int row) const {
    const int first = row * kWaveColumns;
    return std::to_string(first) + " - " +
           std::to_string(std::min(first + kWaveColumns - 1, length_ - 1));
}

std::string UserWaveEditor::Caption() const {
    return kCaptionStart + common::ExtractFileBaseName(workingName_) + (edited_ ? "*" : "");
}

std::string UserWaveEditor::Label() const {
    // strnlen stops at the field's end, so a name that fills it without a closing zero is still
    // read correctly.
    const std::string name(wave_.Name, strnlen(wave_.Name, sizeof(wave_.Name)));
    return name.empty() ? kNotAssigned : name;
}

std::string UserWaveEditor::Value(std::uint16_t value) const {
    return hex_ ? common::IntToHexText(value, 4, false) : std::to_string(value);
}

std::string UserWaveEditor::DefaultValue() const { return Value(wave_.DefaultValue); }

std::string UserWaveEditor::WordCount() const { return std::to_string(wave_.NumWords); }

std::string UserWaveEditor::CellText(int position) const {
    if (position < 0 || position >= length_) return {};
    // Positions from the word count up to the length exist in the grid but show blank.
    if (static_cast<std::uint32_t>(position) >= wave_.NumWords) return {};
    return Value(wave_.Values[position]);
}

// A text that is no number leaves its old value and doesn't stop the others; the beep sounds once,
// however many were refused.
void UserWaveEditor::ReadBack(const std::vector<std::string>& cells) {
    const int count = std::min<int>(length_, static_cast<int>(cells.size()));
    bool refused = false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (common::TextToUInt(cells[static_cast<std::size_t>(i)], value, hex_ ? 16 : 10)) {
            wave_.Values[i] = static_cast<std::uint16_t>(value);
        } else {
            refused = true;
        }
    }
    if (refused) common::SpeakerErrorBeep();
}

void UserWaveEditor::ClickHex(bool checked, const std::vector<std::string>& cells) {
    if (checked == hex_) return;
    // The cells still show the old base: read them in it before the switch.
    ReadBack(cells);
    // Switched any earlier, a decimal "10" would be read as hexadecimal and come back as 16.
    hex_ = checked;
}

bool UserWaveEditor::EditLabel() {
    if (prompts_ == nullptr) return false;
    std::string name(wave_.Name, strnlen(wave_.Name, sizeof(wave_.Name)));
    const std::string old = name;
    if (!prompts_->AskText("Input Name", "Enter the Label to use for the Wave Shape", name)) {
        return false;
    }
    // Cut before the comparison, so a name that differs only beyond the limit counts as unchanged
    // and doesn't mark the wave edited.
    name = name.substr(0, setup::kUserWaveNameLength);
    if (name == old) return false;
    // Clearing the field first keeps old letters out: "SIN" over "RAMP2" would otherwise read
    // "SINP2".
    std::memset(wave_.Name, 0, sizeof(wave_.Name));
    std::memcpy(wave_.Name, name.data(), name.size());
    edited_ = true;
    return true;
}

bool UserWaveEditor::EditDefaultValue() {
    if (prompts_ == nullptr) return false;
    std::int32_t value = wave_.DefaultValue;
    const auto answer = prompts_->AskIntegerInRadix("Enter the Default Wave Word Value", value,
                                                    0xFFFF, 0, hex_ ? 16 : 10);
    // Unlike the word values dialog, a refused answer here ends the edit and the old value stays.
    if (answer == panels::SetupPrompts::Answer::Refused) common::SpeakerErrorBeep();
    if (answer != panels::SetupPrompts::Answer::Taken) return false;
    wave_.DefaultValue = static_cast<std::uint16_t>(value);
    edited_ = true;
    return true;
}

bool UserWaveEditor::EditWordCount() {
    if (prompts_ == nullptr) return false;
    // Held to 0xFFFF before the cast, so a large count in the record can't turn into a negative
    // proposal.
    std::int32_t value = static_cast<std::int32_t>(std::min<std::uint32_t>(wave_.NumWords, 0xFFFF));
    const auto answer = prompts_->AskInteger("Enter the Number of non-default Wave Words to use",
                                             value, length_, 0);
    if (answer == panels::SetupPrompts::Answer::Refused) common::SpeakerErrorBeep();
    if (answer != panels::SetupPrompts::Answer::Taken) return false;
    wave_.NumWords = static_cast<std::uint32_t>(value & 0xFFFF);
    edited_ = true;
    return true;
}

bool UserWaveEditor::WriteTo(const std::string& fileName) {
    // The writer says why in its box; the wave stays marked edited and the
    // name it had.
    if (!setup::WriteUserDefWaveFile(WavePath(fileName), wave_)) return false;
    workingName_ = fileName;
    edited_ = false;
    return true;
}

bool UserWaveEditor::Save() {
    if (workingName_.empty()) return SaveAs();
    return WriteTo(workingName_);
}

bool UserWaveEditor::SaveAs() {
    if (files_ == nullptr) return false;
    std::string chosen = workingName_;
    if (!files_->ChooseSave(chosen)) return false;
    // The name is put in upper case before it is written and kept, so "ramp" becomes "RAMP" in the
    // caption as well.
    return WriteTo(platform::AsciiUppered(chosen));
}

// False means only that the operator chose Cancel, and the caller must then stop. "No" goes on
// with the edits unsaved; "Yes" asks for a name even when the wave has one.
bool UserWaveEditor::OfferSave() {
    if (!edited_) return true;
    const int answer = platform::ShowMessageBox(
        kSaveFirstText, kSaveFirstCaption, platform::kMbYesNoCancel | platform::kMbIconQuestion);
    if (answer == platform::kIdCancel) return false;
    if (answer == platform::kIdYes) SaveAs();
    return true;
}

bool UserWaveEditor::Recall() {
    // The offer comes before the read, which would overwrite the unsaved edits.
    if (!OfferSave() || files_ == nullptr) return false;
    std::string chosen = workingName_;
    if (!files_->ChooseOpen(chosen)) return false;
    const std::string name = platform::AsciiUppered(chosen);
    if (!setup::ReadUserDefWaveFile(WavePath(name), wave_)) {
        common::SpeakerErrorBeep();
        return false;
    }
    // backup_ is left alone, so Cancel after a recall still returns to the wave the editor was
    // opened with.
    workingName_ = name;
    edited_ = false;
    return true;
}

bool UserWaveEditor::Accept() {
    if (!OfferSave()) return false;
    cancelled_ = false;
    return true;
}

// Restores the record only; files already written by Save or Save As stay as they are.
void UserWaveEditor::Cancel() {
    wave_ = backup_;
    cancelled_ = true;
}

}  // namespace screens::simulator
