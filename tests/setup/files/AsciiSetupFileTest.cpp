/*
 * Round-trips a stream setup through its INI-style text form and checks what the reader takes,
 * limits or refuses. The usual path is to build a setup in memory, export it to the scratch root,
 * edit the text on disk if the case needs damage, and import it into a second setup whose starting
 * values differ from the file's. Results are judged by the records read, by single keys looked up
 * in the file, and by the program log. The log opened in SetUp stays open for the whole test, so
 * lines from earlier loop passes are still in it.
 */
#include <string>

#include "SetupFilesFixture.h"
#include "common/ProfileSnapshot.h"
#include "setup/files/AsciiSetupFile.h"

namespace test {
namespace {

using setup::StreamSetup;

class AsciiSetupFileTest : public SetupFilesTest {
  protected:
    std::string Name() const { return Path("STREAM.AOV"); }

    // A file of the default setup with `lines` heading the section: the
    // first entry of a key is the one read, so they override the file's.
    void WriteDefaultWith(const std::string& section, const std::string& lines) {
        // One run per table, so the lines added decide every change.
        auto setup = DefaultSetup();
        // Giving all simulator words the same pair means no entry differs from the one before it,
        // whatever the defaults hold.
        for (auto& word : setup->simulator.Words) word = {16, 0};
        ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Name(), {}, *setup));
        std::string text = Bytes(Name());
        // Brackets and CRLF are part of the search text, so the match is the section's heading
        // line and the insertion point lands at the start of the next line.
        const std::string head = "[" + section + "]\r\n";
        const std::size_t at = text.find(head);
        // ASSERT macros need a function returning void, and a failure here leaves only this
        // helper; the calling test goes on.
        ASSERT_NE(at, std::string::npos);
        text.insert(at + head.size(), lines);
        WriteBytes(Name(), text);
    }

    // A key that is not found leaves the empty string, so callers compare with "" to prove a key
    // absent. The snapshot is built anew per call and so follows a rewritten file.
    std::string Value(const std::string& section, const std::string& key) const {
        std::string value;
        common::ProfileSnapshot(Name()).ReadString(section, key, value);
        return value;
    }
};

// The fields the text form does not hold are copied from `from`, so what is
// left to compare is what the file carries.
void CopyUnstored(const StreamSetup& from, StreamSetup& to) {
    // The round trip compares whole records byte by byte, so even these fields must agree before
    // the comparison means anything.
    to.decom.WdArrayLength = from.decom.WdArrayLength;
    to.decom.NumSubframes = from.decom.NumSubframes;
    to.decom.SubframeDirection = from.decom.SubframeDirection;
    to.decom.BitRate = from.decom.BitRate;
    to.decom.BlockLength = from.decom.BlockLength;
    to.decom.FrameLength = from.decom.FrameLength;
    // A negative WordsPerFrame counts as 0, which keeps the loop from starting before the first
    // entry. With 300 words the copy covers entries 300 and up.
    const int decomWords = std::max<int>(from.decom.WordsPerFrame, 0);
    for (int w = decomWords; w < setup::kDecomWordEntries; ++w)
        to.decom.Words[w] = from.decom.Words[w];
    const int simWords = static_cast<int>(from.simulator.WordsPerMinorFrame);
    for (int w = simWords; w < setup::kSimWordEntries; ++w) {
        to.simulator.Words[w] = from.simulator.Words[w];
    }
}

TEST_F(AsciiSetupFileTest, RoundTripsGiveTheSameRecords) {
    for (const auto& written : {DefaultSetup(), ChangedSetup()}) {
        ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Name(), {}, *written));
        // Starts from a bare setup instead of the defaults: a stored field the reader missed would
        // stay zero and differ wherever the written value is not zero.
        auto read = std::make_unique<StreamSetup>();
        // Copying before the read also holds the reader to these fields: if it changed one to
        // another value, the byte comparison would fail.
        CopyUnstored(*written, *read);
        ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Name(), *read));
        EXPECT_TRUE(SameBytes(&read->decom, &written->decom, sizeof(read->decom)));
        EXPECT_TRUE(SameBytes(&read->simulator, &written->simulator, sizeof(read->simulator)));
        EXPECT_TRUE(SameBytes(&read->bitsync, &written->bitsync, sizeof(read->bitsync)));
        EXPECT_TRUE(SameBytes(&read->irig, &written->irig, sizeof(read->irig)));
        EXPECT_TRUE(SameBytes(&read->wend, &written->wend, sizeof(read->wend)));
        EXPECT_EQ(read->waveNames, written->waveNames);
        EXPECT_EQ(read->fmDeviation, written->fmDeviation);
        EXPECT_EQ(read->premodFilter, written->premodFilter);
    }
}

TEST_F(AsciiSetupFileTest, WordTablesAreStoredAsRunsOfChanges) {
    auto setup = DefaultSetup();
    ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Name(), {}, *setup));
    // One run covers the whole table when all lengths are equal: it starts at word 0 with length
    // 16, and no second ChangeIndex is written.
    EXPECT_EQ(Value("DecomSetup_", "NumChanges"), "1");
    EXPECT_EQ(Value("DecomSetup_", "ChangeIndex0"), "0");
    EXPECT_EQ(Value("DecomSetup_", "WordLen0"), "16");
    EXPECT_EQ(Value("DecomSetup_", "ChangeIndex1"), "");

    // Words 0 to 9 get 8 and the rest 16, so the table has two runs, starting at words 0 and 10.
    // The suffix of ChangeIndex is the number of the run, while the suffix of WordLen is the word
    // where the run starts: ChangeIndex1=10 goes with WordLen10=16, not WordLen1.
    for (int w = 0; w < 256; ++w) setup->decom.Words[w].WordLen = w < 10 ? 8 : 16;
    ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Path("TWO.AOV"), {}, *setup));
    const common::ProfileSnapshot file(Path("TWO.AOV"));
    std::string value;
    EXPECT_TRUE(file.ReadString("DecomSetup_", "NumChanges", value) && value == "2");
    EXPECT_TRUE(file.ReadString("DecomSetup_", "ChangeIndex1", value) && value == "10");
    EXPECT_TRUE(file.ReadString("DecomSetup_", "WordLen0", value) && value == "8");
    EXPECT_TRUE(file.ReadString("DecomSetup_", "WordLen10", value) && value == "16");

    auto read = DefaultSetup();
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Path("TWO.AOV"), *read));
    for (int w = 0; w < 256; ++w) {
        EXPECT_EQ(read->decom.Words[w].WordLen, w < 10 ? 8u : 16u) << w;
        // Spreading a run over its words must still number each word by its own position and not
        // repeat the number of the run's first word.
        EXPECT_EQ(read->decom.Words[w].iWdNum, static_cast<std::uint32_t>(w));
    }
}

TEST_F(AsciiSetupFileTest, AWordLengthOutsideThreeToSixteenIsTheCommonLength) {
    // The file's own ChangeIndex0=0 still serves the first run, so words 0 to 4 get 12. The second
    // run starts at word 5 with 24, which is out of range and gives 16 instead.
    WriteDefaultWith("DecomSetup_",
                     "NumChanges=2\r\nWordLen0=12\r\nChangeIndex1=5\r\nWordLen5=24\r\n");
    auto read = DefaultSetup();
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Name(), *read)) << LogText();
    // Words 4 and 5 sit on either side of the run boundary, and word 255 shows that the last run
    // reaches on through the table.
    EXPECT_EQ(read->decom.Words[4].WordLen, 12u);
    EXPECT_EQ(read->decom.Words[5].WordLen, 16u);
    EXPECT_EQ(read->decom.Words[255].WordLen, 16u);
}

// Indices and texts that would write outside the records are refused or cut
// with a line naming the file, section and key; the rest of the file is read.
TEST_F(AsciiSetupFileTest, HostileIndicesAndTextsStayInsideTheRecords) {
    // `lines` goes in at the top of `section`, and `key` is the name the log line must carry.
    struct Case {
        const char* what;
        const char* section;
        std::string lines;
        const char* key;
    };
    const Case cases[] = {
        {"negative index", "DecomSetup_", "NumChanges=2\r\nChangeIndex1=-5\r\n", "ChangeIndex1"},
        {"index past the table", "DecomSetup_", "NumChanges=2\r\nChangeIndex1=16383\r\n",
         "ChangeIndex1"},
        {"huge count", "DecomSetup_", "NumChanges=2000000000\r\n", "NumChanges"},
        {"negative count", "DecomSetup_", "NumChanges=-7\r\n", "NumChanges"},
        {"sim index past the table", "SimulatorSetup_", "NumChanges=2\r\nChangeIndex1=99999\r\n",
         "ChangeIndex1"},
        {"long pattern", "DecomSetup_", "Fsp=" + std::string(1000, '1') + "\r\n", "Fsp"},
        {"long sim pattern", "SimulatorSetup_",
         "FrameSyncPattern=" + std::string(1000, 'X') + "\r\n", "FrameSyncPattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDefaultWith(c.section, c.lines);
        auto read = DefaultSetup();
        // The result is not checked, because some entries may be cut and others refused; what
        // counts is the log line and the bounds of the records.
        setup::ReadAsciiSetupFile(false, Name(), *read);
        EXPECT_NE(LogText().find(Name() + " [" + c.section + "] " + c.key), std::string::npos);
        // A text of 1000 characters must be cut to leave room for its zero, so the last byte of
        // the array is the one to look at.
        EXPECT_EQ(read->decom.Fsp[sizeof(read->decom.Fsp) - 1], '\0');
        EXPECT_EQ(read->simulator.FrameSyncPattern[sizeof(read->simulator.FrameSyncPattern) - 1],
                  '\0');
    }
}

TEST_F(AsciiSetupFileTest, ImportedRecordsPassTheValidationOrChangeNothing) {
    WriteDefaultWith("DecomSetup_", "WordsPerFrame=30000\r\n");
    // The stream starts with the changed setup and the file holds defaults, so a section applied
    // before the validation failed would show up as a difference.
    auto read = ChangedSetup();
    EXPECT_FALSE(setup::ReadAsciiSetupFile(false, Name(), *read));
    EXPECT_TRUE(SameBytes(&read->decom, &ChangedSetup()->decom, sizeof(read->decom)));
    EXPECT_EQ(read->fmDeviation, 375u);
    EXPECT_EQ(ErrorBeeps(), 1);
}

// A failed decom or simulator section fails the whole read. A failed bitsync, irig or Wend section
// still answers true, but ends the import there: the sections before it are taken, the ones after
// it are not.
TEST_F(AsciiSetupFileTest, MissingSectionsFailByTheirLevel) {
    const auto changed = ChangedSetup();
    struct Case {
        const char* section;
        bool result;
        bool bitsyncTaken, irigTaken, wendTaken;
        // Null where the case checks no log line.
        const char* line;
    };
    const Case cases[] = {
        {"DecomSetup_", false, false, false, false, nullptr},
        {"SimulatorSetup_", false, false, false, false, nullptr},
        {"BitsyncSetup_", true, false, false, false,
         "Bitsync Setup File too old or corrupt, Not changing bitsync setup"},
        {"IrigSetup_", true, true, false, false,
         "Irig Setup File too old or corrupt, Not changing irig setup"},
        {"WendSetup_", true, true, true, false,
         "Wend Setup File too old or corrupt, Not changing Wend setup"},
        {"SimDynamicUserDefWords_", true, true, true, true,
         "Sim UserDef Wave Setup File too old or corrupt, Not changing userdef wave filenames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // Written afresh for each case, since the previous pass left a damaged section behind.
        ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Name(), {}, *changed));
        std::string text = Bytes(Name());
        // Renaming the "FileVersion" key is what makes a section fail.
        const std::size_t head = text.find(std::string("[") + c.section + "]");
        ASSERT_NE(head, std::string::npos);
        // Searching from the heading finds this section's key and not that of an earlier one; 11
        // is the length of "FileVersion".
        text.replace(text.find("FileVersion", head), 11, "FileVersioX");
        WriteBytes(Name(), text);
        auto read = DefaultSetup();
        EXPECT_EQ(setup::ReadAsciiSetupFile(false, Name(), *read), c.result);
        // The decom record follows the overall result: with a bad simulator section it stays at
        // its default even though its own section is intact.
        EXPECT_EQ(read->decom.bGMode, c.result ? 1 : 0);
        EXPECT_EQ(read->bitsync.KnownErrorMode, c.bitsyncTaken ? 1 : 0);
        EXPECT_EQ(read->irig.SourceFormat == 2, c.irigTaken);
        EXPECT_EQ(read->wend.DerandomizerOn, c.wendTaken ? 1 : 0);
        if (c.line != nullptr) {
            EXPECT_NE(LogText().find(c.line), std::string::npos);
        }
    }
}

TEST_F(AsciiSetupFileTest, SkippingLeavesWendAndWavesOutBothWays) {
    ASSERT_TRUE(setup::WriteAsciiSetupFile(true, Name(), {}, *ChangedSetup()));
    EXPECT_EQ(Bytes(Name()).find("WendSetup_"), std::string::npos);
    EXPECT_EQ(Bytes(Name()).find("SimDynamicUserDefWords_"), std::string::npos);
    auto read = DefaultSetup();
    EXPECT_TRUE(setup::ReadAsciiSetupFile(true, Name(), *read));
    EXPECT_EQ(read->wend.DerandomizerOn, 0);
    // With skipping on, the absent Wend section is expected and must not be logged as too old or
    // corrupt.
    EXPECT_EQ(LogText().find("Wend Setup File"), std::string::npos);
}

TEST_F(AsciiSetupFileTest, SimulatorRunsLogTheirFailuresAndHoldTheWordLength) {
    // NumChanges promises three runs, but the inserted lines spell out two, and the second has no
    // SimValue4. The length 40 is held to 16.
    WriteDefaultWith("SimulatorSetup_",
                     "NumChanges=3\r\nChangeIndex0=0\r\nSimWordLen0=40\r\nSimValue0=5\r\n"
                     "ChangeIndex1=4\r\nSimWordLen4=8\r\n");
    auto read = DefaultSetup();
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Name(), *read));
    EXPECT_EQ(read->simulator.Words[0].SimWordLen, 16);
    // Word 9 lies past the start of the second run, which gives no value, and still reads the 5
    // given for word 0.
    EXPECT_EQ(read->simulator.Words[9].SimValue, 5);
    const std::string log = LogText();
    EXPECT_NE(log.find("LoadSimulatorFileInfoWithSection, wordlen failed for numbits"),
              std::string::npos);
    EXPECT_NE(log.find("LoadSimulatorFileInfoWithSection, value failed"), std::string::npos);
}

TEST_F(AsciiSetupFileTest, NamesMatchIgnoringCase) {
    // The lower-case key stands ahead of the exported entry and wins over it, and YES reads as 1.
    WriteDefaultWith("DecomSetup_", "bgmode=YES\r\n");
    auto read = DefaultSetup();
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Name(), *read));
    EXPECT_EQ(read->decom.bGMode, 1);
}

}  // namespace
}  // namespace test
