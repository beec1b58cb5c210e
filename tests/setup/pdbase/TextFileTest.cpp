/*
 * Tests loading a parameter database from its text form: a "***" line, header values one per line,
 * a "*.*" line, and then one tab-separated line per parameter. Header builders supply the value
 * lists for different file versions, TextFile joins them with parameter lines, and Load writes the
 * result and reads it into the fixture's database as index 3. The tests then check the header
 * fields, the records and the exact log entries. Header values are read by position, so a line
 * added to or removed from a builder shifts every value after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PdbaseFixture.h"
#include "setup/pdbase/ParamDatabase.h"

namespace setup::pdb {
namespace {

// Gives consecutive values, so a field shows which line it was read from: Numbers(101, 16) runs
// from 101 to 116, and element 15 of the client codes must be 116.
Lines Numbers(int first, int count) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back(std::to_string(first + i));
    return lines;
}

// Joins the parts in order. Header builders use it to keep groups of related lines apart while
// still producing one flat list.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// These keep their mixed case when loaded, unlike the library and table names, which are turned
// into capitals.
const Lines kOriginators = {"Line one", "line two", "line three", "line four", "line five"};

// Version 24 has no lines for the audio and video stop words, so the loader must derive them and
// must not take the next line in their place. The two runs of 15 numbers describe the embedded
// streams and start at 31 and 41, so that a mix-up between them shows.
Lines Header24() {
    return Concat({{"24", "16", "128", "1", "1553", "8", "0", "10"},
                   Numbers(101, 16),
                   {"tables24", "srv"},
                   Numbers(201, 16),
                   {"sdsetup", "spare one", "clientsoft", "spare of 383", "1"},
                   kOriginators,
                   {"0", "1", "0", "tdll"},
                   {"1", "5", "8", "2", "22050", "1"},  // audio without its stop word
                   {"0", "7", "9", "3", "16", "640", "25", "480", "0", "2", "2000", "2001", "44100",
                    "0"},  // video without its stop word
                   {"1", "11", "3", "77"},
                   Concat({{"1"}, Numbers(31, 15), {"64", "8", "0"}}),
                   Concat({{"0"}, Numbers(41, 15)}),
                   {"500000", "3", "6", "4"}});
}

// The version 5 header ends after the originator lines, so the later fields must come from
// defaults or be derived. Its client library name, "oldsoft", is what brings up the old-version
// warning.
Lines Header5() {
    return Concat({{"5.0", "4", "64", "0", "PCM", "12", "1", "25"},
                   Numbers(101, 16),
                   {"OldTables", "oldsoft"},
                   kOriginators});
}

class TextFileTest : public PdbaseTest {
  protected:
    // Returns the fixture's own database, so a second call changes what an earlier reference
    // shows.
    pdbaseclass& Load(const std::string& text, const std::string& name = "DB.PDB") {
        WriteDb(name, text);
        db_.LoadFromFile(3, DbPath(name));
        return db_;
    }
    pdbaseclass db_{3};
};

TEST_F(TextFileTest, Version26) {
    // Locations are decimal with this header: "20" is word 20, which makes 21 words. With the
    // version 24 and version 5 headers used below, locations are hexadecimal.
    Lines second = Columns26("PRESS", "20");
    const auto& db = Load(TextFile(Header26(), {Tabbed(Columns26()), Tabbed(second)}));
    const PdbaseHeader& h = db.Header();
    EXPECT_EQ(Val(h.FileVersion), 26.0);
    EXPECT_EQ(Val(h.NumPcmWordsPerSf), 128);
    EXPECT_EQ(Val(h.eDbaseType), 1u);
    EXPECT_EQ(Val(h.CommonWordLen), 3);
    EXPECT_EQ(Val(h.CommonWordUpdateRateHz), 50.5);
    EXPECT_EQ(Val(h.ClientUserDefCode[15]), 116);
    EXPECT_EQ(RecordText(h.cLutFileName), "MYTABLES");
    EXPECT_EQ(RecordText(h.cServerSoftDecomName), "SERVER.DLL");
    EXPECT_EQ(Val(h.ServerUserDefCode[15]), 216);
    EXPECT_EQ(RecordText(h.cClientSDSetupFile), "CLIENT.SDS");
    EXPECT_EQ(RecordText(h.Spare1), "");
    // This value is above 2147483647, so it must be read as unsigned to survive.
    EXPECT_EQ(Val(h.FspMsw), 4277009102u);
    EXPECT_EQ(Val(h.FspLen), 64);
    EXPECT_EQ(Val(h.EmbAudioIsStereo), 1);
    EXPECT_EQ(RecordText(h.cOriginatorText[0]), "Line one");
    EXPECT_EQ(RecordText(h.cOriginatorText[4]), "line five");
    EXPECT_EQ(Val(h.Ch8ParityMode), 2);
    EXPECT_EQ(RecordText(h.cEmbTimeDllName), "TIMELIB-WITH-A-VERY-LON");
    EXPECT_EQ(Val(h.EmbAudioWordStop), 120);
    EXPECT_EQ(Val(h.EmbVideoWordStop), 121);
    EXPECT_EQ(Val(h.EmbVidUserDefHeight), 480);
    EXPECT_EQ(Val(h.EmbVideoAudioType), 3);
    EXPECT_EQ(Val(h.EmbtimeUserDef), 77);
    EXPECT_EQ(Val(h.EmbPcm1.Fsp1), 16435934);
    EXPECT_EQ(Val(h.IrigEmbDecomSetupWpf), 64);
    EXPECT_EQ(Val(h.IrigEmbDecomSetupNumSf), 8);
    EXPECT_EQ(Val(h.EmbPcm2.Fsp1), 60159);
    EXPECT_EQ(Val(h.EmbPcm2.FrameInterval), 4);
    EXPECT_EQ(Val(h.Bitrate), 1000000);
    EXPECT_EQ(Val(h.SfIdWordNum), 128);
    EXPECT_EQ(Val(h.SfidMsb), 7);
    EXPECT_EQ(Val(h.FramesPerInterrupt), 1);  // 0 in the file

    ASSERT_EQ(db.ParamCount(), 2);
    // The count comes from the highest location, 20, plus one, not from the number of parameters.
    EXPECT_EQ(db.WordCount(), 21);
    const ParamRecord& r = *db.Record(1);
    // Names from text are padded with spaces to 18 characters, and the padding is part of the
    // stored text.
    EXPECT_EQ(RecordText(r.ParamName), "PRESS             ");
    EXPECT_EQ(Val(r.DbaseIndex), 3u);
    EXPECT_EQ(Val(r.AccessFlag), 0);
    // 0.02 has no exact binary form, so the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(Val(r.UpdatePeriodSec), 0.02);
    // An index equal to the count is already past the end and gives null.
    EXPECT_EQ(db.Record(2), nullptr);
}

TEST_F(TextFileTest, Version24) {
    // Columns written apart by two tabs, as some editors do.
    std::string doubled;
    // Each pair of tabs must count as one separator. If the empty text between them were taken as
    // a column, the location and everything after it would move.
    for (const auto& column : Columns26("P", "1F")) doubled += column + "\t\t";
    const auto& db = Load(TextFile(Header24(), {doubled}));
    const PdbaseHeader& h = db.Header();
    EXPECT_EQ(Val(h.eDbaseType), 2u);
    EXPECT_EQ(RecordText(h.cClientSDSetupFile), "SDSETUP");
    EXPECT_EQ(RecordText(h.cClientSoftDecomName), "CLIENTSOFT");
    EXPECT_EQ(Val(h.FspLen), 0);
    EXPECT_EQ(Val(h.EmbAudioIsStereo), 1);
    EXPECT_EQ(RecordText(h.cEmbTimeDllName), "TDLL");
    EXPECT_EQ(Val(h.EmbAudioWordStop), 128);  // audio present: the frame's last word
    EXPECT_EQ(Val(h.EmbAudioSampleRate), 22050);
    EXPECT_EQ(Val(h.EmbVideoWordStop), 7);  // no video: its start word
    EXPECT_EQ(Val(h.EmbVideoAudioType), 2);
    EXPECT_EQ(Val(h.EmbVideoAudioSampleRate), 44100);
    // The first stream's numbers start at 31, so 36 is its sixth line and 45 its fifteenth and
    // last. The second stream ends at 55 in the same way.
    EXPECT_EQ(Val(h.EmbPcm1.SfIdStartCount), 36);
    EXPECT_EQ(Val(h.EmbPcm1.FrameInterval), 45);
    EXPECT_EQ(Val(h.IrigEmbDecomSetupNumSf), 8);
    EXPECT_EQ(Val(h.EmbPcm2.FrameInterval), 55);
    EXPECT_EQ(Val(h.Bitrate), 500000);
    EXPECT_EQ(Val(h.FramesPerInterrupt), 4);
    ASSERT_EQ(db.ParamCount(), 1);
    // "1F" is read as hexadecimal, 31, so the word count is 32.
    EXPECT_EQ(Val(db.Record(0)->CvtLocation), 31u);
    EXPECT_EQ(db.WordCount(), 32);
    // The client library is named here too, but version 24 is not below 16, so no warning appears.
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
}

TEST_F(TextFileTest, Version5) {
    Lines line = Columns26("OLD", "A");
    // A version 5 parameter line lacks one column in the middle and ends after 39, so the loader
    // must shift the later columns for this version.
    line.erase(line.begin() + 20);
    line.resize(39);
    const auto& db = Load(TextFile(Header5(), {Tabbed(line)}));
    const PdbaseHeader& h = db.Header();
    EXPECT_EQ(Val(h.FileVersion), 5.0);
    EXPECT_EQ(RecordText(h.cLutFileName), "OLDTABLES");
    EXPECT_EQ(RecordText(h.cClientSoftDecomName), "OLDSOFT");
    EXPECT_EQ(RecordText(h.cOriginatorText[4]), "line five");
    EXPECT_EQ(Val(h.FramesPerInterrupt), 1);
    // The file gives no frame for embedded use, so the main frame is taken: 64 words and 4
    // subframes, with no embedded stream to subtract.
    EXPECT_EQ(Val(h.IrigEmbDecomSetupWpf), 64);
    EXPECT_EQ(Val(h.IrigEmbDecomSetupNumSf), 4);
    ASSERT_EQ(db.ParamCount(), 1);
    // "A" is hexadecimal here and gives location 10.
    EXPECT_EQ(Val(db.Record(0)->CvtLocation), 10u);
    EXPECT_EQ(RecordText(db.Record(0)->DisplayLabel), "-100.5            ");
    // A client soft-decom library in a file from before version 16.
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "WARNING");
    EXPECT_EQ(boxes[0].text,
              "File Version Changed.. YOU MUST FILL OUT THE PCM INFORMATION AGAIN!!");
}

// A bad line costs only itself: the parameter after it still loads. The empty line is passed over
// without a log entry but still counts as a line of the file.
TEST_F(TextFileTest, BadLinesAreLoggedAndSkipped) {
    const Lines params = {Tabbed(Columns26("A")), "", "not a parameter line",
                          Tabbed(Columns26("B"))};
    const auto& db = Load(TextFile(Header26(), params));
    EXPECT_EQ(db.ParamCount(), 2);
    char lineNumber[16];  // comment, "***", header, "*.*", A, empty, the bad line
    // The 2 stands for the comment and "***" lines, the 1 for "*.*", and the 3 for A, the empty
    // line and the bad line. Numbers are padded with zeros to six digits.
    std::snprintf(lineNumber, sizeof lineNumber, "%06zu", 2 + Header26().size() + 1 + 3);
    // The parameter number in the message counts from zero: A was number 0, so the line that fails
    // next is number 1. The line's own text follows in a second entry.
    EXPECT_EQ(LoggedLines(),
              (std::vector<LogLine>{
                  {lineNumber, "INVALID PARAMETER DATABASE LINE on parameter number 1"},
                  {lineNumber, "   not a parameter line"},
                  {"000001", "  loadfromfilepdbaseascii ok. Loaded 2 parameters.  11 words."}}));
}

TEST_F(TextFileTest, FilesThatCannotBeRead) {
    const std::string path = DbPath("DB.PDB");
    // Kept in a variable because the version 4 case takes a begin and an end iterator, which must
    // belong to the same list.
    const Lines header5 = Header5();
    const struct {
        const char* what;
        std::string text;  // empty: no file
        std::vector<std::string> logged;
    } cases[] = {
        {"missing", "", {"  loadfromasciifilepdbase FAILED..CANT OPEN FILE " + path}},
        {"no start",
         "just\r\ntext\r\n",
         {"  loadfromasciifilepdbase FAILED..CANT GET TO START OF FILE " + path}},
        {"no parameter marker",
         JoinLines(Concat({{"***"}, Header26(), {Tabbed(Columns26())}})),
         {"  loadfromasciifilepdbase NO *.* LINE AFTER THE HEADER IN " + path +
              ", NO PARAMETERS READ",
          "  loadfromfilepdbaseascii ok. Loaded 0 parameters.  0 words."}},
        {"version 4",
         TextFile(Concat({{"4.5"}, Lines(header5.begin() + 1, header5.end())}),
                  {Tabbed(Columns26())}),
         {"File Version Changed.. YOU MUST FILL OUT THE PCM INFORMATION AGAIN!!",
          "FILE VERSION < 5.0 NO LONGER SUPPORTED",
          "  loadfromfilepdbaseascii ok. Loaded 0 parameters.  0 words."}},
        {"empty", "\r\n", {"  loadfromasciifilepdbase FAILED..CANT GET TO START OF FILE " + path}},
    };
    for (const auto& c : cases) {
        // A new log for each case lets the whole log be compared with that case's entries.
        OpenLog();
        // Without this, the first case could find an existing file, and later cases could read the
        // file of the case before.
        std::filesystem::remove(Path("PDBASE/DB.PDB"));
        if (!c.text.empty()) WriteDb("DB.PDB", c.text);
        db_.LoadFromFile(0, path);
        EXPECT_EQ(db_.ParamCount(), 0) << c.what;
        EXPECT_EQ(LoggedTexts(), c.logged) << c.what;
    }
    // The failures to open and to find the start are shown in an "ERROR" box.
    const auto boxes = platform::UnattendedBoxes();
    // Boxes are not cleared between cases, so the first belongs to the missing file. At least
    // three are due, from the missing file and the two without a start marker.
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, cases[0].logged[0]);
}

TEST_F(TextFileTest, NameWithoutExtensionOpensThePdbFile) {
    WriteDb("PLAIN.PDB", TextFile(Header26(), {Tabbed(Columns26())}));
    db_.LoadFromFile(0, DbPath("PLAIN"));
    EXPECT_EQ(db_.ParamCount(), 1);
    // The database keeps the name as it was given, although the file opened had the extension
    // added.
    EXPECT_EQ(db_.FileName(), DbPath("PLAIN"));
}

TEST_F(TextFileTest, StopsAtTheTablesRoom) {
    Lines params;
    params.reserve(kMaxParams + 1);
    Lines columns = Columns26();
    // The condition includes kMaxParams, so one line more than the table holds is written, named
    // P65536.
    for (int i = 0; i <= kMaxParams; ++i) {
        columns[1] = "P" + std::to_string(i);
        // Locations repeat from 0 to 999, so the word count must be 1000 however many parameters
        // load.
        columns[2] = std::to_string(i % 1000);
        params.push_back(Tabbed(columns));
    }
    const auto& db = Load(TextFile(Header26(), params));
    EXPECT_EQ(db.ParamCount(), kMaxParams);
    EXPECT_EQ(RecordText(db.Record(kMaxParams - 1)->ParamName), "P65535            ");
    // The search uses the short name although the stored one is padded to 18 characters, so
    // padding must not matter to an exact match.
    EXPECT_EQ(db.FindParamExact("P65535"), kMaxParams - 1);
    EXPECT_EQ(db.FindParamExact("P65536"), -1);
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"EXCEEDED PARAMETERS ALLOWED",
                                                       "  loadfromfilepdbaseascii ok. Loaded 65536 "
                                                       "parameters.  1000 words."}));
}

}  // namespace
}  // namespace setup::pdb
