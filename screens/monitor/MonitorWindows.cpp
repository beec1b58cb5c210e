/*
 * Opens, refreshes and closes the status window and the BERT window, each created when first asked
 * for. The status window is hidden and reused, while the BERT window is given up on closing and
 * built anew. Status values move in two steps: ComputeStatusViews fills the views, then
 * RefreshStatusWindow shows them. No lock is taken here around the views, so the two steps must
 * not overlap.
 */
#include "screens/monitor/MonitorWindows.h"

#include <QEvent>

#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThreads.h"
#include "screens/monitor/status/MfStatusMainUnit.h"

namespace screens {

MonitorWindows::MonitorWindows(QWidget* owner, core::cards::progcardclass& cards,
                               core::dataready::DataReadyThreads& threads)
    : owner_(owner), cards_(cards), threads_(threads) {}

MonitorWindows::~MonitorWindows() {
    delete bertWindow_;
    delete statusWindow_;
}

// The colours are used only when this call creates the window; later changes go through
// ApplyStatusColours.
void MonitorWindows::OpenStatusWindow(const status::StatusColours& colours) {
    if (statusWindow_ == nullptr) {
        statusWindow_ = new status::TMfStatusMainForm(owner_, cards_, [this](int stream) {
            // "Reset Counter": the stream's lost frames, when it has a reader.
            if (stream < cards_.StreamCount() && threads_.Thread(stream) != nullptr)
                threads_.ClearLostFrames(stream);
        });
        // Installed before show() below, so the first Show event already sets statusShown_;
        // without it ComputeStatusViews would keep returning early.
        statusWindow_->installEventFilter(this);
        statusWindow_->ApplyStreamStatusColors(colours);
        // The update thread's views are its own until it hands them over:
        // the panels start from views of no values, the next hand-over
        // (within 250 ms) fills them.
        status::StatusViews blank{};
        for (status::StatusPanelView& view : blank)
            status::ComputeStatusPanelView(status::StatusPanelInputs{}, view);
        statusWindow_->RefreshStreamStatuses(blank);
    }
    statusWindow_->show();
    statusWindow_->raise();
}

void MonitorWindows::ApplyStatusColours(const status::StatusColours& colours) {
    if (statusWindow_ != nullptr) statusWindow_->ApplyStreamStatusColors(colours);
}

// Mirrors the window's visibility in an atomic flag, so ComputeStatusViews need not touch a widget
// from another thread. The events are only observed and still reach the window.
bool MonitorWindows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusWindow_) {
        if (event->type() == QEvent::Show) statusShown_.store(true, std::memory_order_relaxed);
        if (event->type() == QEvent::Hide) statusShown_.store(false, std::memory_order_relaxed);
    }
    return QObject::eventFilter(watched, event);
}

void MonitorWindows::ComputeStatusViews() {
    if (!statusShown_.load(std::memory_order_relaxed)) return;
    status::ComputeStatusViews(cards_, threads_, statusViews_);
}

void MonitorWindows::RefreshStatusWindow() {
    // Nothing is computed while the window is hidden, so after reopening this can show the earlier
    // values until ComputeStatusViews has run again.
    if (statusWindow_ != nullptr && statusWindow_->isVisible())
        statusWindow_->RefreshStreamStatuses(statusViews_);
}

void MonitorWindows::HideMonitorWindows() {
    if (statusWindow_ != nullptr) statusWindow_->hide();
}

void MonitorWindows::OpenBertWindow(bert::BertInputNames names,
                                    std::function<void()> closedByOperator) {
    // If a window is already open, the new names and callback are dropped and the old ones stay in
    // force.
    if (bertWindow_ != nullptr || cards_.Stream(0) == nullptr) return;
    bertWindow_ = new bert::TBertMmiDlg(owner_, cards_, std::move(names));
    bertWindow_->SetClosedHandler(std::move(closedByOperator));
    bertWindow_->InitBertDialog();
}

void MonitorWindows::RaiseBertWindow() {
    if (bertWindow_ == nullptr) return;
    bertWindow_->show();
    bertWindow_->raise();
    bertWindow_->activateWindow();
}

void MonitorWindows::CloseBertWindow() {
    if (bertWindow_ == nullptr) return;
    bertWindow_->FormCloseQuery();
    bert::TBertMmiDlg* window = bertWindow_;
    // Cleared before EndAndFree, so a call arriving while the old window still waits for its box
    // finds none open and cannot end it twice.
    bertWindow_ = nullptr;
    // Freed now, or once the box it shows (whose loop ran this) returns.
    window->EndAndFree();
}

}  // namespace screens
