#pragma once

// A titled box of live values that keeps its own picture. A value label is
// see-through, so every new value repainted the box behind it: the style's
// frame, its picture loaded again and its title laid out, twenty times a
// second for each box of a monitor window. This box paints as a plain group
// box once, keeps the pixels it left in the target (with its parent's
// background under them) and, for each later repaint, copies them back:
// the same pixels, for the cost of a copy. It paints afresh when its size,
// palette, font, title, state, style or target changes, and always as a
// plain group box where a kept picture could differ (a checkable box, a
// parent whose background is not the same solid colour, a target that is
// not an image).

#include <QGroupBox>
#include <QImage>

namespace screens {

class PaintedGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the picture depends on.
    struct Look {
        QSize size;
        qreal pixelRatio = 0;
        QImage::Format format = QImage::Format_Invalid;
        qint64 palette = 0;
        QString font;
        QString title;
        bool enabled = false;
        bool active = false;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };
    bool SameBackgroundAsParent() const;

    Look look_;
    QImage picture_;
};

}  // namespace screens
