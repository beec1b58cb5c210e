#pragma once

// The parameter popup: one tab a database, its parameters in file order, the
// selected one's bits, format and place, Find by name, and drags of a
// parameter from the first tab. A skin over PopupPdbaseRules and the drag
// item; main thread only.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Handles.h"
#include "screens/setup/pdbase/PopupPdbaseRules.h"

namespace screens {
class TOrvanePopupPdbaseForm;
}

// A tab's list. Drop targets tell a parameter's drag by its source's class
// name, so the class stays outside the namespace: its meta-object name is
// "TStringGrid".
class TStringGrid : public QTableWidget {
    Q_OBJECT
  public:
    TStringGrid(screens::TOrvanePopupPdbaseForm* form, QWidget* parent);

  protected:
    void startDrag(Qt::DropActions supportedActions) override;

  private:
    screens::TOrvanePopupPdbaseForm* form_;
};

namespace screens {

class TOrvanePopupPdbaseForm : public QWidget {
    Q_OBJECT
  public:
    // The first `count` databases become the tabs. With a count below 1 the
    // first database is the only tab and is loaded at once from a file the
    // operator chooses in `pdbaseFolder`.
    TOrvanePopupPdbaseForm(QWidget* owner, setup::pdbaseclass* const* databases, int count,
                           platform::Handle notifyWindow, std::string pdbaseFolder = {});
    ~TOrvanePopupPdbaseForm() override;

    // Where the application state comes from (the quick-view list is kept
    // only while a project is loaded); none reads as no project.
    void SetAppStateSource(std::function<int()> source) { appState_ = std::move(source); }

    // The handlers, under the names the rest of the program knows them by.
    void ButtonFindClick();
    void EditFindChange();
    void SpeedButtonOpenClick();
    void PageControlChange();
    void CheckBoxQuickViewModeClick();
    void GridClick();
    void GridDblClick();
    void GridSelectCell(int row);
    void GridStartDrag();
    void GridEndDrag();

    int CurrentTab() const { return currentTab_; }
    int DatabaseCount() const { return databaseCount_; }
    TStringGrid* Grid(int tab) const { return grids_[tab]; }
    const QuickViewList& QuickView() const { return quickView_; }

    QLineEdit* EditFind;
    QPushButton* ButtonFind;
    QPushButton* SpeedButtonOpen;
    QCheckBox* CheckBoxQuickViewMode;
    QLabel *LabelMsb, *LabelLsb, *LabelNumBits, *LabelDataFormat, *LabelSpecialSolve, *LabelEuc,
        *LabelPlusB;
    QTabWidget* PageControl;

  private:
    void LoadDatabase();
    bool ChooseDatabaseFile(std::string& fileName);
    void CreateGrid(int tab);
    void FillGrid(int tab);
    void ShowCurrentTab();
    void ShowParamInfo();
    void UpdateQuickView();
    void SelectRow(int row);
    setup::pdbaseclass* CurrentDatabase() const;
    bool RecordAt(int row) const;

    platform::Handle notifyWindow_;
    std::string pdbaseFolder_;
    int databaseCount_ = 1;
    std::array<setup::pdbaseclass*, kPopupTabCount> databases_{};
    bool closing_ = false;
    int currentTab_ = -1;
    int characterWidth_ = 8;
    bool doubleClickMode_ = true;
    std::array<TStringGrid*, kPopupTabCount> grids_{};
    std::array<QWidget*, kPopupTabCount> tabSheets_{};
    QuickViewList quickView_;
    std::function<int()> appState_;
};

}  // namespace screens
