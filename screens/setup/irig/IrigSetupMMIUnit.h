#pragma once

// The "IRIG" page of the card setup window: the IRIG generator panel (on the
// card's first channel only) with its code buttons and menu, the reader
// panel with its menu, "Load Irig", the frame-lock panel and the bit
// synchronizer's status. A skin over IrigSetupRules; GUI thread only.

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <vector>

#include "screens/setup/irig/IrigSetupRules.h"
#include "screens/setup/panels/DevicePanels.h"
#include "screens/setup/panels/SetupPage.h"

namespace screens::irig {

class TIrigSetupMMIForm : public QWidget, public panels::SetupPage {
  public:
    TIrigSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                      IrigPageEnvironment environment, int* handlerDepth,
                      const common::options::OptionsRecord* options);

    // SetupPage
    QWidget* Widget() override { return this; }
    void RefreshPanel() override { RefreshIrigPanel(); }
    void ColourStep() override;
    void UpdateStatus(const streamcards::SetupStatusSnapshot& status) override;
    void Accept() override { ButtonLoadIrigClick(); }
    bool ChangedSinceSave() const override { return rules_.ChangedSinceSave(); }
    void SetChangedSinceSave(bool changed) override { rules_.SetChangedSinceSave(changed); }
    bool NotLoaded() const override { return rules_.NotLoaded(); }
    void SetNotLoaded(bool notLoaded) override { rules_.SetNotLoaded(notLoaded); }
    void FocusFirstControl() override { ButtonLoadIrig->setFocus(); }

    void RefreshIrigPanel();
    IrigSetupRules& Rules() { return rules_; }

    void ButtonLoadIrigClick();
    void RadioGeneratorClick(std::uint32_t code);

    QPushButton* ButtonLoadIrig;
    QLabel* LabelSettingsNotLoaded;
    panels::ValuePanel *PanelGenerator, *PanelReader, *PanelBsStatus;
    QRadioButton *RadioIrigA, *RadioIrigB, *RadioIrigG;
    QLabel *LabelGeneratorTrack, *LabelTime, *LabelStatus, *LabelCode, *LabelSource, *LabelFlywheel,
        *LabelReaderTrack, *LabelBsStatus;
    panels::PanelLamp* ShapeBsStatus;
    panels::ClockPanel* PanelFrameLock;
    QMenu *MenuGenerator, *MenuReader;
    std::vector<QAction*> GeneratorTrackItems, ReaderCodeItems, ReaderTrackItems;
    QAction *ItemInternal, *ItemExternal, *ItemFlywheel, *ItemReaderSeedSpecified,
        *ItemReaderSeedCpu, *ItemGeneratorSeedSpecified, *ItemGeneratorSeedCpu;

  private:
    void BuildPanels();
    void BuildMenus();
    template <class Edit>
    void Connect(QAction* item, Edit edit, bool refresh = true);

    IrigSetupRules rules_;
    int* handlerDepth_;
    const common::options::OptionsRecord* options_;
    bool refreshing_ = false;
};

}  // namespace screens::irig
