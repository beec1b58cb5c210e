/*
 * Feeds the frame grid and the quick-look list from one shared GridSource. Each model keeps the
 * keys its last refresh took, and data() formats a kept key before it turns to the buffer, so a
 * repaint between refreshes shows the values that were reported. The keys are held by row and
 * column, so a new shape needs Reset and a changed watch list needs Changed. The source and the
 * list are held by reference and must outlive the models.
 */
#include "screens/monitor/dump/FrameGridModels.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

namespace screens::dump {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kValueColumn = 1;
// The key shown for a free slot of the quick-look list (no word's key).
constexpr std::uint32_t kFreeSlot = 0xFFFFFFFE;

}  // namespace

// Without a setup the grid is empty. A valid parent also gives 0, because table cells have no
// children.
int FrameGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || source_.decom == nullptr ? 0 : source_.shape.FrameRows();
}

// One less than the grid's columns: the frame numbers are the vertical header.
int FrameGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || source_.decom == nullptr ? 0 : source_.shape.GridColumns() - 1;
}

QVariant FrameGridModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || !index.isValid() || source_.decom == nullptr) return {};
    const std::uint32_t key = shown_.Key(index.row(), index.column());
    if (key != ShownCells::kNotShown) return Q(RecordWordKeyText(key, source_.shape, source_.frameRadix));
    // Not taken by a refresh yet, so read from the buffer now. The added ones step over the title
    // row and the frame-number column.
    return Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix,
                           index.row() + 1, index.column() + 1));
}

QVariant FrameGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || source_.decom == nullptr) return {};
    // Grid row 0 holds the column titles and grid column 0 the frame numbers, so a section maps to
    // section + 1 on the other axis.
    return orientation == Qt::Horizontal
               ? Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix, 0,
                                 section + 1))
               : Q(FrameGridCell(*source_.buffer, *source_.decom, source_.shape, source_.frameRadix,
                                 section + 1, 0));
}

void FrameGridModel::Reset() {
    beginResetModel();
    // Dropped inside the reset, so that views asking again afterwards do not get keys of the old
    // shape.
    shown_.Forget();
    endResetModel();
}

int FrameGridModel::Refresh(const CellRange& inView) {
    if (source_.decom == nullptr) return 0;
    // A view can be larger than its grid: rows 0 to 50 asked of a 32-frame shape become 0 to 31.
    const CellRange range{std::max(inView.top, 0), std::max(inView.left, 0),
                          std::min(inView.bottom, rowCount() - 1),
                          std::min(inView.right, columnCount() - 1)};
    // Model rows and columns are already frame rows and record words, so the key is read without
    // an offset. Changes are reported as a span of columns within one row.
    return shown_.Take(
        range,
        [this](int row, int column) {
            return RecordWordKey(*source_.buffer, *source_.decom, source_.shape, row, column);
        },
        [this](int row, int first, int last) {
            emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
        });
}

void SetUpFrameGridView(QTableView& view, FrameGridModel& model) {
    view.setModel(&model);
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    view.setItemDelegate(new TextCellDelegate(&view));
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.horizontalHeader()->setDefaultSectionSize(kFrameGridColumnWidth);
    // Widths are set, not measured from the contents, which would format cells of thousands of
    // columns. The user can still drag them.
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

int QuickListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kWatchItems; }

int QuickListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant QuickListModel::data(const QModelIndex& index, int role) const {
    // The edit role gives the same text, so an editor opens with the current item name.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid()) return {};
    const WatchItem& item = list_.Item(index.row());
    if (index.column() == 0) return Q(item.name);
    if (source_.buffer == nullptr || source_.decom == nullptr) return {};
    const std::uint32_t key = shown_.Key(index.row(), kValueColumn);
    // Must be tested before the key is formatted: the marker would otherwise unpack as a word
    // 65535 bits wide.
    if (key == kFreeSlot) return Q(std::string());
    if (key != ShownCells::kNotShown) return Q(RecordWordKeyText(key, source_.shape, source_.quickRadix));
    return Q(QuickLookValue(*source_.buffer, *source_.decom, source_.shape, source_.quickRadix, item));
}

QVariant QuickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section;
    return section == 0 ? QStringLiteral("Item") : QStringLiteral("Value");
}

// Only the item column takes text, put in capitals before the callback sees it. A refused entry
// leaves the row and its kept key as they were.
bool QuickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
    if (!typed_(index.row(), value.toString().toUpper().toStdString())) return false;
    // The kept key belongs to the row's previous item; without this the new name would stand
    // beside the old value until the next refresh.
    shown_.Forget(index.row(), kValueColumn);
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
    shown_.Forget();
    endResetModel();
}

// The number of rows is fixed, so reporting changed data is enough, and the view keeps its
// selection, which a model reset would clear.
void QuickListModel::Changed() {
    shown_.Forget();
    emit dataChanged(index(0, 0), index(kWatchItems - 1, 1), {Qt::DisplayRole});
}

// Reads every slot, in view or not. A slot that was just freed changes from a word's key to the
// free marker, so it is reported once and goes blank.
int QuickListModel::RefreshValues() {
    if (source_.buffer == nullptr || source_.decom == nullptr) return 0;
    return shown_.Take(
        CellRange{0, kValueColumn, kWatchItems - 1, kValueColumn},
        [this](int row, int) {
            const WatchItem& item = list_.Item(row);
            if (item.name.empty()) return kFreeSlot;
            return RecordWordKey(*source_.buffer, *source_.decom, source_.shape, item.frame, item.wordColumn);
        },
        [this](int row, int first, int last) {
            emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
        });
}

bool EnterOnlyDelegate::eventFilter(QObject* editor, QEvent* event) {
    // Closes the editor without commitData, which discards the text; the base class would commit
    // it on losing focus. Returning false lets the editor handle the event too.
    if (event->type() == QEvent::FocusOut) {
        emit closeEditor(qobject_cast<QWidget*>(editor), NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

}  // namespace screens::dump
