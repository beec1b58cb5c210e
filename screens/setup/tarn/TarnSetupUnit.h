#pragma once

// The Tarn setup window: the "Bitsync" page of a stream whose card carries
// the dual Tarn bit synchronizer. Its settings and advanced panels open
// their popup menus on a right click; the check boxes and "Copy to BS2" act
// at once; the status panels follow the container's status tick. A skin over
// TarnSetupRules, whose exchanges run on the page's own worker thread; GUI
// thread only.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>
#include <type_traits>

#include "common/options/OptionsRecord.h"
#include "core/mainwindow/GuiPost.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageWorkWait.h"
#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/panels/SetupPage.h"
#include "screens/setup/tarn/TarnSetupRules.h"

namespace screens::tarn {

struct TarnFormEnvironment {
    std::function<bool()> closing;
    int* handlerDepth = nullptr;
    panels::SetupPrompts* prompts = nullptr;  // must be set
    const common::options::OptionsRecord* options = nullptr;
};

class TTarnSetup : public QWidget, public panels::SetupPage {
    Q_OBJECT
  public:
    TTarnSetup(QWidget* owner, std::unique_ptr<TarnCard> card, TarnFormEnvironment environment);
    ~TTarnSetup() override;

    // SetupPage: the Tarn takes each setting as it is chosen, so there is
    // nothing to accept and the flags are only kept.
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshLabels(); }
    // The Tarn keeps its own setup: the page reads back what it took.
    void ShowAppliedSetup() override { rules_->ReadSetupAgain(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    void Accept() override {}
    bool ChangedSinceSave() const override { return changedSinceSave_; }
    void SetChangedSinceSave(bool changed) override { changedSinceSave_ = changed; }
    bool NotLoaded() const override { return notLoaded_; }
    void SetNotLoaded(bool notLoaded) override { notLoaded_ = notLoaded; }
    bool FinishCardWork(panels::PageDeadline deadline) override {
        return panels::FinishPageWork(*worker_, deadline);
    }

    TarnSetupRules& Rules() { return *rules_; }

    // The handlers, under their system names.
    void CheckBoxDSimToBSyncClick();
    void CheckBoxExtFuncVisClick();
    void ButtonCopytoBS2Click();
    void CheckBoxEnableBERTClick();
    void CheckBoxBsyncLoopbackTestClick();
    void CheckBoxForceErrorsClick();
    void OnMenuBitRateClick();
    void DoOnMenuInputSourceClick(int row);
    void DoOnMenuInputCodeClick(int row);
    void DoOnMenuOutputCodeClick(int row);
    void DoOnMenuClockPhaseClick(int row);
    void DoOnMenuLoopBWClick(int row);
    void DoOnMenuTapeOutputCodeClick(int row);
    void DoOnMenuInputImpedenceClick(int row);
    void DoOnMenuPatternSourceClick(int row);
    void OnMnuUserPatternClicked();
    void OnMenuUserPatternLength();

    QLabel *LabelHeading = nullptr, *LabelLibraryMissing = nullptr;
    panels::ValuePanel *PanelDecomStatus = nullptr, *PanelBitSyncStatus = nullptr,
                       *PanelSettings = nullptr, *PanelAdvSettings = nullptr,
                       *PanelGeneralStatus = nullptr;
    QLabel *LabelMajorFrame = nullptr, *LabelMinorFrame = nullptr, *LabelClock = nullptr,
           *LabelClockRate = nullptr, *LabelLockStatus = nullptr;
    panels::PanelLamp* ShapeLockStatus = nullptr;
    QLabel *LabelBitRate = nullptr, *LabelInputSource = nullptr, *LabelInputCode = nullptr,
           *LabelOutputCode = nullptr, *LabelTapeOutputCode = nullptr, *LabelLoopBW = nullptr,
           *LabelClockPhase = nullptr, *LabelImpedance = nullptr;
    QLabel *LabelPatternSource = nullptr, *LabelUserPattern = nullptr,
           *LabelUserPatternLength = nullptr;
    QLabel *LabelMeasuredBitRate = nullptr, *LabelOffsetFreq = nullptr, *LabelBer = nullptr,
           *LabelEsN0 = nullptr, *LabelInputVoltage = nullptr, *LabelDspFw = nullptr,
           *LabelFpgaFw = nullptr;
    QWidget* PanelHistogram = nullptr;
    // Strong Ones, Probable Ones, centre, Strong Zeros, Probable Zeros.
    std::array<QFrame*, kSoftBitBars> ShapeSoftBits{};
    QFrame *ShapeZeros = nullptr, *ShapeOnes = nullptr;
    QLabel *LabelConfidence = nullptr, *LabelTransitionDensity = nullptr;
    QWidget* PanelLeds = nullptr;
    panels::PanelLamp *ShapeThres = nullptr, *ShapeLock = nullptr, *ShapeQual = nullptr,
                      *ShapeBert = nullptr, *ShapePut = nullptr;
    QWidget* PanelLinkAnalysis = nullptr;
    QCheckBox *CheckBoxExtFuncVis = nullptr, *CheckBoxEnableBERT = nullptr,
              *CheckBoxBsyncLoopbackTest = nullptr, *CheckBoxForceErrors = nullptr,
              *CheckBoxDSimToBSync = nullptr;
    QPushButton* ButtonCopytoBS2 = nullptr;
    QMenu *PopupSettings = nullptr, *MenuAdvSettings = nullptr;
    QMenu *SubMenuInputSource = nullptr, *SubMenuInputCode = nullptr, *SubMenuOutputCode = nullptr,
          *SubMenuClockPhase = nullptr, *SubMenuLoopBW = nullptr, *SubMenuTapeOutputCode = nullptr,
          *SubMenuInputImpedence = nullptr, *SubMenuPatternSource = nullptr;

  private:
    // The operator's handler `run`: nothing while the program closes, and
    // counted while it runs (its prompt may hold a nested event loop).
    template <class Run>
    auto Handler(Run run) {
        return [this, run](auto... arguments) {
            if (environment_.closing && environment_.closing()) return;
            const panels::HandlerScope scope(environment_.handlerDepth);
            if constexpr (std::is_invocable_v<Run, decltype(arguments)...>) {
                run(arguments...);
            } else {
                run();
            }
        };
    }
    void BuildPanels();
    void BuildStatusPanels();
    void BuildCheckBoxes();
    void BuildMenus();
    // Fills the submenus from the library's names, once they came.
    void FillMenus();
    void FillSubMenu(QMenu* menu, const char* itemName, const std::vector<std::string>& rows,
                     void (TTarnSetup::*click)(int));
    void RulesChanged();
    void RefreshLabels();
    void RefreshStatus();
    void PlaceBar(QFrame* bar, int height, const std::string& hint, int baseBottom);

    std::unique_ptr<TarnCard> card_;
    TarnFormEnvironment environment_;
    // Receives the worker's results on the GUI thread.
    core::PostedCallRunner results_;
    std::unique_ptr<panels::PageWorker> worker_;
    std::unique_ptr<TarnSetupRules> rules_;
    // The two firmware captions and values, hidden on the second channel.
    std::array<QLabel*, 4> firmwareLabels_{};
    bool menusFilled_ = false;
    bool changedSinceSave_ = false;
    bool notLoaded_ = false;
};

}  // namespace screens::tarn
