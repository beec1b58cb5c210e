#pragma once

// The two grids of a dump window as Qt models. The frame grid can be
// 1,025 x 16,389 cells; the view asks only for the cells it shows, and
// each is formatted when asked (FrameGridCell), so a repaint costs the
// visible cells, not the buffer. The title row and the frame-number column
// are the headers, which stay in place as the grid scrolls.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

#include "screens/monitor/dump/FrameGrid.h"

namespace screens::dump {

// What the grids show: the buffer, the setup and the shape of the last
// reset, and the radices. Owned by the window.
struct GridSource {
    const DumpFrameBuffer* buffer = nullptr;
    const setup::DecomSetupRecord* decom = nullptr;
    DumpShape shape;
    std::uint32_t frameRadix = kRadixHex;
    std::uint32_t quickRadix = kRadixHex;
};

class FrameGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FrameGridModel(const GridSource& source, QObject* parent = nullptr)
        : QAbstractTableModel(parent), source_(source) {}
    // Model rows are frame rows; columns are record words (grid column - 1).
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // After the source changed shape.
    void Reset();
    // The given cells are to be asked again.
    void Changed(int firstRow, int firstColumn, int lastRow, int lastColumn);

  private:
    const GridSource& source_;
};

class QuickListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // `typed` takes a typed entry for a row; true when it was taken.
    QuickListModel(const GridSource& source, const WatchList& list,
                   std::function<bool(int row, const std::string& text)> typed,
                   QObject* parent = nullptr)
        : QAbstractTableModel(parent), source_(source), list_(list), typed_(std::move(typed)) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset();
    void Changed();

  private:
    const GridSource& source_;
    const WatchList& list_;
    std::function<bool(int, const std::string&)> typed_;
};

// A typed entry is taken when its edit ends with Enter; Escape or leaving
// the cell discards it.
class EnterOnlyDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

}  // namespace screens::dump
