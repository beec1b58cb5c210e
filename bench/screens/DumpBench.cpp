// The dump windows' cost on the data-ready thread and on the GUI thread:
// (1) the capture of one block by a serial and an FPI window, the serial
// one feeding its PCM analysis (CRC check off or on), beside a bare memcpy
// of the same block (`x_memcpy`), for the block of the 8-stream data-path
// benchmark (the simulator's default frame, the most frames per interrupt
// that fit the driver's 128 KB buffer); (2) a repaint of the frame grid in
// a view of fixed size, for a grid that just fills it and for the largest
// grid (1,025 x 16,389 cells), with the cells formatted counted.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "screens/monitor/analysis/PcmAnalysis.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/FrameGridModels.h"
#include "setup/TimeTag.h"

namespace {

constexpr int kWordsPerFrame = 256;
constexpr int kFramesPerBlock = 251;  // 131,022 bytes: the most the 128 KB buffer holds

struct Block {
    std::vector<std::uint8_t> bytes;
    core::dataready::TakenBlock taken;
};

Block MakeBlock() {
    Block block;
    const int recordWords = kWordsPerFrame + 5;
    block.bytes.resize(std::size_t{kFramesPerBlock} * recordWords * 2);
    for (int i = 0; i < kFramesPerBlock; ++i) {
        std::vector<std::uint16_t> record(recordWords, 0);
        setup::PackTimeTag(record.data(), 1000.0 + i * 0.001);
        record[4] = static_cast<std::uint16_t>(0x4000 | (i % 64));
        record[5] = 0xFE6B;
        record[6] = 0x2840;
        record[7] = static_cast<std::uint16_t>(i % 64);
        for (int w = 3; w < kWordsPerFrame; ++w) record[5 + w] = static_cast<std::uint16_t>(w * 37 + i);
        std::memcpy(block.bytes.data() + static_cast<std::size_t>(i) * recordWords * 2, record.data(), recordWords * 2);
    }
    auto& t = block.taken;
    t.bytes = block.bytes.data();
    t.byteCount = static_cast<std::uint32_t>(block.bytes.size());
    t.frames = kFramesPerBlock;
    t.wordsPerFrame = kWordsPerFrame;
    t.commonWordLength = 16;
    t.shape.minorFramesPerMajor = 64;
    t.shape.frameWords = recordWords;
    t.shape.framesPerInterrupt = kFramesPerBlock;
    t.minorFrameRate = 8000.0;
    return block;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Arg: the CRC check off (0) or on (1).
void BM_DumpCapturePerBlock(benchmark::State& state) {
    const Block block = MakeBlock();
    screens::dump::DumpFrameBuffer serialBuffer, fpiBuffer;
    screens::analysis::PcmAnalysis analysis;
    screens::analysis::CrcSettings crc;
    crc.wantCrc = state.range(0) != 0;
    crc.crcWordStart = kWordsPerFrame - 1;
    analysis.Open({16, kWordsPerFrame, 64, kFramesPerBlock, 0}, crc);
    analysis.Activate();
    screens::dump::SerialFrameCapture serial(serialBuffer, &analysis);
    screens::dump::FpiFrameCapture fpi(fpiBuffer);
    std::vector<std::uint8_t> copy(block.bytes.size());
    double captureSeconds = 0, memcpySeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        serial.TakeBlock(block.taken);
        fpi.TakeBlock(block.taken);
        const auto captured = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), block.bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const auto copied = std::chrono::steady_clock::now();
        captureSeconds += Seconds(captured - start);
        memcpySeconds += Seconds(copied - captured);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["capture_us"] = captureSeconds / n * 1e6;
    state.counters["memcpy_us"] = memcpySeconds / n * 1e6;
    state.counters["x_memcpy"] = memcpySeconds > 0 ? captureSeconds / memcpySeconds : 0;
    state.counters["block_bytes"] = static_cast<double>(block.bytes.size());
    benchmark::DoNotOptimize(analysis.View().framesProcessed);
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

// Args: words per frame, minor frames per major frame.
void BM_FrameGridRepaint(benchmark::State& state) {
    auto decom = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*decom);
    decom->WordsPerFrame = static_cast<std::int16_t>(state.range(0));
    decom->NumSubframes = static_cast<std::uint32_t>(state.range(1));
    screens::dump::DumpFrameBuffer buffer;
    screens::dump::GridSource source;
    source.buffer = &buffer;
    source.decom = decom.get();
    source.shape = screens::dump::MakeDumpShape(*decom, false);
    CountingGridModel model(source);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.horizontalHeader()->setDefaultSectionSize(44);
    view.resize(800, 400);
    view.show();
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    model.cells = 0;
    for (auto _ : state) {
        model.Changed(0, 0, model.rowCount() - 1, model.columnCount() - 1);
        view.render(&image);
    }
    state.counters["cells_per_repaint"] = static_cast<double>(model.cells) / state.iterations();
    state.counters["grid_cells"] = static_cast<double>(source.shape.GridRows()) * source.shape.GridColumns();
}
BENCHMARK(BM_FrameGridRepaint)->Args({64, 64})->Args({16383, 1024})->Unit(benchmark::kMicrosecond);

}  // namespace
