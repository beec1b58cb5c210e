/*
 * Looks up and forgets the keys kept for one block of cells, stored row by row, with cells outside
 * the block reading as kNotShown.
 */
#include "screens/monitor/dump/ShownCells.h"

namespace screens::dump {

std::uint32_t ShownCells::Key(int row, int column) const {
    if (!range_.Contains(row, column)) return kNotShown;
    return keys_[static_cast<std::size_t>(row - range_.top) * Columns() + (column - range_.left)];
}

void ShownCells::Forget() {
    range_ = CellRange{};
    keys_.clear();
}

void ShownCells::Forget(int row, int column) {
    if (range_.Contains(row, column)) At(row, column) = kNotShown;
}

}  // namespace screens::dump
