// What a grid shows, compared at each refresh: only the runs of cells that
// changed are reported; a new range, a forgotten cell and a forgotten grid
// are shown again.

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "screens/monitor/dump/ShownCells.h"

namespace {

using screens::dump::CellRange;
using screens::dump::ShownCells;
using CellRun = std::tuple<int, int, int>;  // row, first and last column

struct Grid {
    std::array<std::array<std::uint32_t, 8>, 4> keys{};
    std::vector<CellRun> Take(ShownCells& shown, const CellRange& range) const {
        std::vector<CellRun> runs;
        const int cells = shown.Take(
            range, [&](int row, int column) { return keys[row][column]; },
            [&](int row, int first, int last) { runs.emplace_back(row, first, last); });
        int counted = 0;
        for (const auto& [row, first, last] : runs) counted += last - first + 1;
        EXPECT_EQ(cells, counted);
        return runs;
    }
};

TEST(ShownCells, OnlyTheRunsThatChangedAreReported) {
    Grid grid;
    ShownCells shown;
    const CellRange range{1, 2, 3, 7};
    EXPECT_EQ(grid.Take(shown, range), (std::vector<CellRun>{{1, 2, 7}, {2, 2, 7}, {3, 2, 7}}))
        << "a new range: every row whole";
    EXPECT_TRUE(grid.Take(shown, range).empty());
    grid.keys[2][2] = 1;
    grid.keys[2][4] = 1;
    grid.keys[2][5] = 1;
    grid.keys[3][7] = 1;
    grid.keys[0][0] = 1;  // outside the range
    EXPECT_EQ(grid.Take(shown, range), (std::vector<CellRun>{{2, 2, 2}, {2, 4, 5}, {3, 7, 7}}));
    EXPECT_EQ(shown.Key(2, 4), 1u);
    EXPECT_EQ(shown.Key(0, 0), ShownCells::kNotShown) << "outside the range nothing is shown";

    shown.Forget(3, 3);
    EXPECT_EQ(shown.Key(3, 3), ShownCells::kNotShown);
    EXPECT_EQ(grid.Take(shown, range), (std::vector<CellRun>{{3, 3, 3}}));
    EXPECT_EQ(grid.Take(shown, CellRange{1, 3, 3, 7}).size(), 3u) << "scrolled: a new range";
    shown.Forget();
    EXPECT_EQ(shown.Key(2, 4), ShownCells::kNotShown);
    EXPECT_TRUE(grid.Take(shown, CellRange{}).empty()) << "an empty range";
}

}  // namespace
