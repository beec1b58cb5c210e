/*
 * Passes the operator's choices to the DecomSetupRules it owns, which keeps the edits of the
 * stream's record out of the widget code. The result of an edit goes to Edited(), and a refresh
 * then shows the record again through a DecomPanelView, which ApplyView() and its helpers spread
 * over the controls. The flags for unsaved and unloaded settings live in rules_, so the setup
 * window, the page and the rules share one copy. The FSP and URC panels use common helpers told
 * apart by a frameSync argument.
 */
#pragma once

// The "Decom" page of the card setup window: the stream's decommutator
// setup on six panels with their right-click menus, prompts, check boxes and
// radio buttons, "Load Decom", the frame-buffer buttons, "Word Attributes"
// and the stream's frame-lock and bit-sync status. A skin over
// DecomSetupRules; GUI thread only.

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>

#include "screens/setup/decom/DecomSetupRules.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageWidgets.h"
#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/panels/SetupPage.h"

namespace screens::decom {

// A forward declaration is enough here, since the dialog appears only by reference in the runner's
// signature.
class TDecomMsbWlDlg;

// One pattern panel's controls ("FSP" or "URC").
struct PatternPanel {
    panels::ValuePanel* panel = nullptr;
    QLabel* length = nullptr;
    QLabel* pattern = nullptr;
    QLabel* hex = nullptr;
    QLabel* binary = nullptr;
    QLabel* octal = nullptr;
    // The rules fill in a tolerance text for the URC view alone; the frame sync tolerance arrives
    // separately, as syncTolerance in DecomPanelView.
    QLabel* tolerance = nullptr;
    QRadioButton* radioHex = nullptr;
    QRadioButton* radioBinary = nullptr;
    QRadioButton* radioOctal = nullptr;
    QMenu* menu = nullptr;
};

class TDecomSetupMMIForm : public QWidget, public panels::SetupPage {
    Q_OBJECT
  public:
    TDecomSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                       DecomPageEnvironment environment,
                       const common::options::OptionsRecord* options);
    ~TDecomSetupMMIForm() override;

    // SetupPage
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshDecomPanel(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    // Accepting the page takes the same path as pressing the button, so it attempts a load to the
    // card and does not just keep the edited values.
    void Accept() override { ButtonLoadDecomClick(); }
    bool ChangedSinceSave() const override { return rules_.ChangedSinceSave(); }
    void SetChangedSinceSave(bool changed) override { rules_.SetChangedSinceSave(changed); }
    bool NotLoaded() const override { return rules_.NotLoaded(); }
    void SetNotLoaded(bool notLoaded) override { rules_.SetNotLoaded(notLoaded); }
    void FocusFirstControl() override;
    void ShowFileState(bool visible, const std::string& setupFileName) override;

    void RefreshDecomPanel();
    // Edits made directly on this reference do not pass through Edited(). The rules report a
    // change as their return value and leave the redraw to the caller, so call RefreshDecomPanel()
    // afterwards.
    DecomSetupRules& Rules() { return rules_; }

    // The handlers, under their system names.
    void ButtonLoadDecomClick();
    void ButtonWordAttributesClick();
    void ButtonFlushClick();
    void ButtonDumpClick();
    void ButtonRestartAfterDumpClick();
    void CheckBoxModeClick();
    void CheckBoxRawDataModeClick();
    // The radix is one of the setup::kRadix values, not a button position; it is the value
    // DecomSetupRules::ClickRadix() compares.
    void RadioFspClick(std::uint32_t radix);
    void RadioUrcClick(std::uint32_t radix);

    // How "Word Attributes" runs its dialog (modal by default); tests answer it.
    void SetWordDialogRunner(std::function<void(TDecomMsbWlDlg&)> runner) {
        wordDialogRunner_ = std::move(runner);
    }

    // Controls.
    QCheckBox *CheckBoxGMode, *CheckBoxFacEnable, *CheckBoxExtSync, *CheckBoxBurstMode,
        *CheckBoxMajorFrameMode, *CheckBoxRawDataMode;
    panels::ValuePanel *PanelMode, *PanelTolerance, *PanelMinorFrame, *PanelMajorFrame, *PanelData,
        *PanelFrameLock;
    QLabel *LabelSyncWindow, *LabelSyncTolerance;
    QLabel *LabelCountDirection, *LabelFirstMinorFrame, *LabelNumMinorFrames, *LabelSfidWord,
        *LabelSfidMsb, *LabelSfidCaption, *ImageSfid;
    QLabel *LabelCommonWordLength, *LabelWordsPerMinorFrame, *LabelBitOrder, *LabelFspLocation,
        *LabelSubframeMode;
    PatternPanel Fsp, Urc;
    QLabel *LabelDataPolarity, *LabelDataInverted, *LabelClockPolarity, *LabelDataSource,
        *LabelFramesPerInterrupt, *LabelOutputAlignment, *LabelPcmInputCode;
    QLabel *LabelClockRate, *LabelClock, *LabelMinorFrame, *LabelMajorFrame, *LabelMajorCaption,
        *LabelBsStatus, *LabelBsCaption;
    panels::PanelLamp *ShapeMinorFrame, *ShapeMajorFrame, *ShapeBsStatus;
    QPushButton *ButtonLoadDecom, *ButtonWordAttributes, *ButtonFlush, *ButtonDump,
        *ButtonRestartAfterDump;
    QLabel* LabelSettingsNotLoaded;
    QMenu *MenuMode, *MenuTolerance, *MenuMinorFrame, *MenuMajorFrame, *MenuData;
    // Captions and visible entries depend on the hardware and on simulation mode, so they come
    // with each view as a DataSourceMenuView and are not fixed when the menu is built.
    QMenu* MenuDataSource;
    QMenu* MenuTarnRouting;
    QAction *ItemCountsFrom, *ItemMinorFrameCount, *ItemWordsPerMinorFrame, *ItemCommonWordLength,
        *ItemFramesPerInterrupt, *ItemSetMaxFpi, *ItemOutputAlignment;

  private:
    void BuildPanels();
    void BuildMenus();
    // As in the rules, frameSync true means the FSP panel and false the URC panel; target has to
    // be the matching one.
    void BuildPatternPanel(PatternPanel& target, bool frameSync, const QRect& place);
    void ApplyView(const DecomPanelView& view);
    // FileStateView is the base part of DecomPanelView, so the enabled and visible states that
    // depend on the file can be applied without rebuilding the whole view.
    void ApplyFileState(const FileStateView& state);
    void ApplyPatternView(PatternPanel& target, const PatternPanelView& view);
    void ApplyDataSourceMenu(const DataSourceMenuView& menu);
    void RadioClick(bool frameSync, std::uint32_t radix);
    // The operator's handler `run`, counted while it runs (HandlerScope).
    template <class Run>
    auto Handler(Run run) {
        return panels::CountedHandler(handlerDepth_, run);
    }
    // Runs a rules edit and refreshes when it changed the record.
    void Edited(bool changed);

    DecomSetupRules rules_;
    const common::options::OptionsRecord* options_;
    std::function<void()> markSetupEdited_;
    int* handlerDepth_;
    bool refreshing_ = false;
    QImage sfidImage_;
    panels::ClockStatusPanel frameLock_;
    std::vector<QAction*> dataSourceItems_;
    std::vector<QAction*> tarnRoutingItems_;
    std::function<void(TDecomMsbWlDlg&)> wordDialogRunner_;
};

}  // namespace screens::decom
