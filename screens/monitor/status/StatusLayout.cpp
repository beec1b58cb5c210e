/*
 * Fills rows from left to right in one pass, tracking the tallest panel to know where the next row
 * starts.
 */
#include "screens/monitor/status/StatusLayout.h"

#include <algorithm>

namespace screens::status {

StatusLayout LayoutPanels(std::span<const PanelSize> panels) {
    StatusLayout layout;
    int left = 0;
    int top = 0;
    int rowHeight = 0;
    const std::size_t count = std::min<std::size_t>(panels.size(), kMostPanels);
    for (std::size_t i = 0; i < count; ++i) {
        layout.places[i] = {left, top};
        left += panels[i].width + kPanelGap;
        layout.width = std::max(layout.width, left);
        rowHeight = std::max(rowHeight, panels[i].height);
        // A full row or the last panel closes the row: four panels of 232 by 340 give 702 by 680.
        if ((i + 1) % kPanelsPerRow == 0 || i + 1 == count) {
            layout.height += rowHeight;
            top += rowHeight;
            left = 0;
            rowHeight = 0;
        }
    }
    return layout;
}

}  // namespace screens::status
