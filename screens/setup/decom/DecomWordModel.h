#pragma once

// The per-word grid's model over the dialog's table: five rows, a title
// column and one column per word. Only the cells the view asks for are
// formatted, so a grid of 16,383 words costs what its visible cells cost.

#include <QAbstractTableModel>
#include <cstdint>

#include "screens/setup/decom/DecomWordTable.h"

namespace screens::decom {

class DecomWordModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DecomWordModel(DecomWordTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // After SetUp: the whole grid again.
    void Reset();
    // The columns of words first .. last changed (selection or values).
    void WordsChanged(const DecomWordTable::Range& words);

    // How many cells the view asked for (display role), for the benchmark.
    std::uint64_t CellsFormatted() const { return cellsFormatted_; }

  private:
    DecomWordTable& table_;
    mutable std::uint64_t cellsFormatted_ = 0;
};

}  // namespace screens::decom
