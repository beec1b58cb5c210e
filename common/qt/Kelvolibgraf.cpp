#include "common/qt/Kelvolibgraf.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>

#include "common/Speaker.h"
#include "common/TextEdit.h"
#include "common/picture/CaptureFile.h"
#include "platform/Sleep.h"

namespace {

// The window with its frame read from the screen, when the platform has a
// frame and allows the read; else the widget rendered by itself.
QPixmap GrabWindow(QWidget* window) {
    QWidget* top = window->window();
    const QRect frame = top->frameGeometry();
    if (window == top && top->isVisible() && frame != top->geometry()) {
        if (QScreen* screen = top->screen()) {
            const QRect area = screen->geometry();
            QPixmap shot = screen->grabWindow(0, frame.x() - area.x(), frame.y() - area.y(),
                                              frame.width(), frame.height());
            if (!shot.isNull()) return shot;
        }
    }
    return window->grab();
}

common::RgbImage ToRgbImage(const QImage& picture) {
    common::RgbImage image(picture.width(), picture.height());
    const std::size_t rowBytes = std::size_t(picture.width()) * 3;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.Pixel(0, y), picture.constScanLine(y), rowBytes);
    return image;
}

// The clicks that tell the operator the copy is done, whatever happened.
struct TwoClicks {
    ~TwoClicks() {
        common::SpeakerClick();
        platform::Sleep(1);
        common::SpeakerClick();
    }
};

void DrawText(QPainter& canvas, int x, int y, const QString& text) {
    const QFontMetrics metrics = canvas.fontMetrics();
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    canvas.fillRect(box, canvas.brush());
    canvas.drawText(QPoint(x, y + metrics.ascent()), text);
}

}  // namespace

bool CaptureWindowToFile(QWidget* window, int height, int width, bool jpeg,
                         const std::string& fileName, std::string* error) {
    TwoClicks clicks;
    if (!window || height <= 0 || width <= 0) {
        if (error) *error = "no window or no size to capture";
        return false;
    }
    // The grab holds device pixels (twice as many each way on a display
    // scaled by 2) with its ratio set: drawn at its logical size, the picture
    // is the window in logical pixels, width by height as asked.
    const QPixmap shot = GrabWindow(window);
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(0, 0), shot.deviceIndependentSize()), shot,
                           QRectF(shot.rect()));
    }
    return common::WriteCaptureFile(fileName, jpeg, ToRgbImage(picture), error);
}

void CanvasTextOutPadded(QPainter& canvas, int x, int y, int width, const std::string& text) {
    DrawText(canvas, x, y, QString::fromStdString(common::PadRight(width, ' ', text)));
}

void CanvasTextOutColored(QPainter& canvas, int x, int y, const QColor& fontColor,
                          const QColor& brushColor, const std::string& text) {
    if (text.empty()) return;
    canvas.setBrush(brushColor);
    canvas.setPen(fontColor);
    DrawText(canvas, x, y, QString::fromStdString(text));
}
