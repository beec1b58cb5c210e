// The BERT window's form: its controls, menus and displays.
#include "screens/monitor/bert/BertMmiUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/NumberText.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Paths.h"
#include "screens/monitor/bert/BertLargeDisplayUnit.h"
#include "screens/monitor/bert/BertStripChartUnit.h"
#include "screens/monitor/bert/ClickLabel.h"
#include "screens/monitor/widgets/StatusLamp.h"
#include "setup/CodeNames.h"

namespace screens::bert {
namespace {

// Builds the window's controls and menus, and copies the window's state onto them. The constructor
// takes stream 0's settings into content_, then builds the form, the menus, the card link and the
// timers in that order. Input runs from a control or menu item to a click method, with a menu
// position, a flag or a scroll position as argument. Display runs the other way: the Refresh
// methods read content_ and the lamp, strip and latch state and write it to the widgets. Clicks
// and refreshes therefore meet only in that shared state, which belongs to the GUI thread.
constexpr int kDataMs = 1000;
constexpr int kStatusMs = 100;
// Finished card calls are polled from the GUI thread at this interval, so it bounds how long a
// result waits before it is taken up.
constexpr int kDeliverMs = 20;
constexpr int kLampSize = 16;

// Returns the label it was given, so that a label can be made, named and stored in one expression.
// The minimum width keeps a column from shrinking while its labels are still empty.
QLabel* Named(QLabel* label, const char* name) {
    label->setObjectName(name);
    label->setMinimumWidth(90);
    return label;
}

// Copies a fixed name table into the vector AddChoice takes. The order is kept, because an entry's
// position becomes the number its menu item reports.
std::vector<std::string> Names(const auto& table) {
    return std::vector<std::string>(table.begin(), table.end());
}

}  // namespace

// Reads the stream block directly, which is possible because link_ does not exist yet and so no
// job of this window can be using the block. Once the link is made, the window works from its own
// copies.
TBertMmiDlg::TBertMmiDlg(QWidget* owner, core::cards::progcardclass& cards, BertInputNames names)
    : QWidget(owner, Qt::Window), cards_(cards), block_(cards.Stream(0)), names_(std::move(names)) {
    setObjectName("BertMmiDlg");
    // The window is made only for a card with streams; stream 0 is the tester's.
    core::cards::StreamBlock& block = *block_;
    hasBitsync_ = block.bitsync != nullptr;
    hasWend_ = block.wend != nullptr;
    // Card indexes 0 to 7 are used as they are and anything higher falls back to card 0, so an
    // index of 9 reads the options of Cards[0].
    const std::uint32_t card = block.cardIndex < 8 ? block.cardIndex : 0;
    extendedPatterns_ = cards.OpenRecord().Cards[card].ExtendedBertA != 0;
    // The defaults go into the block before it is copied, so that the stream and the window start
    // from the same settings.
    setup::SetBertSettingsDefaults(block.bert);
    content_.bert = block.bert;
    const core::cards::progsimulatorclass& sim = *block.simulator;
    content_.premodFilter = sim.FilterIndex();
    content_.deviation = sim.Deviation();
    // At least one filter is assumed even if the simulator reports none, because
    // RefreshSetupDisplay uses filterCount_ - 1 as an index. The upper bound keeps the menu loop
    // within the corners copied below.
    filterCount_ = std::clamp(sim.FilterCount(), 1, core::cards::kPremodFilters);
    for (int i = 0; i < core::cards::kPremodFilters; ++i)
        filterCorners_[i] = sim.FilterCorners()[i];
    simRunning_ = !sim.Held();
    if (hasBitsync_) content_.bitsync = block.bitsync->Setup();
    if (hasWend_) {
        wend_ = block.wend->Setup();
        setup::SetWendStatusDefaults(wendStatus_);
    }
    settingsPath_ =
        platform::ResolveExistingPath(std::string(kBertSettingsFolder) + kBertSettingsFileName);
    // The form comes before the menus because it creates the MenuBar they are added to. Both
    // depend on the daughter card flags, and the menus also on the filter corners and
    // extendedPatterns_, so all of these must be set above.
    BuildForm();
    BuildMenus();
    link_ = std::make_unique<BertCardLink>();
    // The three timers are only set up and connected here. None is started, so no timer work runs
    // while the window is still being constructed.
    TimerData = new QTimer(this);
    // Qt's default coarse timer may be off by about 5 percent, which would be 50 ms on this 1000
    // ms interval.
    TimerData->setTimerType(Qt::PreciseTimer);
    TimerData->setInterval(kDataMs);
    connect(TimerData, &QTimer::timeout, this, &TBertMmiDlg::TimerDataTimer);
    Timer100 = new QTimer(this);
    Timer100->setInterval(kStatusMs);
    connect(Timer100, &QTimer::timeout, this, &TBertMmiDlg::Timer100Timer);
    TimerDeliver = new QTimer(this);
    TimerDeliver->setInterval(kDeliverMs);
    connect(TimerDeliver, &QTimer::timeout, this, &TBertMmiDlg::DeliverCardResults);
    UpdateCaption();
}

TBertMmiDlg::~TBertMmiDlg() {
    // The link's thread goes first: a job may be using the stream.
    link_.reset();
    // largeDisplay_ starts as null, and deleting null does nothing, so this also holds when no
    // large display was ever made.
    delete largeDisplay_;
}

// Lays the window out from top to bottom: menu bar, setup, results and sources side by side, strip
// chart, history, history buttons. The value labels are left empty here; RefreshSetupDisplay and
// RefreshResults fill them.
void TBertMmiDlg::BuildForm() {
    auto* column = new QVBoxLayout(this);
    MenuBar = new QMenuBar(this);
    column->setMenuBar(MenuBar);

    // The setup: what the tester compares and the simulator sends.
    auto* setupBox = new QGroupBox("Setup", this);
    auto* setupGrid = new QGridLayout(setupBox);
    // MenuFile is still null at this point. The lambda reads the member when the label is clicked,
    // by which time BuildMenus has set it.
    LabelFile = new ClickLabel(setupBox, [this](QPoint at) { MenuFile->popup(at); });
    LabelFile->setObjectName("LabelFile");
    LabelFile->setText("File...");
    setupGrid->addWidget(LabelFile, 0, 0, 1, 2);
    // Each row holds a pointer to a member, so that one loop can create the labels and still store
    // each in its own named field. A new setup value of this kind needs a row here and a line in
    // RefreshSetupDisplay.
    struct SetupRow {
        const char* caption;
        QLabel* TBertMmiDlg::*label;
        const char* name;
    };
    static constexpr SetupRow kSetupRows[] = {
        {"Input Source", &TBertMmiDlg::LabelInputSource, "LabelInputSource"},
        {"Output Code", &TBertMmiDlg::LabelOutputCode, "LabelOutputCode"},
        {"Data Polarity", &TBertMmiDlg::LabelDataPolarity, "LabelDataPolarity"},
        {"Clock Polarity", &TBertMmiDlg::LabelClockPolarity, "LabelClockPolarity"},
        {"PRN Pattern", &TBertMmiDlg::LabelPattern, "LabelPattern"},
    };
    // Row 0 holds the File label. The five table rows take 1 to 5, which leaves row 6 for the bit
    // rate and row 7 for the forced error box.
    int row = 1;
    for (const SetupRow& r : kSetupRows) {
        setupGrid->addWidget(new QLabel(r.caption, setupBox), row, 0);
        this->*r.label = Named(new QLabel(setupBox), r.name);
        setupGrid->addWidget(this->*r.label, row++, 1);
    }
    setupGrid->addWidget(new QLabel("Bit Rate (Mbps)", setupBox), row, 0);
    LabelBitRate =
        Named(new ClickLabel(setupBox, [this](QPoint) { BitRateClick(); }), "LabelBitRate");
    setupGrid->addWidget(LabelBitRate, row++, 1);
    CheckBoxForcedError = new QCheckBox("Forced Error", setupBox);
    // The clicked signal comes from the operator and not from setChecked, so RefreshSetupDisplay
    // can set the box without starting this handler.
    connect(CheckBoxForcedError, &QCheckBox::clicked, this, [this] { CheckBoxForcedErrorClick(); });
    setupGrid->addWidget(CheckBoxForcedError, row++, 0, 1, 2);

    // The simulator as the pattern's source.
    auto* simBox = new QGroupBox("Simulator", this);
    auto* simGrid = new QGridLayout(simBox);
    ButtonSimStart = new QPushButton("Stop", simBox);
    connect(ButtonSimStart, &QPushButton::clicked, this, [this] { ButtonSimStartClick(); });
    LabelSimRunning = Named(new QLabel(simBox), "LabelSimRunning");
    simGrid->addWidget(ButtonSimStart, 0, 0);
    simGrid->addWidget(LabelSimRunning, 0, 1);
    LabelPremodFilter = Named(new QLabel(simBox), "LabelPremodFilter");
    simGrid->addWidget(LabelPremodFilter, 1, 0, 1, 2);
    LabelDeviation = Named(new QLabel(simBox), "LabelDeviation");
    LabelDeviation->setToolTip("Vpp with a HiZ load");
    simGrid->addWidget(LabelDeviation, 2, 0, 1, 2);
    ScrollBarDeviation = new QScrollBar(Qt::Horizontal, simBox);
    ScrollBarDeviation->setObjectName("ScrollBarDeviation");
    // Unlike clicked, valueChanged is also emitted when the program moves the bar, so code that
    // sets the range or value must block the signal first.
    connect(ScrollBarDeviation, &QScrollBar::valueChanged, this,
            [this](int position) { DeviationScrollChange(position); });
    simGrid->addWidget(ScrollBarDeviation, 3, 0, 1, 2);

    // The results.
    auto* resultBox = new QGroupBox("Results", this);
    auto* resultGrid = new QGridLayout(resultBox);
    resultGrid->addWidget(new QLabel("Average", resultBox), 0, 1);
    resultGrid->addWidget(new QLabel("Current", resultBox), 0, 2);
    struct ResultRow {
        const char* caption;
        QLabel* TBertMmiDlg::*average;
        QLabel* TBertMmiDlg::*current;
    };
    static constexpr ResultRow kResultRows[] = {
        {"BER", &TBertMmiDlg::LabelAvgBer, &TBertMmiDlg::LabelCurBer},
        {"Error Count", &TBertMmiDlg::LabelAvgErrors, &TBertMmiDlg::LabelCurErrors},
        {"Clock (Mbps)", &TBertMmiDlg::LabelAvgClock, &TBertMmiDlg::LabelCurClock},
    };
    // Row 0 has the column headings. The counter then runs on through the whole box: results 1 to
    // 3, accumulated errors 4, peak 5, lamps 6 to 8, status 9, period 10 and the buttons 11.
    row = 1;
    for (const ResultRow& r : kResultRows) {
        resultGrid->addWidget(new QLabel(r.caption, resultBox), row, 0);
        this->*r.average = Named(new QLabel(resultBox), "LabelAverage");
        this->*r.current = Named(new QLabel(resultBox), "LabelCurrent");
        resultGrid->addWidget(this->*r.average, row, 1);
        resultGrid->addWidget(this->*r.current, row++, 2);
    }
    // The loop gives the labels of a column one shared object name. These three get names of their
    // own so that they can be looked up singly.
    LabelAvgBer->setObjectName("LabelAvgBer");
    LabelCurBer->setObjectName("LabelCurBer");
    LabelCurClock->setObjectName("LabelCurClock");
    resultGrid->addWidget(new QLabel("Accumulated Errors", resultBox), row, 0);
    LabelAccumulated = Named(new QLabel(resultBox), "LabelAccumulated");
    resultGrid->addWidget(LabelAccumulated, row++, 1);
    resultGrid->addWidget(new QLabel("Peak BER", resultBox), row, 0);
    LabelPeakBer = Named(new QLabel(resultBox), "LabelPeakBer");
    resultGrid->addWidget(LabelPeakBer, row++, 1);
    struct LampRow {
        const char* caption;
        StatusLamp* TBertMmiDlg::*lamp;
        QLabel* TBertMmiDlg::*label;
        const char* name;
    };
    static constexpr LampRow kLampRows[] = {
        {"Sync Valid", &TBertMmiDlg::ShapeSyncValid, &TBertMmiDlg::LabelSyncValid,
         "LabelSyncValid"},
        {"Clock Overflow", &TBertMmiDlg::ShapeClockOverflow, &TBertMmiDlg::LabelClockOverflow,
         "LabelClockOverflow"},
        {"Was Out Of Sync", &TBertMmiDlg::ShapeWasOutOfSync, &TBertMmiDlg::LabelWasOutOfSync,
         "LabelWasOutOfSync"},
    };
    for (const LampRow& r : kLampRows) {
        resultGrid->addWidget(new QLabel(r.caption, resultBox), row, 0);
        this->*r.lamp = new StatusLamp(resultBox, kLampSize);
        resultGrid->addWidget(this->*r.lamp, row, 1, Qt::AlignLeft);
        this->*r.label = Named(new QLabel(resultBox), r.name);
        resultGrid->addWidget(this->*r.label, row++, 2);
    }
    resultGrid->addWidget(new QLabel("Status", resultBox), row, 0);
    // The overall status lamp is twice the size of the others, 32 against 16.
    ShapeBertStatus = new StatusLamp(resultBox, 2 * kLampSize);
    ShapeBertStatus->setObjectName("ShapeBertStatus");
    resultGrid->addWidget(ShapeBertStatus, row++, 1, Qt::AlignLeft);
    LabelAvgPeriod = Named(new QLabel(resultBox), "LabelAvgPeriod");
    resultGrid->addWidget(LabelAvgPeriod, row++, 0, 1, 3);
    ButtonResetCounter = new QPushButton("Reset Counter", resultBox);
    connect(ButtonResetCounter, &QPushButton::clicked, this, [this] { ButtonResetCounterClick(); });
    ButtonLargeDisplay = new QPushButton("Large Display", resultBox);
    connect(ButtonLargeDisplay, &QPushButton::clicked, this, [this] { ButtonLargeDisplayClick(); });
    resultGrid->addWidget(ButtonResetCounter, row, 0);
    resultGrid->addWidget(ButtonLargeDisplay, row, 1, 1, 2);

    // The daughter card's panels share one place: only one exists.
    auto* sources = new QVBoxLayout;
    sources->addWidget(simBox);
    // Both panels are built whatever the card carries, and only their visibility follows the
    // hardware. A hidden widget takes no room in the layout, so the one that exists sits directly
    // under the simulator.
    PanelBitsync = BuildBitsyncPanel();
    PanelWend = BuildWendPanel();
    sources->addWidget(PanelBitsync);
    sources->addWidget(PanelWend);
    PanelBitsync->setVisible(hasBitsync_);
    PanelWend->setVisible(hasWend_);
    sources->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(setupBox);
    top->addWidget(resultBox);
    top->addLayout(sources);
    column->addLayout(top);

    PanelStrip = new TBertStripPanel(this, [this](bool green) { ThresholdClick(green); });
    auto* stripRow = new QHBoxLayout;
    stripRow->addWidget(PanelStrip);
    stripRow->addStretch(1);
    column->addLayout(stripRow);

    MemoHistory = new QPlainTextEdit(this);
    MemoHistory->setObjectName("MemoHistory");
    MemoHistory->setReadOnly(true);
    // Without wrapping, each history entry is exactly one visual line. AddHistoryLine relies on
    // this, because it selects the line under the cursor to replace an entry.
    MemoHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    MemoHistory->setFont(fixed);
    MemoHistory->setMinimumHeight(120);
    column->addWidget(MemoHistory, 1);
    auto* historyRow = new QHBoxLayout;
    // Makes a button, connects it to a method and appends it to the row, so the order of the calls
    // below is the order on screen. The inner lambda copies click, because the parameter is gone
    // by the time the button is pressed.
    const auto button = [&](const char* text, void (TBertMmiDlg::*click)()) {
        auto* made = new QPushButton(text, this);
        connect(made, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        historyRow->addWidget(made);
        return made;
    };
    ButtonPause = button("Pause History", &TBertMmiDlg::ButtonPauseClick);
    ButtonClearHistory = button("Clear History", &TBertMmiDlg::ButtonClearHistoryClick);
    ButtonSaveHistory = button("Save History", &TBertMmiDlg::ButtonSaveHistoryClick);
    ButtonAddText = button("Add Text", &TBertMmiDlg::ButtonAddTextClick);
    EditAddText = new QLineEdit(this);
    historyRow->addWidget(EditAddText, 1);
    column->addLayout(historyRow);
}

// Makes a submenu of checkable items in an action group, which is exclusive by default, so picking
// one unchecks the last. Each item passes its position in names to click. CheckChoice finds items
// by the same position, so nothing else may be inserted into such a menu.
TBertMmiDlg::Choice TBertMmiDlg::AddChoice(QMenu* parent, const QString& title,
                                           const std::vector<std::string>& names,
                                           std::function<void(int)> click) {
    Choice choice;
    choice.menu = parent->addMenu(title);
    choice.group = new QActionGroup(choice.menu);
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* item = choice.menu->addAction(QString::fromStdString(names[i]));
        item->setCheckable(true);
        choice.group->addAction(item);
        const int index = static_cast<int>(i);
        // The triggered signal follows an operator's choice and not setChecked, so CheckChoice can
        // move the mark without running click. The index is copied, giving each item its own
        // number.
        connect(item, &QAction::triggered, this, [click, index] { click(index); });
    }
    return choice;
}

// Checks the item at the given position and unchecks the rest, touching only those whose state
// differs. A position outside the menu, such as -1 or the number of items, leaves nothing checked.
void TBertMmiDlg::CheckChoice(const Choice& choice, std::int64_t item) {
    // A Choice that AddChoice has not filled has no menu and is passed over.
    if (choice.menu == nullptr) return;
    const QList<QAction*> items = choice.menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked() != (i == item)) items[i]->setChecked(i == item);
    }
}

void TBertMmiDlg::BuildMenus() {
    MenuFile = MenuBar->addMenu("File");
    MenuFile->addAction("Save", this, [this] { FileSaveClick(); });
    MenuFile->addAction("Save As", this, [this] { FileSaveAsClick(); });
    MenuFile->addAction("Recall", this, [this] { FileRecallClick(); });

    QMenu* setupMenu = MenuBar->addMenu("Setup");
    std::vector<std::string> sources(names_.decom.begin(), names_.decom.end());
    inputChoice_ =
        AddChoice(setupMenu, "Input Source", sources, [this](int i) { InputSourceClick(i); });
    outputChoice_ = AddChoice(setupMenu, "Output Code", Names(setup::kShortPcmCodeNames),
                              [this](int i) { OutputCodeClick(i); });
    dataPolarityChoice_ = AddChoice(setupMenu, "Data Polarity", Names(kPolarityNames),
                                    [this](int i) { DataPolarityClick(i); });
    clockPolarityChoice_ = AddChoice(setupMenu, "Clock Polarity", Names(kPolarityNames),
                                     [this](int i) { ClockPolarityClick(i); });
    patternChoice_ = AddChoice(setupMenu, "PRN Pattern", Names(kPatternNames),
                               [this](int i) { PatternClick(i); });
    const QList<QAction*> patterns = patternChoice_.menu->actions();
    // The extended patterns are hidden rather than left out, so a menu position always equals the
    // pattern index, with or without the option.
    for (int i = kPlainPatternCount; i < patterns.size(); ++i)
        patterns[i]->setVisible(extendedPatterns_);
    setupMenu->addAction("Bit Rate", this, [this] { BitRateClick(); });
    std::vector<std::string> filters;
    for (int i = 0; i < filterCount_; ++i) {
        filters.push_back("Pre Mod " + common::FormatFixedStd(filterCorners_[i], 0, 0) + " kHz");
    }
    premodChoice_ =
        AddChoice(setupMenu, "Premod Filter", filters, [this](int i) { PremodFilterClick(i); });

    QMenu* display = MenuBar->addMenu("Display");
    display->addAction("Threshold Green", this, [this] { ThresholdClick(true); });
    display->addAction("Threshold Yellow", this, [this] { ThresholdClick(false); });
    display->addSeparator();
    display->addAction("Max Stripchart Value", this, [this] { StripLimitClick(true); });
    display->addAction("Min Stripchart Value", this, [this] { StripLimitClick(false); });
    // Scale and orientation get separate groups, so choosing Linear does not disturb Top or
    // Bottom.
    auto* scale = new QActionGroup(display);
    ActionLog10 = display->addAction("Log10", this, [this] { StripScaleClick(true); });
    ActionLinear = display->addAction("Linear", this, [this] { StripScaleClick(false); });
    auto* orientation = new QActionGroup(display);
    ActionTop = display->addAction("Top", this, [this] { StripOrientationClick(true); });
    ActionBottom = display->addAction("Bottom", this, [this] { StripOrientationClick(false); });
    for (QAction* item : {ActionLog10, ActionLinear, ActionTop, ActionBottom})
        item->setCheckable(true);
    scale->addAction(ActionLog10);
    scale->addAction(ActionLinear);
    orientation->addAction(ActionTop);
    orientation->addAction(ActionBottom);
    display->addSeparator();
    std::vector<std::string> periods;
    // The items follow the order of kAveragePeriods, which lets the click turn a position back
    // into seconds. AveragePeriodClick thus receives the period itself and not a menu position.
    for (int seconds : kAveragePeriods) {
        periods.push_back(std::to_string(seconds) + (seconds == 1 ? " Second" : " Seconds"));
    }
    periodChoice_ = AddChoice(display, "BER Average Period", periods, [this](int i) {
        AveragePeriodClick(kAveragePeriods[static_cast<std::size_t>(i)]);
    });
    // These texts must stay in step with kHistoryLengths, since RefreshSetupDisplay marks the item
    // by its position in that table.
    historyChoice_ = AddChoice(display, "Max History Length",
                               {"1 Minute", "2 Minutes", "5 Minutes", "30 Minutes", "1 Hour",
                                "2 Hours", "3 Hours", "6 Hours", "12 Hours", "24 Hours"},
                               [this](int i) { MaxHistoryClick(i); });

    MenuBitsync = MenuBar->addMenu("Bitsync");
    // A menu in a menu bar is shown through its action, so hiding that action is what removes the
    // title.
    MenuBitsync->menuAction()->setVisible(hasBitsync_);
    BuildBitsyncMenus(MenuBitsync);
    MenuWend = MenuBar->addMenu("Wend");
    MenuWend->menuAction()->setVisible(hasWend_);
    BuildWendMenus(MenuWend);
}

// ---- Displays ----------------------------------------------------------------

void TBertMmiDlg::UpdateCaption() {
    setWindowTitle(QString::fromStdString(CaptionText(edited_, content_.currentFile)));
}

// Writes the whole setup from content_ to the labels, menu marks and buttons. displaying_ turns
// away a nested call that a widget's signal might start. It is cleared only on the last line, so a
// return added in between would block every later refresh.
void TBertMmiDlg::RefreshSetupDisplay() {
    if (displaying_ || shuttingDown_) return;
    displaying_ = true;
    const setup::BertSettings& b = content_.bert;
    // Looks a name up and gives an empty text for an index outside the table, so a stored value
    // such as -1 shows as blank instead of reading out of bounds.
    const auto name = [](const auto& table, std::int64_t index) {
        return index >= 0 && index < static_cast<std::int64_t>(std::size(table))
                   ? std::string(table[static_cast<std::size_t>(index)])
                   : std::string();
    };
    ShowText(*LabelInputSource, name(names_.decom, b.InputSource));
    ShowText(*LabelOutputCode, name(setup::kShortPcmCodeNames, b.OutputCode));
    ShowText(*LabelDataPolarity, name(kPolarityNames, b.DataPolarityNormal ? 1 : 0));
    ShowText(*LabelClockPolarity, name(kPolarityNames, b.ClockPolarityNormal ? 1 : 0));
    ShowText(*LabelPattern, name(kPatternNames, b.PatternIndex));
    CheckChoice(inputChoice_, b.InputSource);
    CheckChoice(outputChoice_, b.OutputCode);
    CheckChoice(dataPolarityChoice_, b.DataPolarityNormal ? 1 : 0);
    CheckChoice(clockPolarityChoice_, b.ClockPolarityNormal ? 1 : 0);
    CheckChoice(patternChoice_, b.PatternIndex);
    CheckBoxForcedError->setChecked(b.KnownErrorMode != 0);
    ShowText(*LabelBitRate, MbpsText(b.BitRate));
    // A negative filter is corrected in content_ itself, while the upper limit applies only to the
    // local index for the label. With 4 filters and a stored 7, the label shows the corner at
    // index 3 and content_ keeps 7.
    if (content_.premodFilter < 0) content_.premodFilter = 0;
    const int filter = std::min(content_.premodFilter, filterCount_ - 1);
    ShowText(*LabelPremodFilter,
             "Pre Mod " + common::FormatFixedStd(filterCorners_[filter], 0, 0) + " kHz");
    CheckChoice(premodChoice_, content_.premodFilter);
    // The deviation is held in thousandths of a volt, so 1500 is shown as 1.5 Vpp.
    ShowText(*LabelDeviation, common::FormatFixedStd(content_.deviation * 0.001, 0, 3) + " Vpp");
    {
        const BertFileStream limits = FileStream();
        // Setting the range or value would otherwise emit valueChanged and run
        // DeviationScrollChange as if the operator had moved the bar. The range goes first,
        // because setValue cuts the value to the range then in force.
        const QSignalBlocker quiet(ScrollBarDeviation);
        ScrollBarDeviation->setRange(limits.deviationLow, limits.deviationHigh);
        ScrollBarDeviation->setValue(content_.deviation);
    }
    ButtonSimStart->setText(simRunning_ ? "Stop" : "Start");
    ShowText(*LabelSimRunning, simRunning_ ? "Running" : "Stopped");
    const auto& lengths = kHistoryLengths;
    const auto found = std::find(lengths.begin(), lengths.end(), content_.maxHistLines);
    // A length that is not in the table marks position 2, "5 Minutes".
    CheckChoice(historyChoice_, found == lengths.end() ? 2 : found - lengths.begin());
    const auto period = std::find(kAveragePeriods.begin(), kAveragePeriods.end(), b.AvgPeriodSecs);
    // For a period that is not in the table the difference is the table's size, so no item is
    // marked. The label below still shows the real number of seconds.
    CheckChoice(periodChoice_, period - kAveragePeriods.begin());
    ShowText(*LabelAvgPeriod, "Average over " + std::to_string(b.AvgPeriodSecs) + " s");
    ActionLog10->setChecked(content_.stripDoLog);
    ActionLinear->setChecked(!content_.stripDoLog);
    ActionTop->setChecked(content_.stripYMinTop);
    ActionBottom->setChecked(!content_.stripYMinTop);
    RefreshBitsyncPanel();
    RefreshWendPanel();
    displaying_ = false;
}

// Shows the latest reading. The texts and the status colour are worked out once and handed on to
// the large display, so both windows show the same values. A hidden large display is skipped and
// needs a new call once it is shown.
void TBertMmiDlg::RefreshResults() {
    const setup::BertSettings& b = content_.bert;
    const ResultTexts texts = MakeResultTexts(b);
    ShowText(*LabelAvgBer, texts.avgBer);
    ShowText(*LabelAvgErrors, texts.avgErrors);
    ShowText(*LabelAvgClock, texts.avgClock);
    ShowText(*LabelCurBer, texts.curBer);
    ShowText(*LabelCurErrors, texts.curErrors);
    ShowText(*LabelCurClock, texts.curClock);
    ShowText(*LabelAccumulated, texts.accumulated);
    ShowText(*LabelPeakBer, texts.peakBer);
    ShowText(*LabelSyncValid, texts.syncValid);
    ShowText(*LabelClockOverflow, texts.clockOverflow);
    ShapeSyncValid->SetColour(syncLamp_);
    ShapeClockOverflow->SetColour(overflowLamp_);
    ShapeWasOutOfSync->SetColour(syncLatch_.Colour());
    ShowText(*LabelWasOutOfSync, syncLatch_.Text());
    const std::uint32_t status = StatusLampColour(b);
    ShapeBertStatus->SetColour(status);
    RefreshWendPanel();  // its clock count is the reading's
    if (largeDisplay_ != nullptr && largeDisplay_->isVisible())
        largeDisplay_->ShowResults(texts, status, syncLamp_, overflowLamp_);
}

// Builds the scale afresh from content_ at each call, so one call is enough after a new point or a
// change to a limit, the scale, the orientation or a threshold.
void TBertMmiDlg::RefreshStrip() {
    StripScale scale;
    scale.maxValue = content_.maxStripValue;
    scale.minValue = content_.minStripValue;
    scale.doLog = content_.stripDoLog;
    scale.yMinTop = content_.stripYMinTop;
    PanelStrip->Redraw(strip_, scale, content_.bert.GreenThreshold, content_.bert.YellowThreshold);
}

// The legend is a fixed text once set, so this must run again whenever a threshold changes. The
// large display gets it even while hidden, unlike the results.
void TBertMmiDlg::RebuildLegend() {
    const QString legend = QString::fromStdString(
        ThresholdLegend(content_.bert.GreenThreshold, content_.bert.YellowThreshold));
    ShapeBertStatus->setToolTip(legend);
    if (largeDisplay_ != nullptr) largeDisplay_->SetLegend(legend);
}

// Keeps the memo in step with history_, one text block for each entry. Add returns a negative
// number when the line is to be appended, otherwise the number of the entry it replaces. The text
// must not contain a line break, which would add a block and shift all later numbers.
void TBertMmiDlg::AddHistoryLine(const std::string& line) {
    const int replaced = history_.Add(line);
    const QString text = QString::fromStdString(line);
    if (replaced < 0) {
        MemoHistory->appendPlainText(text);
        return;
    }
    // Block numbers start at 0, so a result of 3 rewrites the fourth line. Inserting over the
    // selection replaces the text but keeps the block, so the numbering holds. Read-only mode
    // stops the operator's typing, not edits through a cursor.
    QTextCursor cursor(MemoHistory->document()->findBlockByNumber(replaced));
    cursor.select(QTextCursor::LineUnderCursor);
    cursor.insertText(text);
}

// The log and the memo are cleared together; otherwise the numbers Add returns would point at the
// wrong lines.
void TBertMmiDlg::ClearHistory() {
    history_.Clear();
    MemoHistory->clear();
}

void TBertMmiDlg::closeEvent(QCloseEvent* event) {
    // Accepting the event only hides the window, since Qt deletes a widget on close only when told
    // to. The handler is optional and is called last, so nothing here uses the window after it.
    event->accept();
    // The main window ends the BERT mode and frees the window later.
    if (closed_) closed_();
}

}  // namespace screens::bert
