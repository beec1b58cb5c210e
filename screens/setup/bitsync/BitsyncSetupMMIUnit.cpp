/*
 * Shows a bit synchronizer's setup, status and link analysis, and turns the operator's clicks into
 * calls on rules_, which holds the state. An edit goes from a widget to rules_, and
 * RefreshBitsyncPanel writes the resulting view back. UpdateStatus is the other path: a tick fills
 * lamps and bars and, with the extended panel open, shows what the poll thread read and signals it
 * again. The worker's results come back through results_ and wait until no box is open and no
 * handler runs. A closed poll is handed to that worker; a new one starts only after it has ended.
 */
#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>
#include <span>

#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PageWorkWait.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::bitsync {
namespace {

constexpr int kLampSize = 14;
constexpr int kBarWidth = 14;
constexpr int kBarBottom = 104;  // a bar of p percent stands from 104 - p to 104
constexpr int kExtendedLeft = 265;
constexpr int kBoxRetryMs = 50;

// One pixel stands for one percent, and the top moves up as the height grows: 30 percent gives top
// 74 and height 30, so the foot stays at 104. The left edge is the one MakeBar gave. A value above
// 104 would start above the panel's top.
void PlaceBar(QFrame* bar, const PercentBar& value, std::uint32_t colour) {
    bar->setGeometry(bar->x(), kBarBottom - value.percent, kBarWidth, value.percent);
    bar->setToolTip(QString::fromStdString(value.hint));
    panels::PaintWidget(bar, colour, colour);
}

QFrame* MakeBar(QWidget* parent, int left) {
    auto* bar = new QFrame(parent);
    // A plain frame does not fill its own area; with this set, Qt fills it with the palette's
    // background colour. The bar has no height until PlaceBar gives it one.
    bar->setAutoFillBackground(true);
    bar->setGeometry(left, kBarBottom, kBarWidth, 0);
    return bar;
}

// A panel of percentage bars side by side over two captions, with its value label.
panels::ValuePanel* MakeBarPanel(QWidget* parent, const QRect& place, const char* name,
                                 const char* hint, std::span<QFrame*> bars,
                                 std::array<const char*, 2> captions, QLabel*& value,
                                 int valueLeft) {
    auto* panel = new panels::ValuePanel(parent, "", place);
    panel->setObjectName(name);
    panel->setToolTip(hint);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Bars are 18 pixels apart: the first two stand at 10 and 28, and the second ends before
        // 42, clear of the density value at 55. More bars need a larger valueLeft from the caller.
        bars[i] = MakeBar(panel, 10 + static_cast<int>(i) * (kBarWidth + 4));
    }
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* caption = new QLabel(captions[i], panel);
        caption->move(10, kBarBottom + 4 + 16 * static_cast<int>(i));
    }
    value = new QLabel(panel);
    value->setGeometry(valueLeft, 40, 50, 16);
    return panel;
}

}  // namespace

// WithWorker reads worker_ while rules_ is being built, so worker_ must be initialised first; the
// order of the members in the class decides that, not the order of this list. In the body,
// BuildMenus connects to PanelSetup and PanelExtended and so follows both panel builders, and the
// first refresh touches labels, boxes and menu items, so it follows all three.
TBitsyncSetupMMIForm::TBitsyncSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                                           BitsyncPageEnvironment environment, int* handlerDepth,
                                           const common::options::OptionsRecord* options)
    : QWidget(parent),
      handlerDepth_(handlerDepth),
      worker_(std::make_unique<panels::PageWorker>([this](std::function<void()> done) {
          core::PostCallToGui(&results_,
                              [this, done = std::move(done)] { RunWhenNoBox(std::move(done)); });
      })),
      rules_(cards, WithWorker(std::move(environment))),
      options_(options) {
    setObjectName("BitsyncSetupMMIForm");
    setAutoFillBackground(true);
    BuildPanels();
    BuildExtendedPanel();
    BuildMenus();
    // The density panel is shown or hidden by the device here and nowhere else in the form;
    // ApplyStatus only fills it.
    PanelDensity->setVisible(rules_.Device().DensityView());
    // Unchecked, and its click runs: the bit synchronizer is loaded with BER
    // testing and forced errors off.
    CheckBoxViewExtended->setChecked(false);
    CheckBoxViewExtendedClick();
    // The click above has already refreshed the panel. The two flags are cleared after it, and a
    // second refresh is needed for the "Settings Not Loaded" label to follow them.
    rules_.SetChangedSinceSave(false);
    rules_.SetNotLoaded(false);
    RefreshBitsyncPanel();
}

// Both threads work on rules_, so they must end here, while the members still exist. Dropping
// poll_ joins its thread. A poll retired earlier belongs to a task of worker_ instead, which is
// why the worker has to go before rules_ does.
TBitsyncSetupMMIForm::~TBitsyncSetupMMIForm() {
    poll_.reset();
    // A command in hand finishes; the queued ones are dropped.
    worker_.reset();
}

// Runs during member initialisation, before any widget is built. It may store the pointer and the
// callback but must not call the callback: RefreshBitsyncPanel writes to widgets that only the
// constructor's body creates.
BitsyncPageEnvironment TBitsyncSetupMMIForm::WithWorker(BitsyncPageEnvironment environment) {
    environment.runner = worker_.get();
    environment.cardCommandDone = [this] { RefreshBitsyncPanel(); };
    return environment;
}

// Holds back a worker's result while a modal box is open or a handler is on the stack, since
// either may be spinning an event loop in the middle of an edit that the result would change. It
// looks again every 50 ms until both are clear. A null handlerDepth_ counts as no handler running.
void TBitsyncSetupMMIForm::RunWhenNoBox(std::function<void()> done) {
    const bool handlerRuns = handlerDepth_ != nullptr && *handlerDepth_ > 0;
    if (QApplication::activeModalWidget() != nullptr || handlerRuns) {
        // results_ is the timer's context object: once it is destroyed, Qt drops the pending
        // retry, so it cannot call into a form that has gone.
        QTimer::singleShot(kBoxRetryMs, &results_,
                           [this, done = std::move(done)] { RunWhenNoBox(done); });
        return;
    }
    done();
}

void TBitsyncSetupMMIForm::BuildPanels() {
    PanelBsStatus = new panels::ValuePanel(this, "", QRect(5, 5, 255, 40));
    PanelBsStatus->setObjectName("PanelBsStatus");
    LabelBsStatus = PanelBsStatus->AddRow("B/S Status", "LabelBsStatus");
    ShapeBsStatus = panels::LampBefore(LabelBsStatus, kLampSize);

    PanelSetup = new panels::ValuePanel(this, "Bitsync", QRect(5, 50, 255, 150));
    PanelSetup->setObjectName("PanelSetup");
    PanelSetup->setToolTip("Right click to set up the bitsync");
    LabelBitRate = PanelSetup->AddRow("Bit Rate", "LabelBitRate");
    LabelInputSource = PanelSetup->AddRow("Input Source", "LabelInputSource");
    LabelInputCode = PanelSetup->AddRow("Input Code", "LabelInputCode");
    LabelLoopWidth = PanelSetup->AddRow("Loop Width", "LabelLoopWidth");
    LabelFilterMethod = PanelSetup->AddRow("Filter Method", "LabelFilterMethod");
    LabelOutputCode = PanelSetup->AddRow("Output Code", "LabelOutputCode");
    CheckBox90Deg = new QCheckBox("90 Deg Clk Out", PanelSetup);
    CheckBox90Deg->setObjectName("CheckBox90Deg");
    // The next row's top is asked for after the rows above are added, so the box lands below them.
    // A new row belongs before this line.
    CheckBox90Deg->move(8, PanelSetup->NextRowTop());
    // clicked, unlike toggled, is not emitted by setChecked, so a refresh that sets the box does
    // not come back as an edit. The scope covers the whole handler and uses the same counter that
    // RunWhenNoBox tests.
    connect(CheckBox90Deg, &QCheckBox::clicked, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        CheckBox90DegClick();
    });

    PanelClock = new panels::ClockPanel(this, "Frame Lock", QRect(5, 205, 255, 95));
    PanelClock->setObjectName("PanelClock");

    ButtonLoadBitsync = new QPushButton("Load Bitsync", this);
    ButtonLoadBitsync->setObjectName("ButtonLoadBitsync");
    ButtonLoadBitsync->setToolTip("Load the bitsync with setup info.");
    ButtonLoadBitsync->setGeometry(5, 310, 100, 28);
    connect(ButtonLoadBitsync, &QPushButton::clicked, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        ButtonLoadBitsyncClick();
    });
    LabelSettingsNotLoaded = new QLabel("Settings Not Loaded", this);
    LabelSettingsNotLoaded->setObjectName("LabelSettingsNotLoaded");
    LabelSettingsNotLoaded->setGeometry(112, 315, 140, 18);
    panels::PaintWidget(LabelSettingsNotLoaded, panels::kNavy, panels::kRed);
    CheckBoxViewExtended = new QCheckBox("View Extended Functions", this);
    CheckBoxViewExtended->setObjectName("CheckBoxViewExtended");
    CheckBoxViewExtended->setGeometry(5, 345, 200, 20);
    connect(CheckBoxViewExtended, &QCheckBox::clicked, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        CheckBoxViewExtendedClick();
    });

    PanelConfidence = MakeBarPanel(this, QRect(kExtendedLeft, 5, 150, 150), "PanelConfidence",
                                   "Confidence Level Sums", ConfidenceBars,
                                   {"Confidence", "Detector"}, LabelConfidence, 100);
    LabelConfidence->setObjectName("LabelConfidence");
    PanelDensity =
        MakeBarPanel(this, QRect(kExtendedLeft + 155, 5, 110, 150), "PanelDensity", "Bit Density",
                     DensityBars, {"Density", "Transition"}, LabelDensity, 55);
    LabelDensity->setObjectName("LabelDensity");

    PanelFsp = new panels::ValuePanel(this, "", QRect(kExtendedLeft, 160, 150, 70));
    PanelFsp->setObjectName("PanelFsp");
    LabelFspCount = PanelFsp->AddRow("FSP Count", "LabelFspCount");
    ButtonFspMode = new QPushButton("FSP Mode", PanelFsp);
    ButtonFspMode->setObjectName("ButtonFspMode");
    ButtonFspMode->setCheckable(true);
    ButtonFspMode->setGeometry(8, PanelFsp->NextRowTop(), 90, 24);
    connect(ButtonFspMode, &QPushButton::clicked, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        ButtonFspModeClick();
    });
}

// The place of a hint in the list is the index of its lamp, and ApplyLinkAnalysis colours lamps by
// index, so reordering hints gives lamps the wrong meaning. Lamps are 20 pixels apart from 8: the
// seventh starts at 128 and ends at 142, inside a panel 160 wide. Qt parents own the panel and
// lamps; the group only points to them.
LampGroup TBitsyncSetupMMIForm::MakeLampGroup(QWidget* parent, const QString& title,
                                              const QRect& place,
                                              std::initializer_list<const char*> hints) {
    LampGroup group;
    group.panel = new panels::ValuePanel(parent, title, place);
    int left = 8;
    for (const char* hint : hints) {
        auto* lamp = new panels::PanelLamp(group.panel, kLampSize);
        lamp->setToolTip(hint);
        lamp->move(left, 20);
        left += kLampSize + 6;
        group.lamps.push_back(lamp);
    }
    return group;
}

void TBitsyncSetupMMIForm::BuildExtendedPanel() {
    // Starts at the same left edge as the confidence, density and FSP panels and is created after
    // them, so Qt stacks it on top. Being 460 by 470 and filled, it covers all three while it is
    // shown. Building it earlier would let them show through.
    PanelExtended = new QWidget(this);
    PanelExtended->setObjectName("PanelExtended");
    PanelExtended->setGeometry(kExtendedLeft, 0, 460, 470);
    PanelExtended->setAutoFillBackground(true);
    PanelExtended->setContextMenuPolicy(Qt::CustomContextMenu);
    LedRow = MakeLampGroup(PanelExtended, "", QRect(0, 5, 160, 40),
                           {"Bitsync Status", "Input Signal Above Threshold", "PLL Lock",
                            "Input Quality Above Threshold", "PRN Correlator Locked",
                            "PRN Correlator History", "Error Count Overflow"});
    PanelBer = new panels::ValuePanel(PanelExtended, "", QRect(165, 5, 290, 75));
    PanelBer->setObjectName("PanelBer");
    PanelBer->setToolTip("Right click to change ber functions");
    PanelBer->setContextMenuPolicy(Qt::NoContextMenu);  // the extended panel's menu opens
    LabelPrnPattern = PanelBer->AddRow("PRN Pattern", "LabelPrnPattern");
    // LastCaption is read straight after its own row is added, before another row takes its place.
    // The caption is kept because the refresh hides it together with its value label.
    CaptionPrnPattern = PanelBer->LastCaption();
    LabelPatternSource = PanelBer->AddRow("Pattern Source", "LabelPatternSource");
    LabelForcedError = PanelBer->AddRow("Forced Error", "LabelForcedError");
    CaptionForcedError = PanelBer->LastCaption();

    LedPowerMon = MakeLampGroup(PanelExtended, "Power Mon", QRect(0, 85, 160, 42),
                                {"VCC (5 VDC)", "+ 12 VDC", "- 12 VDC", "+5VDC (Analog Ref)",
                                 "-5VDC (Analog Ref)", "+3.3 VDC"});
    LedPcmGen = MakeLampGroup(PanelExtended, "PCM GEN", QRect(0, 130, 160, 42),
                              {"Symbol Tracker", "Offset Frequency", "Es/No Within Range",
                               "Signal Within Range", "Link Analysis Active"});
    LedCommunications =
        MakeLampGroup(PanelExtended, "Communications", QRect(0, 175, 160, 42),
                      {"Protocol Error", "Syntax Error", "Semantic Error", "Overflow"});
    LedBit = MakeLampGroup(PanelExtended, "BIT", QRect(0, 220, 160, 42),
                           {"Overall Health Flag", "Power-Up BIT Error", "Hardware Error",
                            "Serial Error", "Power Source Error", "Synchronization Flag"});
    auto* versionCaption = new QLabel("SW Version", PanelExtended);
    versionCaption->move(5, 270);
    LabelSwVersion = new QLabel(PanelExtended);
    LabelSwVersion->setObjectName("LabelSwVersion");
    LabelSwVersion->setGeometry(80, 270, 60, 16);

    // This order is shared by index with the list in RefreshBitsyncPanel and the OutputBoxes built
    // in CheckBoxOutputsClick: 0 and 1 are the PCM outputs, 2 and 3 the tape, 4 the auto test.
    // Change all three together, and keep a caption for each entry of CheckBoxOutputs, since the
    // loop runs to that array's size.
    const char* boxes[] = {"Disable PCM Outputs @ Unlock", "Disable PCM Outputs @ EsNo < 5dB",
                           "Disable Tape Out @ Unlock", "Disable Tape Out @ EsNo < 5dB",
                           "Enable Startup Auto Test"};
    for (std::size_t i = 0; i < CheckBoxOutputs.size(); ++i) {
        CheckBoxOutputs[i] = new QCheckBox(boxes[i], PanelExtended);
        CheckBoxOutputs[i]->setObjectName(QString("CheckBoxOutput") + QString::number(i));
        CheckBoxOutputs[i]->setGeometry(0, 295 + static_cast<int>(i) * 20, 240, 18);
        connect(CheckBoxOutputs[i], &QCheckBox::clicked, this, [this] {
            const panels::HandlerScope scope(handlerDepth_);
            CheckBoxOutputsClick();
        });
    }

    PanelLinkAnalysis = new panels::ValuePanel(PanelExtended, "", QRect(165, 85, 290, 150));
    PanelLinkAnalysis->setObjectName("PanelLinkAnalysis");
    PanelLinkAnalysis->setToolTip("Link Analysis Data");
    // As with PanelBer, a right click here passes to the extended panel and opens its menu.
    PanelLinkAnalysis->setContextMenuPolicy(Qt::NoContextMenu);
    LabelLaBitRate = PanelLinkAnalysis->AddRow("Bit Rate", "LabelLaBitRate");
    LabelLaErrorCount = PanelLinkAnalysis->AddRow("Error Count", "LabelLaErrorCount");
    CaptionLaErrorCount = PanelLinkAnalysis->LastCaption();
    LabelLaClockCount = PanelLinkAnalysis->AddRow("Clock Count", "LabelLaClockCount");
    LabelLaOffset = PanelLinkAnalysis->AddRow("Offset Freq (Hz)", "LabelLaOffset");
    LabelLaAgc = PanelLinkAnalysis->AddRow("AGC Threshold (V)", "LabelLaAgc");
    ShapeSignalVoltage = panels::LampBefore(LabelLaAgc, kLampSize);
    ShapeSignalVoltage->setObjectName("ShapeSignalVoltage");
    LabelLaEsNo = PanelLinkAnalysis->AddRow("Es/No (dB)", "LabelLaEsNo");
    LabelLaBer = PanelLinkAnalysis->AddRow("BER", "LabelLaBer");
    CaptionLaBer = PanelLinkAnalysis->LastCaption();
}

// Wires a menu item to an edit that is followed by a refresh. The refresh also mends the check
// marks: Qt toggles a checkable item before triggered is emitted, so choosing "Internal" while it
// is already checked clears its mark, and the refresh sets it again from the pattern source in
// rules_.
template <class Edit>
void TBitsyncSetupMMIForm::Connect(QAction* item, Edit edit) {
    connect(item, &QAction::triggered, this, [this, edit] {
        const panels::HandlerScope scope(handlerDepth_);
        edit();
        RefreshBitsyncPanel();
    });
}

void TBitsyncSetupMMIForm::BuildMenus() {
    MenuSetup = new QMenu(this);
    MenuSetup->setObjectName("MenuSetup");
    ItemBitRate = MenuSetup->addAction("Bit Rate ");
    ItemBitRate->setObjectName("ItemBitRate");
    // Not wired through Connect, because MenuBitRateClick refreshes by itself and Connect would do
    // it a second time.
    connect(ItemBitRate, &QAction::triggered, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        MenuBitRateClick();
    });
    // Turns a member function of the rules into a submenu handler: the index of the chosen item
    // goes straight to it, then the panel is refreshed. The order of names in a submenu is
    // therefore the meaning of the index.
    const auto chosen = [this](void (BitsyncSetupRules::*choose)(int)) {
        return [this, choose](int index) {
            const panels::HandlerScope scope(handlerDepth_);
            (rules_.*choose)(index);
            RefreshBitsyncPanel();
        };
    };
    // The view is taken directly from rules_ only for its captions; RefreshBitsyncPanel cannot run
    // yet, as the items it checks are still to be made. The source names are views and not copies,
    // so this local has to live until the submenu is built.
    const BitsyncSetupView captions = rules_.Refresh();
    std::array<std::string_view, 12> sourceNames;
    for (std::size_t i = 0; i < sourceNames.size(); ++i) {
        sourceNames[i] = captions.inputSourceCaptions[i];
    }
    InputSourceItems =
        panels::AddIndexedSubmenu(MenuSetup, "Input Source", sourceNames, "SubMenuInputSource",
                                  chosen(&BitsyncSetupRules::ChooseInputSource));
    InputCodeItems =
        panels::AddIndexedSubmenu(MenuSetup, "Input Code", setup::kPcmCodeNames, "SubMenuInputCode",
                                  chosen(&BitsyncSetupRules::ChooseInputCode));
    LoopBandwidthItems = panels::AddIndexedSubmenu(
        MenuSetup, "Loop Bandwidth", setup::kLoopBandwidthNamesB, "SubMenuLoopBandwidth",
        chosen(&BitsyncSetupRules::ChooseLoopBandwidth));
    ItemUseFilter = MenuSetup->addAction("Use Filter");
    ItemUseFilter->setObjectName("ItemUseFilter");
    ItemUseFilter->setCheckable(true);
    Connect(ItemUseFilter, [this] { rules_.ToggleUseFilter(); });
    OutputCodeItems = panels::AddIndexedSubmenu(MenuSetup, "Output Code", setup::kShortPcmCodeNames,
                                                "SubMenuOutputCode",
                                                chosen(&BitsyncSetupRules::ChooseOutputCode));
    MenuSetup->addSeparator();
    ItemQuickReact = MenuSetup->addAction("Quick React Mode");
    ItemQuickReact->setObjectName("ItemQuickReact");
    ItemQuickReact->setCheckable(true);
    Connect(ItemQuickReact, [this] { rules_.ToggleQuickReact(); });
    // The signal gives the position in the panel's own coordinates, while popup wants screen
    // coordinates. popup returns at once, so the chosen item's handler runs later from the event
    // loop.
    connect(PanelSetup, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuSetup->popup(PanelSetup->mapToGlobal(at)); });

    MenuExtended = new QMenu(this);
    MenuExtended->setObjectName("MenuExtended");
    QMenu* source = MenuExtended->addMenu("Pattern Source");
    ItemInternal = source->addAction("Internal");
    ItemExternal = source->addAction("External");
    ItemDisabled = source->addAction("Disabled");
    MenuPrnPattern = MenuExtended->addMenu("PRN Pattern");
    Item11Bit = MenuPrnPattern->addAction("11 Bit");
    Item15Bit = MenuPrnPattern->addAction("15 Bit");
    ItemForcedError = MenuExtended->addAction("Forced Error");
    MenuExtended->addSeparator();
    for (QAction* item :
         {ItemInternal, ItemExternal, ItemDisabled, Item11Bit, Item15Bit, ItemForcedError}) {
        item->setCheckable(true);
    }
    Connect(ItemInternal, [this] { rules_.ChoosePatternSource(PatternSource::Internal); });
    Connect(ItemExternal, [this] { rules_.ChoosePatternSource(PatternSource::External); });
    Connect(ItemDisabled, [this] { rules_.ChoosePatternSource(PatternSource::Disabled); });
    Connect(Item11Bit, [this] { rules_.ChoosePrnPattern(false); });
    Connect(Item15Bit, [this] { rules_.ChoosePrnPattern(true); });
    Connect(ItemForcedError, [this] { rules_.ToggleForcedError(); });
    connect(PanelExtended, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuExtended->popup(PanelExtended->mapToGlobal(at)); });
}

// Writes one view of the rules into the widgets, so that they agree with each other. While
// refreshing_ is set, a nested call returns at once and the output and 90 degree box handlers
// ignore clicks. The flag is cleared by hand further down: a return added in between must clear it
// too, or the panel would never refresh again.
void TBitsyncSetupMMIForm::RefreshBitsyncPanel() {
    if (refreshing_) return;
    refreshing_ = true;
    const BitsyncSetupView view = rules_.Refresh();
    // The extended-view controls.
    const bool boxes[] = {view.outputBoxes.pcmOffAtUnlock, view.outputBoxes.pcmOffAtEsNo,
                          view.outputBoxes.tapeOffAtUnlock, view.outputBoxes.tapeOffAtEsNo,
                          view.outputBoxes.startupAutoTest};
    for (std::size_t i = 0; i < CheckBoxOutputs.size(); ++i) {
        const QSignalBlocker quiet(CheckBoxOutputs[i]);
        CheckBoxOutputs[i]->setChecked(boxes[i]);
    }
    ItemInternal->setChecked(view.patternSource == PatternSource::Internal);
    ItemExternal->setChecked(view.patternSource == PatternSource::External);
    ItemDisabled->setChecked(view.patternSource == PatternSource::Disabled);
    panels::SetText(LabelPatternSource, view.patternSourceText);
    Item11Bit->setChecked(!view.pattern15Bit);
    Item15Bit->setChecked(view.pattern15Bit);
    panels::SetText(LabelPrnPattern, view.prnPatternText);
    ItemForcedError->setChecked(view.forcedError);
    panels::SetText(LabelForcedError, view.forcedErrorText);
    for (QWidget* widget :
         {static_cast<QWidget*>(LabelPrnPattern), static_cast<QWidget*>(CaptionPrnPattern),
          static_cast<QWidget*>(LabelLaErrorCount), static_cast<QWidget*>(CaptionLaErrorCount),
          static_cast<QWidget*>(LabelLaBer), static_cast<QWidget*>(CaptionLaBer)}) {
        widget->setVisible(view.berVisible);
    }
    // A submenu's entry in its parent menu is its menuAction; hiding the QMenu itself would only
    // close the popup.
    MenuPrnPattern->menuAction()->setVisible(view.berVisible);
    for (QWidget* widget :
         {static_cast<QWidget*>(LabelForcedError), static_cast<QWidget*>(CaptionForcedError)}) {
        widget->setVisible(view.forcedErrorVisible);
    }
    ItemForcedError->setVisible(view.forcedErrorVisible);
    // The setup labels and menus.
    panels::SetText(LabelBitRate, view.bitRate);
    panels::SetText(LabelInputSource, view.inputSource);
    panels::SetText(LabelInputCode, view.inputCode);
    panels::SetText(LabelLoopWidth, view.loopWidth);
    panels::SetText(LabelOutputCode, view.outputCode);
    panels::SetText(LabelFilterMethod, view.filterMethod);
    panels::CheckOnly(InputSourceItems, view.inputSourceItem);
    panels::CheckOnly(InputCodeItems, view.inputCodeItem);
    panels::CheckOnly(LoopBandwidthItems, view.loopBandwidthItem);
    panels::CheckOnly(OutputCodeItems, view.outputCodeItem);
    ItemUseFilter->setChecked(view.useFilterChecked);
    ItemQuickReact->setChecked(view.quickReactChecked);
    ItemQuickReact->setEnabled(view.quickReactEnabled);
    {
        const QSignalBlocker quiet(CheckBox90Deg);
        CheckBox90Deg->setChecked(view.do90DegChecked);
    }
    PanelFsp->setVisible(view.fspPanelVisible);
    ButtonFspMode->setChecked(view.fspModeDown);
    panels::SetText(LabelFspCount, view.fspCount);
    refreshing_ = false;
    ColourStep();
    LabelSettingsNotLoaded->setVisible(view.settingsNotLoadedVisible);
}

void TBitsyncSetupMMIForm::ColourStep() {
    // The colours are looked up at each refresh and not kept, so the widgets are painted again
    // from the current set.
    const common::options::ColourBlock& colours = panels::SetupColours(options_);
    const auto background = static_cast<std::uint32_t>(colours.DeviceSetup.Background);
    const auto label = static_cast<std::uint32_t>(colours.DeviceSetup.Label);
    panels::PaintWidget(this, background, label);
    // Adds 16 to the lowest byte, which is red in a 0x00BBGGRR value, so the box stands out a
    // little from the form: 0x00808080 becomes 0x00808090.
    panels::PaintWidget(CheckBoxViewExtended, background + 16, label);
    panels::PaintWidget(PanelExtended, background, label);
    for (panels::ValuePanel* panel : {PanelSetup, PanelConfidence, PanelDensity, PanelFsp, PanelBer,
                                      PanelLinkAnalysis, LedRow.panel, LedPowerMon.panel,
                                      LedPcmGen.panel, LedCommunications.panel, LedBit.panel}) {
        panel->ApplyColours(colours.DeviceSetup);
    }
    // These labels were created directly and not with AddRow, so they are painted one by one, in
    // the data colour on the form's background.
    for (QLabel* value : {LabelConfidence, LabelDensity, LabelSwVersion}) {
        panels::PaintWidget(value, background,
                            static_cast<std::uint32_t>(colours.DeviceSetup.Data));
    }
    PanelClock->ApplyColours(colours.DeviceStatus);
    PanelBsStatus->ApplyColours(colours.DeviceStatus);
}

// The panel needs both a visible box and a check mark. When the device hides the box, the mark
// stays but the rules are told false, so they do not take the view as open. Once the box is
// visible again, the next call opens the panel from the kept mark.
void TBitsyncSetupMMIForm::ApplyExtendedVisibility() {
    const bool boxVisible = rules_.ExtendedBoxVisible();
    CheckBoxViewExtended->setVisible(boxVisible);
    const bool shown = boxVisible && CheckBoxViewExtended->isChecked();
    PanelExtended->setVisible(shown);
    rules_.SetExtendedChecked(shown);
}

// Also called directly by the constructor and CloseExtendedView, because setChecked emits no
// clicked. The rules hear of the click first; visibility and refresh then show what they made of
// it.
void TBitsyncSetupMMIForm::CheckBoxViewExtendedClick() {
    rules_.ViewExtendedClick(CheckBoxViewExtended->isChecked());
    ApplyExtendedVisibility();
    RefreshBitsyncPanel();
}

// The click runs only when the box was checked, so closing a view that is already closed asks for
// no further load. The lines after it run in both cases. The poll is retired last, so that the
// worker gets the load from the click before the wait for the poll.
void TBitsyncSetupMMIForm::CloseExtendedView() {
    if (CheckBoxViewExtended->isChecked()) {
        CheckBoxViewExtended->setChecked(false);
        // Setting the box from here runs no click: the page relies on it.
        CheckBoxViewExtendedClick();
    }
    PanelExtended->hide();
    rules_.SetExtendedChecked(false);
    RetirePoll();
}

// Ends the poll without blocking the window thread. Stop only asks; the join happens in the poll's
// destructor, which the worker runs when it resets the moved pointer. poll_ is empty at once, but
// retiringPolls_ stays above zero until the worker reports back. Hiding the page during a read
// thus leaves poll_ null and the count at 1, and UpdateStatus creates no new poll until the count
// is 0 again. Calling it with no poll does nothing.
void TBitsyncSetupMMIForm::RetirePoll() {
    if (!poll_) return;
    poll_->Stop();
    ++retiringPolls_;
    // Its read in progress may take a second: the worker waits for its end
    // (after the load the hide asked for, which waits for that read too).
    // Never dropped: its reads must be over before another takes the stream.
    worker_->RunToEnd([poll = std::move(poll_)]() mutable { poll.reset(); },
                      [this] { --retiringPolls_; });
}

// The poll is handed to the worker before the wait, so the wait covers its last read as well as
// the queued card commands.
bool TBitsyncSetupMMIForm::FinishCardWork(panels::PageDeadline deadline) {
    RetirePoll();
    return panels::FinishPageWork(*worker_, deadline);
}

// Visibility is worked out again here because the device may have changed whether the extended box
// is offered.
void TBitsyncSetupMMIForm::PageSelected() {
    RefreshBitsyncPanel();
    ApplyExtendedVisibility();
}

void TBitsyncSetupMMIForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rules_.SetPageShown(true);
}

// The rules learn that the page is hidden before the view closes, so the click run by the close
// already sees a hidden page. The close clears the check mark, so showing the page again does not
// reopen the extended view.
void TBitsyncSetupMMIForm::hideEvent(QHideEvent* event) {
    rules_.SetPageShown(false);
    CloseExtendedView();
    QWidget::hideEvent(event);
}

void TBitsyncSetupMMIForm::ApplyStatus(const BitsyncStatusView& view) {
    panels::SetText(LabelBsStatus, view.statusText);
    ShapeBsStatus->SetColour(view.statusColour);
    PanelConfidence->setVisible(view.confidenceVisible);
    if (view.confidenceVisible) {
        // Three values fill five bars as a mirror image around the middle: medium 20, strong 35
        // and confidence 90 give 20, 35, 90, 35, 20. The list must have an entry for each of the
        // ConfidenceBars.
        const PercentBar* bars[] = {&view.medium, &view.strong, &view.confidence, &view.strong,
                                    &view.medium};
        for (std::size_t i = 0; i < ConfidenceBars.size(); ++i) {
            PlaceBar(ConfidenceBars[i], *bars[i], panels::kGreen);
        }
        panels::SetText(LabelConfidence, view.confidenceValue);
    }
    // The left bar is the share of zeros, the right one of ones. When density is not shown, bars
    // and value keep what they had.
    if (view.densityShown) {
        PlaceBar(DensityBars[0], view.zeros, view.densityColour);
        PlaceBar(DensityBars[1], view.ones, view.densityColour);
        panels::SetText(LabelDensity, view.densityValue);
    }
    if (view.fspCountChanged) panels::SetText(LabelFspCount, view.fspCount);
}

void TBitsyncSetupMMIForm::ApplyLinkAnalysis(const LinkAnalysisView& view) {
    panels::SetText(LabelLaBitRate, view.bitRate);
    panels::SetText(LabelLaErrorCount, view.errorCount);
    panels::SetText(LabelLaClockCount, view.clockCount);
    panels::SetText(LabelLaOffset, view.offsetFrequency);
    panels::SetText(LabelLaAgc, view.agcThreshold);
    panels::SetText(LabelLaEsNo, view.esNo);
    panels::SetText(LabelLaBer, view.ber);
    ShapeSignalVoltage->setVisible(view.signalVoltageVisible);
    ShapeSignalVoltage->SetColour(view.signalVoltageColour);
    LedRow.lamps[0]->SetColour(view.statusLed);
    // Lamp 0 is the status lamp, 1 to 3 the thresholds, 4 to 6 the PRN lamps: i = 2 sets lamps 3
    // and 6. These indexes are not checked, so the row must keep its seven hints.
    for (std::size_t i = 0; i < 3; ++i) {
        LedRow.lamps[1 + i]->SetColour(view.thresholdLeds[i]);
        LedRow.lamps[4 + i]->SetColour(view.prnLeds[i]);
    }
    // Stops at the shorter of the two lists: a lamp without a colour keeps its last one, and a
    // colour without a lamp is passed over.
    const auto paint = [](LampGroup& group, const auto& colours) {
        for (std::size_t i = 0; i < group.lamps.size() && i < colours.size(); ++i) {
            group.lamps[i]->SetColour(colours[i]);
        }
    };
    paint(LedBit, view.bitLeds);
    paint(LedCommunications, view.commLeds);
    paint(LedPcmGen, view.pcmGenLeds);
    paint(LedPowerMon, view.powerLeds);
    panels::SetText(LabelSwVersion, view.swVersion);
}

// The status tick, on the window thread. A hidden or suspended page shows nothing and starts no
// poll, and the link analysis part runs only while the extended panel is visible.
void TBitsyncSetupMMIForm::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    if (!isVisible() || rules_.Suspended()) return;
    PanelClock->Show(status);
    ApplyStatus(rules_.DisplayStatus(status));
    if (!PanelExtended->isVisible()) return;
    LinkAnalysisView values;
    // These values come from a read that an earlier tick asked for, as the signal for the next
    // read is given only below. If none are waiting, the labels keep the old ones.
    if (rules_.TakeLinkAnalysis(values)) ApplyLinkAnalysis(values);
    // A new poll only once the last one has ended: one reader at a time.
    if (!poll_ && retiringPolls_ == 0) poll_ = std::make_shared<pollbitsyncstatusclass>(rules_);
    if (poll_) poll_->Signal();
}

// That refresh is the cardCommandDone callback set in WithWorker.
void TBitsyncSetupMMIForm::ButtonLoadBitsyncClick() {
    // The page is refreshed when the load is done.
    rules_.Accept();
}

// A click on any one box sends the state of all five and of the 90 degree box, so the rules get
// the whole set at once. The values fill OutputBoxes by position, from box 0 to box 4.
void TBitsyncSetupMMIForm::CheckBoxOutputsClick() {
    if (refreshing_) return;
    const OutputBoxes boxes{CheckBoxOutputs[0]->isChecked(), CheckBoxOutputs[1]->isChecked(),
                            CheckBoxOutputs[2]->isChecked(), CheckBoxOutputs[3]->isChecked(),
                            CheckBoxOutputs[4]->isChecked()};
    rules_.ClickOutputBoxes(boxes, CheckBox90Deg->isChecked());
    RefreshBitsyncPanel();
}

void TBitsyncSetupMMIForm::CheckBox90DegClick() {
    if (refreshing_) return;
    rules_.Click90DegClkOut(CheckBox90Deg->isChecked());
    RefreshBitsyncPanel();
}

// Qt has already toggled the button, so isChecked is the new choice. Unlike the other handlers,
// this one does not refresh: RefreshBitsyncPanel would set the button back from fspModeDown in the
// rules' view.
void TBitsyncSetupMMIForm::ButtonFspModeClick() {
    // The button keeps the operator's choice until the card has it.
    rules_.SwitchFspMode(ButtonFspMode->isChecked());
}

void TBitsyncSetupMMIForm::MenuBitRateClick() {
    rules_.EditBitRate();
    RefreshBitsyncPanel();
}

}  // namespace screens::bitsync
