#pragma once

// Counts the paint events of the widgets of some windows, for tests that a
// refresh which finds nothing changed repaints nothing. Paints happen when
// the event loop runs: PaintPending() lets it run.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace test {

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(std::vector<const QWidget*> windows) : windows_(std::move(windows)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr &&
            std::find(windows_.begin(), windows_.end(), widget->window()) != windows_.end()) {
            ++paints;
        }
        return false;
    }

  private:
    std::vector<const QWidget*> windows_;
};

inline void PaintPending() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace test
