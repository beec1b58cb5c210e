#pragma once

// The per-word dialogs' grid model: a title row and column and one column
// per word, the selected words' cells on blue. Only the cells the view asks
// for are formatted, so a grid of 16,383 words costs what its visible cells
// cost.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>

#include "screens/setup/panels/WordGridSource.h"
#include "screens/setup/panels/WordSelection.h"

namespace screens::panels {

class WordGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit WordGridModel(const WordGridSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // After the words were set up: the whole grid again.
    void Reset();
    // The columns of words first .. last changed (selection or values).
    void WordsChanged(const WordSelection::Range& words);

    // How many cells the view asked for (display role), for the benchmark.
    std::uint64_t CellsFormatted() const { return cellsFormatted_; }

  private:
    const WordGridSource& source_;
    mutable std::uint64_t cellsFormatted_ = 0;
};

}  // namespace screens::panels
