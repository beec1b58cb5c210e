/*
 * Tests loading a parameter database from a binary record file: one header followed by fixed-size
 * parameter records, kept beside a text file of the same base name as its twin. Headers and
 * records are built in memory, written to the test's PDBASE folder and loaded, and then the
 * database, the log and the message boxes are compared with the expected results. LoadTwin refills
 * the fixture's one database, so a reference it returned earlier shows the latest load. The
 * truncation test instead calls the binary loader directly, with a new header and table for each
 * length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "PdbaseFixture.h"
#include "setup/pdbase/FormulaOps.h"
#include "setup/pdbase/ParamDatabase.h"
#include "setup/pdbase/PdbaseRecordFile.h"

namespace setup::pdb {
namespace {

// A header whose version-dependent fields all hold values an upgrade changes.
PdbaseHeader OldStyleHeader(double version) {
    // Value initialization zeroes what is not set below. The video-present flag therefore stays
    // off, and the tests of the derived video stop word depend on that.
    PdbaseHeader h{};
    h.FileVersion = version;
    h.NumSubFrames = 16;
    h.NumPcmWordsPerSf = 128;
    // This stream is present, so its 4 subframes come off the frame's 16, which gives the 12
    // expected for version 10.
    h.HasEmbPcm1 = 1;
    h.EmbPcm1.NumSubframes = 4;
    h.EmbPcm1.SfIdStartCount = 1;
    h.EmbPcm2.NumSubframes = 2;  // not present: not subtracted
    h.IrigEmbDecomSetupWpf = 99;
    h.IrigEmbDecomSetupNumSf = 99;
    h.EmbVideoVidPid = 5;
    h.EmbAudioSampleRate = 41;  // a rate code in old files
    h.EmbAudioIs16BitsPerSample = 1;
    h.HasEmbAudio = 1;
    // For files below 26 the stop words are worked out again. Audio is present, so its stop
    // becomes the frame's last word, 128, and the 9 below is lost. Video is absent, so its stop
    // becomes its start word, 6.
    h.EmbAudioStartWord = 3;
    h.EmbAudioWordStop = 9;
    h.EmbVideoStartWord = 6;
    SetRecordText(h.cServerSoftDecomName, "SERVER");
    h.FspLen = 24;
    h.HasEmbTime = 1;
    h.EmbTimeStartWord = 12;
    h.FramesPerInterrupt = 0;
    return h;
}

// Accepted versions are 0 and the range 7 to 26 with both ends included. 6.9 and 26.5 lie just
// outside it, and NaN must be refused although it compares false with every bound.
TEST(RecordFileVersionTest, WhichVersionsAreReadAsRecords) {
    const struct {
        double version;
        bool records;
    } cases[] = {{0.0, true},
                 {7.0, true},
                 {16.5, true},
                 {26.0, true},
                 {6.9, false},
                 {26.5, false},
                 {-1.0, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) EXPECT_EQ(IsRecordFileVersion(c.version), c.records) << c.version;
}

class RecordFileTest : public PdbaseTest {
  protected:
    // Writes only the .PBIN file but loads by the .PDB name, so the loader has to find the twin
    // itself. The file is loaded as database 2, the index its records must carry afterwards.
    pdbaseclass& LoadTwin(const PdbaseHeader& header, const std::vector<ParamRecord>& records) {
        WriteDb("DB.PBIN", RecordFile(header, records));
        db_.LoadFromFile(2, DbPath("DB.PDB"));
        return db_;
    }
    pdbaseclass db_{2};
};

TEST_F(RecordFileTest, HeadersOfOldMiddleAndNewestVersionsAreUpgraded) {
    // Each row crosses a different set of upgrade steps: 10 takes all of them, 17 those for limits
    // above it, and 26 only the correction of FramesPerInterrupt from 0 to 1.
    const struct {
        double version;
        std::uint16_t wpf, numSf;  // the card's frame for embedded use
        std::uint16_t vidPid;      // video sound defaults below 18
        std::int32_t audioRate;    // a code below 19
        std::uint16_t sfIdStart;   // zeroed below 20
        const char* serverName;    // zeroed below 22
        std::uint8_t fspLen;       // zeroed below 25
        std::uint16_t audioStop;   // derived below 26
        std::uint8_t hasEmbTime;   // none at 11 and below
        bool warned;               // below 16 with a client soft-decom library
    } cases[] = {
        {10.0, 128, 12, 1000, 44100, 0, "", 0, 128, 0, true},
        {17.0, 99, 99, 1000, 44100, 0, "", 0, 128, 1, false},
        {26.0, 99, 99, 5, 41, 1, "SERVER", 24, 9, 1, false},
    };
    for (const auto& c : cases) {
        // Boxes pile up across loads, so they are cleared here to let the size check below count
        // this case alone.
        platform::ClearUnattendedBoxes();
        PdbaseHeader header = OldStyleHeader(c.version);
        // The old-version warning needs a client library name as well as a version below 16, so
        // the name is set in every case and the version alone decides.
        SetRecordText(header.cClientSoftDecomName, "CLIENT");
        const PdbaseHeader& h = LoadTwin(header, {MakeRecord("A", 1)}).Header();
        EXPECT_EQ(Val(h.IrigEmbDecomSetupWpf), c.wpf) << c.version;
        EXPECT_EQ(Val(h.IrigEmbDecomSetupNumSf), c.numSf) << c.version;
        EXPECT_EQ(Val(h.EmbVideoVidPid), c.vidPid) << c.version;
        EXPECT_EQ(Val(h.EmbAudioSampleRate), c.audioRate) << c.version;
        EXPECT_EQ(Val(h.EmbAudioIs16BitsPerSample), c.version < 19 ? 0 : 1) << c.version;
        EXPECT_EQ(Val(h.EmbPcm1.SfIdStartCount), c.sfIdStart) << c.version;
        EXPECT_EQ(RecordText(h.cServerSoftDecomName), c.serverName) << c.version;
        EXPECT_EQ(Val(h.FspLen), c.fspLen) << c.version;
        EXPECT_EQ(Val(h.EmbAudioWordStop), c.audioStop) << c.version;
        EXPECT_EQ(Val(h.EmbVideoWordStop), c.version < 26 ? 6 : 0) << c.version;
        EXPECT_EQ(Val(h.HasEmbTime), c.hasEmbTime) << c.version;
        EXPECT_EQ(Val(h.FramesPerInterrupt), 1) << c.version;
        EXPECT_EQ(platform::UnattendedBoxes().size(), c.warned ? 1u : 0u) << c.version;
        EXPECT_EQ(db_.ParamCount(), 1) << c.version;
    }
}

// The two files differ in count and names: one parameter, FROMTEXT, in the text file and two in
// the twin. The count and the lookup thus both show which file was read. A refused twin version
// must fall back to the text file without an error.
TEST_F(RecordFileTest, TheTwinIsChosenByItsVersion) {
    WriteDb("DB.PDB", TextFile(Header26(), {Tabbed(Columns26("FROMTEXT"))}));
    const struct {
        double version;
        bool fromTwin;
    } cases[] = {{0.0, true},  {7.0, true},   {26.0, true},
                 {6.9, false}, {26.5, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        PdbaseHeader header{};
        header.FileVersion = c.version;
        const auto& db = LoadTwin(header, {MakeRecord("FROMTWIN", 1), MakeRecord("TWO", 2)});
        EXPECT_EQ(db.ParamCount(), c.fromTwin ? 2 : 1) << c.version;
        EXPECT_EQ(db.FindParamExact(c.fromTwin ? "FROMTWIN" : "FROMTEXT"), 0) << c.version;
    }

    // No twin, or one too short for its header: the text file.
    std::filesystem::remove(Path("PDBASE/DB.PBIN"));
    db_.LoadFromFile(2, DbPath("DB.PDB"));
    EXPECT_EQ(db_.FindParamExact("FROMTEXT"), 0);
    // A hundred zero bytes would read as version 0.0, which is an accepted version, so only the
    // check of the length can turn this twin down.
    WriteDb("DB.PBIN", std::string(100, '\0'));
    db_.LoadFromFile(2, DbPath("DB.PDB"));
    EXPECT_EQ(db_.FindParamExact("FROMTEXT"), 0);
}

TEST_F(RecordFileTest, RecordsAreMadeReadyAsTheyLoad) {
    PdbaseHeader header{};
    header.FileVersion = 12.0;
    header.eDbaseType = 1;  // Chapter 8: no frame placement
    ParamRecord r = MakeRecord("", 40);
    // The name fills all 18 bytes, so reading it must stop at the field's size instead of
    // searching for a zero.
    std::memset(r.ParamName, 'N', sizeof r.ParamName);  // no terminating zero
    std::memset(r.SecondTagName, 'S', sizeof r.SecondTagName);
    std::memset(r.PreprocessedFormula, ' ', sizeof r.PreprocessedFormula);
    // The formula text is padded with spaces, not ended by a zero. Loading compiles it again into
    // one step, kOpAdd with value 7, and so replaces the 0xEE bytes put into the stored formula
    // below.
    std::memcpy(r.PreprocessedFormula, "ADD 7", 5);
    std::memset(&r.Formula, 0xEE, sizeof r.Formula);
    // Run-time state saved in a file has no meaning after a load. These bytes, RunTimeFlag and
    // AccessFlag must all come back as zero.
    std::memset(r.RunTime, 0xEE, sizeof r.RunTime);
    r.RunTimeFlag = 1;
    r.AccessFlag = 1;
    r.AccessCode = 0xF;
    // The index stored in the file is ignored: the record takes 2, the index given to the load.
    r.DbaseIndex = 7;
    // The period is the inverse of the rate: 1 / 4 gives exactly 0.25, so a plain equality check
    // works below.
    r.UpdateRateHz = 4;
    r.SpecialProcess = 0;  // with a second tag name: tag type 0
    r.TagType = 5;
    for (std::uint32_t i = 0; i < 8; ++i) r.HardwareField[i] = i + 1;

    const auto& db = LoadTwin(header, {r});
    ASSERT_EQ(db.ParamCount(), 1);
    const ParamRecord& loaded = *db.Record(0);
    EXPECT_EQ(RecordText(loaded.ParamName), std::string(18, 'N'));
    EXPECT_EQ(Val(loaded.Formula.Count), 1u);
    EXPECT_EQ(Val(loaded.Formula.Code[0]), kOpAdd);
    EXPECT_EQ(Val(loaded.Formula.Value[0]), 7);
    EXPECT_EQ(Val(loaded.RunTime[4]), 0u);
    EXPECT_EQ(Val(loaded.RunTimeFlag), 0);
    EXPECT_EQ(Val(loaded.AccessFlag), 0);
    EXPECT_EQ(Val(loaded.DbaseIndex), 2u);
    EXPECT_EQ(Val(loaded.UpdatePeriodSec), 0.25);
    EXPECT_EQ(Val(loaded.TagType), 0);
    // Fields 0, 1 and 7 are cleared for this database type, while 2 to 6 keep the values 3 to 7.
    const std::uint32_t fields[8] = {0, 0, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Val(loaded.HardwareField[i]), fields[i]) << i;
    // The word count is the highest location plus one: 40 + 1.
    EXPECT_EQ(db.WordCount(), 41);
    EXPECT_EQ(db.FindParamExact(std::string(18, 'N')), 0);
}

// Every length of a small record file, from nothing to the whole file.
TEST_F(RecordFileTest, EachTruncationLoadsItsWholeRecords) {
    PdbaseHeader header{};
    header.FileVersion = 26.0;
    const std::string whole =
        RecordFile(header, {MakeRecord("ONE", 1), MakeRecord("TWO", 2), MakeRecord("THREE", 3)});
    WriteDb("CUT.PBIN", whole);
    // The decrement in the condition makes the first pass use the full size and the last pass use
    // 0. Lengths only shrink, so the bytes that remain are always the original ones.
    for (std::size_t length = whole.size() + 1; length-- > 0;) {
        std::filesystem::resize_file(Path("PDBASE/CUT.PBIN"), length);
        PdbaseHeader loaded{};
        ParamTable table;
        loadfromfilepdbasebinary(0, DbPath("CUT.PBIN"), loaded, table);
        // Whole records are counted by integer division, so a record that lacks even one byte is
        // left out. Below the header's size nothing is taken, and the version stays 0.0.
        const int records = length < sizeof header
                                ? 0
                                : static_cast<int>((length - sizeof header) / sizeof(ParamRecord));
        ASSERT_EQ(table.Count(), records) << length;
        ASSERT_EQ(loaded.FileVersion, length < sizeof header ? 0.0 : 26.0) << length;
    }
    const auto logged = LoggedTexts();
    const std::string path = DbPath("CUT.PBIN");
    // The first entry comes from the full file and the last from length 0. The highest location is
    // 3, hence 4 words.
    EXPECT_EQ(logged.front(), "  loadfromfilepdbasebinary ok. Loaded 3 parameters.  4 words.");
    EXPECT_EQ(logged.back(),
              "  loadfromfilepdbasebinary FAILED..FILE SHORTER THAN ITS HEADER " + path);
    // A remainder of 791 bytes occurs once within each of the three records, so the message
    // appears three times.
    EXPECT_EQ(
        std::count(
            logged.begin(), logged.end(),
            "  loadfromfilepdbasebinary PARTIAL RECORD OF 791 BYTES IGNORED AT END OF " + path),
        3);
}

TEST_F(RecordFileTest, RandomBytesLoadWithoutHarm) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20);
    std::string bytes(sizeof(PdbaseHeader) + 40 * sizeof(ParamRecord) + 100, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    // The version is the header's first field. Random bytes there would probably be refused as a
    // version, so a valid one is written over them to let the load reach the records.
    const double version = 14.0;
    std::memcpy(bytes.data(), &version, sizeof version);
    WriteDb("RND.PBIN", bytes);
    db_.LoadFromFile(0, DbPath("RND.PBIN"));
    ASSERT_EQ(db_.ParamCount(), 40);
    for (int i = 0; i < 40; ++i) {
        // Sizes and counts taken from random bytes must still stay within their arrays: 18 name
        // characters and 32 formula steps.
        EXPECT_LE(RecordText(db_.Record(i)->ParamName).size(), 18u);
        EXPECT_LE(Val(db_.Record(i)->Formula.Count), 32u);
    }
    EXPECT_LE(RecordText(db_.Header().cLutFileName).size(), 127u);
    // An empty prefix matches any name, so a search over the loaded names must find a parameter.
    EXPECT_GE(db_.FindParamPrefix(""), 0);
}

TEST_F(RecordFileTest, StopsAtTheTablesRoom) {
    PdbaseHeader header{};
    header.FileVersion = 26.0;
    std::vector<ParamRecord> records(kMaxParams + 1, MakeRecord("SAME", 3));
    // The surplus record has a far higher location. Had it been counted before being dropped, the
    // word count would be 60001 instead of 4.
    records.back().CvtLocation = 60000;
    LoadTwin(header, records);
    EXPECT_EQ(db_.ParamCount(), kMaxParams);
    EXPECT_EQ(db_.WordCount(), 4);
    // Running out of room is logged but does not fail the load: the first 65536 records stay
    // usable.
    EXPECT_EQ(LoggedTexts(),
              (std::vector<std::string>{"EXCEEDED PARAMETERS ALLOWED",
                                        "  loadfromfilepdbasebinary ok. Loaded 65536 "
                                        "parameters.  4 words."}));
}

}  // namespace
}  // namespace setup::pdb
