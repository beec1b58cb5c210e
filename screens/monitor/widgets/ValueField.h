#pragma once

// The place of a live value's label in a form: it has the window laid out
// again only when a new value needs another size. A label asks for a new
// layout of its whole window at every new text (measuring every label of
// it), twenty times a second for each value of a monitor window. In a field
// the label's request stops at the field, which passes it on only when the
// label's size hints changed. The field takes the label's hints, size policy
// and the minimum width given, and the label fills the field: it sits and
// looks exactly as it would in the form itself.

#include <QLabel>
#include <QSize>

namespace screens {

class ValueField : public QWidget {
    Q_OBJECT
  public:
    // Takes `label` as its child.
    ValueField(QLabel* label, int minimumWidth, QWidget* parent = nullptr);

    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }

  protected:
    bool event(QEvent* event) override;

  private:
    QLabel* label_;
    QSize hint_;
    QSize minimumHint_;
};

}  // namespace screens
