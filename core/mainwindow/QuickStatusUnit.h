#pragma once

// The quick-status strip of one stream (404 x 19): stream number, bit-sync,
// minor and major frame lamps, bit rate, time and IRIG lamp. The strip only
// shows views computed elsewhere (core/mainwindow/QuickStatusView.h).

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "core/mainwindow/QuickStatusView.h"

class QLabel;

// A round lamp; repaints only when its colour changes.
class LampShape : public QWidget {
  public:
    explicit LampShape(QWidget* parent, int diameter = 13);
    void SetColour(std::uint32_t bgr);
    QColor Colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
};

// A 0x00BBGGRR value as a colour.
QColor ColourFromBgr(std::uint32_t bgr);

// The x of each column, shared by the strips and the label row above them.
namespace quickstatus {
inline constexpr int kWidth = 404;
inline constexpr int kHeight = 19;
inline constexpr int kColumnCard = 4;
inline constexpr int kColumnStatus = 58;
inline constexpr int kColumnClock = 112;
inline constexpr int kColumnTime = 222;
inline constexpr int kColumnIrig = 356;
}  // namespace quickstatus

class TOrvaneQuickStatusForm : public QWidget {
    Q_OBJECT

  public:
    TOrvaneQuickStatusForm(QWidget* parent, int stream, const QString& fontName);

    int Stream() const { return stream_; }
    // Shows the view; a widget whose part did not change is not touched.
    void Refresh(const core::mainwindow::StripView& view);
    // The panel's colour and the labels' font colour, 0x00BBGGRR.
    void ApplyColours(std::uint32_t background, std::uint32_t label);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  public:
    QWidget* Panel1 = nullptr;
    QLabel* LabelCard = nullptr;
    LampShape* ShapeBitsync = nullptr;
    LampShape* ShapeMinorFrame = nullptr;
    LampShape* ShapeMajorFrame = nullptr;
    QLabel* LabelClockCount = nullptr;
    QLabel* LabelTime = nullptr;
    LampShape* ShapeIrig = nullptr;

  private:
    int stream_;
    QString fontName_;
    core::mainwindow::StripView shown_;
    bool refreshed_ = false;
};

// A strip for the stream, child of `parent`, with its stream number set.
TOrvaneQuickStatusForm* CreateQuickStatusStrip(QWidget* parent, int stream,
                                               const QString& fontName);
