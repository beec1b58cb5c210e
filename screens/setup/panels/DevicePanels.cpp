/*
 * Builds and updates the widgets that device pages share. ClockPanel creates its rows once, puts a
 * lamp before each of the two frame states, and on each Show repaints them from one status
 * snapshot. The submenu helper hands back its items so that a page can later pass them to
 * CheckOnly and make the check marks follow its record.
 */
#include "screens/setup/panels/DevicePanels.h"

#include "screens/setup/panels/SetupPanelRoutines.h"

namespace screens::panels {
namespace {

constexpr int kLampSize = 14;

}  // namespace

PanelLamp* LampBefore(QLabel* label, int diameter) {
    auto* lamp = new PanelLamp(label->parentWidget(), diameter);
    // The lamp takes the label's old place, so it must move before the label does. The label's
    // right edge stays put: with diameter 14, a label at x 80 and 100 wide goes to x 100 and is 80
    // wide.
    lamp->move(label->x(), label->y() + 1);
    label->setGeometry(label->x() + diameter + 6, label->y(), label->width() - diameter - 6,
                       label->height());
    return lamp;
}

ClockPanel::ClockPanel(QWidget* parent, const QString& title, const QRect& place)
    : ValuePanel(parent, title, place) {
    LabelClockRate = AddRow("Clock Rate", "LabelClockRate");
    LabelClock = AddRow("Clock", "LabelClock");
    LabelMinorFrame = AddRow("Minor Frame", "LabelMinorFrame");
    LabelMajorFrame = AddRow("Major Frame ", "LabelMajorFrame");
    // Kept so that Show can hide the caption together with the row's value and lamp.
    LabelMajorCaption = LastCaption();
    ShapeMinorFrame = LampBefore(LabelMinorFrame, kLampSize);
    ShapeMajorFrame = LampBefore(LabelMajorFrame, kLampSize);
}

void ClockPanel::Show(const streamcards::SetupStatusSnapshot& status) {
    const ClockValidityView clock =
        ShowClockValidity(status.minorPerMajor, status.minorLock, status.majorLock,
                          status.clockValid, status.bitRate);
    SetText(LabelClockRate, clock.rateText);
    SetText(LabelClock, clock.clockText);
    SetText(LabelMinorFrame, clock.minorText);
    ShapeMinorFrame->SetColour(clock.minorLamp);
    LabelMajorFrame->setVisible(clock.majorVisible);
    LabelMajorCaption->setVisible(clock.majorVisible);
    ShapeMajorFrame->setVisible(clock.majorVisible);
    SetText(LabelMajorFrame, clock.majorText);
    ShapeMajorFrame->SetColour(clock.majorLamp);
}

std::vector<QAction*> AddIndexedSubmenu(QMenu* parent, const QString& title,
                                        std::span<const std::string_view> names,
                                        const char* namePrefix, std::function<void(int)> chosen) {
    QMenu* menu = parent->addMenu(title);
    std::vector<QAction*> items;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A string_view needn't end in a null character, so its length is passed along.
        QAction* item = menu->addAction(
            QString::fromUtf8(names[i].data(), static_cast<qsizetype>(names[i].size())));
        item->setObjectName(QString(namePrefix) + QString::number(i));
        item->setCheckable(true);
        const int index = static_cast<int>(i);
        // Each item keeps its own copy of the function and its index, so the caller's names and
        // function may go away after this call.
        QObject::connect(item, &QAction::triggered, menu, [chosen, index] { chosen(index); });
        items.push_back(item);
    }
    return items;
}

// setChecked doesn't emit triggered, so showing a choice this way never runs the item's handler.
// An index outside the list unchecks the whole list.
void CheckOnly(const std::vector<QAction*>& items, int index) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setChecked(static_cast<int>(i) == index);
    }
}

void SetText(QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value) label->setText(value);
}

}  // namespace screens::panels
