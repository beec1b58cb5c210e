/*
 * Answers the view straight from the WordGridSource and keeps no copy of the words, so the source
 * must outlive the model. A change in the source does not reach the view by itself: Reset has to
 * follow a change in size, WordsChanged one in selection or values.
 */
#include "screens/setup/panels/WordGridModel.h"

#include <QColor>

#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SfidBitImage.h"

namespace screens::panels {

WordGridModel::WordGridModel(const WordGridSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {}

int WordGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.Rows();
}

int WordGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.Count() + 1;
}

QVariant WordGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool title = index.row() == 0 || index.column() == 0;
    // The title test comes first, so column 0 never asks the source about word -1.
    const bool selected = !title && source_.Selected(index.column() - 1);
    switch (role) {
        case Qt::DisplayRole:
            ++cellsFormatted_;
            return QString::fromStdString(source_.CellText(index.row(), index.column()));
        case Qt::BackgroundRole:
            return ColourOf(title ? kSilver : selected ? kBlue : kWhite);
        case Qt::ForegroundRole:
            return ColourOf(selected ? kWhite : kBlack);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        default:
            return {};
    }
}

void WordGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

void WordGridModel::WordsChanged(const WordSelection::Range& words) {
    if (words.Empty()) return;
    // Word k stands in column k + 1: words 3 to 5 refresh columns 4 to 6, title row included.
    emit dataChanged(index(0, words.first + 1), index(source_.Rows() - 1, words.last + 1));
}

}  // namespace screens::panels
