/*
 * Sets up a table with one heading row and one label column more than its data, sizes its columns
 * to their texts, and takes parameter drops. A drag passes Accepts when it enters and again as it
 * moves, where the row is checked too; the drop itself is handed to the owner's callback, whose
 * answer decides whether the event is accepted. The drag overrides don't call the base class, so
 * the table's own handling of dropped items never runs.
 */
#include "screens/setup/simulator/SimWordGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "screens/setup/pdbase/ListDragDrop.h"
#include "screens/setup/pdbase/ParamDragData.h"

namespace screens::simulator {

TSimWordGrid::TSimWordGrid(QWidget* parent, int dataRows, int dataColumns, Drop drop)
    : QTableWidget(dataRows + 1, dataColumns + 1, parent), drop_(std::move(drop)) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(18);
    verticalHeader()->setDefaultSectionSize(20);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    for (int row = 0; row <= dataRows; ++row) {
        for (int column = 0; column <= dataColumns; ++column) {
            // Every cell gets an item, headings included, so the text methods find one throughout
            // the grid. Headings are enabled only, which keeps them from being edited or selected.
            auto* item = new QTableWidgetItem();
            if (row == 0 || column == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(Qt::lightGray);
            }
            setItem(row, column, item);
        }
    }
}

// Qt gives a null source when the drag comes from another application, so such a drag is turned
// down even if its format matches. The source's class name then has to be one the drag-drop object
// knows.
bool TSimWordGrid::Accepts(const QMimeData& data, const QObject* source) {
    if (!data.hasFormat(kParamDragMimeType) || source == nullptr || !__gListDragDrop) return false;
    return __gListDragDrop->IsStringGridDragSource(source->metaObject()->className());
}

std::string TSimWordGrid::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text().toStdString() : std::string();
}

// Setting only a differing text avoids needless change signals to whoever listens to the table.
void TSimWordGrid::SetCellText(int row, int column, const std::string& text) {
    QTableWidgetItem* cell = item(row, column);
    const QString value = QString::fromStdString(text);
    if (cell != nullptr && cell->text() != value) cell->setText(value);
}

void TSimWordGrid::FitColumns(const std::vector<QString>& widest) {
    // Six columns of headings in the page's type need more than the page's
    // width gives a grid: the grids take a point less.
    QFont smaller = font();
    // The point comes off the present font, so a second call would shrink the text again.
    smaller.setPointSizeF(smaller.pointSizeF() - 1);
    setFont(smaller);
    // The hidden header's least section width comes from the page's type.
    horizontalHeader()->setMinimumSectionSize(1);
    // A cell holding a text, as the view sizes its cells: the style's item
    // with the text, and the grid line.
    QStyleOptionViewItem cell;
    // Taken after setFont, so the measured widths are those of the smaller type.
    initViewItemOption(&cell);
    cell.features |= QStyleOptionViewItem::HasDisplay;
    const auto cellWidth = [&](const QString& text) {
        cell.text = text;
        return style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this).width() +
               (showGrid() ? 1 : 0);
    };
    const int last = columnCount() - 1;
    int total = 0;
    for (int column = 0; column <= last; ++column) {
        int fitted = sizeHintForColumn(column);
        if (static_cast<std::size_t>(column) < widest.size() && !widest[column].isEmpty())
            fitted = std::max(fitted, cellWidth(widest[column]));
        setColumnWidth(column, fitted);
        total += fitted;
    }
    // With a width of 402 and a frame of 1, room is 400: columns totalling 300 give the last one
    // 100 more, while a total of 450 widens the grid to 452.
    const int room = width() - 2 * frameWidth();
    if (total < room) {
        setColumnWidth(last, columnWidth(last) + room - total);
    } else {
        resize(total + 2 * frameWidth(), height());
    }
}

// The row is not checked yet: the pointer may enter over the heading, and Qt sends no move events
// after a refused enter.
void TSimWordGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (Accepts(*event->mimeData(), event->source())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TSimWordGrid::dragMoveEvent(QDragMoveEvent* event) {
    // rowAt gives -1 below the last row, so `row > 0` rules out both the empty area and the
    // heading.
    const int row = rowAt(event->position().toPoint().y());
    if (row > 0 && Accepts(*event->mimeData(), event->source())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TSimWordGrid::dropEvent(QDropEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    if (row > 0 && drop_ && drop_(*event->mimeData(), event->source(), row)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace screens::simulator
