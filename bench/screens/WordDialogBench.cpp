// The per-word dialog on the largest minor frame (16,383 words): opening it
// and scrolling the grid from the first word to the last, page by page,
// painting each page. The grid's model formats only the cells the view
// paints: the counters give the cells formatted per paint beside the cells
// a page shows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdlib>
#include <vector>

#include "screens/setup/decom/DecomMsbWlUnit.h"

namespace {

using screens::decom::TDecomMsbWlDlg;

std::vector<setup::DecomWordEntry> Frame(int words) {
    std::vector<setup::DecomWordEntry> entries(static_cast<std::size_t>(words));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].iWdNum = static_cast<std::uint32_t>(i);
        entries[i].WordLen = 3 + static_cast<std::uint32_t>(i % 14);
        entries[i].LsbFirst = static_cast<std::uint8_t>(i % 2);
    }
    return entries;
}

void Paint(TDecomMsbWlDlg& dialog) { dialog.Grid->viewport()->repaint(); }

// Made, filled and shown with its first page painted, for a minor frame of
// `words` words: the cost does not grow with the frame.
void BM_WordDialogOpen(benchmark::State& state) {
    const auto entries = Frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TDecomMsbWlDlg dialog;
        dialog.SetUp(entries.data(), static_cast<int>(entries.size()));
        dialog.show();
        QApplication::processEvents();
        Paint(dialog);
        benchmark::DoNotOptimize(dialog.Model().CellsFormatted());
    }
}
BENCHMARK(BM_WordDialogOpen)
    ->Arg(256)
    ->Arg(4096)
    ->Arg(setup::kDecomWordEntries)
    ->Unit(benchmark::kMillisecond);

// Every page from the first word to the last, each painted once.
void BM_WordDialogFullScroll(benchmark::State& state) {
    const auto entries = Frame(setup::kDecomWordEntries);
    TDecomMsbWlDlg dialog;
    dialog.SetUp(entries.data(), static_cast<int>(entries.size()));
    dialog.show();
    QApplication::processEvents();
    QScrollBar* bar = dialog.Grid->horizontalScrollBar();
    std::uint64_t pages = 0;
    const std::uint64_t cellsBefore = dialog.Model().CellsFormatted();
    for (auto _ : state) {
        for (int value = bar->minimum(); value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            Paint(dialog);
            ++pages;
        }
        bar->setValue(bar->minimum());
    }
    const double cells = static_cast<double>(dialog.Model().CellsFormatted() - cellsBefore);
    const int shownColumns =
        dialog.Grid->viewport()->width() / dialog.Grid->horizontalHeader()->defaultSectionSize() +
        2;
    state.counters["pages"] = static_cast<double>(pages) / state.iterations();
    state.counters["cells_per_paint"] = cells / static_cast<double>(pages);
    state.counters["cells_on_a_page"] = shownColumns * screens::decom::kWordTableRows;
}
BENCHMARK(BM_WordDialogFullScroll)->Unit(benchmark::kMillisecond);

}  // namespace
