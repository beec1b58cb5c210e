// The capture on the data-ready thread: serial records placed by their
// minor-frame counter, FPI records as delivered, every record handed to the
// analysis, a slot past the buffer counted and dropped, and the capture
// running while the GUI thread reads, zeroes and resets (also under
// ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "DumpBlocks.h"
#include "screens/monitor/analysis/PcmAnalysis.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/FrameGrid.h"

namespace {

using namespace screens::dump;
using test::MakeDumpBlock;

constexpr int kWords = 6;  // L = 11
constexpr int kL = kWords + 5;

// The record placed in slot s: its first data word tells which one (i << 8).
int RecordInSlot(const DumpFrameBuffer& buffer, int slot) {
    return buffer.RecordWord(slot, kL, 5) >> 8;
}
std::uint16_t CounterInSlot(const DumpFrameBuffer& buffer, int slot) {
    return buffer.RecordWord(slot, kL, 4) & 0x3FF;
}

TEST(SerialCapture, RecordsGoToTheSlotOfTheirMinorFrameCounter) {
    DumpFrameBuffer buffer;
    SerialFrameCapture capture(buffer, nullptr);
    // A major frame of 4 minor frames counting from 1: counter 3 is slot 2;
    // 0 and 5 lie outside it.
    auto block = MakeDumpBlock({3, 0, 5, 1, 4}, kWords, 4, 1);
    capture.TakeBlock(block.taken);
    EXPECT_EQ(CounterInSlot(buffer, 2), 3);
    EXPECT_EQ(RecordInSlot(buffer, 2), 0);
    EXPECT_EQ(CounterInSlot(buffer, 0), 1);
    EXPECT_EQ(RecordInSlot(buffer, 0), 3);
    EXPECT_EQ(CounterInSlot(buffer, 3), 4);
    EXPECT_EQ(buffer.RecordWord(1, kL, 4), 0) << "no record for counter 2";
    EXPECT_EQ(buffer.RecordWord(4, kL, 4), 0) << "counter 5 is skipped";
    EXPECT_EQ(capture.TakeOverflow().count, 0u);
}

TEST(SerialCapture, OneMinorFrameAMajorFrameStopsAfterTheSecondRecord) {
    DumpFrameBuffer buffer;
    SerialFrameCapture capture(buffer, nullptr);
    auto block = MakeDumpBlock({7, 8, 9, 10}, kWords, 1, 0);
    capture.TakeBlock(block.taken);
    EXPECT_EQ(RecordInSlot(buffer, 0), 0);
    EXPECT_EQ(CounterInSlot(buffer, 1), 8);
    EXPECT_EQ(buffer.RecordWord(2, kL, 4), 0) << "capture stopped";
    EXPECT_EQ(buffer.RecordWord(3, kL, 4), 0);
}

TEST(SerialCapture, TheAnalysisSeesEveryRecordOfEveryBlock) {
    DumpFrameBuffer buffer;
    screens::analysis::PcmAnalysis analysis;
    analysis.Open({16, kWords, 1, 4, 0}, {});
    analysis.Activate();
    SerialFrameCapture capture(buffer, &analysis);
    auto block = MakeDumpBlock({0, 0, 0, 0}, kWords, 1, 0);
    for (int n = 0; n < 3; ++n) capture.TakeBlock(block.taken);
    EXPECT_EQ(analysis.View().framesProcessed, 12u) << "storing stops, the analysis does not";
}

TEST(SerialCapture, ASlotPastTheBufferIsCountedAndDropped) {
    DumpFrameBuffer buffer;
    SerialFrameCapture capture(buffer, nullptr);
    // 16,383 data words a frame, 1,024 minor frames: slot 63 starts past the buffer.
    const int words = 16'383;
    auto block = MakeDumpBlock({62, 63, 1023}, words, 1024, 0);
    capture.TakeBlock(block.taken);
    const CaptureOverflow overflow = capture.TakeOverflow();
    EXPECT_EQ(overflow.count, 2u);
    EXPECT_EQ(overflow.wordOffset, 1023LL * (words + 5));
    EXPECT_EQ(buffer.RecordWord(62, words + 5, 4) & 0x3FF, 62);
    EXPECT_EQ(capture.TakeOverflow().count, 0u) << "reported once";
}

TEST(FpiCapture, RecordsStayInTheirBlockOrder) {
    DumpFrameBuffer buffer;
    FpiFrameCapture capture(buffer);
    auto block = MakeDumpBlock({9, 3, 3, 0}, kWords, 4, 1);
    capture.TakeBlock(block.taken);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RecordInSlot(buffer, i), i);
    EXPECT_EQ(CounterInSlot(buffer, 0), 9);
}

// A block whose last records lie past the buffer: those are counted, with
// the place of the last, and the records before them stored whole.
TEST(FpiCapture, RecordsPastTheBufferAreCountedAndDropped) {
    DumpFrameBuffer buffer;
    FpiFrameCapture capture(buffer);
    // L = 16,388: slots 0-62 fit below word 0xFFFF7, 63-69 do not.
    const int words = 16'383;
    const std::int64_t recordWords = words + 5;
    std::vector<std::uint16_t> counters(70);
    for (std::size_t i = 0; i < counters.size(); ++i) counters[i] = static_cast<std::uint16_t>(i);
    auto block = MakeDumpBlock(counters, words, 1, 0);
    capture.TakeBlock(block.taken);
    const CaptureOverflow overflow = capture.TakeOverflow();
    EXPECT_EQ(overflow.count, 7u);
    EXPECT_EQ(overflow.wordOffset, 69 * recordWords);
    EXPECT_EQ(buffer.RecordWord(62, recordWords, 4) & 0x3FF, 62);
    EXPECT_EQ(buffer.RecordWord(62, recordWords, recordWords - 1), (62 << 8 | (words - 1)) & 0xFFFF)
        << "the last record that fits, to its last word";
    EXPECT_EQ(buffer.RecordWord(63, recordWords, 4), 0);
}

// The ones density shown is the last record's of each block, and the check
// still runs over every record's words.
TEST(SerialCapture, TheDensityShownIsTheBlocksLastRecordsAndEveryRecordIsChecked) {
    DumpFrameBuffer buffer;
    screens::analysis::PcmAnalysis analysis;
    screens::analysis::CrcSettings crc;
    crc.wantCrc = true;
    crc.crcWordStart = kWords - 1;
    analysis.Open({16, kWords, 1, 4, 0}, crc);
    analysis.Activate();
    SerialFrameCapture capture(buffer, &analysis);
    auto block = MakeDumpBlock({0, 0, 0, 0}, kWords, 1, 0);
    // The last record all ones, the others far fewer.
    const std::size_t last = 3 * kL * 2;
    std::memset(block.bytes.data() + last + 10, 0xFF, kWords * 2);
    capture.TakeBlock(block.taken);
    const screens::analysis::AnalysisView view = analysis.View();
    EXPECT_DOUBLE_EQ(view.density, 100.0);
    EXPECT_EQ(view.framesProcessed, 4u);
    EXPECT_EQ(view.crcErrors, 4u) << "no record carries its CRC";
    EXPECT_NEAR(view.frameTime, 86'400.75, 1e-6) << "the time of the last record";
}

// The data-ready thread captures while the GUI thread formats cells, zeroes
// the buffer and opens and closes the analysis over and over.
TEST(CaptureConcurrency, CaptureWhileTheWindowRefreshesResetsAndCloses) {
    DumpFrameBuffer buffer;
    screens::analysis::PcmAnalysis analysis;
    SerialFrameCapture capture(buffer, &analysis);
    auto block = MakeDumpBlock({0, 1, 2, 3}, kWords, 4, 0);
    setup::DecomSetupRecord decom{};
    decom.WordsPerFrame = kWords;
    decom.CommonWordLength = 16;
    decom.NumSubframes = 4;
    decom.FramesPerInterrupt = 4;
    const DumpShape shape = MakeDumpShape(decom, false);
    std::atomic<bool> done{false};
    std::thread dataReady([&] {
        while (!done) capture.TakeBlock(block.taken);
    });
    for (int round = 0; round < 300; ++round) {
        for (int row = 0; row < shape.GridRows(); ++row) {
            for (int column = 0; column < shape.GridColumns(); ++column) {
                FrameGridCell(buffer, decom, shape, kRadixHex, row, column);
            }
        }
        if (round % 10 == 0) buffer.Zero();
        analysis.Open({16, kWords, 4, 4, 0}, {true, round % 2 == 0, 1, false, false, 0});
        analysis.Activate();
        analysis.ChooseCrc(screens::analysis::CrcChoice::Crc16);
        analysis.View();
        analysis.Close();
    }
    done = true;
    dataReady.join();
}

}  // namespace
