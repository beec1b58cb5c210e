#pragma once

// What the decommutator and simulator pages build alike: the major-frame,
// minor-frame and clock-status panels with their labels, the status shown
// on the last, and the right-click menus of choices and commands.

#include <QLabel>
#include <QMenu>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/streamcards/SetupStatus.h"

namespace screens::panels {

struct MajorFramePanel {
    ValuePanel* panel = nullptr;
    QLabel *commonWordLength = nullptr, *wordsPerMinorFrame = nullptr, *bitOrder = nullptr,
           *fspLocation = nullptr, *subframeMode = nullptr;
};
MajorFramePanel BuildMajorFramePanel(QWidget* parent, const QString& title, const QRect& place);

struct MinorFramePanel {
    ValuePanel* panel = nullptr;
    QLabel *countDirection = nullptr, *firstMinorFrame = nullptr, *numMinorFrames = nullptr,
           *sfidWord = nullptr, *sfidMsb = nullptr, *sfidCaption = nullptr, *sfidImage = nullptr;
};
MinorFramePanel BuildMinorFramePanel(QWidget* parent, const QString& title, const QRect& place);

// The stream's clock, frame lock and bit-sync lamps; the first row's caption
// is the page's ("Clock Rate", "Bit Rate").
struct ClockStatusPanel {
    ValuePanel* panel = nullptr;
    QLabel *rate = nullptr, *clock = nullptr, *minorFrame = nullptr, *majorFrame = nullptr,
           *majorCaption = nullptr, *bsStatus = nullptr, *bsCaption = nullptr;
    PanelLamp *minorLamp = nullptr, *majorLamp = nullptr, *bsLamp = nullptr;

    // The bit-sync row only for a stream with a bit synchronizer.
    void ShowBitsyncRow(bool visible) const;
    void Show(const streamcards::SetupStatusSnapshot& status) const;
};
ClockStatusPanel BuildClockStatusPanel(QWidget* parent, const QString& title, const QRect& place,
                                       const QString& rateCaption);

// The label's text, set only when it changed (no repaint otherwise).
QLabel* ShowText(QLabel* label, const std::string& text);

std::vector<QString> NumberItems(int first, int last);
std::vector<QString> NameItems(std::span<const char* const> names);

// A submenu whose item i chooses `firstTag + i`; with a prefix each item is
// named the prefix and its tag. `items`, when given, receives the items.
QMenu* AddChoices(QMenu* parent, const QString& title, const std::vector<QString>& captions,
                  std::function<void(int)> choose, const char* prefix = nullptr, int firstTag = 0,
                  std::vector<QAction*>* items = nullptr);
QAction* AddCommand(QMenu* parent, const QString& title, std::function<void()> run);
// The panel's right-click menu.
QMenu* PanelMenu(QWidget* owner, QWidget* panel);

}  // namespace screens::panels
