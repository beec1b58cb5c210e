/*
 * Sets up a table view that leaves presses and right clicks to its dialog, and builds the button
 * row such dialogs share. A left press becomes a column and two key flags for the callback and
 * does not reach QTableView; other buttons keep Qt's handling. The two buttons are created and
 * placed here but not connected, which is left to the caller.
 */
#include "screens/setup/panels/WordGridView.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace screens::panels {

WordGridView::WordGridView(QWidget* parent, int columnWidth, int rowHeight, Press press)
    : QTableView(parent), press_(std::move(press)) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(columnWidth);
    horizontalHeader()->setMinimumSectionSize(columnWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // Qt emits customContextMenuRequested, which SetMenu listens to, only under this policy.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void WordGridView::SetMenu(QMenu* menu, std::function<bool()> prepare) {
    // The menu is the connection's context object, so the connection ends with it. The point
    // arrives in viewport coordinates and is mapped from there.
    connect(this, &QWidget::customContextMenuRequested, menu,
            [this, menu, prepare](const QPoint& at) {
                if (prepare()) menu->popup(viewport()->mapToGlobal(at));
            });
}

DialogButtons AddDialogButtons(QWidget* dialog, QBoxLayout* layout, const QString& acceptText) {
    DialogButtons buttons;
    auto* row = new QHBoxLayout();
    buttons.accept = new QPushButton(acceptText, dialog);
    buttons.accept->setObjectName("Button" + acceptText);
    buttons.cancel = new QPushButton("Cancel", dialog);
    buttons.cancel->setObjectName("ButtonCancel");
    row->addStretch(1);
    row->addWidget(buttons.accept);
    row->addWidget(buttons.cancel);
    layout->addLayout(row);
    return buttons;
}

void WordGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press beside the cells has no column to report.
    if (!index.isValid()) return;
    press_(index.column(), (event->modifiers() & Qt::ShiftModifier) != 0,
           (event->modifiers() & Qt::ControlModifier) != 0);
}

}  // namespace screens::panels
