/*
 * Builds a fixed-size window holding one child panel per stream and hands each refresh or colour
 * change on to the panels. The constructor and each colour change go through LayoutPanels, which
 * creates panels still absent and then places them, so panels_ is indexed by stream and may hold
 * nulls that the loops skip. Qt's parent ownership deletes the panels with the window.
 */
#include "screens/monitor/status/MfStatusMainUnit.h"

#include <vector>

#include "core/cards/CardClient.h"
#include "screens/monitor/status/StatusLayout.h"
#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::status {

TMfStatusMainForm::TMfStatusMainForm(QWidget* owner, core::cards::progcardclass& cards,
                                     std::function<void(int)> resetLostFrames)
    : QWidget(owner, Qt::Window), cards_(cards), resetLostFrames_(std::move(resetLostFrames)) {
    setObjectName("MfStatusMainForm");
    setWindowTitle(kStatusCaption);
    setAutoFillBackground(true);
    LayoutPanels();
}

TMfStatusForm* TMfStatusMainForm::Panel(int stream) const {
    if (stream < 0 || stream >= core::cards::kMaxStreams) return nullptr;
    return panels_[static_cast<std::size_t>(stream)];
}

// Can run repeatedly: a stream whose block was null earlier gets its panel on a later run, while
// an existing panel keeps the bit-sync and active flags it was built with.
void TMfStatusMainForm::LayoutPanels() {
    const int count = std::min(cards_.StreamCount(), core::cards::kMaxStreams);
    std::vector<PanelSize> sizes;
    for (int s = 0; s < count; ++s) {
        TMfStatusForm*& panel = panels_[static_cast<std::size_t>(s)];
        const core::cards::StreamBlock* block = cards_.Stream(s);
        if (panel == nullptr && block != nullptr) {
            panel = new TMfStatusForm(this, 0, 0, s, block->bitsync != nullptr, block->active != 0,
                                      resetLostFrames_);
        }
        // A stream without a panel still takes a zero-size entry, which keeps sizes and places
        // indexed by stream.
        sizes.push_back(panel ? PanelSize{panel->width(), panel->height()} : PanelSize{});
    }
    const StatusLayout layout = status::LayoutPanels(sizes);
    for (int s = 0; s < count; ++s) {
        if (TMfStatusForm* panel = panels_[static_cast<std::size_t>(s)])
            panel->move(layout.places[static_cast<std::size_t>(s)].left,
                        layout.places[static_cast<std::size_t>(s)].top);
    }
    setFixedSize(std::max(layout.width, 120), std::max(layout.height, 40));
}

void TMfStatusMainForm::RefreshStreamStatuses(const StatusViews& views) {
    for (TMfStatusForm* panel : panels_) {
        if (panel != nullptr)
            panel->UpdateMfStatus(views[static_cast<std::size_t>(panel->Stream())]);
    }
}

void TMfStatusMainForm::ApplyStreamStatusColors(const StatusColours& colours) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, BgrColour(colours.background));
    setPalette(palette);
    // Laying out first lets a panel created here receive the colours below.
    LayoutPanels();
    for (TMfStatusForm* panel : panels_) {
        if (panel != nullptr) panel->ApplyColours(colours);
    }
}

}  // namespace screens::status
