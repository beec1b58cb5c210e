/*
 * Builds the Tarn setup page's widgets in code, shows in them what the rules object holds, and
 * passes the operator's clicks back to it. Data flows one way: a click or status tick calls
 * `rules_`, which posts card work to `worker_`; its result returns through `results_` on the GUI
 * thread, and the rules then call `RulesChanged`, which rewrites the texts, lamps and bars. No
 * setting is kept in the widgets, so a refresh puts them back to the rules' copy. The widgets must
 * exist before the rules can report a change, and the submenus are filled only after the opening
 * exchange.
 */
#include "screens/setup/tarn/TarnSetupUnit.h"

#include <QGroupBox>
#include <algorithm>

#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::tarn {
namespace {

// Three columns in the window's 731 pixels; the left one wide enough for
// the longest input source name after the settings' longest caption.
constexpr int kLeft = 6;
// The columns leave 6 pixels between them: 6 + 302 = 308 against 314, 314 + 198 = 512 against 518,
// and the right one ends at 518 + 208 = 726. A change to one width means shifting the columns
// after it.
constexpr int kLeftColumn = 302;
constexpr int kMiddle = 314;
constexpr int kMiddleColumn = 198;
constexpr int kRight = 518;
constexpr int kColumn = 208;
constexpr int kLampSize = 14;
constexpr int kLampGap = 40;
constexpr int kBarWidth = 22;
constexpr int kBarGap = 27;
// Top and bottom limits of a bar in the histogram panel's own coordinates, so the tallest bar is
// 190 - 20 = 170 pixels. The texts below the bars start at 198 and end at 216, inside the panel's
// 230.
constexpr int kBarTop = 20;
constexpr int kBarBottom = 190;
// The fifth soft bit bar ends at 8 + 4 * 27 + 22 = 138, which leaves 12 pixels before the first
// density bar.
constexpr int kDensityLeft = 150;
constexpr int kDensityWidth = 18;

// The rules deliver std::string; fromStdString reads it as UTF-8.
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The order of the steps matters. The worker comes before the rules that hold a reference to it,
// and every widget is built before the first call into the rules, since their `changed` callback
// runs `RulesChanged`, which uses the labels, lamps and menus without checking them for null.
TTarnSetup::TTarnSetup(QWidget* owner, std::unique_ptr<TarnCard> card,
                       TarnFormEnvironment environment)
    : QWidget(owner), card_(std::move(card)), environment_(std::move(environment)) {
    setObjectName("TarnSetup");
    setAutoFillBackground(true);
    // The worker hands over each finished result as a call, and this posts it to `results_`, so
    // that it runs on the GUI thread. Running it directly would touch widgets from the worker
    // thread.
    worker_ = std::make_unique<panels::PageWorker>([this](std::function<void()> done) {
        core::PostCallToGui(&results_, std::move(done));
    });
    TarnPageEnvironment rulesEnvironment;
    rulesEnvironment.closing = environment_.closing;
    rulesEnvironment.prompts = environment_.prompts;
    rulesEnvironment.changed = [this] { RulesChanged(); };
    // The rules keep references to the card and the runner, not ownership; both must outlive them.
    rules_ = std::make_unique<TarnSetupRules>(*card_, *worker_, std::move(rulesEnvironment));
    BuildPanels();
    BuildStatusPanels();
    BuildCheckBoxes();
    BuildMenus();
    ColourStep();
    // setChecked does not emit `clicked`, so the handler is called by hand to bring the rules and
    // the panels' visibility in line with the box.
    CheckBoxExtFuncVis->setChecked(true);
    CheckBoxExtFuncVisClick();
    LabelHeading->setText(Text(rules_->Heading()));
    rules_->Open();
    // The opening exchange reports back later, through the event loop. This first refresh shows
    // the state until then: controls disabled, card settings still empty, and the library notice
    // if it applies.
    RulesChanged();
}

// The child widgets go later, in QWidget's own destructor, and `results_` goes after this body, so
// the worker can still post to it while it finishes.
TTarnSetup::~TTarnSetup() {
    // The rules go before the worker they post to, the worker (which waits
    // for its exchange) before the card its exchanges use.
    rules_.reset();
    worker_.reset();
}

// Builds the heading line and the left column. The label pointers kept here are the value fields,
// empty until `RefreshLabels` or `RefreshStatus` writes them. The four panels are stacked by hand:
// 22 + 94 = 116, then 118 + 42 = 160, 162 + 168 = 330 and 334 + 78 = 412, so an added row needs a
// taller panel and a shift of those below.
void TTarnSetup::BuildPanels() {
    LabelHeading = new QLabel(this);
    LabelHeading->setObjectName("LabelHeading");
    LabelHeading->setGeometry(kLeft, 2, kMiddle - kLeft, 18);
    QFont bold = LabelHeading->font();
    bold.setBold(true);
    LabelHeading->setFont(bold);
    LabelLibraryMissing = new QLabel(kLibraryMissingText, this);
    LabelLibraryMissing->setObjectName("LabelLibraryMissing");
    // Shares the heading's line: the heading ends at x = 314, where this one starts, and it runs
    // across the middle and right columns.
    LabelLibraryMissing->setGeometry(kMiddle, 2, kMiddleColumn + kColumn, 18);
    LabelLibraryMissing->setFont(bold);

    PanelDecomStatus =
        new panels::ValuePanel(this, "Decom Status", QRect(kLeft, 22, kLeftColumn, 94));
    LabelMajorFrame = PanelDecomStatus->AddRow("Major Frame", "LabelMajorFrame");
    LabelMinorFrame = PanelDecomStatus->AddRow("Minor Frame", "LabelMinorFrame");
    LabelClock = PanelDecomStatus->AddRow("Clock", "LabelClock");
    LabelClockRate = PanelDecomStatus->AddRow("Clock Rate", "LabelClockRate");

    PanelBitSyncStatus =
        new panels::ValuePanel(this, "Bit Sync Status", QRect(kLeft, 118, kLeftColumn, 42));
    LabelLockStatus = PanelBitSyncStatus->AddRow("Lock Status", "LabelLockStatus");
    ShapeLockStatus = new panels::PanelLamp(PanelBitSyncStatus, kLampSize);
    ShapeLockStatus->setObjectName("ShapeLockStatus");
    // The lamp sits over the right end of the lock row, at x = 302 - 14 - 8 = 280 within the
    // panel.
    ShapeLockStatus->move(kLeftColumn - kLampSize - 8, 22);

    PanelSettings = new panels::ValuePanel(this, "Settings", QRect(kLeft, 162, kLeftColumn, 168));
    LabelBitRate = PanelSettings->AddRow("Bit Rate", "LabelBitRate");
    LabelInputSource = PanelSettings->AddRow("Input Source", "LabelInputSource");
    LabelInputCode = PanelSettings->AddRow("Input Code", "LabelInputCode");
    LabelOutputCode = PanelSettings->AddRow("Output Code", "LabelOutputCode");
    LabelTapeOutputCode = PanelSettings->AddRow("Tape Output Code", "LabelTapeOutputCode");
    LabelLoopBW = PanelSettings->AddRow("Loop BW", "LabelLoopBW");
    LabelClockPhase = PanelSettings->AddRow("Clock Phase", "LabelClockPhase");
    LabelImpedance = PanelSettings->AddRow("Imput Impedence", "LabelImpedance");

    PanelAdvSettings =
        new panels::ValuePanel(this, "Advanced Settings", QRect(kLeft, 334, kLeftColumn, 78));
    LabelPatternSource = PanelAdvSettings->AddRow("Pattern Source", "LabelPatternSource");
    LabelUserPattern = PanelAdvSettings->AddRow("User Pattern", "LabelUserPattern");
    LabelUserPatternLength =
        PanelAdvSettings->AddRow("UserPatternLength", "LabelUserPatternLength");
}

// Builds the histogram, the general status rows and the lamp row. Apart from the LOCK lamp, which
// follows the stream's live status, these show nothing real until the card has given its first
// status.
void TTarnSetup::BuildStatusPanels() {
    PanelHistogram = new QGroupBox(this);
    PanelHistogram->setObjectName("PanelHistogram");
    PanelHistogram->setGeometry(kMiddle, 22, kMiddleColumn, 230);
    PanelHistogram->setAutoFillBackground(true);
    // The order must match `softBitBars` in the status view, because `RefreshStatus` pairs bars
    // and values by index alone.
    const char* barNames[kSoftBitBars] = {"ShapeStrongOnes", "ShapeProbableOnes", "ShapeCentre",
                                          "ShapeStrongZeros", "ShapeProbableZeros"};
    // A bar is a plain frame filled with its own background colour; without the automatic fill it
    // would not show. Foreground and background get the same colour.
    const auto makeBar = [this](const char* name, int left, int width, std::uint32_t colour) {
        auto* bar = new QFrame(PanelHistogram);
        bar->setObjectName(name);
        bar->setAutoFillBackground(true);
        panels::PaintWidget(bar, colour, colour);
        // Starts with no height on the base line. `PlaceBar` later changes top and height but
        // keeps the x and width given here.
        bar->setGeometry(left, kBarBottom, width, 0);
        return bar;
    };
    for (int i = 0; i < kSoftBitBars; ++i) {
        // Bars start at x = 8, 35, 62, 89 and 116, each 22 wide with 5 pixels between. The centre
        // bar, index 2, is the green one.
        ShapeSoftBits[i] = makeBar(barNames[i], 8 + i * kBarGap, kBarWidth,
                                   i == 2 ? panels::kGreen : panels::kBlue);
    }
    ShapeZeros = makeBar("ShapeZeros", kDensityLeft, kDensityWidth, panels::kYellow);
    // Starts at 150 + 18 + 8 = 176 and ends at 194, just inside the panel's 198.
    ShapeOnes =
        makeBar("ShapeOnes", kDensityLeft + kDensityWidth + 8, kDensityWidth, panels::kYellow);
    // The placeholder stands until the first card status replaces it.
    LabelConfidence = new QLabel("xxx %", PanelHistogram);
    LabelConfidence->setObjectName("LabelConfidence");
    LabelConfidence->setGeometry(8, kBarBottom + 8, 100, 18);
    LabelTransitionDensity = new QLabel(PanelHistogram);
    LabelTransitionDensity->setObjectName("LabelTransitionDensity");
    LabelTransitionDensity->setGeometry(kDensityLeft - 20, kBarBottom + 8, 60, 18);

    PanelGeneralStatus =
        new panels::ValuePanel(this, "General Status", QRect(kRight, 22, kColumn, 150));
    LabelMeasuredBitRate = PanelGeneralStatus->AddRow("Bit Rate", "LabelMeasuredBitRate");
    LabelOffsetFreq = PanelGeneralStatus->AddRow("Offset Freq (Hz)", "LabelOffsetFreq");
    LabelBer = PanelGeneralStatus->AddRow("BER", "LabelBer");
    LabelEsN0 = PanelGeneralStatus->AddRow("E/b No.", "LabelEsN0");
    LabelInputVoltage = PanelGeneralStatus->AddRow("Input Voltage", "LabelInputVoltage");
    LabelDspFw = PanelGeneralStatus->AddRow("DSP FW Version", "LabelDspFw");
    // LastCaption refers to the row just added, so it must be read before the next AddRow. Caption
    // and value are both kept, because hiding the value alone would leave a caption with nothing
    // beside it.
    firmwareLabels_[0] = PanelGeneralStatus->LastCaption();
    LabelFpgaFw = PanelGeneralStatus->AddRow("FPGA FW Version", "LabelFpgaFw");
    firmwareLabels_[1] = PanelGeneralStatus->LastCaption();
    firmwareLabels_[2] = LabelDspFw;
    firmwareLabels_[3] = LabelFpgaFw;

    PanelLeds = new QGroupBox(this);
    PanelLeds->setObjectName("PanelLeds");
    PanelLeds->setGeometry(kRight, 176, kColumn, 46);
    PanelLeds->setAutoFillBackground(true);
    const char* ledCaptions[] = {"THRES", "LOCK", "QUAL", "BERT", "PUT"};
    // Addresses of the member pointers, so that the loop can store each new lamp in its own
    // member. The three arrays run in parallel and must keep the same order.
    panels::PanelLamp** leds[] = {&ShapeThres, &ShapeLock, &ShapeQual, &ShapeBert, &ShapePut};
    const char* ledNames[] = {"ShapeThres", "ShapeLock", "ShapeQual", "ShapeBert", "ShapePut"};
    // Lamps stand at x = 18, 58, 98, 138 and 178, the last ending at 192 of 208. Each caption
    // starts 10 pixels to the left of its lamp.
    for (int i = 0; i < 5; ++i) {
        *leds[i] = new panels::PanelLamp(PanelLeds, kLampSize);
        (*leds[i])->setObjectName(ledNames[i]);
        (*leds[i])->move(18 + i * kLampGap, 6);
        // No member keeps the caption; the panel owns it, and `ColourStep` finds it again among
        // the panel's children.
        auto* caption = new QLabel(ledCaptions[i], PanelLeds);
        caption->move(8 + i * kLampGap, 24);
    }
}

// Builds the check boxes, the copy button and the link analysis panel. Which of them can be used
// or seen is decided in `RefreshLabels`, except for the extended functions box, which stays usable
// throughout.
void TTarnSetup::BuildCheckBoxes() {
    const auto box = [this](const char* text, const char* name, QWidget* parent, int x, int y,
                            void (TTarnSetup::*click)()) {
        auto* check = new QCheckBox(text, parent);
        check->setObjectName(name);
        check->move(x, y);
        // `clicked` fires for the operator's click but not for setChecked. With `toggled`, each
        // refresh that changes a box would send its flag to the card again.
        connect(check, &QCheckBox::clicked, this, Handler([this, click] { (this->*click)(); }));
        return check;
    };
    CheckBoxExtFuncVis = box("View Extended Functions", "CheckBoxExtFuncVis", this, kMiddle, 258,
                             &TTarnSetup::CheckBoxExtFuncVisClick);
    CheckBoxBsyncLoopbackTest = box("BSync Loopback", "CheckBoxBsyncLoopbackTest", this, kMiddle,
                                    278, &TTarnSetup::CheckBoxBsyncLoopbackTestClick);
    CheckBoxDSimToBSync = box("Decom Sim to BSync", "CheckBoxDSimToBSync", this, kMiddle, 298,
                              &TTarnSetup::CheckBoxDSimToBSyncClick);
    ButtonCopytoBS2 = new QPushButton("Copy to BS2", this);
    ButtonCopytoBS2->setObjectName("ButtonCopytoBS2");
    ButtonCopytoBS2->setGeometry(kMiddle, 322, 110, 24);
    connect(ButtonCopytoBS2, &QPushButton::clicked, this,
            Handler([this] { ButtonCopytoBS2Click(); }));

    PanelLinkAnalysis = new QGroupBox(this);
    PanelLinkAnalysis->setObjectName("PanelLinkAnalysis");
    PanelLinkAnalysis->setGeometry(kRight, 226, kColumn, 50);
    PanelLinkAnalysis->setAutoFillBackground(true);
    // This box and the next are children of the panel, so they disappear with it when the extended
    // functions are hidden.
    CheckBoxEnableBERT = box("EnableBert", "CheckBoxEnableBERT", PanelLinkAnalysis, 8, 4,
                             &TTarnSetup::CheckBoxEnableBERTClick);
    CheckBoxForceErrors = box("Force Errors", "CheckBoxForceErrors", PanelLinkAnalysis, 8, 24,
                              &TTarnSetup::CheckBoxForceErrorsClick);
}

// Creates both popup menus with their fixed entries. The submenus stay empty here, since their
// rows come from names read in the opening exchange.
void TTarnSetup::BuildMenus() {
    PopupSettings = new QMenu(this);
    PopupSettings->setObjectName("PopupSettings");
    QAction* bitRate = PopupSettings->addAction("Bitrate");
    bitRate->setObjectName("MenuBitRate");
    connect(bitRate, &QAction::triggered, this, Handler([this] { OnMenuBitRateClick(); }));
    const auto sub = [](QMenu* parent, const char* title, const char* name) {
        QMenu* menu = parent->addMenu(title);
        menu->setObjectName(name);
        return menu;
    };
    SubMenuInputSource = sub(PopupSettings, "Input Source", "MenuInputSource");
    SubMenuInputCode = sub(PopupSettings, "InputCode", "MenuInputCode");
    SubMenuOutputCode = sub(PopupSettings, "Output Code", "MenuOutputCode");
    SubMenuClockPhase = sub(PopupSettings, "Clock Phase", "MenuClockPhase");
    SubMenuLoopBW = sub(PopupSettings, "Loop BW", "MenuLoopBW");
    SubMenuTapeOutputCode = sub(PopupSettings, "Tape Output Code", "MenuTapeOutputCode");
    SubMenuInputImpedence = sub(PopupSettings, "Input Impedence", "MenuInputImpedence");
    // The signal comes only while the panel's policy is CustomContextMenu, which `RefreshLabels`
    // grants once the page is usable. Its position is relative to the panel, while popup expects
    // screen coordinates. popup returns at once, so just the chosen entry needs the `Handler`
    // wrapper.
    connect(PanelSettings, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupSettings->popup(PanelSettings->mapToGlobal(at)); });

    MenuAdvSettings = new QMenu(this);
    MenuAdvSettings->setObjectName("MenuAdvSettings");
    SubMenuPatternSource = sub(MenuAdvSettings, "Pattern Source", "MenuPatternSource");
    QAction* pattern = MenuAdvSettings->addAction("User Pattern");
    pattern->setObjectName("MenuUserPattern");
    connect(pattern, &QAction::triggered, this, Handler([this] { OnMnuUserPatternClicked(); }));
    QAction* length = MenuAdvSettings->addAction("User Pattern Length");
    length->setObjectName("MenuUserPatternLength");
    connect(length, &QAction::triggered, this, Handler([this] { OnMenuUserPatternLength(); }));
    connect(PanelAdvSettings, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        MenuAdvSettings->popup(PanelAdvSettings->mapToGlobal(at));
    });
}

// Fills one submenu so that each item calls `click` with its row number. The row is the item's
// only identity for the rules, so `rows` must keep the order the rules use. The fourth input code,
// for example, is named "SubMenuInputCode3" and calls the handler with 3.
void TTarnSetup::FillSubMenu(QMenu* menu, const char* itemName,
                             const std::vector<std::string>& rows, void (TTarnSetup::*click)(int)) {
    // Deletes the menu's old actions and with them their connections, so a refill leaves no row
    // connected twice.
    menu->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QAction* item = menu->addAction(Text(rows[i]));
        item->setObjectName(QString(itemName) + QString::number(i));
        // Captured by value, so each item keeps its own number after the loop has moved on.
        const int row = static_cast<int>(i);
        connect(item, &QAction::triggered, this,
                Handler([this, click, row] { (this->*click)(row); }));
    }
}

// Runs once, at the first change reported after the opening. Later refreshes keep these actions
// and only enable or disable the impedance rows.
void TTarnSetup::FillMenus() {
    const TarnMenuNames& names = rules_->Menus();
    FillSubMenu(SubMenuInputSource, "SubMenuInputSource", names.inputSources,
                &TTarnSetup::DoOnMenuInputSourceClick);
    FillSubMenu(SubMenuInputCode, "SubMenuInputCode", names.inputCodes,
                &TTarnSetup::DoOnMenuInputCodeClick);
    FillSubMenu(SubMenuOutputCode, "SubMenuOutputCode", names.outputCodes,
                &TTarnSetup::DoOnMenuOutputCodeClick);
    FillSubMenu(SubMenuClockPhase, "SubMenuClockPhase", names.clockPhases,
                &TTarnSetup::DoOnMenuClockPhaseClick);
    FillSubMenu(SubMenuLoopBW, "SubMenuLoopBW", names.loopBandwidths,
                &TTarnSetup::DoOnMenuLoopBWClick);
    FillSubMenu(SubMenuTapeOutputCode, "SubMenuTapeOutputCode", names.tapeOutputCodes,
                &TTarnSetup::DoOnMenuTapeOutputCodeClick);
    // The impedance names come from a fixed table, unlike the other menus, whose names the rules
    // supply.
    FillSubMenu(SubMenuInputImpedence, "SubMenuInputImpedence",
                std::vector<std::string>(kImpedanceNames.begin(), kImpedanceNames.end()),
                &TTarnSetup::DoOnMenuInputImpedenceClick);
    FillSubMenu(SubMenuPatternSource, "SubMenuPatternSource", names.bertPatterns,
                &TTarnSetup::DoOnMenuPatternSourceClick);
    menusFilled_ = true;
}

// The rules' single callback for any change; it redraws everything rather than tracking what
// changed. The menus must be filled first, because `RefreshLabels` goes through the impedance
// actions and would find none.
void TTarnSetup::RulesChanged() {
    if (rules_->Opened() && !menusFilled_) FillMenus();
    RefreshLabels();
    RefreshStatus();
}

// Shows the rules' setup copy. The first half, what is enabled and visible, applies at any time;
// the second half, the values, waits for the opening.
void TTarnSetup::RefreshLabels() {
    const TarnSetupRules& rules = *rules_;
    // Both conditions are needed: without the library there is no card to set, and before the
    // opening the copy does not yet hold the card's setup, so an action would start from default
    // values.
    const bool usable = !rules.LibraryMissing() && rules.Opened();
    LabelLibraryMissing->setVisible(rules.LibraryMissing());
    for (QWidget* control : std::initializer_list<QWidget*>{CheckBoxBsyncLoopbackTest,
                                                            CheckBoxDSimToBSync, CheckBoxEnableBERT,
                                                            CheckBoxForceErrors, ButtonCopytoBS2}) {
        control->setEnabled(usable);
    }
    // Removing the policy is what blocks the menus, since the panel then no longer emits the
    // request signal.
    PanelSettings->setContextMenuPolicy(usable ? Qt::CustomContextMenu : Qt::NoContextMenu);
    PanelAdvSettings->setContextMenuPolicy(usable ? Qt::CustomContextMenu : Qt::NoContextMenu);
    ButtonCopytoBS2->setVisible(rules.CopyToBs2Visible());
    CheckBoxBsyncLoopbackTest->setVisible(rules.LoopbackVisible());
    CheckBoxDSimToBSync->setVisible(rules.DecomSimVisible());
    for (QLabel* label : firmwareLabels_) label->setVisible(rules.FirmwareVisible());
    // Before the opening the copy holds only defaults, which would look like settings read from
    // the card.
    if (!rules.Opened()) return;

    const TarnLabels labels = rules.Labels();
    LabelBitRate->setText(Text(labels.bitRate));
    LabelInputSource->setText(Text(labels.inputSource));
    LabelInputCode->setText(Text(labels.inputCode));
    LabelOutputCode->setText(Text(labels.outputCode));
    LabelTapeOutputCode->setText(Text(labels.tapeOutputCode));
    LabelClockPhase->setText(Text(labels.clockPhase));
    LabelLoopBW->setText(Text(labels.loopBandwidth));
    LabelImpedance->setText(Text(labels.impedance));
    LabelPatternSource->setText(Text(labels.patternSource));
    LabelUserPattern->setText(Text(labels.userPattern));
    LabelUserPatternLength->setText(Text(labels.userPatternLength));
    // Setting a box from code runs no handler.
    CheckBoxForceErrors->setChecked(labels.forceErrors);
    CheckBoxEnableBERT->setChecked(labels.enableBert);
    CheckBoxBsyncLoopbackTest->setChecked(labels.loopback);
    CheckBoxDSimToBSync->setChecked(labels.decomSimToBsync);
    // Not every impedance can be chosen at all times, so the rows are enabled anew on each
    // refresh.
    const std::array<bool, kImpedances> enabled = rules.ImpedanceEnabled();
    const QList<QAction*> impedances = SubMenuInputImpedence->actions();
    // Bounded by both sizes: the menu has no actions until it is filled, and the array has exactly
    // kImpedances entries.
    for (int i = 0; i < impedances.size() && i < kImpedances; ++i) {
        impedances[i]->setEnabled(enabled[static_cast<std::size_t>(i)]);
    }
}

// Gives a bar its height and hint, with its lower edge fixed at `baseBottom`. With a base of 190,
// a height of 60 puts the top at 130; a height of 400 is cut to 170 with the top at 20, and a
// negative one becomes 0.
void TTarnSetup::PlaceBar(QFrame* bar, int height, const std::string& hint, int baseBottom) {
    // A bar stays inside its panel whatever the card reports.
    height = std::clamp(height, 0, baseBottom - kBarTop);
    // y grows downwards in Qt, so a taller bar needs a smaller top for its foot to stay in place.
    bar->setGeometry(bar->x(), baseBottom - height, bar->width(), height);
    bar->setToolTip(Text(hint));
}

// Shows two sources: the link view, taken from the stream's live status, and the card's own
// status, which arrives more slowly by exchange.
void TTarnSetup::RefreshStatus() {
    const TarnLinkView& link = rules_->Link();
    LabelMajorFrame->setText(Text(link.majorText));
    panels::PaintWidget(LabelMajorFrame, panels::kBlack, link.majorColour);
    LabelMinorFrame->setText(Text(link.minorText));
    panels::PaintWidget(LabelMinorFrame, panels::kBlack, link.minorColour);
    LabelClock->setText(Text(link.clockText));
    LabelClockRate->setText(Text(link.clockRate));
    LabelLockStatus->setText(Text(link.lockText));
    ShapeLockStatus->SetColour(link.lockLamp);
    // The LOCK lamp stands in the row with the card's lamps but is driven by the link view, so it
    // is updated even before a card status exists.
    ShapeLock->SetColour(link.lockShape);
    // Until the first card status, the remaining fields keep what they were built with.
    if (!rules_->HasStatus()) return;

    const TarnStatusView& status = rules_->Status();
    LabelBer->setText(Text(status.ber));
    ShapeBert->SetColour(status.bertLamp);
    ShapePut->SetColour(status.putLamp);
    ShapeQual->SetColour(status.qualLamp);
    ShapeThres->SetColour(status.thresLamp);
    LabelEsN0->setText(Text(status.esN0));
    for (int i = 0; i < kSoftBitBars; ++i) {
        PlaceBar(ShapeSoftBits[i], status.softBitBars[i].height, status.softBitBars[i].hint,
                 kBarBottom);
    }
    PlaceBar(ShapeZeros, status.zerosBar.height, status.zerosBar.hint, kBarBottom);
    PlaceBar(ShapeOnes, status.onesBar.height, status.onesBar.hint, kBarBottom);
    LabelConfidence->setText(Text(status.confidence));
    LabelTransitionDensity->setText(Text(status.transitionDensity));
    LabelInputVoltage->setText(Text(status.inputVoltage));
    LabelMeasuredBitRate->setText(Text(status.measuredRate));
    LabelOffsetFreq->setText(Text(status.offsetFrequency));
    LabelFpgaFw->setText(Text(status.fpgaVersion));
    LabelDspFw->setText(Text(status.dspVersion));
}

// Paints the page from the options' device setup colours. It can run again at any time after the
// widgets are built. The bars and lamps are left out, because their colours carry meaning; the
// frame labels get theirs back at the next status refresh.
void TTarnSetup::ColourStep() {
    const common::options::ColourBlock& colours = panels::SetupColours(environment_.options);
    const common::options::ColourSet& setup = colours.DeviceSetup;
    const auto background = static_cast<std::uint32_t>(setup.Background);
    const auto label = static_cast<std::uint32_t>(setup.Label);
    panels::PaintWidget(this, background, label);
    for (panels::ValuePanel* panel : {PanelDecomStatus, PanelBitSyncStatus, PanelSettings,
                                      PanelAdvSettings, PanelGeneralStatus}) {
        panel->ApplyColours(setup);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{
             PanelLeds, PanelHistogram, PanelLinkAnalysis, CheckBoxExtFuncVis, LabelHeading,
             CheckBoxBsyncLoopbackTest, CheckBoxDSimToBSync}) {
        panels::PaintWidget(widget, background, label);
    }
    // Reaches the lamp captions, which have no members of their own.
    for (QLabel* caption : PanelLeds->findChildren<QLabel*>()) {
        panels::PaintWidget(caption, background, label);
    }
    // Keeps its red text whatever label colour is chosen, so the notice stands out.
    panels::PaintWidget(LabelLibraryMissing, background, panels::kRed);
}

// Returns without waiting for the card. What the tick changes comes back through `RulesChanged`,
// so nothing is redrawn here.
void TTarnSetup::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    rules_->Tick(status);
}

// --- Handlers -----------------------------------------------------------------

void TTarnSetup::CheckBoxDSimToBSyncClick() {
    // By the time `clicked` arrives the box already shows its new state, so isChecked gives the
    // value to send. The same holds for the other check box handlers.
    rules_->DecomSimToBsync(CheckBoxDSimToBSync->isChecked());
}

// Hides or shows four panels; the decom status, bit sync status, settings and lamp row stay. It
// also runs from the constructor, outside the `Handler` wrapper, so it must work before the rules
// are opened.
void TTarnSetup::CheckBoxExtFuncVisClick() {
    const bool shown = CheckBoxExtFuncVis->isChecked();
    rules_->ExtendedFunctions(shown);
    for (QWidget* panel : std::initializer_list<QWidget*>{PanelGeneralStatus, PanelAdvSettings,
                                                          PanelHistogram, PanelLinkAnalysis}) {
        panel->setVisible(shown);
    }
}

void TTarnSetup::ButtonCopytoBS2Click() { rules_->CopyToBs2(); }
void TTarnSetup::CheckBoxEnableBERTClick() { rules_->EnableBert(CheckBoxEnableBERT->isChecked()); }
void TTarnSetup::CheckBoxBsyncLoopbackTestClick() {
    rules_->Loopback(CheckBoxBsyncLoopbackTest->isChecked());
}
void TTarnSetup::CheckBoxForceErrorsClick() {
    rules_->ForceErrors(CheckBoxForceErrors->isChecked());
}
// The rules ask for the rate through a prompt, which may run a nested event loop. Ticks and
// results can therefore arrive before this returns.
void TTarnSetup::OnMenuBitRateClick() { rules_->MenuBitRate(); }
// The input source has its own method in the rules, while the menu handlers below share
// `MenuSetting` and differ only in the setting they name.
void TTarnSetup::DoOnMenuInputSourceClick(int row) { rules_->MenuInputSource(row); }
void TTarnSetup::DoOnMenuInputCodeClick(int row) {
    rules_->MenuSetting(TarnSetting::InputCode, row);
}
void TTarnSetup::DoOnMenuOutputCodeClick(int row) {
    rules_->MenuSetting(TarnSetting::OutputCode, row);
}
void TTarnSetup::DoOnMenuClockPhaseClick(int row) {
    rules_->MenuSetting(TarnSetting::ClockPhase, row);
}
void TTarnSetup::DoOnMenuLoopBWClick(int row) {
    rules_->MenuSetting(TarnSetting::LoopBandwidth, row);
}
void TTarnSetup::DoOnMenuTapeOutputCodeClick(int row) {
    rules_->MenuSetting(TarnSetting::TapeOutputCode, row);
}
void TTarnSetup::DoOnMenuInputImpedenceClick(int row) {
    rules_->MenuSetting(TarnSetting::Impedance, row);
}
void TTarnSetup::DoOnMenuPatternSourceClick(int row) {
    rules_->MenuSetting(TarnSetting::PatternSource, row);
}
void TTarnSetup::OnMnuUserPatternClicked() { rules_->MenuUserPattern(); }
void TTarnSetup::OnMenuUserPatternLength() { rules_->MenuUserPatternLength(); }

}  // namespace screens::tarn
