#include "screens/monitor/dump/FrameGridModels.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace screens::dump {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int FrameGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || source_.decom == nullptr ? 0 : source_.shape.FrameRows();
}

int FrameGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || source_.decom == nullptr ? 0 : source_.shape.GridColumns() - 1;
}

QVariant FrameGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !index.isValid() || source_.decom == nullptr) return {};
    return Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix,
                           index.row() + 1, index.column() + 1));
}

QVariant FrameGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || source_.decom == nullptr) return {};
    return orientation == Qt::Horizontal
               ? Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix, 0,
                                 section + 1))
               : Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix,
                                 section + 1, 0));
}

void FrameGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

void FrameGridModel::Changed(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    if (firstRow < 0 || firstColumn < 0 || lastRow < firstRow || lastColumn < firstColumn) return;
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn), {Qt::DisplayRole});
}

int QuickListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kWatchItems; }

int QuickListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant QuickListModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid()) return {};
    const WatchItem& item = list_.Item(index.row());
    if (index.column() == 0) return Q(item.name);
    if (source_.buffer == nullptr || source_.decom == nullptr) return {};
    return Q(QuickLookValue(*source_.buffer, *source_.decom, source_.shape, source_.quickRadix, item));
}

QVariant QuickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section;
    return section == 0 ? QStringLiteral("Item") : QStringLiteral("Value");
}

bool QuickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
    if (!typed_(index.row(), value.toString().toUpper().toStdString())) return false;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return true;
}

Qt::ItemFlags QuickListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == 0) flags |= Qt::ItemIsEditable;
    return flags;
}

void QuickListModel::Reset() {
    beginResetModel();
    endResetModel();
}

void QuickListModel::Changed() { emit dataChanged(index(0, 0), index(kWatchItems - 1, 1), {Qt::DisplayRole}); }

bool EnterOnlyDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        emit closeEditor(qobject_cast<QWidget*>(editor), NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

}  // namespace screens::dump
