/*
 * Runs the simulator setup page: it builds the widgets, passes each click, typed cell and drop to
 * the rules object, and shows the view the rules hand back. Data goes in through the single edit
 * calls or through Collect, which reads both word grids at once, and comes back through
 * RefreshSimPanel. Two flags keep these paths apart: refreshing_ stops widget signals raised by
 * painting from counting as edits, and collecting_ stops a focus change during a check from
 * collecting again. Panels and grids must exist before the menus that hang on them, and all of
 * them before the first refresh.
 */
#include "screens/setup/simulator/SimSetupMMIUnit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <vector>

#include "screens/setup/panels/PageWidgets.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"
#include "screens/setup/pdbase/ParamDragData.h"
#include "screens/setup/pdbase/ParamPopupOpener.h"
#include "screens/setup/simulator/SimTexts.h"
#include "screens/setup/simulator/SimValuesDialog.h"
#include "screens/setup/simulator/SimWordGrid.h"
#include "setup/PatternText.h"

namespace screens::simulator {

using panels::AddChoices;
using panels::AddCommand;
using panels::NameItems;
using panels::NumberItems;
using panels::PanelMenu;
using panels::ShowText;

namespace {

// The widest values of the word grids' columns: frame numbers and intervals
// to 1023, word numbers and intervals to 16383, a word's value in
// hexadecimal (D is the widest digit).
const std::vector<QString> kWidestDynamicValues = {"", "16383", "16383"};
// Entries stand by column, starting with the label column 0, which is given an empty text. The
// other five follow the order of the headings: Frame, Fr Intvl, Word, Wd Intvl, Value.
const std::vector<QString> kWidestUniqueValues = {"", "1023", "1023", "16383", "16383",
                                                  "0xDDDD"};

// The unique grid's cell editor: every key typed marks the page, and all but
// the "x" of "0x" is upper-cased as it is typed.
class UniqueKeyDelegate : public QStyledItemDelegate {
  public:
    // The callback runs once for each edit the user makes in an open editor, before the cell's
    // text is committed to the grid.
    UniqueKeyDelegate(QObject* parent, std::function<void()> typed)
        : QStyledItemDelegate(parent), typed_(std::move(typed)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // textEdited is raised by user edits and not by setText, so rewriting the text here
            // does not call this handler again. setText moves the cursor to the end; without
            // saving and restoring its position, a key typed in the middle of the value would
            // throw the cursor past the rest. The handler uses the delegate itself, which
            // therefore has to outlive its editors; the grid owns it as its parent.
            QObject::connect(line, &QLineEdit::textEdited, line, [line, this](const QString& text) {
                std::string kept = text.toStdString();
                for (char& c : kept) c = UniqueGridKey(c);
                const int cursor = line->cursorPosition();
                line->setText(QString::fromStdString(kept));
                line->setCursorPosition(cursor);
                typed_();
            });
        }
        return editor;
    }

  private:
    std::function<void()> typed_;
};

}  // namespace

// The order of the steps matters: BuildMenus attaches to the panels and the dynamic grid made
// before it, and the first refresh writes to widgets and menu items from all four build methods.
// The columns are fitted after that refresh, when the row labels are in the cells.
TSimSetupMMIForm::TSimSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                                   SimPageEnvironment environment,
                                   const common::options::OptionsRecord* options)
    : QWidget(parent),
      rules_(cards, environment),
      options_(options),
      markSetupEdited_(environment.markSetupEdited),
      suspended_(environment.suspended),
      prompts_(environment.prompts),
      handlerDepth_(environment.handlerDepth),
      sfidImage_(panels::kSfidPictureWidth, panels::kSfidPictureHeight, QImage::Format_RGB32) {
    setObjectName("SimSetupMMIForm");
    setAutoFillBackground(true);
    BuildPanels();
    BuildGrids();
    BuildButtons();
    BuildMenus();
    const streamcards::StreamDevices devices = cards.Devices();
    Clock.ShowBitsyncRow(devices.bitsync);
    // The card's second channel has no deviation control of its own.
    ScrollBarDeviation->setVisible(!devices.daughter);
    LabelDeviation->setVisible(!devices.daughter);
    ScrollBarDeviation->setToolTip("Vp-p with a HiZ load");
    // Gives the rules a selected cell from the start, the first dynamic row's wave form, before
    // the user has pressed one.
    rules_.SelectDynamicCell(1, kWaveFormColumn);
    RefreshSimPanel();
    // With their row labels and headings in: the whole grid, without scroll bars.
    GridDynamic->FitColumns(kWidestDynamicValues);
    GridUnique->FitColumns(kWidestUniqueValues);
    // Cleared after the first refresh, so that filling the page does not count as an edit. No
    // refresh follows in the constructor, so the label is hidden by hand to agree with the flag.
    rules_.SetChangedSinceSave(false);
    rules_.SetNotLoaded(false);
    LabelSettingsNotLoaded->hide();
}

TSimSetupMMIForm::~TSimSetupMMIForm() = default;

// Rows are stacked in the order of the calls: AddRow takes the next row, NextRowTop tells where it
// starts, and SkipRows passes over rows that hold a widget placed by hand. Moving a call moves
// everything below it in that panel.
void TSimSetupMMIForm::BuildPanels() {
    using panels::ValuePanel;
    Clock = panels::BuildClockStatusPanel(this, "Clock", QRect(5, 5, 205, 112), "Bit Rate");
    Clock.panel->setObjectName("PanelClock");

    PanelData = new ValuePanel(this, "Simulator Data", QRect(5, 122, 205, 170));
    PanelData->setObjectName("PanelData");
    PanelData->setToolTip("Right click to set simulator data.");
    LabelBitRate = PanelData->AddRow("Bit Rate (bps)", "LabelBitRate");
    LabelOutputCode = PanelData->AddRow("Output Code", "LabelOutputCode");
    LabelConvolution = PanelData->AddRow("Convolution ", "LabelConvolution");
    struct Box {
        QCheckBox** box;
        const char* text;
        const char* name;
        void (TSimSetupMMIForm::*click)();
    };
    // Each entry ties a member pointer to its caption, object name and click method. The doubled
    // ampersand shows as a single one; Qt would take a lone ampersand as the mark of a shortcut
    // key.
    const Box boxes[] = {
        {&CheckBoxExternalClock, "External Clock", "CheckBoxExternalClock",
         &TSimSetupMMIForm::CheckBoxExternalClockClick},
        {&CheckBoxInvertG1, "Invert G1", "CheckBoxInvertG1",
         &TSimSetupMMIForm::CheckBoxInvertG1Click},
        {&CheckBoxSwapG1G2, "Swap G1 && G2", "CheckBoxSwapG1G2",
         &TSimSetupMMIForm::CheckBoxSwapG1G2Click},
        {&CheckBoxTrackDecom, "Track Decom", "CheckBoxTrackDecom",
         &TSimSetupMMIForm::CheckBoxTrackDecomClick},
    };
    for (const Box& box : boxes) {
        *box.box = new QCheckBox(box.text, PanelData);
        (*box.box)->setObjectName(box.name);
        (*box.box)->move(10, PanelData->NextRowTop());
        // Skipped after the box has been placed at NextRowTop; the other way round, the box would
        // sit a row too low.
        PanelData->SkipRows(1);
        // The handler holds its own copy of the entry, because the table is local and gone when a
        // click comes. The clicked signal is raised by the user's click and not by setChecked, so
        // a refresh that sets the box does not land here.
        connect(*box.box, &QCheckBox::clicked, this,
                Handler([this, box] { (this->*box.click)(); }));
    }
    CheckBoxTrackDecom->setToolTip("Set Simulator setup to match Decom setup");

    PanelDeviation = new ValuePanel(this, "Deviation", QRect(5, 297, 205, 103));
    PanelDeviation->setObjectName("PanelDeviation");
    LabelDeviation = PanelDeviation->AddRow("Deviation", "LabelDeviation");
    // Leaves a row free between the two captions. The deviation value is moved into it below, 18
    // pixels above the premod filter's label, which is why that label must be added first.
    PanelDeviation->SkipRows(1);
    LabelPremodFilter = PanelDeviation->AddRow("Premod Filter", "LabelPremodFilter");
    // "BaseBand" and the value in volts: a row of its own under its caption.
    LabelDeviation->setGeometry(16, LabelPremodFilter->y() - 18, 205 - 24, 16);
    ScrollBarDeviation = new QScrollBar(Qt::Horizontal, PanelDeviation);
    ScrollBarDeviation->setObjectName("ScrollBarDeviation");
    ScrollBarDeviation->setGeometry(8, PanelDeviation->NextRowTop() + 2, 189, 16);
    // valueChanged also fires when the program sets the range or the value, so
    // ScrollBarDeviationChange has to test refreshing_ itself.
    connect(ScrollBarDeviation, &QScrollBar::valueChanged, this,
            Handler([this] { ScrollBarDeviationChange(); }));

    Major = panels::BuildMajorFramePanel(this, "Major Frame", QRect(215, 5, 240, 112));
    Minor = panels::BuildMinorFramePanel(this, "Minor Frame", QRect(215, 122, 240, 180));

    PanelPattern = new ValuePanel(this, "Pattern", QRect(215, 307, 240, 166));
    PanelPattern->setObjectName("PanelPattern");
    PanelPattern->setToolTip("Right click to set pattern");
    LabelPatternLength = PanelPattern->AddRow("Pattern Length", "LabelPatternLength");
    LabelPattern = PanelPattern->AddRow("Pattern", "LabelPattern");
    LabelPatternType = new QLabel("FSP", PanelPattern);
    LabelPatternType->setObjectName("LabelPatternType");
    LabelPatternType->move(8, PanelPattern->NextRowTop());
    struct Radix {
        QRadioButton** button;
        QLabel** view;
        const char* text;
        const char* hint;
        std::uint32_t radix;
    };
    // The three buttons share one parent panel, so Qt keeps them exclusive without a button group.
    // Each has its own view label beside it, showing the same pattern in that base.
    const Radix radices[] = {
        {&RadioHex, &LabelHex, "Hex", "display/edit pattern in base 16", setup::kRadixHex},
        {&RadioBinary, &LabelBinary, "Binary", "display/edit pattern in base 2",
         setup::kRadixBinary},
        {&RadioOctal, &LabelOctal, "Octal", "display/edit pattern in base 8", setup::kRadixOctal},
    };
    for (const Radix& r : radices) {
        const int top = PanelPattern->NextRowTop();
        *r.button = new QRadioButton(r.text, PanelPattern);
        (*r.button)->setObjectName(QString("Radio") + r.text);
        (*r.button)->setToolTip(r.hint);
        (*r.button)->move(40, top);
        *r.view = new QLabel(PanelPattern);
        (*r.view)->setObjectName(QString("Label") + r.text);
        (*r.view)->setGeometry(105, top, 130, 18);
        PanelPattern->SkipRows(1);
        if (r.radix == setup::kRadixBinary) {
            // Up to 64 digits: a row of their own under the button, 32 a
            // line, in the smaller type the decommutator page's views take.
            QFont digits = LabelBinary->font();
            digits.setPointSizeF(digits.pointSizeF() - 1.5);
            LabelBinary->setFont(digits);
            LabelBinary->setGeometry(8, PanelPattern->NextRowTop() - 2, 228, 2 * 18);
            PanelPattern->SkipRows(2);
        }
        // Copied into a local so that the handler captures the number and not a reference into the
        // table, which ends with this method.
        const std::uint32_t radix = r.radix;
        connect(*r.button, &QRadioButton::clicked, this,
                Handler([this, radix] { RadioPatternClick(radix); }));
    }
}

void TSimSetupMMIForm::BuildGrids() {
    // Makes the drop callback for either grid, with the flag telling GridDrop which rule to use.
    // Drops do not come through Handler, so the callback opens the handler scope itself and the
    // depth count covers them as well.
    const auto drop = [this](bool unique) {
        return [this, unique](const QMimeData& data, const QObject* source, int row) {
            const panels::HandlerScope scope(handlerDepth_);
            return GridDrop(unique, data, source, row);
        };
    };
    auto* dynamicTitle = new QLabel("Dynamic Words", this);
    dynamicTitle->move(462, 5);
    GridDynamic = new TSimWordGrid(this, kDynamicRows, 3, drop(false));
    GridDynamic->setObjectName("GridDynamic");
    GridDynamic->setToolTip("Right click to set simulator wave words");
    GridDynamic->setGeometry(460, 22, 266, 130);
    GridDynamic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridDynamic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const char* dynamicHeadings[] = {" Wd Start", " Wd Intvl", " Wave Form"};
    // Row 0 holds the headings and column 0 the row labels, so the data begins at row 1, column 1.
    // The headings are written before itemChanged is connected below; otherwise each of them would
    // start a collect while the page is still being built.
    for (int c = 1; c <= 3; ++c) GridDynamic->SetCellText(0, c, dynamicHeadings[c - 1]);
    // Columns 1 and 2 are typed; the wave form comes from the menu.
    for (int r = 1; r <= kDynamicRows; ++r) GridDynamic->item(r, 3)->setFlags(Qt::ItemIsEnabled);
    // With this policy Qt raises a signal instead of opening a menu; BuildMenus connects that
    // signal and decides there whether the menu appears.
    GridDynamic->setContextMenuPolicy(Qt::CustomContextMenu);
    // The press arrives before the request for the context menu, so the rules already know the
    // cell under the mouse when they are asked whether the wave form menu may show.
    connect(GridDynamic, &QTableWidget::cellPressed, this,
            Handler([this](int row, int column) { GridDynamicMouseDown(row, column); }));

    auto* uniqueTitle = new QLabel("Unique Words", this);
    uniqueTitle->move(462, 155);
    CheckBoxUniqueHex = new QCheckBox("Hex", this);
    CheckBoxUniqueHex->setObjectName("CheckBoxUniqueHex");
    CheckBoxUniqueHex->setToolTip("Displays simulator unique word values in hex");
    CheckBoxUniqueHex->move(660, 152);
    connect(CheckBoxUniqueHex, &QCheckBox::clicked, this,
            Handler([this] { CheckBoxUniqueHexClick(); }));
    GridUnique = new TSimWordGrid(this, kUniqueRows, kUniqueColumns, drop(true));
    GridUnique->setObjectName("GridUnique");
    GridUnique->setToolTip("Set unique word values");
    GridUnique->setGeometry(460, 172, 266, 168);
    const char* uniqueHeadings[] = {" Frame", " Fr Intvl", " Word", " Wd Intvl", " Value"};
    for (int c = 1; c <= kUniqueColumns; ++c) GridUnique->SetCellText(0, c, uniqueHeadings[c - 1]);
    // Marks the setup as edited at the keystroke, without waiting for the cell to be committed and
    // collected. The callback to the rest of the program may be empty, hence the test.
    GridUnique->setItemDelegate(new UniqueKeyDelegate(GridUnique, [this] {
        rules_.KeyTyped();
        if (markSetupEdited_) markSetupEdited_();
    }));
    connect(GridUnique, &QTableWidget::currentCellChanged, this,
            Handler([this] { GridUniqueSelectCell(); }));
    // The event filter catches the focus leaving either grid, which eventFilter turns into
    // GridExit.
    for (TSimWordGrid* grid : {GridDynamic, GridUnique}) {
        grid->installEventFilter(this);
        // An edit committed with Enter.
        connect(grid, &QTableWidget::itemChanged, this, Handler([this] {
                    // ApplyGrids changes items too. Without this test, painting the first cell
                    // would collect a grid that is still half old and half new, and feed that
                    // mixture back into the rules.
                    if (!refreshing_) GridKeyEnter();
                }));
    }
}

void TSimSetupMMIForm::BuildButtons() {
    ButtonLoadSimulator = new QPushButton("Load Simulator", this);
    ButtonLoadSimulator->setObjectName("ButtonLoadSimulator");
    ButtonLoadSimulator->setToolTip("Load simulator setup info");
    ButtonLoadSimulator->setGeometry(460, 350, 100, 28);
    ButtonStartStop = new QPushButton("Start", this);
    ButtonStartStop->setObjectName("ButtonStartStop");
    ButtonStartStop->setGeometry(565, 350, 60, 28);
    ButtonWordAttributes = new QPushButton("Word Attributes", this);
    ButtonWordAttributes->setObjectName("ButtonWordAttributes");
    ButtonWordAttributes->setToolTip("Set individual word attributes for the simulator");
    ButtonWordAttributes->setGeometry(460, 385, 100, 28);
    LabelRunState = new QLabel("Stopped", this);
    LabelRunState->setObjectName("LabelRunState");
    LabelRunState->setGeometry(632, 356, 90, 18);
    LabelSettingsNotLoaded = new QLabel("Settings Not Loaded", this);
    LabelSettingsNotLoaded->setObjectName("LabelSettingsNotLoaded");
    LabelSettingsNotLoaded->setGeometry(565, 391, 150, 18);
    panels::PaintWidget(LabelSettingsNotLoaded, panels::kWhite, panels::kRed);
    LabelParamList = new QLabel("(...)", this);
    LabelParamList->setObjectName("LabelParamList");
    LabelParamList->setToolTip("Load Serial Param List");
    LabelParamList->setCursor(Qt::PointingHandCursor);
    LabelParamList->setGeometry(460, 420, 40, 18);
    // A QLabel has no clicked signal, so the press is caught in eventFilter.
    LabelParamList->installEventFilter(this);
    connect(ButtonLoadSimulator, &QPushButton::clicked, this,
            Handler([this] { ButtonLoadSimulatorClick(); }));
    connect(ButtonStartStop, &QPushButton::clicked, this,
            Handler([this] { ButtonStartStopClick(); }));
    connect(ButtonWordAttributes, &QPushButton::clicked, this,
            Handler([this] { ButtonWordAttributesClick(); }));
}

void TSimSetupMMIForm::BuildMenus() {
    // A name for the member, so the lambdas below that capture it by reference stay valid after
    // this method returns, for as long as the form lives.
    SimSetupRules& rules = rules_;
    // Two adapters that lead menu choices to Edited: choose wraps a rules method that takes the
    // item's tag, command wraps a call without an argument. In both, a result of true repaints the
    // page and false leaves it alone.
    const auto choose = [this](bool (SimSetupRules::*edit)(int)) {
        return Handler([this, edit](int tag) { Edited((rules_.*edit)(tag)); });
    };
    const auto command = [this](auto edit) { return Handler([this, edit] { Edited(edit()); }); };

    MenuMinorFrame = PanelMenu(this, Minor.panel);
    AddChoices(MenuMinorFrame, "Minor Frame Count Direction", NameItems(kCountDirectionNames),
               choose(&SimSetupRules::ChooseCountDirection), "SubMenuCountDirection");
    AddChoices(MenuMinorFrame, "Minor Frame Counts From", NumberItems(0, 1),
               choose(&SimSetupRules::ChooseCountsFrom), "SubMenuCountsFrom");
    AddCommand(MenuMinorFrame, "Minor Frame Count",
               command([&rules] { return rules.EditMinorFrameCount(); }));
    AddCommand(MenuMinorFrame, "SFID Word Number",
               command([&rules] { return rules.EditSfidWord(); }));
    AddChoices(MenuMinorFrame, "SFID Msb", NumberItems(0, 15),
               choose(&SimSetupRules::ChooseSfidMsb), "SubMenuSFIDMsb");

    // The tags of the word lengths run from 3 to 16 while the rules count items from 0, so
    // choosing 8 arrives as tag 8 and is passed on as index 5.
    MenuMajorFrame = PanelMenu(this, Major.panel);
    // Tagged with the length; the rules take the item's index.
    AddChoices(MenuMajorFrame, "Common Word Length", NumberItems(3, 16),
               Handler([this](int tag) { Edited(rules_.ChooseCommonWordLength(tag - 3)); }),
               "SubMenuCommonWordLength", 3);
    AddCommand(MenuMajorFrame, "Words Per Minor Frame",
               command([&rules] { return rules.EditWordsPerMinorFrame(); }));
    AddChoices(MenuMajorFrame, "Bit Order", NameItems(kBitOrderNames),
               choose(&SimSetupRules::ChooseBitOrder), "SubMenuBitOrder");
    AddChoices(MenuMajorFrame, "FSP Location", NameItems(kFspLocationNames),
               choose(&SimSetupRules::ChooseFspLocation), "SubMenuFSPLocation");
    AddChoices(MenuMajorFrame, "Subframe Mode", NameItems(kSimSubframeModeNames),
               choose(&SimSetupRules::ChooseSubframeMode), "SubMenuSubframeMode");

    MenuPattern = PanelMenu(this, PanelPattern);
    AddCommand(MenuPattern, "Pattern Length",
               command([&rules] { return rules.EditPatternLength(); }));
    // The base is read when the command is chosen, not when the menu is built, so the prompt
    // follows the button checked at that moment. Binary is the fallback when neither of the other
    // two is checked.
    AddCommand(MenuPattern, "Pattern", command([this] {
                   const std::uint32_t radix = RadioHex->isChecked()     ? setup::kRadixHex
                                               : RadioOctal->isChecked() ? setup::kRadixOctal
                                                                         : setup::kRadixBinary;
                   return rules_.EditPattern(radix);
               }));
    MenuPattern->addSeparator();
    // The standard codes, to read: choosing one changes nothing.
    std::vector<QString> barker;
    // Lengths for which there is no standard pattern get no entry, so an item's position does not
    // give its length. That does no harm, as the handler ignores the tag.
    for (int length = 7; length <= 32; ++length) {
        std::string hex;
        if (!setup::StandardSyncPattern(length, setup::kRadixHex, hex)) continue;
        barker.push_back(QString::number(length) + " Bits -> 0x" + QString::fromStdString(hex));
    }
    AddChoices(
        MenuPattern, "Barker Codes", barker, [](int) {}, "SubMenuFspBarkerCodes");

    // Made directly and not with PanelMenu, because the grid opens it under a condition of its
    // own, tested at each request.
    MenuDynamic = new QMenu(this);
    MenuWaveForm =
        AddChoices(MenuDynamic, "Wave Form", NameItems(kWaveFormNames), Handler([this](int tag) {
                       // A refused choice ends here. After an accepted one the order counts:
                       // Collect reads starts and intervals back from the cells, so the first
                       // refresh must put the rules' current values there, or the old texts would
                       // be collected over them. The second refresh shows what the check left.
                       if (!rules_.ChooseWaveForm(tag)) return;
                       RefreshSimPanel();
                       Collect();  // the dynamic-word check
                       RefreshSimPanel();
                   }),
                   "SubMenuWaveForm");
    connect(GridDynamic, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (rules_.WaveFormMenuVisible()) MenuDynamic->popup(GridDynamic->mapToGlobal(at));
    });

    MenuData = PanelMenu(this, PanelData);
    AddCommand(MenuData, "Bit Rate", command([&rules] { return rules.EditBitRate(); }));
    std::vector<QString> codes;
    for (int code = 0; code < kOutputCodes; ++code) {
        codes.push_back(QString::fromStdString(OutputCodeName(code)));
    }
    AddChoices(MenuData, "Output Code", codes, choose(&SimSetupRules::ChooseOutputCode),
               "SubMenuOutputCode");
    MenuData->addSeparator();
    // The actions are also gathered in filterItems_, because ApplyView renames, hides and checks
    // them one by one to match the view.
    MenuPremodFilter =
        AddChoices(MenuData, "Premod Filter", std::vector<QString>(streamcards::kSimPremodFilters),
                   Handler([this](int tag) {
                       if (rules_.ChoosePremodFilter(tag)) RefreshSimPanel();
                   }),
                   "SubMenuPremodFilter", 0, &filterItems_);
    MenuData->addSeparator();
    MenuConvolution = AddChoices(MenuData, "Convolution Encoding", NameItems(kConvolutionItems),
                                 choose(&SimSetupRules::ChooseConvolution), "SubMenuConvolution", 0,
                                 &convolutionItems_);
    // setChecked has no effect on an action that is not checkable, so without these loops the
    // current filter and convolution would show no mark.
    for (QAction* item : filterItems_) item->setCheckable(true);
    for (QAction* item : convolutionItems_) item->setCheckable(true);
}

// The common end of the edit handlers: the rules report whether anything changed, and the page is
// repainted from them instead of being patched by the handler.
void TSimSetupMMIForm::Edited(bool changed) {
    if (changed) RefreshSimPanel();
}

// --- Refresh ---------------------------------------------------------------------

void TSimSetupMMIForm::RefreshSimPanel() {
    // Painting raises signals whose handlers may ask for another refresh; such a nested call is
    // dropped. The flag must stay set until ApplyView is through, since the handlers of the grids,
    // the scroll bar and the Track Decom box test it as well.
    if (refreshing_) return;
    refreshing_ = true;
    ApplyView(rules_.Refresh());
    ColourStep();
    // Tells the rest of the program at every refresh while unsaved changes exist, not just at the
    // first change.
    if (rules_.ChangedSinceSave() && markSetupEdited_) markSetupEdited_();
    refreshing_ = false;
}

void TSimSetupMMIForm::ApplyView(const SimPanelView& view) {
    CheckBoxTrackDecom->setChecked(view.trackDecom);
    for (QWidget* panel : {static_cast<QWidget*>(Major.panel), static_cast<QWidget*>(Minor.panel),
                           static_cast<QWidget*>(PanelPattern)}) {
        panel->setEnabled(view.formatPanelsEnabled);
    }
    // Pairs each label with the address of a string inside the view, so the table is valid while
    // the caller's view lives, which covers this call.
    const std::pair<QLabel*, const std::string*> texts[] = {
        {Major.commonWordLength, &view.commonWordLength},
        {Major.wordsPerMinorFrame, &view.wordsPerMinorFrame},
        {Major.bitOrder, &view.bitOrder},
        {Major.fspLocation, &view.fspLocation},
        {Major.subframeMode, &view.subframeMode},
        {Minor.countDirection, &view.countDirection},
        {Minor.firstMinorFrame, &view.firstMinorFrame},
        {Minor.numMinorFrames, &view.numMinorFrames},
        {Minor.sfidWord, &view.sfidWord},
        {Minor.sfidMsb, &view.sfidMsb},
        {LabelPatternLength, &view.patternLength},
        {LabelPattern, &view.pattern},
        {LabelHex, &view.views.hex},
        {LabelOctal, &view.views.octal},
        {LabelBitRate, &view.bitRate},
        {LabelOutputCode, &view.outputCode},
        {LabelConvolution, &view.convolution},
        {LabelPremodFilter, &view.premodFilter},
        {LabelDeviation, &view.deviation},
        {LabelRunState, &view.runState},
    };
    for (const auto& [label, text] : texts) ShowText(label, *text);
    // Kept out of the table because the digits first go through BinaryLines, while the table
    // points at the view's own strings.
    ShowText(LabelBinary, BinaryLines(view.views.binary));
    Minor.panel->setVisible(view.minorPanelVisible);
    panels::ShowSfidBitPicture(sfidImage_, view.sfidBits);
    Minor.sfidImage->setPixmap(QPixmap::fromImage(sfidImage_));
    RadioHex->setChecked(view.radix == setup::kRadixHex);
    RadioBinary->setChecked(view.radix == setup::kRadixBinary);
    RadioOctal->setChecked(view.radix == setup::kRadixOctal);
    RadioHex->setEnabled(view.hexEnabled);
    RadioOctal->setEnabled(view.octalEnabled);

    CheckBoxExternalClock->setChecked(view.externalClock);
    CheckBoxSwapG1G2->setChecked(view.swapG1G2);
    CheckBoxInvertG1->setChecked(view.invertG1);
    CheckBoxSwapG1G2->setVisible(view.convolutionBoxesVisible);
    CheckBoxInvertG1->setVisible(view.convolutionBoxesVisible);
    for (std::size_t i = 0; i < convolutionItems_.size(); ++i) {
        convolutionItems_[i]->setChecked(i == view.convolutionChecked);
    }
    // The view has to supply a text and a visible flag for each menu item, as the index runs over
    // the items. The comparison is signed, so a negative filterChecked leaves all of them
    // unchecked.
    for (std::size_t i = 0; i < filterItems_.size(); ++i) {
        filterItems_[i]->setText(QString::fromStdString(view.filterItems[i]));
        filterItems_[i]->setVisible(view.filterItemVisible[i]);
        filterItems_[i]->setChecked(static_cast<std::int32_t>(i) == view.filterChecked);
    }
    // The range goes first because a scroll bar clamps its value to the range it has. With an old
    // range of 0 to 100, a position of 300 set first would end up as 100.
    ScrollBarDeviation->setRange(view.deviationMinimum, view.deviationMaximum);
    ScrollBarDeviation->setValue(view.deviationPosition);

    ApplyGrids(view);
    LabelSettingsNotLoaded->setVisible(view.settingsNotLoadedVisible);
    ButtonStartStop->setText(QString::fromStdString(view.startStopCaption));
}

// Rows and columns in the view count from 0 and the grid's data from 1, so view row 0, cell 0 of
// the unique words lands in grid row 1, column 1. GridTexts undoes the same shift and must be
// changed together with this method.
void TSimSetupMMIForm::ApplyGrids(const SimPanelView& view) {
    for (int row = 0; row < kDynamicRows; ++row) {
        const DynamicRowView& shown = view.dynamicRows[row];
        GridDynamic->SetCellText(row + 1, 0, shown.label);
        GridDynamic->SetCellText(row + 1, 1, shown.start);
        GridDynamic->SetCellText(row + 1, 2, shown.interval);
        GridDynamic->SetCellText(row + 1, 3, shown.waveForm);
    }
    for (int row = 0; row < kUniqueRows; ++row) {
        const UniqueRowView& shown = view.uniqueRows[row];
        GridUnique->SetCellText(row + 1, 0, shown.label);
        for (int c = 0; c < kUniqueColumns; ++c)
            GridUnique->SetCellText(row + 1, c + 1, shown.cells[c]);
    }
}

// Reads the cells as they stand, with no check. The wave form column is left out, since it is
// chosen from the menu and not typed.
SimGridTexts TSimSetupMMIForm::GridTexts() const {
    SimGridTexts grids;
    for (int row = 0; row < kDynamicRows; ++row) {
        grids.dynamic[row] = {GridDynamic->CellText(row + 1, 1), GridDynamic->CellText(row + 1, 2)};
    }
    for (int row = 0; row < kUniqueRows; ++row) {
        for (int c = 0; c < kUniqueColumns; ++c) {
            grids.unique[row][c] = GridUnique->CellText(row + 1, c + 1);
        }
    }
    return grids;
}

void TSimSetupMMIForm::Collect() {
    // A check's box takes the focus from the grid: that leave must not
    // collect the same texts again inside the box.
    if (collecting_) return;
    // Set around the one call that may open a message box. While it is set, a focus change that
    // reaches GridExit finds Collect returning at once.
    collecting_ = true;
    rules_.Collect(GridTexts(), CheckBoxTrackDecom->isChecked());
    collecting_ = false;
    // Collect took the decommutator's format in: every panel shows it.
    if (rules_.Record().TrackDecom != 0) {
        RefreshSimPanel();
    } else {
        // Without Track Decom just the run state is brought up to date; callers that want the
        // checked values back in the cells refresh afterwards, as GridKeyEnter and GridExit do.
        ShowText(LabelRunState, rules_.View().runState);
    }
}

// Runs as part of each refresh. The page and its value panels take the setup colours, while the
// clock panel takes the status colours.
void TSimSetupMMIForm::ColourStep() {
    const common::options::ColourBlock& colours = panels::SetupColours(options_);
    const common::options::ColourSet& setup = colours.DeviceSetup;
    panels::PaintWidget(this, static_cast<std::uint32_t>(setup.Background),
                        static_cast<std::uint32_t>(setup.Label));
    for (panels::ValuePanel* panel :
         {Major.panel, Minor.panel, PanelPattern, PanelData, PanelDeviation}) {
        panel->ApplyColours(setup);
    }
    panels::PaintWidget(LabelPatternType, static_cast<std::uint32_t>(setup.Background),
                        static_cast<std::uint32_t>(setup.Label));
    Clock.panel->ApplyColours(colours.DeviceStatus);
}

// Status that arrives while the page is hidden is dropped, not stored; the clock panel shows the
// next snapshot that comes once the page is visible.
void TSimSetupMMIForm::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    if (isVisible()) Clock.Show(status);
}

void TSimSetupMMIForm::FocusFirstControl() { ButtonLoadSimulator->setFocus(); }

// --- Handlers ------------------------------------------------------------------------

void TSimSetupMMIForm::ButtonLoadSimulatorClick() {
    // The load reads the grids itself, so the flag is raised to keep a focus change from
    // collecting them a second time meanwhile. The earlier value is put back instead of false, so
    // that a load started inside a running Collect does not lift that call's guard.
    const bool collecting = collecting_;
    collecting_ = true;
    rules_.LoadSimulator(GridTexts(), CheckBoxTrackDecom->isChecked());
    collecting_ = collecting;
    RefreshSimPanel();
}

void TSimSetupMMIForm::ButtonStartStopClick() {
    rules_.StartStop();
    RefreshSimPanel();
}

void TSimSetupMMIForm::ButtonWordAttributesClick() {
    // Takes in the typed cells first, so the dialog starts from the setup as the page shows it.
    Collect();
    if (prompts_ == nullptr) return;
    TSimValuesDlg dialog(this, *prompts_);
    // Read once and used for both loading the dialog and sizing the buffer, so CopyOut writes into
    // as many entries as were loaded.
    const int count = rules_.WordCount();
    dialog.Load(rules_.Record().Words, count);
    // A runner, when one is set, takes the place of the dialog's own Run; what follows looks at
    // the dialog's state alone and works the same for both.
    if (valuesDialogRunner_) {
        valuesDialogRunner_(dialog);
    } else {
        dialog.Run();
    }
    if (!dialog.Cancelled()) {
        std::vector<setup::SimWordEntry> entries(static_cast<std::size_t>(count));
        dialog.CopyOut(entries.data());
        rules_.ApplyWordValues(entries.data(), dialog.Changed());
    }
    // Needed after a cancel too, because the Collect above may already have changed the setup.
    RefreshSimPanel();
}

// The returned pointer is not needed here; before the databases exist the call gives null and the
// click has no effect.
void TSimSetupMMIForm::LabelParamListClick() { ShowParamPopup(); }

void TSimSetupMMIForm::CheckBoxTrackDecomClick() {
    if (refreshing_) return;
    Edited(rules_.ClickTrackDecom(CheckBoxTrackDecom->isChecked()));
}

void TSimSetupMMIForm::CheckBoxExternalClockClick() {
    Edited(rules_.ClickExternalClock(CheckBoxExternalClock->isChecked()));
}

void TSimSetupMMIForm::CheckBoxSwapG1G2Click() {
    Edited(rules_.ClickSwapG1G2(CheckBoxSwapG1G2->isChecked()));
}

void TSimSetupMMIForm::CheckBoxInvertG1Click() {
    Edited(rules_.ClickInvertG1(CheckBoxInvertG1->isChecked()));
}

void TSimSetupMMIForm::CheckBoxUniqueHexClick() {
    // Changes how the values are shown, so the refresh is unconditional: it rewrites the value
    // cells in the chosen base.
    rules_.SetUniqueHex(CheckBoxUniqueHex->isChecked());
    RefreshSimPanel();
}

void TSimSetupMMIForm::RadioPatternClick(std::uint32_t radix) {
    if (refreshing_) return;
    rules_.ClickRadix(radix);
    // Converted or refused, the buttons show the radix the setup holds: the
    // "Pattern" prompt asks in the checked one.
    RefreshSimPanel();
}

void TSimSetupMMIForm::ScrollBarDeviationChange() {
    // Stops the value set by ApplyView from coming back as an operator's change.
    if (refreshing_) return;
    Edited(rules_.ChangeDeviation(ScrollBarDeviation->value()));
}

void TSimSetupMMIForm::GridDynamicMouseDown(int row, int column) {
    // Takes the grid's own row and column, counted with the heading row and label column, unlike
    // the drop rules, which take a row counted from 0.
    rules_.SelectDynamicCell(row, column);
    Collect();
}

void TSimSetupMMIForm::GridKeyEnter() {
    Collect();
    RefreshSimPanel();
}

void TSimSetupMMIForm::GridExit() {
    // While the program reports itself suspended, leaving the grid collects nothing and the typed
    // texts stay in the cells. An empty callback counts as not suspended.
    if (suspended_ && suspended_()) return;
    Collect();
    RefreshSimPanel();
}

void TSimSetupMMIForm::GridUniqueSelectCell() {
    // A refresh in progress must not collect cells it has not finished writing.
    if (refreshing_) return;
    Collect();
}

bool TSimSetupMMIForm::GridDrop(bool unique, const QMimeData& data, const QObject* source,
                                int row) {
    // Row 0 is the heading row and takes no drop; grid row 1 becomes index 0 for the rules below.
    if (row < 1 || !TSimWordGrid::Accepts(data, source)) return false;
    const std::optional<ParamDragRecord> record = ReadParamDragMimeData(data);
    if (!record) return false;
    // Filled by position, word values before frame values, which is not the order of the record's
    // fields. A parameter from a database that is not PCM comes with starts of -1, and it is left
    // to the rules to take or refuse it.
    const DroppedPlace place{record->StartWord, record->WordInterval, record->StartFrame,
                             record->FrameInterval};
    const bool landed =
        unique ? rules_.DropOnUniqueRow(row - 1, place) : rules_.DropOnDynamicRow(row - 1, place);
    if (landed) RefreshSimPanel();
    return landed;
}

bool TSimSetupMMIForm::eventFilter(QObject* watched, QEvent* event) {
    // A press with any mouse button opens the popup. Returning true ends the event here, so the
    // label does not see it.
    if (watched == LabelParamList && event->type() == QEvent::MouseButtonPress) {
        const panels::HandlerScope scope(handlerDepth_);
        LabelParamListClick();
        return true;
    }
    if ((watched == GridDynamic || watched == GridUnique) && event->type() == QEvent::FocusOut) {
        // Focus that moves into the grid's own cell editor does not leave it.
        auto* grid = static_cast<QWidget*>(watched);
        const QWidget* now = QApplication::focusWidget();
        // Qt has already moved the focus when this event arrives, so focusWidget names the new
        // holder. Null means no widget of the program has the focus, and that counts as leaving
        // the grid.
        if (now == nullptr || !grid->isAncestorOf(now)) {
            const panels::HandlerScope scope(handlerDepth_);
            GridExit();
        }
    }
    // The focus event is passed on, so the grid still does its own handling after GridExit.
    return QWidget::eventFilter(watched, event);
}

}  // namespace screens::simulator
