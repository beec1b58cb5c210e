#pragma once

// The BERT window's strip chart: the image `ImageStrip` in the panel
// `PanelStrip` with its limit, threshold and pointer labels. It draws what
// the ring and the scale (BertStrip.h) give it; a held mouse button marks
// the pointer's value on the chart; a click on a threshold label asks the
// window for that threshold, as its menu items do.

#include <QImage>
#include <QWidget>
#include <functional>

#include "screens/monitor/bert/BertStrip.h"

class QLabel;

namespace screens::bert {

inline constexpr int kStripImageWidth = kStripSamples + 1;
inline constexpr int kStripPanelHeight = 200;
inline constexpr int kStripLabelWidth = 64;

class TBertStripImage;

class TBertStripPanel : public QWidget {
    Q_OBJECT

  public:
    // `thresholdClick` gets true for the green label, false for the yellow.
    TBertStripPanel(QWidget* parent, std::function<void(bool green)> thresholdClick);

    // Redraws the chart and places the labels.
    void Redraw(const StripRing& ring, const StripScale& scale, double green, double yellow);
    StripScale Scale() const { return scale_; }
    const QImage& Image() const;

    TBertStripImage* ImageStrip = nullptr;
    QLabel* LabelStripMax = nullptr;
    QLabel* LabelStripMin = nullptr;
    QLabel* LabelGreen = nullptr;
    QLabel* LabelYellow = nullptr;
    QLabel* LabelStripPointer = nullptr;

  private:
    friend class TBertStripImage;
    void PointerAt(int row);
    // A label at its row, kept between the top and bottom labels.
    void PlaceBetween(QLabel& label, int row);

    StripScale scale_;
    bool tracking_ = false;
};

// The image itself, which takes the mouse.
class TBertStripImage : public QWidget {
  public:
    explicit TBertStripImage(TBertStripPanel* panel);
    QImage image;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TBertStripPanel* panel_;
};

// Draws the chart on `image` (kStripImageWidth x scale.panelHeight).
void DrawStripChart(QImage& image, const StripRing& ring, const StripScale& scale, double green,
                    double yellow, const QString& pointerText);

}  // namespace screens::bert
