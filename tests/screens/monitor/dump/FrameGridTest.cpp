// The grids' cells and labels: titles, frame numbers, words in each radix
// with the left-aligned shift and per-word lengths, watched values, and
// reads of any cell of the largest grid bounded by the buffer.

#include <gtest/gtest.h>

#include <memory>

#include "DumpBlocks.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/FrameGrid.h"

namespace {

using namespace screens::dump;

class FrameGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        decom_ = std::make_unique<setup::DecomSetupRecord>();
        setup::SetDecomSetupDefaults(*decom_);
        decom_->WordsPerFrame = 4;
        decom_->CommonWordLength = 12;
        decom_->NumSubframes = 4;
        decom_->FirstFrame = 1;
        decom_->eWordAlignment = 0;
        for (int w = 0; w < 4; ++w) decom_->Words[w].WordLen = 12;
        decom_->Words[3].WordLen = 8;
    }
    // Record 0 in slot 0 with data words 0xABC0, 0x1230, 0xFFF0, 0x5A00.
    void StoreRecord() {
        auto block = test::MakeDumpBlock({1}, 4, 4, 1);
        const std::uint16_t data[] = {0xABC0, 0x1230, 0xFFF0, 0x5A00};
        std::memcpy(block.bytes.data() + 10, data, sizeof data);
        SerialFrameCapture capture(buffer_, nullptr);
        capture.TakeBlock(block.taken);
    }
    std::unique_ptr<setup::DecomSetupRecord> decom_;
    DumpFrameBuffer buffer_;
};

TEST_F(FrameGridTest, ShapeTitlesAndFrameNumbers) {
    const DumpShape serial = MakeDumpShape(*decom_, false);
    EXPECT_EQ(serial.GridRows(), 5);
    EXPECT_EQ(serial.GridColumns(), 10);
    decom_->FramesPerInterrupt = 7;
    EXPECT_EQ(MakeDumpShape(*decom_, true).GridRows(), 8);
    decom_->FramesPerInterrupt = 10'922;  // 1-word frames fill a block so
    EXPECT_EQ(MakeDumpShape(*decom_, true).GridRows(), 10'923);
    decom_->FramesPerInterrupt = -3;
    EXPECT_EQ(MakeDumpShape(*decom_, true).GridRows(), 2);
    struct Case {
        int row, column;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, ""}, Case{0, 1, "T1"}, Case{0, 4, "T4"}, Case{0, 5, "S1"},
                          Case{0, 6, "1"}, Case{0, 9, "4"}, Case{1, 0, "1"}, Case{4, 0, "4"},
                          Case{5, 0, ""}, Case{0, 10, ""}, Case{-1, 2, ""}}) {
        EXPECT_EQ(FrameGridCell(buffer_, *decom_, serial, kRadixHex, c.row, c.column), c.text)
            << c.row << "," << c.column;
    }
}

TEST_F(FrameGridTest, WordsInEachRadixShiftedToTheirLength) {
    StoreRecord();
    const DumpShape shape = MakeDumpShape(*decom_, false);
    struct Case {
        int column;
        std::uint32_t radix;
        const char* text;
    };
    const Case cases[] = {
        {6, kRadixHex, "ABC"},       {6, kRadixOctal, "5274"},   {6, kRadixDecimal, "2748"},
        {6, kRadixBinary, "101010111100"}, {6, 7, "BADD"},
        {7, kRadixHex, "123"},       {9, kRadixHex, "5A"},       // word 4 is 8 bits
        {5, kRadixHex, "4001"},      // the status word: 16 bits, never shifted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameGridCell(buffer_, *decom_, shape, c.radix, 1, c.column), c.text) << c.column;
    }
    // Right-aligned words stand as they are, their own bits only (the 12-bit
    // 0xABC0 carries 0xBC0); a 16-bit common length shows 16 bits.
    decom_->eWordAlignment = 1;
    EXPECT_EQ(FrameGridCell(buffer_, *decom_, MakeDumpShape(*decom_, false), kRadixHex, 1, 6), "BC0");
    decom_->eWordAlignment = 0;
    decom_->CommonWordLength = 16;
    EXPECT_EQ(FrameGridCell(buffer_, *decom_, MakeDumpShape(*decom_, false), kRadixHex, 1, 9), "5A00");
}

TEST_F(FrameGridTest, WatchedValues) {
    StoreRecord();
    const DumpShape shape = MakeDumpShape(*decom_, false);
    WatchList list;
    list.Set(0, {0, 5});  // FR0W1: 12 bits, shifted
    list.Set(1, {0, 4});  // FR0S1: 16 bits
    list.Set(3, {0, 8});  // FR0W4: an 8-bit word among 12-bit ones, as its cell shows it
    EXPECT_EQ(QuickLookValue(buffer_, *decom_, shape, kRadixHex, list.Item(0)), "ABC");
    EXPECT_EQ(QuickLookValue(buffer_, *decom_, shape, kRadixHex, list.Item(1)), "4001");
    EXPECT_EQ(QuickLookValue(buffer_, *decom_, shape, kRadixHex, list.Item(2)), "");
    EXPECT_EQ(QuickLookValue(buffer_, *decom_, shape, kRadixHex, list.Item(3)), "5A");
}

// The largest grid, 1,025 x 16,389 cells, reads far past the 0xFFFF8 words:
// every such cell shows 0, whatever the shape.
TEST_F(FrameGridTest, EveryReadIsBoundedByTheBuffer) {
    decom_->WordsPerFrame = 16'383;
    decom_->NumSubframes = 5000;
    decom_->CommonWordLength = 16;
    const DumpShape shape = MakeDumpShape(*decom_, false);
    EXPECT_EQ(shape.GridRows(), 1025);
    EXPECT_EQ(shape.GridColumns(), 16'389);
    EXPECT_EQ(FrameGridCell(buffer_, *decom_, shape, kRadixHex, 1024, 16'388), "0000");
    EXPECT_EQ(FrameGridCell(buffer_, *decom_, shape, kRadixHex, 70, 3), "0000");
    WatchItem far{"FR1000W16383", 1000, 16'387};
    EXPECT_EQ(QuickLookValue(buffer_, *decom_, shape, kRadixDecimal, far), "0");
    EXPECT_EQ(buffer_.RecordWord(2'000'000'000, 2'000'000'000, 5), 0);
    EXPECT_EQ(buffer_.Word(kFrameBufferWords), 0);
}

TEST(DumpLabels, CaptionsSetupAndStatus) {
    EXPECT_EQ(DumpCaption(3, false), "MF Decom (Orvane) Stream 3 Serial Data");
    EXPECT_EQ(DumpCaption(3, true), "MF Decom (Orvane) Stream 3 FPI Serial Data");
    auto decom = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*decom);
    const SetupLabels setup = MakeSetupLabels(*decom, 249.99);
    EXPECT_EQ(setup.wpf, "256");
    EXPECT_EQ(setup.numSf, "64");
    EXPECT_EQ(setup.cardMode, "0");
    EXPECT_EQ(setup.minorFrameRateHz, "250.0");
    StatusInputs in;
    in.dataValidValue = 3.0;
    in.dataReadyCount = 0x1F;
    in.hasDataReadyThread = true;
    in.lostFrames = 2;
    in.streamTime = 86'400.5;
    StatusLabels status = MakeStatusLabels(in);
    EXPECT_EQ(status.dataValid, "YES");
    EXPECT_EQ(status.drdyCounter, "0x0000001F");
    EXPECT_EQ(status.framesMissed, "0x00000002");
    EXPECT_EQ(status.streamTime, "001:00:00:00.500000");
    in.dataValidValue = 2.9;
    in.hasDataReadyThread = false;
    status = MakeStatusLabels(in);
    EXPECT_EQ(status.dataValid, "NO");
    EXPECT_EQ(status.framesMissed, "INACTIVE");
}

}  // namespace
