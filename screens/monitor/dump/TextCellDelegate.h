#pragma once

// How the dump windows' grids paint a cell: its text with one text layout,
// where the stock delegate lays the same text out five times over (to size,
// place, elide and draw it) and a repaint of a grid cost many times drawing
// its texts. The cell comes out pixel for pixel as the stock delegate draws
// it; a cell that is selected, current, edited, or whose text needs more
// than its one line is left to the stock delegate. For models that give a
// cell its text and alignment alone (no font, colour, icon or check).

#include <QStyledItemDelegate>

namespace screens::dump {

class TextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace screens::dump
