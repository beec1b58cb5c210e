/*
 * Builds the decommutator setup page and connects it to rules_, which decides what an edit does
 * and what the page shows. An operator's action reaches a rules_ call through Handler; when the
 * rule reports a change, RefreshDecomPanel fetches a fresh view and writes it into the widgets,
 * and refreshing_ keeps such passes from nesting. ShowFileState and UpdateStatus are lighter paths
 * that touch only enabling, visibility and live status. Panels must be built before menus, and
 * both before the first refresh, since each step uses the pointers the one before has filled in.
 */
#include "screens/setup/decom/DecomSetupMMIUnit.h"

#include <QAction>
#include <QButtonGroup>
#include <QPixmap>
#include <vector>

#include "screens/setup/decom/DecomMsbWlUnit.h"
#include "screens/setup/decom/DecomTexts.h"
#include "screens/setup/panels/PageWidgets.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"
#include "setup/PatternText.h"

namespace screens::decom {

using panels::AddChoices;
using panels::AddCommand;
using panels::NameItems;
using panels::NumberItems;
using panels::PanelMenu;
using panels::ShowText;

namespace {


}  // namespace

TDecomSetupMMIForm::TDecomSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                                       DecomPageEnvironment environment,
                                       const common::options::OptionsRecord* options)
    : QWidget(parent),
      rules_(cards, environment),
      options_(options),
      markSetupEdited_(environment.markSetupEdited),
      handlerDepth_(environment.handlerDepth),
      sfidImage_(panels::kSfidPictureWidth, panels::kSfidPictureHeight, QImage::Format_RGB32) {
    setObjectName("DecomSetupMMIForm");
    setAutoFillBackground(true);
    BuildPanels();
    BuildMenus();
    // Needs the frameLock_ that BuildPanels has just filled in, so it cannot move ahead of that
    // call.
    frameLock_.ShowBitsyncRow(cards.Devices().bitsync);
    RefreshDecomPanel();
    // Both flags are cleared after the first refresh, so nothing that refresh does leaves a newly
    // made page marked as changed or not loaded.
    rules_.SetChangedSinceSave(false);
    rules_.SetNotLoaded(false);
    // The refresh set the visibility of these two from a view made before the flags were cleared,
    // so they are hidden by hand here.
    ButtonRestartAfterDump->hide();
    LabelSettingsNotLoaded->hide();
}

TDecomSetupMMIForm::~TDecomSetupMMIForm() = default;

// Creates the widgets at fixed positions and stores them in the form's members. Rows within a
// panel appear in the order of the AddRow calls, so moving a call moves the row on screen. Qt
// parents own the widgets; the members only point to them.
void TDecomSetupMMIForm::BuildPanels() {
    using panels::ValuePanel;
    PanelMode = new ValuePanel(this, "Mode", QRect(5, 5, 205, 150));
    PanelMode->setObjectName("PanelMode");
    PanelMode->setToolTip(
        "Select Decom operating mode\nNOTE for true G Mode\nG Mode and Ext Sync must be selected");
    struct Box {
        QCheckBox** box;
        const char* text;
        const char* name;
    };
    // Holds the addresses of the member pointers, not their values, because the loop below is what
    // creates the boxes and fills the members in.
    const Box boxes[] = {
        {&CheckBoxGMode, "G Mode", "CheckBoxGMode"},
        {&CheckBoxFacEnable, "FAC Enable", "CheckBoxFacEnable"},
        {&CheckBoxExtSync, "Ext Sync", "CheckBoxExtSync"},
        {&CheckBoxBurstMode, "Burst Mode", "CheckBoxBurstMode"},
        {&CheckBoxMajorFrameMode, "Major Frame Mode", "CheckBoxMajorFrameMode"},
        {&CheckBoxRawDataMode, "Raw Data Mode", "CheckBoxRawDataMode"},
    };
    for (const Box& box : boxes) {
        *box.box = new QCheckBox(box.text, PanelMode);
        (*box.box)->setObjectName(box.name);
        (*box.box)->move(10, PanelMode->NextRowTop());
        // Claims the row the box was just moved to, so that NextRowTop gives a new place to the
        // next box.
        PanelMode->SkipRows(1);
        // The lambda copies the small struct, which holds the address of a member pointer, so it
        // stays valid after the local array is gone.
        connect(*box.box, &QCheckBox::clicked, this, Handler([this, box] {
            // Raw data mode has a rule of its own; the other five boxes are handed over together,
            // as one combination.
            if (*box.box == CheckBoxRawDataMode) {
                CheckBoxRawDataModeClick();
            } else {
                CheckBoxModeClick();
            }
        }));
    }
    CheckBoxMajorFrameMode->setToolTip("If checked, interrupt at the major frame");
    CheckBoxRawDataMode->setToolTip(
        "Decom Dont Try To Lock on FSP (good for record all data functions)");

    PanelTolerance = new ValuePanel(this, "Tolerance", QRect(5, 160, 205, 60));
    PanelTolerance->setObjectName("PanelTolerance");
    PanelTolerance->setToolTip("Right click to set decom tolerance.");
    LabelSyncWindow = PanelTolerance->AddRow("Frame Sync Window", "LabelSyncWindow");
    LabelSyncTolerance = PanelTolerance->AddRow("Frame Sync Tolerance", "LabelSyncTolerance");

    const panels::MajorFramePanel major =
        panels::BuildMajorFramePanel(this, "Major Frame", QRect(215, 5, 240, 115));
    PanelMajorFrame = major.panel;
    LabelCommonWordLength = major.commonWordLength;
    LabelWordsPerMinorFrame = major.wordsPerMinorFrame;
    LabelBitOrder = major.bitOrder;
    LabelFspLocation = major.fspLocation;
    LabelSubframeMode = major.subframeMode;

    const panels::MinorFramePanel minor = panels::BuildMinorFramePanel(
        this, "Minor Frame", QRect(215, 125, 240, 190));
    PanelMinorFrame = minor.panel;
    LabelCountDirection = minor.countDirection;
    LabelFirstMinorFrame = minor.firstMinorFrame;
    LabelNumMinorFrames = minor.numMinorFrames;
    LabelSfidWord = minor.sfidWord;
    LabelSfidMsb = minor.sfidMsb;
    LabelSfidCaption = minor.sfidCaption;
    ImageSfid = minor.sfidImage;

    PanelData = new ValuePanel(this, "Data", QRect(460, 5, 266, 140));
    PanelData->setObjectName("PanelData");
    PanelData->setToolTip("Right click to set decom data.");
    LabelDataPolarity = PanelData->AddRow("Data Polarity", "LabelDataPolarity");
    // Not a row of the panel but a small mark at a fixed place on the Data Polarity line. It
    // starts hidden, and UpdateStatus shows it while the status reports inverted polarity.
    LabelDataInverted = new QLabel("(Inv)", PanelData);
    LabelDataInverted->setObjectName("LabelDataInverted");
    LabelDataInverted->setToolTip("Data Polarity Detected as Inverted");
    LabelDataInverted->move(88, 20);
    LabelDataInverted->hide();
    LabelClockPolarity = PanelData->AddRow("Clock Polarity", "LabelClockPolarity");
    LabelDataSource = PanelData->AddRow("Data Source", "LabelDataSource");
    LabelFramesPerInterrupt = PanelData->AddRow("Frames Per Interrupt", "LabelFramesPerInterrupt");
    LabelOutputAlignment = PanelData->AddRow("Output Alignment", "LabelOutputAlignment");
    LabelPcmInputCode = PanelData->AddRow("PCM Input Code", "LabelPcmInputCode");

    // The same layout serves both patterns; the flag picks the title and leaves the tolerance row
    // to the URC panel.
    BuildPatternPanel(Fsp, true, QRect(460, 150, 266, 130));
    BuildPatternPanel(Urc, false, QRect(460, 285, 266, 150));

    // The builder's result is kept whole because UpdateStatus shows each status through it; the
    // members below are second pointers to the same widgets.
    frameLock_ =
        panels::BuildClockStatusPanel(this, "Frame Lock", QRect(5, 225, 205, 115), "Clock Rate");
    PanelFrameLock = frameLock_.panel;
    PanelFrameLock->setObjectName("PanelFrameLock");
    LabelClockRate = frameLock_.rate;
    LabelClock = frameLock_.clock;
    LabelMinorFrame = frameLock_.minorFrame;
    LabelMajorFrame = frameLock_.majorFrame;
    LabelMajorCaption = frameLock_.majorCaption;
    LabelBsStatus = frameLock_.bsStatus;
    LabelBsCaption = frameLock_.bsCaption;
    ShapeMinorFrame = frameLock_.minorLamp;
    ShapeMajorFrame = frameLock_.majorLamp;
    ShapeBsStatus = frameLock_.bsLamp;

    // Holding the click handler as a member function pointer lets one loop create, place and
    // connect the buttons, so a new button needs only a new table entry.
    struct Button {
        QPushButton** button;
        const char* text;
        const char* name;
        const char* hint;
        void (TDecomSetupMMIForm::*click)();
        QRect place;
    };
    const Button buttons[] = {
        {&ButtonLoadDecom, "Load Decom", "ButtonLoadDecom", "",
         &TDecomSetupMMIForm::ButtonLoadDecomClick, QRect(5, 350, 100, 28)},
        {&ButtonWordAttributes, "Word Attributes", "ButtonWordAttributes",
         "Change individual word attributes", &TDecomSetupMMIForm::ButtonWordAttributesClick,
         QRect(110, 350, 100, 28)},
        {&ButtonFlush, "Flush Frame Buffers", "ButtonFlush",
         "Flushes the data out of the decom buffer so you get an interrupt regardless if "
         "buffer is filled or not",
         &TDecomSetupMMIForm::ButtonFlushClick, QRect(5, 385, 205, 26)},
        {&ButtonDump, "Dump Frame Buffers", "ButtonDump",
         "Dumps the last of the buffered data  out of the decom buffer so you see what was left",
         &TDecomSetupMMIForm::ButtonDumpClick, QRect(5, 415, 205, 26)},
        {&ButtonRestartAfterDump, "Restart After Dump", "ButtonRestartAfterDump",
         "Restarts the decom interrupts, which were halted when you pressed the Restart After "
         "Dump button",
         &TDecomSetupMMIForm::ButtonRestartAfterDumpClick, QRect(5, 445, 205, 26)},
    };
    for (const Button& button : buttons) {
        *button.button = new QPushButton(button.text, this);
        (*button.button)->setObjectName(button.name);
        (*button.button)->setToolTip(button.hint);
        (*button.button)->setGeometry(button.place);
        // The member pointer is copied into the lambda, since the table it comes from ends with
        // this method.
        connect(*button.button, &QPushButton::clicked, this,
                Handler([this, click = button.click] { (this->*click)(); }));
    }
    LabelSettingsNotLoaded = new QLabel("Settings Not Loaded", this);
    LabelSettingsNotLoaded->setObjectName("LabelSettingsNotLoaded");
    LabelSettingsNotLoaded->setGeometry(215, 322, 200, 24);
    QFont bold = LabelSettingsNotLoaded->font();
    bold.setBold(true);
    LabelSettingsNotLoaded->setFont(bold);
    // Fixed colours, so the warning looks the same whatever the options say; ColourStep does not
    // paint this label itself.
    panels::PaintWidget(LabelSettingsNotLoaded, panels::kBlack, panels::kRed);
}

// Fills one PatternPanel for the frame sync pattern or the URC. The frameSync flag is also
// captured by the radio handlers, which is how a click later reaches the right pattern in the
// rules.
void TDecomSetupMMIForm::BuildPatternPanel(PatternPanel& target, bool frameSync,
                                           const QRect& place) {
    const QString type = frameSync ? "FSP" : "URC";
    target.panel = new panels::ValuePanel(this, type, place);
    target.panel->setObjectName("Panel" + type);
    target.panel->setToolTip("Right click to set pattern");
    target.length = target.panel->AddRow("Pattern Length", "LabelPatternLength");
    target.pattern = target.panel->AddRow("Pattern", "LabelPattern");
    struct Radix {
        QRadioButton** radio;
        QLabel** label;
        const char* text;
        const char* hint;
        std::uint32_t radix;
    };
    // Table order is row order in the panel: hex, binary, octal.
    const Radix radices[] = {
        {&target.radioHex, &target.hex, "Hex", "display/edit pattern in base 16", setup::kRadixHex},
        {&target.radioBinary, &target.binary, "Binary", "display/edit pattern in base 2",
         setup::kRadixBinary},
        {&target.radioOctal, &target.octal, "Octal", "display/edit pattern in base 8",
         setup::kRadixOctal},
    };
    // Each row is added with an empty caption, because the radio button is then moved to the row's
    // left side and serves as the caption.
    for (const Radix& radix : radices) {
        *radix.label = target.panel->AddRow("", radix.text);
        (*radix.label)->setObjectName(QString("Label") + radix.text);
        // 64 binary digits: the views take a smaller font than the captions.
        QFont digits = (*radix.label)->font();
        digits.setPointSizeF(digits.pointSizeF() - 1.5);
        (*radix.label)->setFont(digits);
        *radix.radio = new QRadioButton(radix.text, target.panel);
        (*radix.radio)->setObjectName(QString("Radio") + radix.text);
        (*radix.radio)->setToolTip(radix.hint);
        (*radix.radio)->move(8, (*radix.label)->y() - 2);
        // A plain copy for the handler, which must not refer to the local table after this method
        // returns.
        const std::uint32_t value = radix.radix;
        connect(*radix.radio, &QRadioButton::clicked, this, Handler([this, frameSync, value] {
            if (frameSync) {
                RadioFspClick(value);
            } else {
                RadioUrcClick(value);
            }
        }));
    }
    // Only the URC panel has this row, so ApplyPatternView tests the pointer before writing to it.
    if (!frameSync) target.tolerance = target.panel->AddRow("Tolerance", "LabelUrcTolerance");
    // Still empty at this point; BuildMenus adds the commands, so it has to run after both pattern
    // panels exist.
    target.menu = new QMenu(this);
    connect(target.panel, &QWidget::customContextMenuRequested, this,
            [menu = target.menu, panel = target.panel](const QPoint& at) {
                // The signal gives the position relative to the panel, while popup wants screen
                // coordinates.
                menu->popup(panel->mapToGlobal(at));
            });
}

void TDecomSetupMMIForm::BuildMenus() {
    // Refers to the member, so the lambdas that capture it by reference reach rules_ itself and
    // stay valid after this method returns.
    DecomSetupRules& rules = rules_;
    // Wraps a rule that takes one int from a choice menu. The bool it returns says whether the
    // setup changed, and Edited refreshes the page only then.
    const auto choose = [this](bool (DecomSetupRules::*edit)(int)) {
        return Handler([this, edit](int index) { Edited((rules_.*edit)(index)); });
    };
    // The same wrapping for menu commands that bring no number along, such as the ones that ask
    // the operator for a value.
    const auto command = [this](auto edit) { return Handler([this, edit] { Edited(edit()); }); };

    MenuTolerance = PanelMenu(this, PanelTolerance);
    AddChoices(MenuTolerance, "Sync Window", NumberItems(0, 3),
               choose(&DecomSetupRules::ChooseSyncWindow));
    AddChoices(MenuTolerance, "Sync Tolerance", NumberItems(0, 15),
               choose(&DecomSetupRules::ChooseSyncTolerance));

    MenuMinorFrame = PanelMenu(this, PanelMinorFrame);
    AddChoices(MenuMinorFrame, "Minor Frame Count Direction", NameItems(kCountDirectionNames),
               choose(&DecomSetupRules::ChooseCountDirection));
    // A submenu is shown or hidden through its menuAction, so that action is what the member keeps
    // for ApplyFileState. The common word length and output alignment entries are kept the same
    // way.
    ItemCountsFrom = AddChoices(MenuMinorFrame, "Minor Frame Counts From", NumberItems(0, 1),
                                choose(&DecomSetupRules::ChooseCountsFrom))
                         ->menuAction();
    ItemMinorFrameCount = AddCommand(MenuMinorFrame, "Minor Frame Count",
                                     command([&rules] { return rules.EditMinorFrameCount(); }));
    AddCommand(MenuMinorFrame, "SFID Word Number",
               command([&rules] { return rules.EditSfidWord(); }));
    AddChoices(MenuMinorFrame, "SFID Msb", NumberItems(0, 15),
               choose(&DecomSetupRules::ChooseSfidMsb));

    MenuMajorFrame = PanelMenu(this, PanelMajorFrame);
    ItemCommonWordLength = AddChoices(MenuMajorFrame, "Common Word Length", NumberItems(3, 16),
                                      choose(&DecomSetupRules::ChooseCommonWordLength))
                               ->menuAction();
    ItemWordsPerMinorFrame = AddCommand(MenuMajorFrame, "Words Per Minor Frame",
                                        command([&rules] { return rules.EditWordsPerFrame(); }));
    AddChoices(MenuMajorFrame, "Bit Order", NameItems(kBitOrderNames),
               choose(&DecomSetupRules::ChooseBitOrder));
    AddChoices(MenuMajorFrame, "FSP Location", NameItems(kFspLocationNames),
               choose(&DecomSetupRules::ChooseFspLocation));
    AddChoices(MenuMajorFrame, "Subframe Mode", NameItems(kSubframeModeNames),
               choose(&DecomSetupRules::ChooseSubframeMode));

    for (PatternPanel* panel : {&Fsp, &Urc}) {
        // Captured by the commands below, so one loop serves both patterns and each command still
        // edits its own.
        const bool frameSync = panel == &Fsp;
        AddCommand(panel->menu, "Pattern Length",
                   command([&rules, frameSync] { return rules.EditPatternLength(frameSync); }));
        // The radix is read when the command is chosen, not when the menu is built, so the prompt
        // uses the button checked at that moment. Binary is the fallback when neither hex nor
        // octal is checked.
        AddCommand(panel->menu, "Pattern", command([this, panel, frameSync] {
                       const std::uint32_t radix = panel->radioHex->isChecked() ? setup::kRadixHex
                                                   : panel->radioOctal->isChecked()
                                                       ? setup::kRadixOctal
                                                       : setup::kRadixBinary;
                       return rules_.EditPattern(frameSync, radix);
                   }));
        if (!frameSync) {
            AddChoices(panel->menu, "URC Tolerance", NumberItems(0, 15),
                       choose(&DecomSetupRules::ChooseUrcTolerance));
        }
        // The standard codes, to read: choosing one changes nothing.
        QMenu* barker = panel->menu->addMenu("Barker Codes");
        for (int length = 7; length <= 32; ++length) {
            std::string hex;
            // Lengths from 7 to 32 are tried, and one without a standard pattern gets no entry.
            if (!setup::StandardSyncPattern(length, setup::kRadixHex, hex)) continue;
            barker->addAction(QString::number(length) + " Bits -> 0x" +
                              QString::fromStdString(hex));
        }
    }

    MenuData = PanelMenu(this, PanelData);
    AddChoices(MenuData, "Data Polarity", NameItems(kDataPolarityNames),
               choose(&DecomSetupRules::ChooseDataPolarity));
    AddChoices(MenuData, "Clock Polarity", NameItems(kClockPolarityNames),
               choose(&DecomSetupRules::ChooseClockPolarity));
    MenuDataSource = MenuData->addMenu("Data Source");
    // An entry is made for each source number, whether or not this stream offers it. The number is
    // only a first caption: ApplyDataSourceMenu sets the text and visibility on each refresh.
    for (int i = 0; i < kDataSources; ++i) {
        QAction* item = MenuDataSource->addAction(QString::number(i));
        connect(item, &QAction::triggered, this,
                Handler([this, i] { Edited(rules_.ChooseDataSource(i)); }));
        // The position in the vector is the source number, which ApplyDataSourceMenu relies on
        // when it looks an entry up.
        dataSourceItems_.push_back(item);
    }
    // Belongs to the page and not yet to any entry; ApplyDataSourceMenu hangs it under data source
    // 3 when the view asks for the submenu.
    MenuTarnRouting = new QMenu(this);
    for (int j = 0; j < kTarnRoutings; ++j) {
        QAction* item = MenuTarnRouting->addAction(kTarnRoutingNames[j]);
        // Qt toggles a checkable entry by itself when it is picked; the refresh after a change
        // sets the marks again from the routing the view names.
        item->setCheckable(true);
        connect(item, &QAction::triggered, this,
                Handler([this, j] { Edited(rules_.ChooseTarnRouting(j)); }));
        tarnRoutingItems_.push_back(item);
    }
    ItemFramesPerInterrupt =
        AddCommand(MenuData, "Frames Per Interrupt",
                   command([&rules] { return rules.EditFramesPerInterrupt(); }));
    ItemOutputAlignment = AddChoices(MenuData, "Output Alignment", NameItems(kAlignmentNames),
                                     choose(&DecomSetupRules::ChooseOutputAlignment))
                              ->menuAction();
    AddChoices(MenuData, "PCM Input Code", NameItems(kPcmInputCodeNames),
               choose(&DecomSetupRules::ChoosePcmInputCode));
    ItemSetMaxFpi =
        AddCommand(MenuData, "Set Max FPI", command([&rules] { return rules.SetMaxFpi(); }));
}

// The common end of the edit handlers. A rule that returns false leaves the page as it is, without
// a redraw.
void TDecomSetupMMIForm::Edited(bool changed) {
    if (changed) RefreshDecomPanel();
}

void TDecomSetupMMIForm::RefreshDecomPanel() {
    // A call that arrives while the widgets are being written, from a signal or from the callback
    // below, returns at once instead of starting a second pass.
    if (refreshing_) return;
    refreshing_ = true;
    ApplyView(rules_.Refresh());
    ColourStep();
    // Called while refreshing_ is still set, so if the callback leads back here the nested refresh
    // is ignored. The callback may be empty and is tested first. It runs on each refresh for as
    // long as the change is unsaved, not just on the first edit.
    if (rules_.ChangedSinceSave() && markSetupEdited_) markSetupEdited_();
    refreshing_ = false;
}

// Writes one complete view into the widgets. It takes nothing from the rules beyond the view
// passed in, so the page shows a single consistent state.
void TDecomSetupMMIForm::ApplyView(const DecomPanelView& view) {
    const std::pair<QCheckBox*, bool> boxes[] = {
        {CheckBoxGMode, view.mode.gMode},
        {CheckBoxFacEnable, view.mode.facEnable},
        {CheckBoxExtSync, view.mode.extSync},
        {CheckBoxBurstMode, view.mode.burstMode},
        {CheckBoxMajorFrameMode, view.mode.majorFrameMode},
        {CheckBoxRawDataMode, view.rawDataMode},
    };
    // setChecked does not emit clicked, the signal the boxes are connected to, so writing the view
    // is not taken for an operator's click.
    for (const auto& [box, checked] : boxes) box->setChecked(checked);

    // Pairs of label and pointer into the view: no text is copied, and the table must not outlive
    // the view.
    const std::pair<QLabel*, const std::string*> texts[] = {
        {LabelSyncWindow, &view.syncWindow},
        {LabelSyncTolerance, &view.syncTolerance},
        {LabelCountDirection, &view.countDirection},
        {LabelFirstMinorFrame, &view.firstMinorFrame},
        {LabelNumMinorFrames, &view.numMinorFrames},
        {LabelSfidWord, &view.sfidWord},
        {LabelSfidMsb, &view.sfidMsb},
        {LabelCommonWordLength, &view.commonWordLength},
        {LabelWordsPerMinorFrame, &view.wordsPerMinorFrame},
        {LabelBitOrder, &view.bitOrder},
        {LabelFspLocation, &view.fspLocation},
        {LabelSubframeMode, &view.subframeMode},
        {LabelDataPolarity, &view.dataPolarity},
        {LabelClockPolarity, &view.clockPolarity},
        {LabelDataSource, &view.dataSource},
        {LabelFramesPerInterrupt, &view.framesPerInterrupt},
        {LabelOutputAlignment, &view.outputAlignment},
        {LabelPcmInputCode, &view.pcmInputCode},
    };
    for (const auto& [label, text] : texts) ShowText(label, *text);
    PanelMinorFrame->setVisible(view.minorPanelVisible);
    // The bits are drawn into the image the form keeps, then turned into a new pixmap. The label
    // holds that pixmap and not the image, so it has to be set again after each drawing.
    panels::ShowSfidBitPicture(sfidImage_, view.sfidBits);
    ImageSfid->setPixmap(QPixmap::fromImage(sfidImage_));
    ApplyPatternView(Fsp, view.fsp);
    ApplyPatternView(Urc, view.urc);
    ApplyDataSourceMenu(view.dataSourceMenu);
    // The full view carries the file state as well, so a refresh and the frequent ShowFileState go
    // through the same code and cannot disagree on what is enabled.
    ApplyFileState(view);
    LabelSettingsNotLoaded->setVisible(view.settingsNotLoadedVisible);
    ButtonRestartAfterDump->setVisible(view.restartAfterDumpVisible);
}

// Only enables, disables, shows and hides, and never writes a value, which makes it cheap enough
// for ShowFileState to call often.
void TDecomSetupMMIForm::ApplyFileState(const FileStateView& state) {
    CheckBoxMajorFrameMode->setEnabled(state.majorFrameModeBoxEnabled);
    CheckBoxFacEnable->setEnabled(state.facEnableBoxEnabled);
    for (QWidget* panel :
         {static_cast<QWidget*>(PanelMajorFrame), static_cast<QWidget*>(PanelMinorFrame),
          static_cast<QWidget*>(Fsp.panel)}) {
        // Disabling a panel disables the widgets inside it too. The URC and Data panels are not in
        // this list; for Data, single menu entries are switched below instead.
        panel->setEnabled(state.formatPanelsEnabled);
    }
    ButtonLoadDecom->setEnabled(state.loadDecomEnabled);
    ItemOutputAlignment->setEnabled(state.outputAlignmentItemEnabled);
    // These two entries have separate flags for enabled and visible, so they can be greyed out
    // without vanishing from the menu.
    for (QAction* item : {ItemFramesPerInterrupt, ItemSetMaxFpi}) {
        item->setEnabled(state.fpiItemsEnabled);
        item->setVisible(state.fpiItemsVisible);
    }
    // Two of these are submenus, represented by their menu actions, so one loop can hide them
    // along with the plain commands.
    for (QAction* item :
         {ItemCountsFrom, ItemMinorFrameCount, ItemWordsPerMinorFrame, ItemCommonWordLength}) {
        item->setVisible(state.fileItemsVisible);
    }
}

void TDecomSetupMMIForm::ApplyPatternView(PatternPanel& target, const PatternPanelView& view) {
    target.panel->setVisible(view.visible);
    ShowText(target.length, view.length);
    ShowText(target.pattern, view.pattern);
    ShowText(target.hex, view.views.hex);
    ShowText(target.binary, view.views.binary);
    ShowText(target.octal, view.views.octal);
    // Null for the frame sync panel, which has no tolerance row.
    if (target.tolerance != nullptr) ShowText(target.tolerance, view.tolerance);
    // The three buttons share a parent and so exclude each other, and Qt refuses to uncheck the
    // checked one of such a set. The mark therefore moves with the call that passes true: going
    // from hex to octal, the first call is ignored and the third one clears hex.
    target.radioHex->setChecked(view.radix == setup::kRadixHex);
    target.radioBinary->setChecked(view.radix == setup::kRadixBinary);
    target.radioOctal->setChecked(view.radix == setup::kRadixOctal);
    // Binary is not switched here, so it stays available when the view rules out hex and octal.
    target.radioHex->setEnabled(view.hexEnabled);
    target.radioOctal->setEnabled(view.octalEnabled);
}

// Gives the entries made in BuildMenus the captions and visibility of the current view. Entries
// are reused and hidden rather than rebuilt, so their connections and index positions hold.
void TDecomSetupMMIForm::ApplyDataSourceMenu(const DataSourceMenuView& menu) {
    for (int i = 0; i < kDataSources; ++i) {
        QAction* item = dataSourceItems_[static_cast<std::size_t>(i)];
        item->setText(QString::fromStdString(menu.captions[i]));
        item->setVisible(menu.visible[i]);
    }
    // Source 3 has two forms. With the routing submenu attached, the operator picks a routing and
    // ChooseTarnRouting runs; with a null menu it is a plain entry that runs ChooseDataSource(3).
    QAction* tarnItem = dataSourceItems_[3];
    tarnItem->setMenu(menu.tarnSubmenu ? MenuTarnRouting : nullptr);
    for (int j = 0; j < kTarnRoutings; ++j) {
        QAction* item = tarnRoutingItems_[static_cast<std::size_t>(j)];
        item->setText(QString::fromStdString(menu.routingCaptions[j]));
        // At most one routing is marked; a routingChecked that matches no index leaves them all
        // unmarked.
        item->setChecked(j == menu.routingChecked);
        item->setVisible(j != 0);  // "Other Source" is not offered
    }
}

// Looks the colours up anew on each refresh, so changed options appear the next time the page is
// refreshed.
void TDecomSetupMMIForm::ColourStep() {
    const common::options::ColourBlock& colours = panels::SetupColours(options_);
    const common::options::ColourSet& setup = colours.DeviceSetup;
    panels::PaintWidget(this, static_cast<std::uint32_t>(setup.Background),
                        static_cast<std::uint32_t>(setup.Label));
    for (panels::ValuePanel* panel : {PanelMode, PanelTolerance, PanelMinorFrame, PanelMajorFrame,
                                      PanelData, Fsp.panel, Urc.panel}) {
        panel->ApplyColours(setup);
    }
    // The frame lock panel shows live status rather than setup values, so it takes the status
    // colours.
    PanelFrameLock->ApplyColours(colours.DeviceStatus);
}

void TDecomSetupMMIForm::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    // A hidden page skips the work and catches up with the first status that arrives once it is
    // visible.
    if (!isVisible()) return;
    frameLock_.Show(status);
    LabelDataInverted->setVisible(status.polarityInverted);
}

void TDecomSetupMMIForm::FocusFirstControl() { ButtonLoadDecom->setFocus(); }

// The main window tells every window on each menu-state refresh, ten times a
// second: this only enables, disables, shows and hides, without a refresh.
void TDecomSetupMMIForm::ShowFileState(bool visible, const std::string& setupFileName) {
    // The rules must take in the new state first, because FileState() on the next line is asked
    // for the result.
    rules_.ShowFileState(visible, setupFileName);
    ApplyFileState(rules_.FileState());
}

void TDecomSetupMMIForm::ButtonLoadDecomClick() {
    rules_.LoadDecom();
    // Refreshes whatever the outcome, since the result of the load is not looked at here and the
    // "Settings Not Loaded" label comes from the view.
    RefreshDecomPanel();
}

// Lets the operator edit a copy of the record's words and hands it back only when the dialog was
// not cancelled. The word count is read once and used both to fill the dialog and to size the
// buffer for CopyOut, so the two match.
void TDecomSetupMMIForm::ButtonWordAttributesClick() {
    rules_.FollowWithSimulator();
    TDecomMsbWlDlg dialog(this);
    const int count = rules_.WordCount();
    dialog.SetUp(rules_.Record().Words, count);
    // A runner, when set, stands in for the modal Execute. The outcome is still read from the
    // dialog, which starts out as cancelled, so a runner that never accepts changes nothing.
    if (wordDialogRunner_) {
        wordDialogRunner_(dialog);
    } else {
        dialog.Execute();
    }
    if (!dialog.Cancelled()) {
        std::vector<setup::DecomWordEntry> entries(static_cast<std::size_t>(count));
        dialog.CopyOut(entries.data());
        // Accepting without an edit still passes the entries on, with Changed() false; what
        // follows from that is left to the rules.
        rules_.ApplyWordAttributes(entries.data(), dialog.Changed());
    }
    // Runs after a cancel too, because FollowWithSimulator has been called by then in either case.
    RefreshDecomPanel();
}

void TDecomSetupMMIForm::ButtonFlushClick() { rules_.FlushFrameBuffers(); }

void TDecomSetupMMIForm::ButtonDumpClick() {
    rules_.DumpFrameBuffers();
    // Only this button can have changed its visibility here, so it is set directly and the full
    // refresh is spared.
    ButtonRestartAfterDump->setVisible(rules_.RestartAfterDumpShown());
}

void TDecomSetupMMIForm::ButtonRestartAfterDumpClick() {
    rules_.RestartAfterDump();
    // Asks the rules again instead of simply hiding the button, so it stays on screen if they
    // still call for a restart.
    ButtonRestartAfterDump->setVisible(rules_.RestartAfterDumpShown());
}

void TDecomSetupMMIForm::CheckBoxModeClick() {
    if (refreshing_) return;
    // The five states go over as one set, so the rules can judge the combination. They are matched
    // by position, so the order must stay G mode, FAC enable, external sync, burst, major frame.
    Edited(rules_.ClickModeBoxes({CheckBoxGMode->isChecked(), CheckBoxFacEnable->isChecked(),
                                  CheckBoxExtSync->isChecked(), CheckBoxBurstMode->isChecked(),
                                  CheckBoxMajorFrameMode->isChecked()}));
}

void TDecomSetupMMIForm::CheckBoxRawDataModeClick() {
    // Same guard as in CheckBoxModeClick: a call made during a refresh would read boxes that are
    // only partly updated.
    if (refreshing_) return;
    Edited(rules_.ClickRawDataMode(CheckBoxRawDataMode->isChecked()));
}

void TDecomSetupMMIForm::RadioFspClick(std::uint32_t radix) { RadioClick(true, radix); }

void TDecomSetupMMIForm::RadioUrcClick(std::uint32_t radix) { RadioClick(false, radix); }

// Shared by both patterns. Qt has already moved the mark to the clicked button when this runs, so
// the radix arrives as an argument and the button states are not read.
void TDecomSetupMMIForm::RadioClick(bool frameSync, std::uint32_t radix) {
    if (refreshing_) return;
    rules_.ClickRadix(frameSync, radix);
    // Converted or refused, the buttons show the radix the record holds: the
    // "Pattern" prompt asks in the checked one.
    RefreshDecomPanel();
}

}  // namespace screens::decom
