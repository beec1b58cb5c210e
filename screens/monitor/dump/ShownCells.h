#pragma once

// What a grid shows, cell by cell, as the keys its texts are made from (a
// word as captured and the bits it shows with). A refresh reads the cells in
// view, compares each with what is shown and reports only the runs of cells
// that changed, so a grid whose values stand still is not repainted; and the
// grid draws the keys taken, so what it shows is what the next refresh
// compares against (a repaint for another cause never shows a value the
// refresh has not taken). No display; GUI thread only.

#include <cstdint>
#include <vector>

namespace screens::dump {

// A block of a grid's cells, first and last row and column included; empty
// when the last comes before the first.
struct CellRange {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
    bool Empty() const { return bottom < top || right < left; }
    bool Contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool operator==(const CellRange&) const = default;
};

class ShownCells {
  public:
    static constexpr std::uint32_t kNotShown = 0xFFFFFFFF;

    // The key shown at a cell; kNotShown where none was taken.
    std::uint32_t Key(int row, int column) const;
    // Nothing shown any more (the grid was reset or hidden), or one cell.
    void Forget();
    void Forget(int row, int column);

    // Takes the key of every cell of `range` (`read(row, column)`) and calls
    // `changed(row, firstColumn, lastColumn)` for each run of cells in a row
    // whose key differs from the one shown. A range other than the one taken
    // last reports each of its rows whole. Returns the cells reported.
    // Allocates only when the range grows.
    template <class Read, class Changed>
    int Take(const CellRange& range, Read read, Changed changed);

  private:
    std::uint32_t& At(int row, int column) {
        return keys_[static_cast<std::size_t>(row - range_.top) * Columns() + (column - range_.left)];
    }
    std::size_t Columns() const { return static_cast<std::size_t>(range_.right - range_.left + 1); }

    CellRange range_;
    std::vector<std::uint32_t> keys_;
};

template <class Read, class Changed>
int ShownCells::Take(const CellRange& range, Read read, Changed changed) {
    if (range.Empty()) {
        Forget();
        return 0;
    }
    const bool sameRange = range == range_;
    if (!sameRange) {
        range_ = range;
        keys_.assign(static_cast<std::size_t>(range.bottom - range.top + 1) * Columns(), kNotShown);
    }
    int reported = 0;
    for (int row = range.top; row <= range.bottom; ++row) {
        int runStart = -1;
        for (int column = range.left; column <= range.right; ++column) {
            const std::uint32_t key = read(row, column);
            std::uint32_t& shown = At(row, column);
            const bool differs = key != shown;
            shown = key;
            if (differs && runStart < 0) runStart = column;
            if (!differs && runStart >= 0) {
                changed(row, runStart, column - 1);
                reported += column - runStart;
                runStart = -1;
            }
        }
        if (runStart >= 0) {
            changed(row, runStart, range.right);
            reported += range.right - runStart + 1;
        }
    }
    return reported;
}

}  // namespace screens::dump
