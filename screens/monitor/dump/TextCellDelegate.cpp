/*
 * Paints a cell whose text fits on one line with a single QTextLayout and hands other cells to
 * QStyledItemDelegate::paint. The handover comes either from the state flags or after a trial
 * layout, in both cases before anything is drawn, so no cell is painted twice.
 */
#include "screens/monitor/dump/TextCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace screens::dump {
namespace {

constexpr QStyle::State kStockStates = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;

QPalette::ColorGroup TextColourGroup(QStyle::State state) {
    // Disabled is tested first, so it wins even when the window is active.
    if (!(state & QStyle::State_Enabled)) return QPalette::Disabled;
    return state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

// The steps of the common style's item text (margins, one laid-out line,
// placed by its bounding size), taken once.
void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (option.state & kStockStates) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant aligned = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment =
        aligned.isValid() ? Qt::Alignment(aligned.toInt()) : option.displayAlignment;
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The margin comes off both sides: a metric of 2 makes it 3, and a cell 100 wide keeps 94 for
    // text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);

    QTextOption textOption;
    textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                           : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, alignment));
    QTextLayout layout(text, option.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    // A second line is valid only if text remains after the first; it must be asked for before
    // endLayout.
    const bool wraps = layout.createLine().isValid();
    layout.endLayout();
    // With ManualWrap a long text stays on one line that overruns the cell, so the width needs its
    // own test.
    if (wraps || line.naturalTextWidth() > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);  // elided or wrapped
        return;
    }
    // Just the top of this rectangle is used, since the layout already aligns the text
    // horizontally within the line width.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment,
                                             layout.boundingRect().size().toSize(), textRect);
    // The pen is put back so that the colour does not carry over to whatever the painter draws
    // next.
    const QPen pen = painter->pen();
    painter->setPen(option.palette.color(TextColourGroup(option.state), QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), placed.top()));
    painter->setPen(pen);
}

}  // namespace screens::dump
