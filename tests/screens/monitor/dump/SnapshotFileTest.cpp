// "Snap File": the text of a dump exactly, appends, the file names, and
// snapshot files a user's hand has been at, refused and left as they were.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "DumpBlocks.h"
#include "common/ScratchRoot.h"
#include "screens/monitor/dump/FrameCapture.h"
#include "screens/monitor/dump/SnapshotFile.h"

namespace {

using namespace screens::dump;

// Holds a buffer with two captured records of two 12-bit words each, the smallest dump with more
// than one row and column.
class SnapshotFileTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        // This override hides the base's SetUp, so it has to call it before any test uses the
        // scratch folder.
        ScratchRoot::SetUp();
        decom_ = std::make_unique<setup::DecomSetupRecord>();
        setup::SetDecomSetupDefaults(*decom_);
        decom_->WordsPerFrame = 2;
        decom_->CommonWordLength = 12;
        decom_->NumSubframes = 2;
        decom_->FirstFrame = 0;
        decom_->eWordAlignment = 0;
        decom_->Words[0].WordLen = decom_->Words[1].WordLen = 12;
        auto block = test::MakeDumpBlock({0, 1}, 2, 2, 0);
        const std::uint16_t data[] = {0xABC0, 0x0010};
        // Ten bytes skip the first record's four time words and its status word, so only its two
        // data words are replaced. Shifted right by 4 to their 12 bits, 0xABC0 shows as ABC and
        // 0x0010 as 001.
        std::memcpy(block.bytes.data() + 10, data, sizeof data);
        SerialFrameCapture capture(buffer_, nullptr);
        // The data has to be patched into the block before this call, since the buffer is filled
        // from the block here.
        capture.TakeBlock(block.taken);
    }
    std::string Dump() const {
        return SnapshotText(buffer_, *decom_, MakeDumpShape(*decom_, false), kRadixHex, 3);
    }

    std::unique_ptr<setup::DecomSetupRecord> decom_;
    DumpFrameBuffer buffer_;
};

TEST_F(SnapshotFileTest, TheTextOfADump) {
    // Record 0 at 001:00:00:00 (86,400 s), record 1 a quarter second later;
    // the tag's BCD bytes read as little-endian words.
    EXPECT_EQ(Dump(),
              "---------------- Frame Dump Start For Serial Stream Card 3  -----------------\r\n"
              "TIMESTAMP            "
              "  T1    T2    T3    T4    STAT       1     2\r\n"
              "001:00:00:00.000000    0100  0000  0000  0000  4000  ABC  001\r\n"
              "001:00:00:00.250000    0100  0000  2500  0000  4001  010  010\r\n"
              "---------------- Frame Dump Complete -----------------\r\n\r\n");
}

// Read back, every word of every row is the buffer's, in each radix, each
// data word with its own length (word 2 is an 8-bit word among 12-bit ones).
TEST_F(SnapshotFileTest, EveryWordReadsBackInEachRadix) {
    // The common length stays 12, so this word tells whether the text follows each word's own
    // length.
    decom_->Words[1].WordLen = 8;
    const DumpShape shape = MakeDumpShape(*decom_, false);
    for (std::uint32_t radix : {kRadixDecimal, kRadixHex, kRadixBinary, kRadixOctal}) {
        SCOPED_TRACE(radix);
        std::istringstream text(SnapshotText(buffer_, *decom_, shape, radix, 3));
        std::string line;
        std::getline(text, line);  // banner
        std::getline(text, line);  // titles
        for (int row = 0; row < shape.FrameRows(); ++row) {
            ASSERT_TRUE(std::getline(text, line));
            // The time stamp, as in 001:00:00:00.000000, is 19 characters long. Cutting it off
            // leaves only the words, which are split at blanks whatever their column width.
            std::istringstream cells(line.substr(19));
            for (int k = 0; k < shape.RecordWords(); ++k) {
                std::string cell;
                ASSERT_TRUE(cells >> cell);
                const std::uint16_t raw = buffer_.RecordWord(row, shape.RecordWords(), k);
                // Words 0 to 4 are time and status and are compared with all 16 bits; word 6 is
                // the second data word, with 8 bits. In record 1 it holds 0x0101, which
                // left-aligned gives 0x01, where a 12-bit reading would give 0x010.
                const std::uint32_t shown = k < 5 ? raw : AlignedWordValue(raw, k == 6 ? 8 : 12, 0);
                EXPECT_EQ(ParseWordRadix(cell, radix), shown) << "row " << row << " word " << k;
            }
        }
    }
}

TEST_F(SnapshotFileTest, NamesOfTheFiles) {
    EXPECT_EQ(SnapshotFileName(2, false), "SerialStream_2_SnapShot.FSNP");
    EXPECT_EQ(SnapshotFileName(2, true), "SerialFpiStream_2_SnapShot.FSNP");
    // The stream number and the running number are joined without a separator, so 8 and 12 give
    // 812. Of a longer number only the first four digits are kept: stream 1 with 123456 gives
    // 11234.
    EXPECT_EQ(HardcopyFileName(8, false, 12), "SERIAL_FRAMEDUMP_812");
    EXPECT_EQ(HardcopyFileName(1, true, 123456), "SERIAL_FPI_FRAMEDUMP_11234");
}

TEST_F(SnapshotFileTest, DumpsAreAppendedWhole) {
    std::string reason;
    const std::string path = Path(SnapshotFileName(3, false));
    ASSERT_TRUE(AppendSnapshot(path, Dump(), reason)) << reason;
    ASSERT_TRUE(AppendSnapshot(path, Dump(), reason)) << reason;
    // The file is exactly the two texts end to end, so the second append neither replaces the
    // first nor adds anything between them.
    EXPECT_EQ(ReadFile(SnapshotFileName(3, false)), Dump() + Dump());
}

TEST_F(SnapshotFileTest, FilesAUsersHandHasBeenAtAreRefusedUnchanged) {
    const std::string dump = Dump();
    struct Case {
        const char* name;
        std::string text;
    };
    // The first case starts with a whole dump and breaks off in a second one, so a good beginning
    // is not enough to be accepted. The binary text gives its length because the zero byte at its
    // start would otherwise end the string.
    const Case cases[] = {
        {"cut short", dump + dump.substr(0, dump.size() / 2)},
        {"not a snapshot", "my notes\n"},
        {"binary", std::string("\0\1\2\3", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("snap.FSNP", c.text);
        std::string reason;
        EXPECT_FALSE(AppendSnapshot(Path("snap.FSNP"), dump, reason));
        EXPECT_NE(reason.find("move it away"), std::string::npos) << reason;
        EXPECT_EQ(ReadFile("snap.FSNP"), c.text);
    }
    // Past the size limit (a sparse file: no disk is used).
    {
        WriteFile("big.FSNP", "");
        // The file is exactly as large as the limit, not one byte over, so reaching the limit is
        // already enough for a refusal.
        std::filesystem::resize_file(Path("big.FSNP"), kMaxSnapshotFileBytes);
        std::string reason;
        EXPECT_FALSE(AppendSnapshot(Path("big.FSNP"), dump, reason));
        EXPECT_NE(reason.find("grown past"), std::string::npos) << reason;
        EXPECT_EQ(std::filesystem::file_size(Path("big.FSNP")), kMaxSnapshotFileBytes);
    }
    // A folder under the snapshot's name and a path whose parent folder does not exist must both
    // come back as failures.
    MakeFolder("dir.FSNP");
    std::string reason;
    EXPECT_FALSE(AppendSnapshot(Path("dir.FSNP"), dump, reason));
    EXPECT_FALSE(AppendSnapshot(Path("no/such/folder.FSNP"), dump, reason));
}

}  // namespace
