#pragma once

// The texts of a window that do not show whole at its size: every visible
// label whose line is wider than the room the label gives it, every check
// box and radio button whose caption is cut, and every table cell whose text
// is wider than its column. A test expects the list empty.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> ClippedTexts(const QWidget& window) {
    std::vector<std::string> clipped;
    const auto note = [&clipped](const QWidget& widget, const QString& text, int need, int room) {
        clipped.push_back(widget.objectName().toStdString() + " \"" + text.toStdString() +
                          "\" needs " + std::to_string(need) + " px, has " +
                          std::to_string(room));
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->wordWrap() || label->textFormat() == Qt::RichText)
            continue;
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        for (const QString& line : label->text().split('\n')) {
            const int need = label->fontMetrics().horizontalAdvance(line);
            if (need > room) note(*label, line, need, room);
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        if (qobject_cast<const QCheckBox*>(button) == nullptr &&
            qobject_cast<const QRadioButton*>(button) == nullptr)
            continue;
        if (button->width() < button->sizeHint().width())
            note(*button, button->text(), button->sizeHint().width(), button->width());
    }
    for (const QTableWidget* table : window.findChildren<QTableWidget*>()) {
        if (!table->isVisibleTo(&window)) continue;
        int columns = 0;
        for (int column = 0; column < table->columnCount(); ++column)
            columns += table->columnWidth(column);
        if (columns > table->viewport()->width())
            note(*table, "all columns", columns, table->viewport()->width());
        for (int column = 0; column < table->columnCount(); ++column) {
            // Public on the item view; the table view hides it.
            const int need = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
            if (need > table->columnWidth(column)) {
                const QTableWidgetItem* heading = table->item(0, column);
                note(*table, heading != nullptr ? heading->text() : QString::number(column), need,
                     table->columnWidth(column));
            }
        }
    }
    return clipped;
}

}  // namespace test
