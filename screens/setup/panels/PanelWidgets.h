#pragma once

// The pieces the setup pages are built of: a round lamp, a panel with
// caption and value labels in rows, and the options' colours on them.

#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "common/options/OptionsRecord.h"

namespace screens::panels {

class PanelLamp : public QWidget {
  public:
    PanelLamp(QWidget* parent, int diameter);
    void SetColour(std::uint32_t bgr);
    std::uint32_t Colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::uint32_t colour_ = 0;
};

// A titled panel whose rows are a caption and a value label.
class ValuePanel : public QGroupBox {
  public:
    ValuePanel(QWidget* parent, const QString& title, const QRect& place);
    // The next row's value label, named `name`.
    QLabel* AddRow(const QString& caption, const char* name);
    // The caption label of the row added last.
    QLabel* LastCaption() const { return captions_.back(); }
    // The top of the next row, for other controls.
    int NextRowTop() const;
    void SkipRows(int rows) { rows_ += rows; }
    void ApplyColours(const common::options::ColourSet& colours);
    const std::vector<QLabel*>& Values() const { return values_; }

  private:
    void ArrangeValues();

    int rows_ = 0;
    std::vector<QLabel*> captions_;
    std::vector<QLabel*> values_;
};

// Window colour and text colour of a widget.
void PaintWidget(QWidget* widget, std::uint32_t background, std::uint32_t text);

// The options' colour sets, or the built-in ones without an options record.
const common::options::ColourBlock& SetupColours(const common::options::OptionsRecord* options);

}  // namespace screens::panels
