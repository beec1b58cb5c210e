/*
 * Builds the one-row strip of lamps and labels and keeps it up to date. CreateQuickStatusStrip
 * makes a strip whose constructor lays the children out at the fixed column offsets. After that,
 * Refresh puts each new StripView on the widgets, comparing its texts with the copy of the last
 * view in shown_. ApplyColours works apart from the views, through the panel's palette. As these
 * are widgets, calls belong on the GUI thread.
 */
#include "core/mainwindow/QuickStatusUnit.h"

#include <QLabel>
#include <QPainter>
#include <cstring>

using core::mainwindow::ShapeView;
using core::mainwindow::StripView;

namespace {

// Centres the default 13-pixel lamp in the 19-pixel strip: (19 - 13) / 2 = 3.
constexpr int kLampTop = 3;

void ShowShape(LampShape& shape, const ShapeView& view) {
    shape.SetColour(view.colour);
    // isVisible() would be false whenever the strip or the main window is hidden; isVisibleTo()
    // gives the lamp's own setting, so an unchanged one is left alone.
    if (shape.isVisibleTo(shape.parentWidget()) != view.visible) shape.setVisible(view.visible);
}

QLabel* MakeLabel(QWidget* parent, int left, int width, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setGeometry(left, 0, width, quickstatus::kHeight);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

LampShape* MakeLamp(QWidget* parent, int left) {
    auto* lamp = new LampShape(parent);
    lamp->move(left, kLampTop);
    return lamp;
}

void SetTextIfChanged(QLabel& label, const char* now, const char* before, bool first) {
    if (first || std::strcmp(now, before) != 0) label.setText(QString::fromLatin1(now));
}

}  // namespace

QColor ColourFromBgr(std::uint32_t bgr) {
    // Red is the low byte: 0x00FFFF gives red 255, green 255, blue 0, which is yellow.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

LampShape::LampShape(QWidget* parent, int diameter) : QWidget(parent), colour_(Qt::black) {
    setFixedSize(diameter, diameter);
}

void LampShape::SetColour(std::uint32_t bgr) {
    const QColor colour = ColourFromBgr(bgr);
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void LampShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour_);
    // The 1-pixel pen is centred on the outline, so half a pixel is taken off each side to keep
    // the ring inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

TOrvaneQuickStatusForm::TOrvaneQuickStatusForm(QWidget* parent, int stream, const QString& fontName)
    : QWidget(parent), stream_(stream), fontName_(fontName) {
    using namespace quickstatus;
    setObjectName(QString("QuickStatus%1").arg(stream));
    setMinimumWidth(kWidth);
    setFixedHeight(kHeight);
    QFont font = this->font();
    if (!fontName.isEmpty()) font.setFamily(fontName);
    setFont(font);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, kWidth, kHeight);
    // Without this the panel wouldn't paint the background that ApplyColours sets.
    Panel1->setAutoFillBackground(true);
    // The width is 58 - 4 - 4 = 50, which leaves a 4-pixel gap before the lamps.
    LabelCard = MakeLabel(Panel1, kColumnCard, kColumnStatus - kColumnCard - 4, Qt::AlignHCenter);
    // Lamps 13 wide at 58, 74 and 90 end at 103, clear of the clock column at 112.
    ShapeBitsync = MakeLamp(Panel1, kColumnStatus);
    ShapeMinorFrame = MakeLamp(Panel1, kColumnStatus + 16);
    ShapeMajorFrame = MakeLamp(Panel1, kColumnStatus + 32);
    LabelClockCount =
        MakeLabel(Panel1, kColumnClock, kColumnTime - kColumnClock - 4, Qt::AlignLeft);
    LabelTime = MakeLabel(Panel1, kColumnTime, kColumnIrig - kColumnTime - 4, Qt::AlignLeft);
    ShapeIrig = MakeLamp(Panel1, kColumnIrig);
    ShapeBitsync->setToolTip("Bit Sync Lock");
    ShapeMinorFrame->setToolTip("Minor Frame Lock");
    ShapeMajorFrame->setToolTip("Major Frame Lock");
    ShapeIrig->setToolTip("IRIG Status");
    // Streams count from 0, but the label counts from 1.
    LabelCard->setText(QString::number(stream + 1));
}

void TOrvaneQuickStatusForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel spans the strip, which is as wide as the main window.
    Panel1->resize(size());
}

void TOrvaneQuickStatusForm::Refresh(const StripView& view) {
    ShowShape(*ShapeBitsync, view.bitsync);
    ShowShape(*ShapeMinorFrame, view.minorFrame);
    ShowShape(*ShapeMajorFrame, view.majorFrame);
    ShowShape(*ShapeIrig, view.irig);
    const bool first = !refreshed_;
    // The first view is always written: an empty hint would equal the empty shown_ and leave the
    // constructor's tooltip standing.
    if (first || std::strcmp(view.bitsyncHint, shown_.bitsyncHint) != 0) {
        ShapeBitsync->setToolTip(QString::fromLatin1(view.bitsyncHint));
    }
    SetTextIfChanged(*LabelClockCount, view.bitRate, shown_.bitRate, first);
    SetTextIfChanged(*LabelTime, view.time, shown_.time, first);
    // Copied only after the comparisons, which need the previous view.
    shown_ = view;
    refreshed_ = true;
}

void TOrvaneQuickStatusForm::ApplyColours(std::uint32_t background, std::uint32_t label) {
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, ColourFromBgr(background));
    // The labels inherit this colour from the panel; the lamps paint with their own.
    palette.setColor(QPalette::WindowText, ColourFromBgr(label));
    Panel1->setPalette(palette);
}

TOrvaneQuickStatusForm* CreateQuickStatusStrip(QWidget* parent, int stream,
                                               const QString& fontName) {
    auto* strip = new TOrvaneQuickStatusForm(parent, stream, fontName);
    // A child added to a parent that is already visible stays hidden until it is shown. The parent
    // owns the strip.
    strip->show();
    return strip;
}
