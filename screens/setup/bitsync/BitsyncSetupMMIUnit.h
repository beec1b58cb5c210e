#pragma once

// The "Bitsync" page of the card setup window for a stream with an on-board
// bit synchronizer: the setup panel with its right-click menu and bit-rate
// prompt, "Load Bitsync", the status, clock, confidence, density and FSP
// panels, and the extended view (BER, monitor and link-analysis values)
// whose values the poll thread reads while it is open. A skin over
// BitsyncSetupRules; its widgets are touched on the GUI thread only. Its
// card commands run on its own worker, and a poll thread that was told to
// stop is waited for there too: the GUI thread never waits for the card.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "core/mainwindow/GuiPost.h"
#include "screens/setup/bitsync/BitsyncPollThread.h"
#include "screens/setup/bitsync/BitsyncSetupRules.h"
#include "screens/setup/panels/DevicePanels.h"
#include "screens/setup/panels/SetupPage.h"

namespace screens::bitsync {

// A row of lamps, each with its caption as its hint.
struct LampGroup {
    panels::ValuePanel* panel = nullptr;
    std::vector<panels::PanelLamp*> lamps;
};

class TBitsyncSetupMMIForm : public QWidget, public panels::SetupPage {
  public:
    TBitsyncSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                         BitsyncPageEnvironment environment, int* handlerDepth,
                         const common::options::OptionsRecord* options);
    ~TBitsyncSetupMMIForm() override;

    // SetupPage
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshBitsyncPanel(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    void Accept() override { ButtonLoadBitsyncClick(); }
    bool ChangedSinceSave() const override { return rules_.ChangedSinceSave(); }
    void SetChangedSinceSave(bool changed) override { rules_.SetChangedSinceSave(changed); }
    bool NotLoaded() const override { return rules_.NotLoaded(); }
    void SetNotLoaded(bool notLoaded) override { rules_.SetNotLoaded(notLoaded); }
    void PageSelected() override;
    void PageLeft() override { CloseExtendedView(); }
    void FocusFirstControl() override { ButtonLoadBitsync->setFocus(); }
    // The poll stopped and its thread ended, the command in hand loaded (or
    // failed) and its result taken, the commands not yet begun dropped.
    bool FinishCardWork(panels::PageDeadline deadline) override;

    void RefreshBitsyncPanel();
    BitsyncSetupRules& Rules() { return rules_; }
    bool PollThreadRuns() const { return poll_ != nullptr; }
    // A card command's result or a stopped poll's end is still to come.
    bool CardWorkPending() const { return rules_.CardCommandsPending() || retiringPolls_ != 0; }

    // The handlers.
    void ButtonLoadBitsyncClick();
    void CheckBoxViewExtendedClick();
    void CheckBoxOutputsClick();
    void CheckBox90DegClick();
    void ButtonFspModeClick();
    void MenuBitRateClick();

    QCheckBox* CheckBoxViewExtended;
    QPushButton* ButtonLoadBitsync;
    QLabel* LabelSettingsNotLoaded;
    panels::ValuePanel* PanelBsStatus;
    QLabel* LabelBsStatus;
    panels::PanelLamp* ShapeBsStatus;
    panels::ValuePanel* PanelSetup;
    QLabel *LabelBitRate, *LabelInputSource, *LabelInputCode, *LabelLoopWidth, *LabelFilterMethod,
        *LabelOutputCode;
    QCheckBox* CheckBox90Deg;
    QMenu* MenuSetup;
    QAction *ItemBitRate, *ItemUseFilter, *ItemQuickReact;
    std::vector<QAction*> InputSourceItems, LoopBandwidthItems, InputCodeItems, OutputCodeItems;
    panels::ClockPanel* PanelClock;
    panels::ValuePanel* PanelConfidence;
    std::array<QFrame*, 5> ConfidenceBars{};  // medium, strong, confidence, strong, medium
    QLabel* LabelConfidence;
    panels::ValuePanel* PanelFsp;
    QLabel* LabelFspCount;
    QPushButton* ButtonFspMode;
    panels::ValuePanel* PanelDensity;
    std::array<QFrame*, 2> DensityBars{};  // zeros, ones
    QLabel* LabelDensity;
    // The extended view.
    QWidget* PanelExtended;
    QMenu *MenuExtended, *MenuPrnPattern;
    QAction *ItemInternal, *ItemExternal, *ItemDisabled, *Item11Bit, *Item15Bit, *ItemForcedError;
    LampGroup LedRow, LedPowerMon, LedPcmGen, LedCommunications, LedBit;
    QLabel* LabelSwVersion;
    panels::ValuePanel* PanelBer;
    QLabel *LabelPrnPattern, *LabelPatternSource, *LabelForcedError, *CaptionPrnPattern,
        *CaptionForcedError;
    std::array<QCheckBox*, 5> CheckBoxOutputs{};
    panels::ValuePanel* PanelLinkAnalysis;
    QLabel *LabelLaBitRate, *LabelLaErrorCount, *LabelLaClockCount, *LabelLaOffset, *LabelLaAgc,
        *LabelLaEsNo, *LabelLaBer, *CaptionLaErrorCount, *CaptionLaBer;
    panels::PanelLamp* ShapeSignalVoltage;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void BuildPanels();
    void BuildExtendedPanel();
    void BuildMenus();
    LampGroup MakeLampGroup(QWidget* parent, const QString& title, const QRect& place,
                            std::initializer_list<const char*> hints);
    void ApplyExtendedVisibility();
    void ApplyStatus(const BitsyncStatusView& view);
    void ApplyLinkAnalysis(const LinkAnalysisView& view);
    void CloseExtendedView();
    // Stops the poll thread and has the worker wait for its end.
    void RetirePoll();
    BitsyncPageEnvironment WithWorker(BitsyncPageEnvironment environment);
    // Runs a result the worker posted, once no box is open: a box's nested
    // loop runs it only after the box has returned.
    void RunWhenNoBox(std::function<void()> done);
    template <class Edit>
    void Connect(QAction* item, Edit edit);

    int* handlerDepth_;
    // The worker posts its results here.
    core::PostedCallRunner results_;
    // Stopped (in the destructor) before the rules its jobs use.
    std::unique_ptr<panels::PageWorker> worker_;
    BitsyncSetupRules rules_;
    const common::options::OptionsRecord* options_;
    bool refreshing_ = false;
    // Destroyed before the rules it reads; shared with the worker's job
    // that waits for its end.
    std::shared_ptr<pollbitsyncstatusclass> poll_;
    int retiringPolls_ = 0;
};

}  // namespace screens::bitsync
