/*
 * Presents the word table to a Qt view as a grid, one column per word behind a title column. Text
 * and selection are read from the table on each request, so the model holds no copy and only has
 * to announce changes. Reset covers a changed number of words, WordsChanged a changed range of
 * them.
 */
#include "screens/setup/decom/DecomWordModel.h"

#include <QColor>

#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::decom {

DecomWordModel::DecomWordModel(DecomWordTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int DecomWordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kWordTableRows;
}

int DecomWordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.Count() + 1;
}

QVariant DecomWordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool title = index.row() == 0 || index.column() == 0;
    // Column 0 is the title, so grid column 3 asks for word 2; the title test comes first and
    // keeps -1 from reaching Selected.
    const bool selected = !title && table_.Selected(index.column() - 1);
    switch (role) {
        case Qt::DisplayRole:
            ++cellsFormatted_;
            return QString::fromStdString(table_.CellText(index.row(), index.column()));
        case Qt::BackgroundRole:
            return panels::ColourOf(title      ? panels::kSilver
                                    : selected ? panels::kBlue
                                               : panels::kWhite);
        case Qt::ForegroundRole:
            return panels::ColourOf(selected ? panels::kWhite : panels::kBlack);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        default:
            return {};
    }
}

void DecomWordModel::Reset() {
    beginResetModel();
    endResetModel();
}

void DecomWordModel::WordsChanged(const DecomWordTable::Range& words) {
    if (words.Empty()) return;
    // Words 2 to 4 repaint columns 3 to 5, in all the rows.
    emit dataChanged(index(0, words.first + 1), index(kWordTableRows - 1, words.last + 1));
}

}  // namespace screens::decom
