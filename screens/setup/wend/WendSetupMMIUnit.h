#pragma once

// The "Demod_Bitsync" page of the card setup window for a stream with the
// Wend demodulator: its setup panel with the right-click menu and bit-rate
// prompt, "Load Demod/Bitsync", the frame-lock panel and the receiver's
// status with lamps, gauges and the index slider. A skin over
// WendSetupRules; GUI thread only.

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <vector>

#include "screens/setup/panels/DevicePanels.h"
#include "screens/setup/panels/SetupPage.h"
#include "screens/setup/wend/WendSetupRules.h"

namespace screens::wend {

class TWendSetupMMIForm : public QWidget, public panels::SetupPage {
  public:
    TWendSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                      WendPageEnvironment environment, int* handlerDepth,
                      const common::options::OptionsRecord* options);

    // SetupPage
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshWendPanel(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    void Accept() override { ButtonLoadClick(); }
    bool ChangedSinceSave() const override { return rules_.ChangedSinceSave(); }
    void SetChangedSinceSave(bool changed) override { rules_.SetChangedSinceSave(changed); }
    bool NotLoaded() const override { return rules_.NotLoaded(); }
    void SetNotLoaded(bool notLoaded) override { rules_.SetNotLoaded(notLoaded); }
    void FocusFirstControl() override { ButtonLoad->setFocus(); }

    void RefreshWendPanel();
    WendSetupRules& Rules() { return rules_; }

    // The handlers.
    void ButtonLoadClick();
    void MenuResetClick();
    void MenuBitRateClick();

    panels::ValuePanel* PanelSetup;
    QLabel *LabelBitRate, *LabelLoopBw, *LabelDemodFormat, *LabelFmDemodIndex, *LabelFmCaption,
        *LabelClockPolarity, *LabelDataPolarity, *LabelDerandomizer, *LabelInputCode,
        *LabelOutputCode;
    QMenu* MenuSetup;
    QAction *ItemBitRate, *ItemClockInverted, *ItemDataInverted, *ItemDerandomizer, *ItemReset;
    std::vector<QAction*> InputCodeItems, OutputCodeItems, LoopBwItems, DemodFormatItems,
        FmDemodIndexItems;
    QPushButton* ButtonLoad;
    QLabel* LabelSettingsNotLoaded;
    panels::ClockPanel* PanelFrameLock;
    panels::ValuePanel* PanelStatus;
    QLabel *LabelClockCount, *LabelStatusFmIndex, *LabelStatusFmCaption, *LabelQualityNumber,
        *LabelSignalStrength;
    panels::PanelLamp *ShapeQualityGood, *ShapeLocked, *ShapePresent, *ShapeSaturation;
    QProgressBar *GaugeQuality, *GaugeStrength;
    QSlider* SliderIndex;

  private:
    void BuildPanels();
    void BuildMenu();
    // Runs an edit as the operator's handler, then refreshes.
    template <class Edit>
    void Connect(QAction* item, Edit edit);
    template <class Edit>
    std::function<void(int)> Chosen(Edit edit);

    WendSetupRules rules_;
    int* handlerDepth_;
    const common::options::OptionsRecord* options_;
};

}  // namespace screens::wend
