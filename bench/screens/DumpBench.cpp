// The dump windows' cost on the data-ready thread and on the GUI thread,
// each beside an anchor timed in the same loop:
// (1) the capture of one block by a serial and an FPI window, the serial
// one feeding its PCM analysis (CRC check off or on), beside a bare memcpy
// of the same block into the same buffer positions (`x_copy`), for the
// block of the 8-stream data-path benchmark (the simulator's default frame,
// the most frames per interrupt that fit the driver's 128 KB buffer); the
// windows of 8 streams take turns, so their buffers miss the caches as on
// the data path;
// (2) a repaint of the frame grid's viewport in a view of fixed size set up
// as the window sets it up, for a grid that just fills it and for the
// largest grid (1,025 x 16,389 cells), beside `QPainter::drawText` of the
// same cells' texts into an image of the viewport's size (`x_drawtext`),
// with the cells formatted counted; and a refresh that finds every value
// as it was (`refresh_unchanged_us`, the cells it reports changed).
// CPU times are the process's (Qt's raster engine may hand large fills to
// its thread pool).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "screens/monitor/analysis/PcmAnalysis.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/FrameGridModels.h"
#include "setup/TimeTag.h"
#include "DumpCopyAnchor.h"

namespace {

constexpr int kWordsPerFrame = 256;
constexpr int kRecordWords = kWordsPerFrame + 5;
constexpr int kFramesPerBlock = 251;  // 131,022 bytes: the most the 128 KB buffer holds
constexpr int kMinorFrames = 64;
constexpr int kStreams = 8;

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Block {
    std::vector<std::uint8_t> bytes;
    core::dataready::TakenBlock taken;
};

Block MakeBlock(int stream) {
    Block block;
    block.bytes.resize(std::size_t{kFramesPerBlock} * kRecordWords * 2);
    for (int i = 0; i < kFramesPerBlock; ++i) {
        std::vector<std::uint16_t> record(kRecordWords, 0);
        setup::PackTimeTag(record.data(), 1000.0 + i * 0.001);
        record[4] = static_cast<std::uint16_t>(0x4000 | (i % kMinorFrames));
        record[5] = 0xFE6B;
        record[6] = 0x2840;
        record[7] = static_cast<std::uint16_t>(i % kMinorFrames);
        for (int w = 3; w < kWordsPerFrame; ++w) record[5 + w] = static_cast<std::uint16_t>(w * 37 + i + stream);
        std::memcpy(block.bytes.data() + static_cast<std::size_t>(i) * kRecordWords * 2, record.data(),
                    kRecordWords * 2);
    }
    auto& t = block.taken;
    t.bytes = block.bytes.data();
    t.byteCount = static_cast<std::uint32_t>(block.bytes.size());
    t.frames = kFramesPerBlock;
    t.wordsPerFrame = kWordsPerFrame;
    t.commonWordLength = 16;
    t.shape.minorFramesPerMajor = kMinorFrames;
    t.shape.frameWords = kRecordWords;
    t.shape.framesPerInterrupt = kFramesPerBlock;
    t.minorFrameRate = 8000.0;
    return block;
}

// A stream's serial and FPI windows as the data-ready thread sees them.
struct StreamWindows {
    screens::dump::DumpFrameBuffer serialBuffer, fpiBuffer;
    screens::analysis::PcmAnalysis analysis;
    screens::dump::SerialFrameCapture serial{serialBuffer, &analysis};
    screens::dump::FpiFrameCapture fpi{fpiBuffer};

    explicit StreamWindows(bool crc) {
        screens::analysis::CrcSettings settings;
        settings.wantCrc = crc;
        settings.crcWordStart = kWordsPerFrame - 1;
        analysis.Open({16, kWordsPerFrame, kMinorFrames, kFramesPerBlock, 0}, settings);
        analysis.Activate();
    }
};

// Arg: the CRC check off (0) or on (1).
void BM_DumpCapturePerBlock(benchmark::State& state) {
    std::vector<Block> blocks;
    std::vector<std::unique_ptr<StreamWindows>> windows;
    std::vector<std::unique_ptr<bench::DumpCopyAnchor>> copies;
    for (int s = 0; s < kStreams; ++s) {
        blocks.push_back(MakeBlock(s));
        windows.push_back(std::make_unique<StreamWindows>(state.range(0) != 0));
        copies.push_back(std::make_unique<bench::DumpCopyAnchor>());
    }
    double captureSeconds = 0, copySeconds = 0;
    int stream = 0;
    for (auto _ : state) {
        const Block& block = blocks[stream];
        StreamWindows& w = *windows[stream];
        const double start = ProcessCpuSeconds();
        w.serial.TakeBlock(block.taken);
        w.fpi.TakeBlock(block.taken);
        const double captured = ProcessCpuSeconds();
        copies[stream]->Take(block.taken);
        benchmark::ClobberMemory();
        const double copied = ProcessCpuSeconds();
        captureSeconds += captured - start;
        copySeconds += copied - captured;
        stream = (stream + 1) % kStreams;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["capture_us"] = captureSeconds / n * 1e6;
    state.counters["copy_us"] = copySeconds / n * 1e6;
    state.counters["x_copy"] = copySeconds > 0 ? captureSeconds / copySeconds : 0;
    state.counters["block_bytes"] = static_cast<double>(blocks[0].bytes.size());
    benchmark::DoNotOptimize(windows[0]->analysis.View().framesProcessed);
}
BENCHMARK(BM_DumpCapturePerBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Counts the cells the view asks for.
class CountingGridModel final : public screens::dump::FrameGridModel {
  public:
    using FrameGridModel::FrameGridModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) ++cells;
        return FrameGridModel::data(index, role);
    }
    mutable long cells = 0;
};

// The texts of the cells in view and where the view shows them.
struct ShownTexts {
    std::vector<QRect> rects;
    std::vector<QString> texts;
};

ShownTexts CellsInView(const QTableView& view) {
    ShownTexts shown;
    const QRect area = view.viewport()->rect();
    const QAbstractItemModel& model = *view.model();
    for (int row = view.rowAt(area.top()); row >= 0 && row < model.rowCount(); ++row) {
        const QRect rowRect = view.visualRect(model.index(row, 0));
        if (rowRect.top() > area.bottom()) break;
        for (int column = view.columnAt(area.left()); column >= 0 && column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            const QRect rect = view.visualRect(index);
            if (rect.left() > area.right()) break;
            shown.rects.push_back(rect);
            shown.texts.push_back(model.data(index, Qt::DisplayRole).toString());
        }
    }
    return shown;
}

// The repaint a refresh asks for: the viewport, every cell in view.
__attribute__((noinline)) void RepaintView(QTableView& view) { view.viewport()->repaint(); }

// The anchor: each of those texts drawn once where the view shows it.
__attribute__((noinline)) void DrawTexts(QImage& image, const ShownTexts& shown, const QFont& font) {
    QPainter painter(&image);
    painter.setFont(font);
    for (std::size_t i = 0; i < shown.texts.size(); ++i)
        painter.drawText(shown.rects[i], Qt::AlignRight | Qt::AlignVCenter, shown.texts[i]);
}

// Args: words per frame, minor frames per major frame.
void BM_FrameGridRepaint(benchmark::State& state) {
    auto decom = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*decom);
    decom->WordsPerFrame = static_cast<std::int16_t>(state.range(0));
    decom->NumSubframes = static_cast<std::uint32_t>(state.range(1));
    screens::dump::DumpFrameBuffer buffer;
    for (std::size_t i = 0; i < screens::dump::kFrameBufferWords; ++i) {
        const auto word = static_cast<std::uint16_t>(i * 2654435761u >> 7);
        buffer.Store(i, reinterpret_cast<const std::uint8_t*>(&word), 1);
    }
    screens::dump::GridSource source;
    source.buffer = &buffer;
    source.decom = decom.get();
    source.shape = screens::dump::MakeDumpShape(*decom, false);
    CountingGridModel model(source);
    QTableView view;
    screens::dump::SetUpFrameGridView(view, model);
    view.resize(800, 400);
    view.show();
    QApplication::processEvents();
    const ShownTexts shown = CellsInView(view);
    const QRect area = view.viewport()->rect();
    const screens::dump::CellRange inView{view.rowAt(area.top()), view.columnAt(area.left()),
                                          view.rowAt(area.bottom()), view.columnAt(area.right())};
    model.Refresh(inView);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    RepaintView(view);
    model.cells = 0;
    double repaintSeconds = 0, drawTextSeconds = 0, refreshSeconds = 0, cellsChanged = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        RepaintView(view);
        const double painted = ProcessCpuSeconds();
        DrawTexts(image, shown, view.font());
        const double drawn = ProcessCpuSeconds();
        cellsChanged += model.Refresh(inView);
        QApplication::processEvents();
        const double refreshed = ProcessCpuSeconds();
        repaintSeconds += painted - start;
        drawTextSeconds += drawn - painted;
        refreshSeconds += refreshed - drawn;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["repaint_us"] = repaintSeconds / n * 1e6;
    state.counters["drawtext_us"] = drawTextSeconds / n * 1e6;
    state.counters["x_drawtext"] = drawTextSeconds > 0 ? repaintSeconds / drawTextSeconds : 0;
    state.counters["refresh_unchanged_us"] = refreshSeconds / n * 1e6;
    state.counters["cells_changed_per_refresh"] = cellsChanged / n;
    state.counters["cells_per_repaint"] = static_cast<double>(model.cells) / n;
    state.counters["cells_in_view"] = static_cast<double>(shown.texts.size());
    state.counters["grid_cells"] = static_cast<double>(source.shape.GridRows()) * source.shape.GridColumns();
}
BENCHMARK(BM_FrameGridRepaint)->Args({64, 64})->Args({16383, 1024})->Unit(benchmark::kMicrosecond);

}  // namespace
