#pragma once

// A label that runs its action when the left button presses it, as the
// BERT window's labels open their menus and prompts.

#include <QLabel>
#include <QMouseEvent>
#include <functional>
#include <utility>

namespace screens::bert {

class ClickLabel : public QLabel {
  public:
    // `click` gets the press's place on the screen.
    ClickLabel(QWidget* parent, std::function<void(QPoint)> click)
        : QLabel(parent), click_(std::move(click)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && click_)
            click_(event->globalPosition().toPoint());
    }

  private:
    std::function<void(QPoint)> click_;
};

}  // namespace screens::bert
