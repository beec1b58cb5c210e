#pragma once

// The monitor windows' lamps: a round or square shape filled with one
// status colour, repainted only when the colour changes; the helper that
// turns the windows' 0x00BBGGRR colour values into Qt colours, and the one
// that puts a live value into a label only when it changed.

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <string>

namespace screens {

QColor BgrColour(std::uint32_t bgr);

// Sets the label's text when it differs: a steady refresh repaints nothing.
void ShowText(QLabel& label, const QString& text);
inline void ShowText(QLabel& label, const char* text) {
    ShowText(label, QString::fromLatin1(text));
}
inline void ShowText(QLabel& label, const std::string& text) {
    ShowText(label, QString::fromStdString(text));
}

class StatusLamp : public QWidget {
  public:
    enum class Shape { Round, Square };
    StatusLamp(QWidget* parent, int size, Shape shape = Shape::Round);
    void SetColour(std::uint32_t bgr);
    QColor Colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Shape shape_;
    QColor colour_ = Qt::black;
};

}  // namespace screens
