/*
 * Draws the strip chart into an image and shows it beside its labels. Redraw takes over the
 * caller's scale, places the labels and has DrawStripChart repaint the stored image, which
 * paintEvent then only copies to the screen. Mouse events on the image go to the panel's
 * PointerAt, which uses the scale from the last Redraw. A press also sets `tracking_`, so later
 * redraws keep the pointer's text on the chart until the button is released.
 */
#include "screens/monitor/bert/BertStripChartUnit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "screens/monitor/bert/BertRules.h"
#include "screens/monitor/bert/ClickLabel.h"
#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::bert {
namespace {

constexpr std::uint32_t kDarkGrey = 0x1D1D1D;
constexpr int kLabelHeight = 16;

}  // namespace

void DrawStripChart(QImage& image, const StripRing& ring, const StripScale& scale, double green,
                    double yellow, const QString& pointerText) {
    image.fill(BgrColour(kSilver));
    QPainter painter(&image);
    painter.setPen(BgrColour(kDarkGrey));
    // Vertical lines stand at 100, 200 and so on to 500. The newest sample is at 500, so each
    // marks a fixed age.
    for (int x = 100; x <= kStripSamples; x += 100) painter.drawLine(x, 0, x, scale.panelHeight);
    for (int row : scale.GridRows()) {
        if (row >= 0) painter.drawLine(0, row, image.width(), row);
    }
    painter.setPen(BgrColour(kLime));
    painter.drawLine(0, scale.Row(green), kStripSamples, scale.Row(green));
    painter.setPen(BgrColour(kYellow));
    painter.drawLine(0, scale.Row(yellow), kStripSamples, scale.Row(yellow));
    if (!pointerText.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(2, scale.panelHeight / 2, pointerText);
    }
    const int shown = ring.Shown();
    // With no samples the grid and thresholds are already drawn, and the chart ends there.
    if (shown == 0) return;
    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(shown));
    for (int i = 0; i < shown; ++i) {
        // The shown samples are the last ones of the ring's 500, set against the right edge. With
        // 3 shown, samples 497 to 499 land at x 498 to 500.
        points.emplace_back(StripX(i, shown), scale.Row(ring.Sample(kStripSamples - shown + i)));
    }
    painter.setPen(Qt::white);
    // A polyline needs two points to draw anything, so a single sample is drawn as a dot.
    if (shown == 1) {
        painter.drawPoint(points.front());
    } else {
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
}

TBertStripPanel::TBertStripPanel(QWidget* parent, std::function<void(bool green)> thresholdClick)
    : QWidget(parent) {
    setObjectName("PanelStrip");
    setFixedSize(kStripImageWidth + kStripLabelWidth + 4, kStripPanelHeight);
    ImageStrip = new TBertStripImage(this);
    ImageStrip->setObjectName("ImageStrip");
    ImageStrip->setGeometry(0, 0, kStripImageWidth, kStripPanelHeight);
    ImageStrip->image = QImage(kStripImageWidth, kStripPanelHeight, QImage::Format_RGB32);
    ImageStrip->image.fill(BgrColour(kSilver));
    const auto label = [this](const char* name, std::function<void(QPoint)> click = {}) {
        // Without a click action a plain label is made, so the limit and pointer labels do not
        // react to presses.
        auto* made = click ? new ClickLabel(this, std::move(click)) : new QLabel(this);
        made->setObjectName(name);
        made->setGeometry(kStripImageWidth + 4, 0, kStripLabelWidth, kLabelHeight);
        return made;
    };
    LabelStripMax = label("LabelStripMax");
    LabelStripMin = label("LabelStripMin");
    LabelStripMin->move(LabelStripMin->x(), kStripPanelHeight - kLabelHeight);
    LabelGreen = label("LabelGreen", [thresholdClick](QPoint) { thresholdClick(true); });
    LabelYellow = label("LabelYellow", [thresholdClick](QPoint) { thresholdClick(false); });
    LabelStripPointer = label("LabelStripPointer");
    LabelStripPointer->hide();
    // Set here so that a pointer move before the first Redraw already finds a usable plot height.
    scale_.panelHeight = kStripPanelHeight;
}

const QImage& TBertStripPanel::Image() const { return ImageStrip->image; }

void TBertStripPanel::PlaceBetween(QLabel& label, int row) {
    const int highest = LabelStripMax->y() + LabelStripMax->height();
    const int lowest = LabelStripMin->y() - label.height();
    // The label is centred on the row and held between its neighbours. With 16-row labels in the
    // 200-row panel its top stays within 16 to 168, so row 5 gives 16. The inner max keeps clamp's
    // bounds in order.
    label.move(label.x(), std::clamp(row - label.height() / 2, highest, std::max(highest, lowest)));
}

void TBertStripPanel::Redraw(const StripRing& ring, const StripScale& scale, double green,
                             double yellow) {
    scale_ = scale;
    // The image has a fixed height, so the caller's panelHeight is replaced before any row is
    // computed.
    scale_.panelHeight = kStripPanelHeight;
    LabelStripMax->setText(QString::fromStdString(scale_.TopLabel()));
    LabelStripMin->setText(QString::fromStdString(scale_.BottomLabel()));
    LabelGreen->setText(QString::fromStdString(BerText(green)));
    LabelYellow->setText(QString::fromStdString(BerText(yellow)));
    PlaceBetween(*LabelGreen, scale_.Row(green));
    PlaceBetween(*LabelYellow, scale_.Row(yellow));
    DrawStripChart(ImageStrip->image, ring, scale_, green, yellow,
                   tracking_ ? LabelStripPointer->text() : QString());
    ImageStrip->update();
}

void TBertStripPanel::PointerAt(int row) {
    LabelStripPointer->setText(QString::fromStdString(PointerText(scale_.ValueAt(row))));
    PlaceBetween(*LabelStripPointer, row);
    LabelStripPointer->show();
}

TBertStripImage::TBertStripImage(TBertStripPanel* panel) : QWidget(panel), panel_(panel) {
    // Makes Qt send moves with no button held, so the pointer label follows the mouse.
    setMouseTracking(true);
}

void TBertStripImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TBertStripImage::mouseMoveEvent(QMouseEvent* event) {
    panel_->PointerAt(event->position().toPoint().y());
}

void TBertStripImage::mousePressEvent(QMouseEvent* event) {
    // Must come first, because the text painted below is read from the label this call fills.
    panel_->PointerAt(event->position().toPoint().y());
    panel_->tracking_ = true;
    // Painting into the stored image shows the value at once, without waiting for the next Redraw.
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(2, panel_->scale_.panelHeight / 2, panel_->LabelStripPointer->text());
    update();
}

// The painted text stays in the image until the next Redraw fills it afresh.
void TBertStripImage::mouseReleaseEvent(QMouseEvent*) { panel_->tracking_ = false; }

}  // namespace screens::bert
