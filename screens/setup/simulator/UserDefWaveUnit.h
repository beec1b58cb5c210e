#pragma once

// The user wave editor of a dynamic word: the wave's label, default value
// and count on the common panel (right-click to edit), its values in a grid
// of 16 positions a row, Save, Save As and Recall under "File", "Accept" and
// "Cancel". A skin over UserWaveEditor; GUI thread only.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "screens/setup/simulator/UserWaveEditor.h"

namespace screens::simulator {

class TUserDefWaveDlg : public QDialog {
    Q_OBJECT
  public:
    TUserDefWaveDlg(QWidget* parent, UserWaveEditor& editor);

    // The editor's texts on screen (not while they are being put there).
    void Display();
    // The grid's texts, positions 0 .. length - 1.
    std::vector<std::string> GridTexts() const;

    void ButtonAcceptClick();
    void ButtonCancelClick();
    void CheckBoxHexClick();
    void GridReadBack();
    void MenuWaveLabelClick();
    void MenuDefaultValueClick();
    void MenuNumWordsClick();
    void MenuSaveClick();
    void MenuSaveAsClick();
    void MenuRecallClick();

    QTableWidget* Grid = nullptr;
    QLabel *LabelFile = nullptr, *LabelWaveLabel = nullptr, *LabelDefaultValue = nullptr,
           *LabelWordCount = nullptr;
    QCheckBox* CheckBoxHex = nullptr;
    QMenu *MenuFile = nullptr, *MenuCommon = nullptr;
    QPushButton *ButtonAccept = nullptr, *ButtonCancel = nullptr;

  public slots:
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildGrid();
    QTableWidgetItem* Cell(int position) const;

    UserWaveEditor& editor_;
    bool displaying_ = false;
};

// Runs the editor modally on a wave; the simulator page's "USERDEF" choice.
// False when the operator cancelled it (the wave and name are as they were).
bool RunUserWaveEditor(QWidget* parent, panels::SetupPrompts* prompts,
                       setup::UserDefWaveRecord& wave, std::string& fileName, int length);

}  // namespace screens::simulator
