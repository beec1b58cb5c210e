#pragma once

// The simulator's word values dialog: the length and value each word of the
// minor frame sends, on a copy of the entries. Words are selected with the
// mouse and given a length or values through the right-click menu. Nothing
// reaches the setup unless the dialog ends with "Apply" and the page copies
// the entries back.

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>

#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/panels/WordGridModel.h"
#include "screens/setup/panels/WordGridView.h"
#include "screens/setup/simulator/SimWordTable.h"

namespace screens::simulator {

inline constexpr char kValuesDialogCaption[] = "Simulator Assign Word Values & Length";

class TSimValuesDlg : public QDialog {
    Q_OBJECT
  public:
    TSimValuesDlg(QWidget* parent, panels::SetupPrompts& prompts);

    // Copies the first `count` entries in, one column each; no selection.
    void Load(const setup::SimWordEntry* entries, int count);
    // Shows the dialog modally; afterwards Cancelled() and Changed() tell
    // how it ended.
    int Run();
    void CopyOut(setup::SimWordEntry* destination) const { table_.CopyOut(destination); }
    bool Cancelled() const { return cancelled_; }
    bool Changed() const { return table_.Changed(); }

    void ButtonApplyClick();
    void ButtonCancelClick();
    void CheckBoxViewHexClick();
    // The grid's mouse-down on a column (0 the title column).
    void GridMouseDown(int column, bool shift, bool ctrl);
    void MenuWordLengthClick(int length);
    void MenuSequentialValuesClick();
    void MenuSameValueClick();
    void MenuRandomValuesClick();

    const SimWordTable& Table() const { return table_; }
    panels::WordGridModel& Model() { return *model_; }

    panels::WordGridView* Grid = nullptr;
    QCheckBox* CheckBoxViewHex = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* MenuWordLength = nullptr;
    QMenu* MenuWordValue = nullptr;
    QPushButton* ButtonApply = nullptr;
    QPushButton* ButtonCancel = nullptr;

  private:
    void BuildMenu();
    void ShowMenuItems();
    void ValuesChanged(const SimWordTable::Range& words);

    panels::SetupPrompts& prompts_;
    SimWordTable table_;
    panels::WordGridModel* model_ = nullptr;
    bool cancelled_ = true;
};

}  // namespace screens::simulator
