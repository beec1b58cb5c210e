/*
 * Draws a lamp in a packed colour value and drops updates that change nothing.
 */
#include "screens/monitor/widgets/StatusLamp.h"

#include <QPainter>

namespace screens {

// The lowest byte is red and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue 255.
QColor BgrColour(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF),
                  static_cast<int>(bgr >> 16 & 0xFF));
}

void ShowText(QLabel& label, const QString& text) {
    if (label.text() != text) label.setText(text);
}

StatusLamp::StatusLamp(QWidget* parent, int size, Shape shape) : QWidget(parent), shape_(shape) {
    setFixedSize(size, size);
}

void StatusLamp::SetColour(std::uint32_t bgr) {
    const QColor colour = BgrColour(bgr);
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(colour_);
    // The outline reaches one pixel past the rectangle's width and height, so the smaller box
    // keeps it inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    if (shape_ == Shape::Square) {
        painter.drawRect(box);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(box);
    }
}

}  // namespace screens
