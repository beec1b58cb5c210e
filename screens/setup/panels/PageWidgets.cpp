/*
 * Builds the frame and clock panels of the setup pages and the menus that go with them, and fills
 * the clock panel from status snapshots. The builders return plain structs of pointers to the
 * widgets they make, which the page keeps to update later. Rows are stacked in the order they are
 * added, and some steps ask the panel for its last caption or next free row, so the order of the
 * calls matters. Menu items report their choice through a function given by the page.
 */
#include "screens/setup/panels/PageWidgets.h"

#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::panels {
namespace {

constexpr int kLampSize = 14;

}  // namespace

MajorFramePanel BuildMajorFramePanel(QWidget* parent, const QString& title, const QRect& place) {
    MajorFramePanel built;
    built.panel = new ValuePanel(parent, title, place);
    built.panel->setObjectName("PanelMajorFrame");
    built.panel->setToolTip("Right click to set major frame info.");
    built.commonWordLength = built.panel->AddRow("Common Word Length", "LabelCommonWordLength");
    built.wordsPerMinorFrame =
        built.panel->AddRow("Words Per Minor Frame", "LabelWordsPerMinorFrame");
    built.bitOrder = built.panel->AddRow("Bit Order", "LabelBitOrder");
    built.fspLocation = built.panel->AddRow("Frame Sync Location", "LabelFspLocation");
    built.subframeMode = built.panel->AddRow("Subframe Mode", "LabelSubframeMode");
    return built;
}

MinorFramePanel BuildMinorFramePanel(QWidget* parent, const QString& title, const QRect& place) {
    MinorFramePanel built;
    ValuePanel* panel = new ValuePanel(parent, title, place);
    built.panel = panel;
    panel->setObjectName("PanelMinorFrame");
    panel->setToolTip("Right click to set minor frame info");
    built.countDirection = panel->AddRow("Minor Frame Count Direction", "LabelCountDirection");
    built.firstMinorFrame = panel->AddRow("First Minor Frame Number", "LabelFirstMinorFrame");
    built.numMinorFrames = panel->AddRow("Num Minor Frames", "LabelNumMinorFrames");
    built.sfidWord = panel->AddRow("SFID Word Number", "LabelSfidWord");
    built.sfidWord->setToolTip("SFID or URC ID word number");
    built.sfidMsb = panel->AddRow("SFID Msb", "LabelSfidMsb");
    built.sfidMsb->setToolTip("SFID or URC ID msb");
    built.sfidCaption = new QLabel(kSfidCaption, panel);
    // Placed below the last row, so it must come after the AddRow calls; a row added later would
    // land on the caption and picture. The picture starts 16 pixels lower: with the next row at
    // 105, the caption is at 105 and the picture at 121.
    built.sfidCaption->move(5, panel->NextRowTop());
    built.sfidImage = new QLabel(panel);
    built.sfidImage->setObjectName("ImageSfid");
    built.sfidImage->setGeometry(QRect(QPoint(5, panel->NextRowTop() + 16), QSize(kSfidPictureWidth, kSfidPictureHeight)));
    built.sfidImage->setToolTip("Red ticks show the bits used in SFID");
    return built;
}

ClockStatusPanel BuildClockStatusPanel(QWidget* parent, const QString& title, const QRect& place,
                                       const QString& rateCaption) {
    ClockStatusPanel built;
    ValuePanel* panel = new ValuePanel(parent, title, place);
    built.panel = panel;
    built.rate = panel->AddRow(rateCaption, "LabelClockRate");
    built.clock = panel->AddRow("Clock", "LabelClock");
    built.minorFrame = panel->AddRow("Minor Frame", "LabelMinorFrame");
    built.majorFrame = panel->AddRow("Major Frame ", "LabelMajorFrame");
    // Must be read before the next AddRow, or it would give the "B/S Status" caption.
    built.majorCaption = panel->LastCaption();
    built.bsStatus = panel->AddRow("B/S Status", "LabelBsStatus");
    built.bsCaption = panel->LastCaption();
    // Each lamp stands before its state's text.
    for (auto [lamp, label] : {std::pair{&built.minorLamp, built.minorFrame},
                               std::pair{&built.majorLamp, built.majorFrame},
                               std::pair{&built.bsLamp, built.bsStatus}}) {
        *lamp = new PanelLamp(panel, kLampSize);
        (*lamp)->move(label->x(), label->y() + 1);
        // Makes room for the lamp and its gap of 6 without moving the right edge: a label at x 120
        // and 100 wide goes to x 140 and is 80 wide. The lamp has already taken the old x.
        label->setGeometry(label->x() + kLampSize + 6, label->y(), label->width() - kLampSize - 6,
                           label->height());
    }
    return built;
}

// Visibility is set only here; Show fills the row but neither hides nor reveals it.
void ClockStatusPanel::ShowBitsyncRow(bool visible) const {
    bsStatus->setVisible(visible);
    bsCaption->setVisible(visible);
    bsLamp->setVisible(visible);
}

void ClockStatusPanel::Show(const streamcards::SetupStatusSnapshot& status) const {
    const ClockValidityView view =
        ShowClockValidity(status.minorPerMajor, status.minorLock, status.majorLock,
                          status.clockValid, status.bitRate);
    ShowText(rate, view.rateText);
    ShowText(clock, view.clockText);
    ShowText(minorFrame, view.minorText);
    minorLamp->SetColour(view.minorLamp);
    // Text, caption and lamp go together, so no lone caption or lamp is left when the major frame
    // isn't shown.
    for (QWidget* widget : {static_cast<QWidget*>(majorFrame), static_cast<QWidget*>(majorCaption),
                            static_cast<QWidget*>(majorLamp)}) {
        widget->setVisible(view.majorVisible);
    }
    ShowText(majorFrame, view.majorText);
    majorLamp->SetColour(view.majorLamp);
    // Without a bit synchronizer in the snapshot the row keeps its last text and colour.
    if (status.hasBitsync) {
        ShowText(bsStatus, BitsyncStateText(status.bitsyncState));
        bsLamp->SetColour(BitsyncStateColour(status.bitsyncState));
    }
}

// Sets the text only when it differs, which spares a repaint on each status update, and returns
// the same label so that the call can be used in an expression.
QLabel* ShowText(QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value) label->setText(value);
    return label;
}

// Both ends are included: 1 and 3 give "1", "2", "3". A last below first gives an empty list.
std::vector<QString> NumberItems(int first, int last) {
    std::vector<QString> items;
    for (int i = first; i <= last; ++i) items.push_back(QString::number(i));
    return items;
}

// The names must end in a null character, since no length is passed, and are read as UTF-8.
std::vector<QString> NameItems(std::span<const char* const> names) {
    std::vector<QString> items;
    for (const char* name : names) items.push_back(name);
    return items;
}

// Choices are reported by tag, not by position: with firstTag 1 the third caption has tag 3, which
// is also its data and, after the prefix, its object name. A null prefix leaves the items unnamed.
// New items are added to the end of the given list, which isn't cleared first, so one list can
// gather several menus.
QMenu* AddChoices(QMenu* parent, const QString& title, const std::vector<QString>& captions,
                  std::function<void(int)> choose, const char* prefix, int firstTag,
                  std::vector<QAction*>* items) {
    QMenu* menu = parent->addMenu(title);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const int tag = firstTag + static_cast<int>(i);
        QAction* item = menu->addAction(captions[i]);
        if (prefix != nullptr) item->setObjectName(QString(prefix) + QString::number(tag));
        item->setData(tag);
        // The function and the tag are captured by value, because they are used long after this
        // call returns.
        QObject::connect(item, &QAction::triggered, menu, [choose, tag] { choose(tag); });
        if (items != nullptr) items->push_back(item);
    }
    return menu;
}

QAction* AddCommand(QMenu* parent, const QString& title, std::function<void()> run) {
    QAction* item = parent->addAction(title);
    // The parent menu is the connection's context, so the command is disconnected when that menu
    // is destroyed.
    QObject::connect(item, &QAction::triggered, parent, run);
    return item;
}

// The menu belongs to the owner, starts empty and is filled by the caller. The panel sends this
// signal only under the Qt::CustomContextMenu policy.
QMenu* PanelMenu(QWidget* owner, QWidget* panel) {
    auto* menu = new QMenu(owner);
    QObject::connect(panel, &QWidget::customContextMenuRequested, menu,
                     [menu, panel](const QPoint& at) { menu->popup(panel->mapToGlobal(at)); });
    return menu;
}

}  // namespace screens::panels
