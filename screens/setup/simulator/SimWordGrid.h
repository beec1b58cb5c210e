#pragma once

// A word grid of the simulator page: a fixed heading row and label column,
// editable text cells, and drops of a parameter dragged from the parameter
// popup onto a data row.

#include <QTableWidget>
#include <functional>
#include <vector>

class QMimeData;

namespace screens::simulator {

class TSimWordGrid : public QTableWidget {
    Q_OBJECT
  public:
    // `drop` gets the data, the drag's source and the grid row (1 and on);
    // true when it took the parameter.
    using Drop = std::function<bool(const QMimeData& data, const QObject* source, int row)>;
    TSimWordGrid(QWidget* parent, int dataRows, int dataColumns, Drop drop);

    // Only a parameter from the popup's grid lands on a data row.
    static bool Accepts(const QMimeData& data, const QObject* source);

    // The text of a data cell (row and column from 1).
    std::string CellText(int row, int column) const;
    void SetCellText(int row, int column, const std::string& text);
    // Each column as wide as its widest cell (the heading in row 0 among
    // them) and at least as `widest[column]`, the widest value it takes;
    // the last column takes what the grid's present width leaves, and the
    // grid grows when its columns need more: every heading and value shows
    // whole.
    void FitColumns(const std::vector<QString>& widest);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    Drop drop_;
};

}  // namespace screens::simulator
