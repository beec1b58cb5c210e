#pragma once

// The user wave editor without its window: one dynamic word's user wave,
// edited in place with a backup that Cancel restores; its grid of 16
// positions a row over the wave's length, read back from the cells' texts;
// the three prompts; Save, Save As and Recall over the wave files. A save
// that fails is said by the file's writer and leaves the wave marked edited
// under its old name.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/setup/panels/SetupPrompts.h"
#include "setup/UserDefWaveRecord.h"

namespace screens::simulator {

inline constexpr int kWaveColumns = 16;
inline constexpr char kWaveFolder[] = "\\USER\\SERVERFILES\\DDBASE\\";
inline constexpr char kWaveExtension[] = "ORVNSimUserWave";
inline constexpr char kSaveFirstText[] = "Setup Edited Without Saving.  Save First?";
inline constexpr char kSaveFirstCaption[] = "SAVE";

// How the editor chooses a wave file; the program's are its file dialogs.
class WaveFileChooser {
  public:
    virtual ~WaveFileChooser() = default;
    // True with the chosen full name; `fileName` proposes one.
    virtual bool ChooseSave(std::string& fileName) = 0;
    virtual bool ChooseOpen(std::string& fileName) = 0;
};

// The program's file dialogs on the wave folder and extension.
class DialogWaveFileChooser : public WaveFileChooser {
  public:
    bool ChooseSave(std::string& fileName) override;
    bool ChooseOpen(std::string& fileName) override;
};

class UserWaveEditor {
  public:
    // Run step 1: remembers the wave (edited in place) and a backup of it,
    // the file name and the wave's length in positions (at least 1, at most
    // the wave's 1,024 values).
    UserWaveEditor(setup::UserDefWaveRecord& wave, const std::string& fileName, int length,
                   panels::SetupPrompts* prompts, WaveFileChooser* files);

    int Length() const { return length_; }
    int Rows() const;
    std::string RowLabel(int row) const;  // "16 - 31"

    // The view.
    std::string Caption() const;
    std::string Label() const;  // the name, or "Not Assigned"
    std::string DefaultValue() const;
    std::string WordCount() const;
    std::string CellText(int position) const;  // empty past NumWords

    bool Hex() const { return hex_; }
    bool Edited() const { return edited_; }
    const std::string& WorkingName() const { return workingName_; }
    const setup::UserDefWaveRecord& Wave() const { return wave_; }

    // The grid's texts, positions 0 .. Length() - 1, in the base shown. A
    // cell that does not read keeps its value and sounds the error beep; an
    // empty one reads as 0.
    void ReadBack(const std::vector<std::string>& cells);
    // The "Hex" box: the cells still shown in the old base are read back in
    // it before the base changes.
    void ClickHex(bool checked, const std::vector<std::string>& cells);
    // A key typed into the grid.
    void KeyTyped() { edited_ = true; }

    // The common panel's menu.
    bool EditLabel();
    bool EditDefaultValue();
    bool EditWordCount();

    // The file menu. A save writes the wave whole; false when it could not
    // be written (the writer's box says why).
    bool Save();
    bool SaveAs();
    bool Recall();

    // "Accept": when edited, asks whether to save first; false when the
    // operator cancelled that question (the editor stays open).
    bool Accept();
    // "Cancel" or Esc: the wave as it was.
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    // The caller's file name after the run: the working one when accepted,
    // the first one when cancelled.
    std::string ResultFileName() const { return cancelled_ ? initialName_ : workingName_; }

  private:
    std::string Value(std::uint16_t value) const;
    bool WriteTo(const std::string& fileName);
    // "Save First?": false on Cancel.
    bool OfferSave();

    setup::UserDefWaveRecord& wave_;
    setup::UserDefWaveRecord backup_;
    std::string initialName_;
    std::string workingName_;
    int length_;
    panels::SetupPrompts* prompts_;
    WaveFileChooser* files_;
    bool cancelled_ = true;
    bool edited_ = false;
    bool hex_ = true;
};

}  // namespace screens::simulator
