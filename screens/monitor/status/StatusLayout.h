#pragma once

// Where the stream status panels go: three to a row, each row below the
// tallest panel of the one before, two pixels between panels.

#include <array>
#include <span>

namespace screens::status {

inline constexpr int kPanelsPerRow = 3;
inline constexpr int kPanelGap = 2;
inline constexpr int kMostPanels = 8;

struct PanelSize {
    int width = 0;
    int height = 0;
};
struct PanelPlace {
    int left = 0;
    int top = 0;
};

struct StatusLayout {
    std::array<PanelPlace, kMostPanels> places{};
    int width = 0;   // the widest row: its last left + width + 2
    int height = 0;  // the sum of the row heights
};

// The places of the panels in stream order (at most 8 are placed).
StatusLayout LayoutPanels(std::span<const PanelSize> panels);

}  // namespace screens::status
