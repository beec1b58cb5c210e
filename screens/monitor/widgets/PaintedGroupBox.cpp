#include "screens/monitor/widgets/PaintedGroupBox.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

namespace screens {

// Under the box lies its parent's background: the picture starts from the
// box's own, which must then be the same solid, opaque colour.
bool PaintedGroupBox::SameBackgroundAsParent() const {
    const QWidget* parent = parentWidget();
    if (parent == nullptr || !(parent->autoFillBackground() || parent->isWindow())) return false;
    const QBrush ours = palette().brush(backgroundRole());
    return ours.style() == Qt::SolidPattern && ours.isOpaque() &&
           parent->palette().brush(parent->backgroundRole()) == ours;
}

void PaintedGroupBox::paintEvent(QPaintEvent* event) {
    if (isCheckable() || !SameBackgroundAsParent()) {
        QGroupBox::paintEvent(event);
        return;
    }
    const QImage* target = nullptr;
    QPoint at;
    Look look;
    {
        QPainter painter(this);
        const QPaintDevice* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
        if (device != nullptr && device->devType() == QInternal::Image) {
            target = static_cast<const QImage*>(device);
            at = painter.deviceTransform().map(QPointF(0, 0)).toPoint();
            look = Look{size(),       target->devicePixelRatio(), target->format(), palette().cacheKey(),
                        font().key(), title(),  isEnabled(), isActiveWindow(), style()};
            if (look == look_) {
                painter.drawImage(QPoint(0, 0), picture_);
                return;
            }
        }
    }
    // A new look: painted as a plain box, and its pixels kept once the whole
    // box was painted.
    QGroupBox::paintEvent(event);
    look_ = Look{};
    if (target == nullptr || !(QRegion(rect()) - event->region()).isEmpty()) return;
    const qreal ratio = look.pixelRatio;
    picture_ = target->copy(QRect(at, look.size * ratio));
    picture_.setDevicePixelRatio(ratio);
    look_ = look;
}

}  // namespace screens
