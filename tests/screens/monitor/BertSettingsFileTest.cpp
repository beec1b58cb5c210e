// The BERT settings file and the named BERT files: what is written reads
// back, and what a hostile file holds never leaves its range.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>

#include "common/ProgramLog.h"
#include "platform/Paths.h"
#include "screens/monitor/bert/BertRules.h"
#include "screens/monitor/bert/BertSettingsFile.h"
#include "setup/BitsyncSetupRecord.h"

namespace screens::bert {
namespace {

// Gives each test its own temporary folder as the program's root, so files and log entries of one
// test cannot reach another or a real installation.
class BertSettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The root folder is shared by the whole process, so the old one is kept here and put back
        // in TearDown for the tests that follow.
        savedRoot_ = platform::RootFolder();
        // This has to be a writable array, because mkdtemp replaces the X characters in place with
        // the name it made.
        char pattern[] = "/tmp/orvane-bertfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The log folder is created and the root set before the log is opened, since the log's
        // path is given relative to the root.
        std::filesystem::create_directories(root_ / "SYSTEM" / "ERLOGS");
        platform::SetRootFolder(root_.string());
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        setup::SetBertSettingsDefaults(defaults_.bert);
    }
    void TearDown() override {
        // The log is closed first, while its folder still exists; the root is restored before the
        // folder is removed, so it never names a deleted folder.
        common::CloseProgramLog(false);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    std::string Path(const char* name) const { return (root_ / name).string(); }
    std::string Write(const char* name, const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps the line ends exactly as the
        // test wrote them.
        std::ofstream(root_ / name, std::ios::binary) << text;
        return Path(name);
    }
    // A file that cannot be opened gives an empty text, so a search for a key in it fails instead
    // of stopping the test.
    std::string Text(const char* name) const {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path root_;
    std::string savedRoot_;
    // SetUp fills only the bert part from the setup defaults; the other members keep the values
    // BertFileContent starts with.
    BertFileContent defaults_;
};

TEST_F(BertSettingsFileTest, EveryKeyReadsBackAsWritten) {
    // The values are written, looked up in the text, and then read over a fresh copy of the
    // defaults, so a key lost on either side shows up as a default value.
    BertFileContent written = defaults_;
    written.currentFile = Path("LINK_A.OrvaBert");
    setup::BertSettings& b = written.bert;
    b.InputSource = 4;
    b.OutputCode = 18;
    b.DataPolarityNormal = 0;
    b.ClockPolarityNormal = 1;
    b.Pattern15Bit = 0;
    b.PatternIndex = 6;
    b.KnownErrorMode = 1;
    b.BitRate = 2'000'000;
    b.GreenThreshold = 2e-6;
    b.YellowThreshold = 3e-3;
    b.AvgPeriodSecs = 30;
    written.premodFilter = 7;
    written.deviation = 2500;
    // The model's defaults come first because they fill the whole record and would overwrite the
    // two fields set after them.
    setup::SetBitsyncSetupDefaults(4, written.bitsync);
    written.bitsync.InputCode = 5;
    written.bitsync.LoopBandwidth = 3;
    written.maxHistLines = 3600;
    written.maxStripValue = 1e-2;
    written.minStripValue = 1e-9;
    written.stripDoLog = false;
    written.stripYMinTop = true;
    // The stream describes the hardware the file is for. Here it turns on the bitsync section and
    // the "Pattern" key, which are otherwise not to be expected.
    BertFileStream stream;
    stream.hasBitsync = true;
    stream.extendedPatterns = true;
    ASSERT_TRUE(WriteBertConfig(Path("OrvaBert.Cfg"), written, stream));

    const std::string text = Text("OrvaBert.Cfg");
    // Reading back alone would not notice a key misspelled the same way by reader and writer, so
    // the text is searched too. "Theshhold" is the spelling the files use and must stay as it is,
    // or saved limits would no longer be found.
    for (const char* key :
         {"[MISC]", "Current File Name=", "[DECOM]", "InputSource=4", "Pattern=6",
          "PreModFilterSelected=7", "FmDeviationKhz=2500", "[BITSYNC]", "[HISTORY]",
          "MaxHistLines=3600", "StripDoLog=NO", "TheshholdSettingGreen=0.000002000",
          "TheshholdSettingYellow=", "[CURRENT SAMPLE]", "AvgPeriodSecs=30"}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    // The order of the sections is part of the format checked here, not just their presence.
    EXPECT_LT(text.find("[DECOM]"), text.find("[BITSYNC]"));
    EXPECT_LT(text.find("[BITSYNC]"), text.find("[HISTORY]"));

    BertFileContent read = defaults_;
    ASSERT_TRUE(ReadBertConfig(Path("OrvaBert.Cfg"), read, stream));
    EXPECT_EQ(read.currentFile, written.currentFile);
    EXPECT_EQ(read.bert.InputSource, 4u);
    EXPECT_EQ(read.bert.OutputCode, 18u);
    EXPECT_EQ(read.bert.DataPolarityNormal, 0);
    EXPECT_EQ(read.bert.Pattern15Bit, 0u);
    EXPECT_EQ(read.bert.PatternIndex, 6u);
    EXPECT_EQ(read.bert.KnownErrorMode, 1);
    EXPECT_EQ(read.bert.BitRate, 2'000'000u);
    // The limits are compared exactly, so the text has to carry enough digits to give the same
    // double again.
    EXPECT_EQ(read.bert.GreenThreshold, 2e-6);
    EXPECT_EQ(read.bert.YellowThreshold, 3e-3);
    EXPECT_EQ(read.bert.AvgPeriodSecs, 30);
    EXPECT_EQ(read.premodFilter, 7);
    EXPECT_EQ(read.deviation, 2500);
    EXPECT_EQ(read.bitsync.Model, 4u);
    EXPECT_EQ(read.bitsync.InputCode, 5u);
    EXPECT_EQ(read.bitsync.LoopBandwidth, 3);
    EXPECT_EQ(read.maxHistLines, 3600);
    EXPECT_EQ(read.maxStripValue, 1e-2);
    EXPECT_EQ(read.minStripValue, 1e-9);
    EXPECT_FALSE(read.stripDoLog);
    EXPECT_TRUE(read.stripYMinTop);
}

// Every value a file holds, as the window keeps it.
auto Kept(const BertFileContent& c) {
    const setup::BertSettings& b = c.bert;
    // The tuple lets one comparison cover all these values, the doubles exactly. The bitsync
    // record is not in it; the test that uses this compares that one by its bytes.
    return std::make_tuple(c.currentFile, b.InputSource, b.OutputCode, b.DataPolarityNormal,
                           b.ClockPolarityNormal, b.Pattern15Bit, b.PatternIndex, b.KnownErrorMode,
                           b.BitRate, c.premodFilter, c.deviation, c.maxHistLines, c.maxStripValue,
                           c.minStripValue, c.stripDoLog, c.stripYMinTop, b.GreenThreshold,
                           b.YellowThreshold, b.AvgPeriodSecs);
}

// What the window takes from a file it writes so that it reads back the
// same, whatever the window held before: Recall of a file the window saved
// does not depend on the window's state.
TEST_F(BertSettingsFileTest, WhatIsReadIsWrittenSoThatItReadsBackTheSame) {
    BertFileStream stream;
    stream.hasBitsync = true;
    stream.extendedPatterns = true;
    stream.premodFilterCount = 8;
    // Some of these limits change on reading: 0.3 and 0.3 become 0.3 and 0.5, 0.5 and 0.5 become
    // 0.25 and 0.5, and 0.4 with 2.5e-7 is swapped. What is written must be the changed pair,
    // which a second read leaves alone. The long fractions check the digits: with nine decimals
    // 0.000000000123456789 would be written as zero.
    const char* files[] = {
        "",
        "[HISTORY]\r\nMaxStripValue=0.5\r\nMinStripValue=0.5\r\n",
        "[HISTORY]\r\nTheshholdSettingGreen=0.3\r\nTheshholdSettingYellow=0.3\r\n",
        "[HISTORY]\r\nTheshholdSettingGreen=0.5\r\nTheshholdSettingYellow=0.5\r\n",
        "[HISTORY]\r\nMaxStripValue=0\r\nMinStripValue=0\r\nTheshholdSettingGreen=0\r\n"
        "TheshholdSettingYellow=0\r\n",
        "[HISTORY]\r\nTheshholdSettingGreen=1e-10\r\nMinStripValue=1E-10\r\n",
        "[HISTORY]\r\nTheshholdSettingGreen=0.000000000123456789\r\n"
        "TheshholdSettingYellow=0.1234567890123\r\nMaxStripValue=0.333333333333333333\r\n",
        "[HISTORY]\r\nTheshholdSettingGreen=0.4\r\nTheshholdSettingYellow=2.5e-7\r\n",
        "[MISC]\r\nCurrent File Name=/srv/LINK_A.OrvaBert\r\n[DECOM]\r\nInputSource=4\r\n"
        "OutputCode=18\r\nDataPolarityNormal=NO\r\nClockPolarityNormal=NO\r\nPattern15Bit=NO\r\n"
        "Pattern=6\r\nKnownErrorMode=YES\r\nBitRate=33000000\r\nPreModFilterSelected=7\r\n"
        "FmDeviationKhz=6000\r\n[HISTORY]\r\nMaxHistLines=86400\r\nStripDoLog=NO\r\n"
        "StripYMinTop=YES\r\n[CURRENT SAMPLE]\r\nAvgPeriodSecs=60\r\n",
    };
    // What the window holds before each read: none of the values above.
    BertFileContent others = defaults_;
    // Every value here has to be one the reader accepts. A refused one would leave a default in
    // place, and a key missing from the written file could then go unnoticed.
    ASSERT_TRUE(ReadBertConfig(
        Write("Others.Cfg",
              "[MISC]\r\nCurrent File Name=/srv/OTHER.OrvaBert\r\n[DECOM]\r\nInputSource=2\r\n"
              "OutputCode=7\r\nDataPolarityNormal=NO\r\nPattern15Bit=NO\r\nPattern=3\r\n"
              "KnownErrorMode=YES\r\nBitRate=77000\r\nPreModFilterSelected=5\r\n"
              "FmDeviationKhz=4000\r\n[HISTORY]\r\nMaxHistLines=300\r\nMaxStripValue=0.125\r\n"
              "MinStripValue=0.0625\r\nStripDoLog=NO\r\nStripYMinTop=YES\r\n"
              "TheshholdSettingGreen=0.01\r\nTheshholdSettingYellow=0.02\r\n"
              "[CURRENT SAMPLE]\r\nAvgPeriodSecs=5\r\n"),
        others, stream));
    // The bitsync record is made different as well. The defaults go first, as they would overwrite
    // the loop bandwidth.
    setup::SetBitsyncSetupDefaults(2, others.bitsync);
    others.bitsync.LoopBandwidth = 5;

    for (const char* text : files) {
        SCOPED_TRACE(text);
        BertFileContent first = defaults_;
        // These two differ from the 5 and 4000 held in the other content, so for a file without
        // these keys the second read can only match if the writer put them out.
        first.premodFilter = 3;
        first.deviation = 1500;
        ASSERT_TRUE(ReadBertConfig(Write("In.Cfg", text), first, stream));
        ASSERT_TRUE(WriteBertConfig(Path("Out.Cfg"), first, stream));
        // The second read starts from the other content, not from the defaults. The empty file is
        // the strictest case: every value must still be written, even an empty current file name,
        // to replace what is held here.
        BertFileContent second = others;
        ASSERT_TRUE(ReadBertConfig(Path("Out.Cfg"), second, stream));
        EXPECT_EQ(Kept(second), Kept(first)) << Text("Out.Cfg");
        // A byte comparison covers every field of the record without naming them, including any
        // padding, so both records must agree there too.
        EXPECT_EQ(std::memcmp(&second.bitsync, &first.bitsync, sizeof first.bitsync), 0);
    }
}

// A missing file is reported by false, yet the current file name is still emptied, so the caller
// cannot go on using a name no file confirmed. RecallBertFile differs: when it fails, the name
// stays too.
TEST_F(BertSettingsFileTest, AMissingFileEmptiesTheNameAndKeepsEverythingElse) {
    BertFileContent content = defaults_;
    content.currentFile = "somewhere";
    content.bert.BitRate = 5000;
    EXPECT_FALSE(ReadBertConfig(Path("Missing.Cfg"), content, {}));
    EXPECT_EQ(content.currentFile, "");
    EXPECT_EQ(content.bert.BitRate, 5000u);
}

TEST_F(BertSettingsFileTest, PatternComesFromPattern15BitUnlessTheCardHasExtendedPatterns) {
    // The two keys contradict each other on purpose, so the result shows which one was used: index
    // 0 comes from Pattern15Bit=NO and index 5 from Pattern=5.
    const std::string path = Write("P.Cfg", "[DECOM]\r\nPattern15Bit=NO\r\nPattern=5\r\n");
    BertFileContent plain = defaults_;
    ASSERT_TRUE(ReadBertConfig(path, plain, {}));
    EXPECT_EQ(plain.bert.PatternIndex, 0u) << "\"Pattern\" is ignored";
    EXPECT_EQ(plain.bert.Pattern15Bit, 0u);
    BertFileStream extended;
    extended.extendedPatterns = true;
    BertFileContent rich = defaults_;
    ASSERT_TRUE(ReadBertConfig(path, rich, extended));
    EXPECT_EQ(rich.bert.PatternIndex, 5u);
}

TEST_F(BertSettingsFileTest, HostileValuesKeepWhatTheyWouldReplace) {
    BertFileStream stream;
    stream.extendedPatterns = true;
    // With eight filters the highest number is 7, so the 8 in the table is the first one refused.
    stream.premodFilterCount = 8;
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Many of these lie just past a limit: output code 18, pattern 6 and a bit rate of 33000000
    // are accepted in the tests above, one more is not. Others would wrap in a conversion, such as
    // -1 becoming 4294967295 when unsigned. MaxHistLines=100 and AvgPeriodSecs=3 are small
    // positive numbers and are refused too, so a check for positive and not too large is not
    // enough for these keys.
    const Case cases[] = {
        {"DECOM", "InputSource", "6"},
        {"DECOM", "InputSource", "-1"},
        {"DECOM", "OutputCode", "19"},
        {"DECOM", "OutputCode", "4294967295"},
        {"DECOM", "Pattern", "7"},
        {"DECOM", "Pattern", "-2147483648"},
        {"DECOM", "BitRate", "9"},
        {"DECOM", "BitRate", "33000001"},
        {"DECOM", "BitRate", "-1"},
        {"DECOM", "PreModFilterSelected", "8"},
        {"DECOM", "FmDeviationKhz", "100000"},
        {"DECOM", "FmDeviationKhz", "-5"},
        {"HISTORY", "MaxHistLines", "0"},
        {"HISTORY", "MaxHistLines", "-120"},
        {"HISTORY", "MaxHistLines", "2147483647"},
        {"HISTORY", "MaxHistLines", "100"},
        {"HISTORY", "MaxStripValue", "0.6"},
        {"HISTORY", "MinStripValue", "-1"},
        {"HISTORY", "TheshholdSettingGreen", "1e400"},
        {"HISTORY", "TheshholdSettingYellow", "nan"},
        {"CURRENT SAMPLE", "AvgPeriodSecs", "0"},
        {"CURRENT SAMPLE", "AvgPeriodSecs", "61"},
        {"CURRENT SAMPLE", "AvgPeriodSecs", "-60"},
        {"CURRENT SAMPLE", "AvgPeriodSecs", "3"},
    };
    for (const Case& c : cases) {
        const std::string path =
            Write("H.Cfg", std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        BertFileContent content = defaults_;
        // Values set by hand make it visible if a refused number were stored as zero or replaced
        // by a default instead of leaving the old value.
        content.premodFilter = 3;
        content.deviation = 1500;
        // A refused value does not make the read fail: the file was read, and only that key is
        // passed over.
        ASSERT_TRUE(ReadBertConfig(path, content, stream));
        const setup::BertSettings& b = content.bert;
        const std::string what = std::string(c.key) + "=" + c.value;
        // All fields are checked for every case, so a bad value can neither land in its own field
        // nor disturb another one, for example by setting off a swap of the limits.
        EXPECT_EQ(b.InputSource, defaults_.bert.InputSource) << what;
        EXPECT_EQ(b.OutputCode, defaults_.bert.OutputCode) << what;
        EXPECT_EQ(b.PatternIndex, defaults_.bert.PatternIndex) << what;
        EXPECT_EQ(b.BitRate, defaults_.bert.BitRate) << what;
        EXPECT_EQ(content.premodFilter, 3) << what;
        EXPECT_EQ(content.deviation, 1500) << what;
        EXPECT_EQ(content.maxHistLines, defaults_.maxHistLines) << what;
        EXPECT_EQ(content.maxStripValue, defaults_.maxStripValue) << what;
        EXPECT_EQ(content.minStripValue, defaults_.minStripValue) << what;
        EXPECT_EQ(b.GreenThreshold, defaults_.bert.GreenThreshold) << what;
        EXPECT_EQ(b.YellowThreshold, defaults_.bert.YellowThreshold) << what;
        EXPECT_EQ(b.AvgPeriodSecs, defaults_.bert.AvgPeriodSecs) << what;
    }
}

TEST_F(BertSettingsFileTest, OnlyANamedBertFileIsTakenAsTheCurrentFile) {
    // The window writes its current file at every close: a name another
    // program or a damaged file put there must not make it write elsewhere.
    struct Case {
        const char* name;
        bool taken;
    };
    // The name must end in the BERT extension, in any letter case, with something in front of it:
    // "link_b.ORVABERT" passes, ".OrvaBert" does not. The extension has to be the last one, so
    // "LINK_A.OrvaBert.Opt" is refused. Folders may be written with either kind of slash.
    const Case cases[] = {
        {"C:\\ORVA\\USER\\SERVERFILES\\DDBASE\\LINK_A.OrvaBert", true},
        {"/srv/orva/USER/SERVERFILES/DDBASE/link_b.ORVABERT", true},
        {"/home/operator/.profile", false},
        {"C:\\ORVA\\SYSTEM\\OPTIONS\\Server8xOptions.Opt", false},
        {"LINK_A.OrvaBert.Opt", false},
        {".OrvaBert", false},
    };
    for (const Case& c : cases) {
        const std::string path =
            Write("C.Cfg", std::string("[MISC]\r\nCurrent File Name=") + c.name + "\r\n");
        BertFileContent content = defaults_;
        // This name would itself be accepted, so an empty result proves that a refused name clears
        // the old one instead of leaving it in use.
        content.currentFile = "before.OrvaBert";
        ASSERT_TRUE(ReadBertConfig(path, content, {}));
        EXPECT_EQ(content.currentFile, c.taken ? c.name : "") << c.name;
    }
}

TEST_F(BertSettingsFileTest, ANegativeFilterReadsAsZeroAndLimitsAreNormalised) {
    const std::string path = Write(
        "N.Cfg",
        "[DECOM]\r\nPreModFilterSelected=-4\r\n[HISTORY]\r\nMaxStripValue=0\r\nMinStripValue=0\r\n"
        "TheshholdSettingGreen=0.001\r\nTheshholdSettingYellow=0.000001\r\n");
    BertFileContent content = defaults_;
    // The filter starts at 3, so a result of 0 shows that a negative number is brought up to zero,
    // while one too high keeps the old value.
    content.premodFilter = 3;
    ASSERT_TRUE(ReadBertConfig(path, content, {}));
    EXPECT_EQ(content.premodFilter, 0);
    EXPECT_EQ(content.minStripValue, 0.0);
    // Two zero strip limits would leave the chart without a range, so the upper one becomes 1e-5.
    // The thresholds below were only in reverse order and are swapped.
    EXPECT_EQ(content.maxStripValue, 1e-5);
    EXPECT_EQ(content.bert.GreenThreshold, 1e-6);
    EXPECT_EQ(content.bert.YellowThreshold, 1e-3);
    EXPECT_EQ(content.currentFile, "") << "no \"Current File Name\"";
}

TEST_F(BertSettingsFileTest, AFailedRecallChangesNothingAndARecallNamesTheFile) {
    BertFileContent content = defaults_;
    content.currentFile = Path("LINK_A.OrvaBert");
    content.bert.BitRate = 5000;
    // A recall must be all or nothing: when the file is missing, the window goes on with the name
    // and settings it had.
    EXPECT_FALSE(RecallBertFile(Path("Gone.OrvaBert"), content, {}));
    EXPECT_EQ(content.currentFile, Path("LINK_A.OrvaBert"));
    EXPECT_EQ(content.bert.BitRate, 5000u);

    // The file carries another name inside, as a copied or renamed one would. After a recall the
    // current file is the path it was read from, so a later save goes back to that file and not to
    // "elsewhere".
    const std::string other = Write(
        "LINK_B.OrvaBert", "[MISC]\r\nCurrent File Name=elsewhere\r\n[DECOM]\r\nBitRate=20000\r\n");
    ASSERT_TRUE(RecallBertFile(other, content, {}));
    EXPECT_EQ(content.currentFile, other);
    EXPECT_EQ(content.bert.BitRate, 20000u);
}

}  // namespace
}  // namespace screens::bert
