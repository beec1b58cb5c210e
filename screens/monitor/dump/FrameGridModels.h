#pragma once

// The two grids of a dump window as Qt models. The frame grid can be
// 1,025 x 16,389 cells; the view asks only for the cells it shows, and
// each is formatted when asked (FrameGridCell), so a repaint costs the
// visible cells, not the buffer. The title row and the frame-number column
// are the headers, which stay in place as the grid scrolls.
//
// A refresh takes the values in view (ShownCells) and reports only the
// cells whose value changed: a window whose values stand still is not
// repainted. A cell a refresh took shows the value taken.

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

#include "screens/monitor/dump/FrameGrid.h"
#include "screens/monitor/dump/ShownCells.h"
#include "screens/monitor/dump/TextCellDelegate.h"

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
    // The cells of `inView` (model rows and columns) read again; the ones
    // whose value changed are reported to the view. Returns how many.
    int Refresh(const CellRange& inView);
    // Nothing taken any more (a hidden window): cells show the buffer.
    void Forget() { shown_.Forget(); }

  private:
    const GridSource& source_;
    ShownCells shown_;
};

// The frame grid's view as a dump window sets it up: the model, the cells'
// painting, the rows' height and the columns' width (kFrameGridColumnWidth,
// or kBinaryColumnWidth in binary).
inline constexpr int kFrameGridColumnWidth = 44;
inline constexpr int kBinaryColumnWidth = 100;
void SetUpFrameGridView(QTableView& view, FrameGridModel& model);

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
    // The list's items changed: every row asked again.
    void Changed();
    // The watched values read again; the ones that changed are reported.
    // Returns how many.
    int RefreshValues();
    void Forget() { shown_.Forget(); }

  private:
    const GridSource& source_;
    const WatchList& list_;
    std::function<bool(int, const std::string&)> typed_;
    ShownCells shown_;  // the value column
};

// A typed entry is taken when its edit ends with Enter; Escape or leaving
// the cell discards it.
class EnterOnlyDelegate : public TextCellDelegate {
    Q_OBJECT
  public:
    using TextCellDelegate::TextCellDelegate;

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

}  // namespace screens::dump
