/*
 * Builds the page's widgets and menu, and keeps them in step with WendSetupRules, which holds the
 * decisions. An operator's edit goes from a menu item to a rule, and RefreshWendPanel then redraws
 * the setup side from the view the rules return. Live status takes a separate path through
 * UpdateStatus and does not touch the setup labels. The panels must be built before the menu,
 * which hooks onto PanelSetup, and both before the first refresh, which writes to nearly all of
 * them.
 */
#include "screens/setup/wend/WendSetupMMIUnit.h"

#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"
#include "setup/CodeNames.h"

namespace screens::wend {
namespace {

constexpr int kLampSize = 14;

// Setting a style sheet makes Qt restyle the widget even when the text is the same. As each status
// update comes through here, the sheet is set only when the colour has changed.
void PaintBar(QProgressBar* bar, std::uint32_t colour) {
    const QString sheet =
        QString("QProgressBar::chunk { background: %1; }").arg(panels::ColourOf(colour).name());
    if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
}

}  // namespace

// handlerDepth and options are kept as plain pointers and not owned, so both must outlive the
// form. The child widgets are owned by their Qt parents and need no deleting here.
TWendSetupMMIForm::TWendSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                                     WendPageEnvironment environment, int* handlerDepth,
                                     const common::options::OptionsRecord* options)
    : QWidget(parent),
      rules_(cards, std::move(environment)),
      handlerDepth_(handlerDepth),
      options_(options) {
    setObjectName("WendSetupMMIForm");
    setAutoFillBackground(true);
    BuildPanels();
    BuildMenu();
    // Both flags are cleared before the first refresh, so the page opens without the "Settings Not
    // Loaded" label and building it does not mark the setup as edited.
    rules_.SetChangedSinceSave(false);
    rules_.SetNotLoaded(false);
    RefreshWendPanel();
}

void TWendSetupMMIForm::BuildPanels() {
    PanelSetup = new panels::ValuePanel(this, "Demod/Bitsync", QRect(5, 5, 260, 190));
    PanelSetup->setObjectName("PanelSetup");
    PanelSetup->setToolTip("Right click to set up the bitsync");
    LabelBitRate = PanelSetup->AddRow("Bit Rate", "LabelBitRate");
    LabelLoopBw = PanelSetup->AddRow("Bitsync Loop Bw", "LabelLoopBw");
    LabelDemodFormat = PanelSetup->AddRow("Demod Format", "LabelDemodFormat");
    LabelFmDemodIndex = PanelSetup->AddRow("FM Demod Index", "LabelFmDemodIndex");
    // LastCaption refers to the row just added, so it has to be taken before the next AddRow. The
    // caption is kept because it is hidden together with its value.
    LabelFmCaption = PanelSetup->LastCaption();
    LabelClockPolarity = PanelSetup->AddRow("Clock Polarity", "LabelClockPolarity");
    LabelDataPolarity = PanelSetup->AddRow("Data Polarity", "LabelDataPolarity");
    LabelDerandomizer = PanelSetup->AddRow("Derandomizer", "LabelDerandomizer");
    LabelInputCode = PanelSetup->AddRow("Input Code", "LabelInputCode");
    LabelOutputCode = PanelSetup->AddRow("Output Code", "LabelOutputCode");

    ButtonLoad = new QPushButton("Load Demod/Bitsync", this);
    ButtonLoad->setObjectName("ButtonLoad");
    ButtonLoad->setToolTip("Load the bitsync with setup info.");
    ButtonLoad->setGeometry(5, 205, 140, 28);
    connect(ButtonLoad, &QPushButton::clicked, this, [this] {
        // The scope is opened here and not inside ButtonLoadClick, so Accept(), which calls that
        // method directly, runs the same load without it.
        const panels::HandlerScope scope(handlerDepth_);
        ButtonLoadClick();
    });
    LabelSettingsNotLoaded = new QLabel("Settings Not Loaded", this);
    LabelSettingsNotLoaded->setObjectName("LabelSettingsNotLoaded");
    LabelSettingsNotLoaded->setGeometry(150, 210, 130, 18);
    panels::PaintWidget(LabelSettingsNotLoaded, panels::kNavy, panels::kRed);

    PanelFrameLock = new panels::ClockPanel(this, "Frame Lock", QRect(5, 245, 260, 95));
    PanelFrameLock->setObjectName("PanelFrameLock");

    PanelStatus = new panels::ValuePanel(this, "STATUS", QRect(275, 5, 260, 250));
    PanelStatus->setObjectName("PanelStatus");
    LabelClockCount = PanelStatus->AddRow("Clock Count", "LabelClockCount");
    LabelStatusFmIndex = PanelStatus->AddRow("FM Demod Index", "LabelStatusFmIndex");
    LabelStatusFmCaption = PanelStatus->LastCaption();
    LabelQualityNumber = PanelStatus->AddRow("Signal Quality #", "LabelQualityNumber");
    LabelSignalStrength = PanelStatus->AddRow("70 MHz Sig Strength (dBm)", "LabelSignalStrength");
    // Taken after the last AddRow, since the lamps, gauges and slider are all placed below the
    // rows from this one height. A row added later would run into them.
    const int lampTop = PanelStatus->NextRowTop() + 4;
    // Holds the address of the member pointer, so the loop can create each lamp and store it in
    // its own member.
    struct Lamp {
        panels::PanelLamp** lamp;
        const char* hint;
        const char* name;
    };
    const Lamp lamps[] = {{&ShapeQualityGood, "Signal Quality Good", "ShapeQualityGood"},
                          {&ShapeLocked, "Signal Locked", "ShapeLocked"},
                          {&ShapePresent, "Signal Present", "ShapePresent"},
                          {&ShapeSaturation, "Saturation ", "ShapeSaturation"}};
    int left = 10;
    for (const Lamp& lamp : lamps) {
        *lamp.lamp = new panels::PanelLamp(PanelStatus, kLampSize);
        (*lamp.lamp)->setObjectName(lamp.name);
        (*lamp.lamp)->setToolTip(lamp.hint);
        (*lamp.lamp)->move(left, lampTop);
        // Lamps of 14 pixels with gaps of 12 stand at 10, 36, 62 and 88.
        left += kLampSize + 12;
    }
    GaugeQuality = new QProgressBar(PanelStatus);
    GaugeQuality->setObjectName("GaugeQuality");
    // Matches the 0 to 255 clamp in ComputeWendStatusView. QProgressBar ignores a value outside
    // its range and would keep showing the old one, so range and clamp must change together.
    GaugeQuality->setRange(0, 255);
    GaugeQuality->setGeometry(10, lampTop + 24, 240, 16);
    GaugeStrength = new QProgressBar(PanelStatus);
    GaugeStrength->setObjectName("GaugeStrength");
    // In whole dBm, with the same bounds as the strength clamp in ComputeWendStatusView.
    GaugeStrength->setRange(-50, 0);
    GaugeStrength->setGeometry(10, lampTop + 46, 240, 16);
    // A percentage of -50 .. 0 dBm says nothing: the bars show no text.
    GaugeQuality->setTextVisible(false);
    GaugeStrength->setTextVisible(false);
    SliderIndex = new QSlider(Qt::Horizontal, PanelStatus);
    SliderIndex->setObjectName("SliderIndex");
    // The ends are the places SliderPosition gives for FM index 2 and 12. The slider is disabled
    // because it only displays the index in use; setValue still moves it.
    SliderIndex->setRange(60, 80);
    SliderIndex->setEnabled(false);
    SliderIndex->setGeometry(10, lampTop + 68, 240, 20);
}

// The edit is captured by value because it runs long after this call has returned. The refresh
// follows even when the edit changed nothing, which sets the item's tick back to what the record
// says.
template <class Edit>
void TWendSetupMMIForm::Connect(QAction* item, Edit edit) {
    connect(item, &QAction::triggered, this, [this, edit] {
        const panels::HandlerScope scope(handlerDepth_);
        edit();
        RefreshWendPanel();
    });
}

// Makes the callback for a submenu whose items carry an index; edit is a WendSetupRules method
// taking that index. The callback holds `this`, so it must not be called once the form is gone.
template <class Edit>
std::function<void(int)> TWendSetupMMIForm::Chosen(Edit edit) {
    return [this, edit](int index) {
        const panels::HandlerScope scope(handlerDepth_);
        (rules_.*edit)(index);
        RefreshWendPanel();
    };
}

void TWendSetupMMIForm::BuildMenu() {
    MenuSetup = new QMenu(this);
    MenuSetup->setObjectName("MenuSetup");
    ItemBitRate = MenuSetup->addAction("Bit Rate");
    ItemBitRate->setObjectName("ItemBitRate");
    // Connected by hand because MenuBitRateClick refreshes by itself; going through Connect would
    // refresh twice. Reset below is connected the same way.
    connect(ItemBitRate, &QAction::triggered, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        MenuBitRateClick();
    });
    // An item's index is its place in the name table and is stored in the record as it is. The
    // table given here must therefore be the one the Choose method checks against.
    InputCodeItems =
        panels::AddIndexedSubmenu(MenuSetup, "Input Code", setup::kPcmCodeNames, "ItemInputCode",
                                  Chosen(&WendSetupRules::ChooseInputCode));
    // Output codes use the short table, as ChooseOutputCode does, so an index here must not be
    // looked up in the input code names.
    OutputCodeItems =
        panels::AddIndexedSubmenu(MenuSetup, "Output Code", setup::kShortPcmCodeNames,
                                  "ItemOutputCode", Chosen(&WendSetupRules::ChooseOutputCode));
    LoopBwItems =
        panels::AddIndexedSubmenu(MenuSetup, "Bitsync Loop Bw", setup::kWendLoopBandwidthNames,
                                  "ItemLoopBw", Chosen(&WendSetupRules::ChooseLoopBandwidth));
    DemodFormatItems =
        panels::AddIndexedSubmenu(MenuSetup, "Demod Format", setup::kWendDemodTypeNames,
                                  "ItemDemodFormat", Chosen(&WendSetupRules::ChooseDemodFormat));
    FmDemodIndexItems =
        panels::AddIndexedSubmenu(MenuSetup, "FM Demod Index", setup::kWendFmDemodIndexNames,
                                  "ItemFmIndex", Chosen(&WendSetupRules::ChooseFmDemodIndex));
    // Ties each checkable item to a rule without an argument; the rule flips the stored flag
    // itself and is not told the item's new tick.
    struct Toggle {
        QAction** item;
        const char* text;
        const char* name;
        void (WendSetupRules::*toggle)();
    };
    const Toggle toggles[] = {
        {&ItemClockInverted, "Clock Polarity Inverted", "ItemClockInverted",
         &WendSetupRules::ToggleClockPolarity},
        {&ItemDataInverted, "Data Polarity Inverted", "ItemDataInverted",
         &WendSetupRules::ToggleDataPolarity},
        {&ItemDerandomizer, "Derandomizer On", "ItemDerandomizer",
         &WendSetupRules::ToggleDerandomizer},
    };
    for (const Toggle& toggle : toggles) {
        *toggle.item = MenuSetup->addAction(toggle.text);
        (*toggle.item)->setObjectName(toggle.name);
        (*toggle.item)->setCheckable(true);
        // The entry is copied into the lambda, since the toggles array is gone when BuildMenu
        // returns and the item may be clicked at any later time.
        Connect(*toggle.item, [this, toggle] { (rules_.*toggle.toggle)(); });
    }
    MenuSetup->addSeparator();
    ItemReset = MenuSetup->addAction("Reset");
    ItemReset->setObjectName("ItemReset");
    connect(ItemReset, &QAction::triggered, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        MenuResetClick();
    });
    // The signal gives the point in PanelSetup's own coordinates, while popup wants screen
    // coordinates. popup returns at once and does not wait for a choice.
    connect(PanelSetup, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuSetup->popup(PanelSetup->mapToGlobal(at)); });
}

void TWendSetupMMIForm::RefreshWendPanel() {
    // One view is taken for the whole redraw, so labels, ticks and visibility agree with each
    // other.
    const WendSetupView view = rules_.Refresh();
    panels::SetText(LabelBitRate, view.bitRate);
    panels::SetText(LabelLoopBw, view.loopBandwidth);
    panels::SetText(LabelDemodFormat, view.demodFormat);
    panels::SetText(LabelFmDemodIndex, view.fmDemodIndex);
    panels::SetText(LabelClockPolarity, view.clockPolarity);
    panels::SetText(LabelDataPolarity, view.dataPolarity);
    panels::SetText(LabelDerandomizer, view.derandomizer);
    panels::SetText(LabelInputCode, view.inputCode);
    panels::SetText(LabelOutputCode, view.outputCode);
    panels::CheckOnly(InputCodeItems, view.inputCodeItem);
    panels::CheckOnly(OutputCodeItems, view.outputCodeItem);
    panels::CheckOnly(LoopBwItems, view.loopBandwidthItem);
    panels::CheckOnly(DemodFormatItems, view.demodFormatItem);
    panels::CheckOnly(FmDemodIndexItems, view.fmDemodIndexItem);
    // Qt flips a checkable item on a click by itself; this puts the record's value back in charge.
    // setChecked does not emit triggered, so it cannot start another edit.
    ItemClockInverted->setChecked(view.clockInverted);
    ItemDataInverted->setChecked(view.dataInverted);
    ItemDerandomizer->setChecked(view.derandomizerOn);
    // The setup's demod format decides this for both panels, so the index in the status panel is
    // hidden too, whatever the receiver reports.
    for (QLabel* label :
         {LabelFmDemodIndex, LabelFmCaption, LabelStatusFmIndex, LabelStatusFmCaption}) {
        label->setVisible(view.fmDemodIndexVisible);
    }
    ColourStep();
    LabelSettingsNotLoaded->setVisible(view.settingsNotLoadedVisible);
}

void TWendSetupMMIForm::ColourStep() {
    // Looked up on each refresh, so changed colour options show at the next one. The setup panel
    // takes the setup colours and the other two the status colours.
    const common::options::ColourBlock& colours = panels::SetupColours(options_);
    panels::PaintWidget(this, static_cast<std::uint32_t>(colours.DeviceSetup.Background),
                        static_cast<std::uint32_t>(colours.DeviceSetup.Label));
    PanelSetup->ApplyColours(colours.DeviceSetup);
    PanelFrameLock->ApplyColours(colours.DeviceStatus);
    PanelStatus->ApplyColours(colours.DeviceStatus);
}

void TWendSetupMMIForm::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    // A hidden page drops the update and stores nothing, so once shown it keeps its former values
    // until the next status arrives.
    if (!isVisible()) return;
    PanelFrameLock->Show(status);
    const WendStatusView view = ComputeWendStatusView(status.wend);
    panels::SetText(LabelClockCount, view.clockCount);
    panels::SetText(LabelStatusFmIndex, view.fmDemodIndex);
    panels::SetText(LabelQualityNumber, view.qualityNumber);
    panels::SetText(LabelSignalStrength, view.signalStrength);
    ShapeQualityGood->SetColour(view.qualityGoodLamp);
    ShapeLocked->SetColour(view.lockedLamp);
    ShapePresent->SetColour(view.presentLamp);
    ShapeSaturation->setVisible(view.saturationVisible);
    ShapeSaturation->SetColour(view.saturationLamp);
    // The view's gauge values are already clamped to the ranges set in BuildPanels, so a strong or
    // weak signal pins the bar at its end.
    GaugeQuality->setValue(view.qualityGauge);
    PaintBar(GaugeQuality, view.qualityColour);
    GaugeStrength->setValue(view.strengthGauge);
    PaintBar(GaugeStrength, view.strengthColour);
    SliderIndex->setValue(view.slider);
}

void TWendSetupMMIForm::ButtonLoadClick() {
    // Accept clears the not-loaded flag, and the refresh after it is what hides the label.
    rules_.Accept();
    RefreshWendPanel();
}

void TWendSetupMMIForm::MenuResetClick() {
    // Unlike a load, a reset leaves the not-loaded and changed flags alone, so the label stays if
    // it was showing.
    rules_.Reset();
    RefreshWendPanel();
}

void TWendSetupMMIForm::MenuBitRateClick() {
    // The answer is not needed: after a cancelled prompt the refresh just draws the same values
    // again.
    rules_.EditBitRate();
    RefreshWendPanel();
}

}  // namespace screens::wend
