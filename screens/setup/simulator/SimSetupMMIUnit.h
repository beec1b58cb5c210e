#pragma once

// The "Simulator" page of the card setup window: the stream's PCM simulator
// setup on its panels with their right-click menus, prompts and check boxes,
// the dynamic and unique word grids (which take parameters dragged from the
// parameter popup), "Load Simulator", "Start"/"Stop", "Word Attributes", the
// premodulation filter and deviation, and the stream's clock and bit-sync
// status. A skin over SimSetupRules; GUI thread only.

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageWidgets.h"
#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/panels/SetupPage.h"
#include "screens/setup/simulator/SimSetupRules.h"

class QMimeData;

namespace screens::simulator {

class TSimValuesDlg;
class TSimWordGrid;

class TSimSetupMMIForm : public QWidget, public panels::SetupPage {
    Q_OBJECT
  public:
    TSimSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                     SimPageEnvironment environment, const common::options::OptionsRecord* options);
    ~TSimSetupMMIForm() override;

    // SetupPage
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshSimPanel(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    void Accept() override { ButtonLoadSimulatorClick(); }
    bool ChangedSinceSave() const override { return rules_.ChangedSinceSave(); }
    void SetChangedSinceSave(bool changed) override { rules_.SetChangedSinceSave(changed); }
    bool NotLoaded() const override { return rules_.NotLoaded(); }
    void SetNotLoaded(bool notLoaded) override { rules_.SetNotLoaded(notLoaded); }
    void FocusFirstControl() override;

    void RefreshSimPanel();
    // Both grids and "Track Decom" into the setup, with the grids' checks.
    void Collect();
    SimSetupRules& Rules() { return rules_; }
    SimGridTexts GridTexts() const;

    // The handlers, under their system names.
    void ButtonLoadSimulatorClick();
    void ButtonStartStopClick();
    void ButtonWordAttributesClick();
    void LabelParamListClick();
    void CheckBoxTrackDecomClick();
    void CheckBoxExternalClockClick();
    void CheckBoxSwapG1G2Click();
    void CheckBoxInvertG1Click();
    void CheckBoxUniqueHexClick();
    void RadioPatternClick(std::uint32_t radix);
    void ScrollBarDeviationChange();
    void GridDynamicMouseDown(int row, int column);
    // Enter in a grid, and leaving one: collect, then refresh.
    void GridKeyEnter();
    void GridExit();
    void GridUniqueSelectCell();
    // A parameter dropped on a grid's row (1 and on); true when it landed.
    bool GridDrop(bool unique, const QMimeData& data, const QObject* source, int row);

    // How "Word Attributes" runs its dialog (modal by default); tests answer it.
    void SetValuesDialogRunner(std::function<void(TSimValuesDlg&)> runner) {
        valuesDialogRunner_ = std::move(runner);
    }

    // Controls.
    panels::ClockStatusPanel Clock;
    panels::MajorFramePanel Major;
    panels::MinorFramePanel Minor;
    panels::ValuePanel *PanelPattern, *PanelData, *PanelDeviation;
    QLabel *LabelPatternLength, *LabelPattern, *LabelPatternType, *LabelHex, *LabelBinary,
        *LabelOctal;
    QRadioButton *RadioHex, *RadioBinary, *RadioOctal;
    QLabel *LabelBitRate, *LabelOutputCode, *LabelConvolution;
    QCheckBox *CheckBoxExternalClock, *CheckBoxInvertG1, *CheckBoxSwapG1G2, *CheckBoxTrackDecom,
        *CheckBoxUniqueHex;
    QLabel *LabelDeviation, *LabelPremodFilter;
    QScrollBar* ScrollBarDeviation;
    TSimWordGrid *GridDynamic, *GridUnique;
    QPushButton *ButtonLoadSimulator, *ButtonStartStop, *ButtonWordAttributes;
    QLabel *LabelRunState, *LabelSettingsNotLoaded, *LabelParamList;
    QMenu *MenuMajorFrame, *MenuMinorFrame, *MenuPattern, *MenuDynamic, *MenuData;
    QMenu *MenuWaveForm, *MenuPremodFilter, *MenuConvolution;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildPanels();
    void BuildGrids();
    void BuildButtons();
    void BuildMenus();
    void ApplyView(const SimPanelView& view);
    void ApplyGrids(const SimPanelView& view);
    // The operator's handler `run`, counted while it runs (HandlerScope).
    template <class Run>
    auto Handler(Run run) {
        return panels::CountedHandler(handlerDepth_, run);
    }
    void Edited(bool changed);

    SimSetupRules rules_;
    const common::options::OptionsRecord* options_;
    std::function<void()> markSetupEdited_;
    std::function<bool()> suspended_;
    panels::SetupPrompts* prompts_;
    int* handlerDepth_;
    bool refreshing_ = false;
    bool collecting_ = false;
    QImage sfidImage_;
    std::vector<QAction*> filterItems_;
    std::vector<QAction*> convolutionItems_;
    std::function<void(TSimValuesDlg&)> valuesDialogRunner_;
};

}  // namespace screens::simulator
