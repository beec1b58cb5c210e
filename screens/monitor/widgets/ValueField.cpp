/*
 * Wraps a label so that its layout requests end here unless its size hints have changed since the
 * last one passed on.
 */
#include "screens/monitor/widgets/ValueField.h"

#include <QEvent>

namespace screens {

ValueField::ValueField(QLabel* label, int minimumWidth, QWidget* parent)
    : QWidget(parent), label_(label), hint_(label->sizeHint()), minimumHint_(label->minimumSizeHint()) {
    label_->setParent(this);
    setSizePolicy(label_->sizePolicy());
    setMinimumWidth(minimumWidth);
}

bool ValueField::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest: {
            // The label's request: on to the form only for a new size.
            const QSize hint = label_->sizeHint();
            const QSize minimumHint = label_->minimumSizeHint();
            if (hint != hint_ || minimumHint != minimumHint_) {
                hint_ = hint;
                minimumHint_ = minimumHint;
                updateGeometry();
            }
            // Handled here: the base class does not see the request.
            return true;
        }
        case QEvent::Resize:
            // The field sets no layout, so only this line keeps the label as large as the field.
            label_->setGeometry(rect());
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

}  // namespace screens
