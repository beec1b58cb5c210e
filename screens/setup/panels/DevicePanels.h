#pragma once

// Pieces the device pages (bit sync, IRIG, Wend) share: the stream's
// frame-lock and clock panel with its lamps, and a submenu of checkable
// items made from a name table, item i choosing i.

#include <QMenu>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/streamcards/SetupStatus.h"

namespace screens::panels {

// "Clock Rate", "Clock", "Minor Frame", "Major Frame " with a lamp before
// each lock state, shown through ShowClockValidity.
class ClockPanel : public ValuePanel {
  public:
    ClockPanel(QWidget* parent, const QString& title, const QRect& place);
    void Show(const streamcards::SetupStatusSnapshot& status);

    QLabel *LabelClockRate, *LabelClock, *LabelMinorFrame, *LabelMajorFrame, *LabelMajorCaption;
    PanelLamp *ShapeMinorFrame, *ShapeMajorFrame;
};

// Places a lamp before a value label, which moves right to make room.
PanelLamp* LampBefore(QLabel* label, int diameter);

// A submenu titled `title` with one checkable item per name, named
// `namePrefix` and its index; choosing one runs `chosen` with the index.
std::vector<QAction*> AddIndexedSubmenu(QMenu* parent, const QString& title,
                                        std::span<const std::string_view> names,
                                        const char* namePrefix, std::function<void(int)> chosen);
// Checks the item at `index` only (none for -1).
void CheckOnly(const std::vector<QAction*>& items, int index);

// Sets the label's text when it differs (no repaint otherwise).
void SetText(QLabel* label, const std::string& text);

}  // namespace screens::panels
