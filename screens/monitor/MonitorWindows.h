#pragma once

// The main window's side of the monitor windows: it makes, shows, hides,
// refreshes and frees the stream status window and the BERT window, so that
// each of its hooks is one call.
//
// Threads: everything here is the GUI thread's but ComputeStatusViews,
// which the update thread runs in the card client's poll turn while the
// main window's hand-over flag gives it the views; RefreshStatusWindow then
// applies them on the GUI thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "screens/monitor/bert/BertMmiUnit.h"
#include "screens/monitor/status/MfStatusUnit.h"
#include "screens/monitor/status/StatusViews.h"

class QWidget;

namespace core::cards {
class progcardclass;
}
namespace core::dataready {
class DataReadyThreads;
}

namespace screens::status {
class TMfStatusMainForm;
}

namespace screens {

class MonitorWindows : public QObject {
  public:
    MonitorWindows(QWidget* owner, core::cards::progcardclass& cards,
                   core::dataready::DataReadyThreads& threads);
    // Frees both windows; the BERT window's settings are not written here
    // (CloseBertWindow writes them).
    ~MonitorWindows() override;

    // The status window, made on first use, shown and raised.
    void OpenStatusWindow(const status::StatusColours& colours);
    void ApplyStatusColours(const status::StatusColours& colours);
    // Update thread: every stream's view while the status window shows.
    void ComputeStatusViews();
    // GUI thread: the views the update thread computed last.
    void RefreshStatusWindow();
    void HideMonitorWindows();
    status::TMfStatusMainForm* StatusWindow() const { return statusWindow_; }

    // The BERT window: made, set up and shown; `closedByOperator` runs when
    // the operator closes it.
    void OpenBertWindow(bert::BertInputNames names, std::function<void()> closedByOperator);
    bool BertWindowOpen() const { return bertWindow_ != nullptr; }
    void RaiseBertWindow();
    // Writes its settings and ends it: its card calls stop at once, and it
    // is freed at once or, when this runs in the loop of a box it shows,
    // once that box returns.
    void CloseBertWindow();
    // The BERT window shows a box (whose loop runs other handlers).
    bool BertWindowInBox() const { return bertWindow_ != nullptr && bertWindow_->ShowsABox(); }
    bert::TBertMmiDlg* BertWindow() const { return bertWindow_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* owner_;
    core::cards::progcardclass& cards_;
    core::dataready::DataReadyThreads& threads_;
    status::TMfStatusMainForm* statusWindow_ = nullptr;
    std::atomic<bool> statusShown_{false};
    // Written by the update thread while the main window hands it the views.
    status::StatusViews statusViews_{};
    bert::TBertMmiDlg* bertWindow_ = nullptr;
};

}  // namespace screens
