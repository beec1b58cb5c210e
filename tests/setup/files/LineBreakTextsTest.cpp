// Texts with a line break (a lone CR the INI reader keeps inside a value, any
// byte of the record form's pattern texts and wave names) cannot stand in the
// INI-style files. The readers refuse them where they enter, and a writer
// that meets one writes nothing and says so, never answering true with a key
// left out.
#include <functional>
#include <string>

#include "SetupFilesFixture.h"
#include "setup/RecordText.h"
#include "setup/files/AsciiSetupFile.h"
#include "setup/files/BitsyncSettingsSection.h"
#include "setup/files/SetupRecordFile.h"
#include "setup/files/UserWaveFile.h"

namespace test {
namespace {

using setup::StreamSetup;

class LineBreakTextsTest : public SetupFilesTest {};

TEST_F(LineBreakTextsTest, WritersRefuseTheWholeFileAndSaySo) {
    struct Case {
        const char* what;
        const char* file;
        const char* refusedKey;
        std::function<bool(const std::string&)> write;
    };
    const Case cases[] = {
        {"setup export, URC pattern", "S.AOV", "[DecomSetup_] UrcFsp",
         [](const std::string& name) {
             auto setup = DefaultSetup();
             setup::SetRecordText(setup->decom.UrcFsp, "FE6B\r2840");
             return setup::WriteAsciiSetupFile(false, name, {}, *setup);
         }},
        {"setup export, wave name", "S.AOV", "[SimDynamicUserDefWords_] UserDef_1",
         [](const std::string& name) {
             auto setup = DefaultSetup();
             setup->waveNames[1] = "A\nB.ORVNSimUserWave";
             return setup::WriteAsciiSetupFile(false, name, {}, *setup);
         }},
        {"wave file, label", "W.ORVNSimUserWave", "[UserDef Wave Info Common Area] Name",
         [](const std::string& name) {
             setup::UserDefWaveRecord wave{};
             std::strcpy(wave.Name, "Ramp\nup");
             return setup::WriteUserDefWaveFile(name, wave);
         }},
        {"bit-sync settings, section", "BERT.INI", "[Bitsync\rA] Model",
         [](const std::string& name) {
             setup::BitsyncSetupRecord record{};
             return setup::WriteBitsyncSettings(name, "Bitsync\rA", record);
         }},
    };
    const std::string before = "[Kept]\r\nOld=1\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(c.file), before);
        EXPECT_FALSE(c.write(Path(c.file)));
        EXPECT_EQ(Bytes(Path(c.file)), before);
        EXPECT_NE(LogText().find("NOT SAVED " + Path(c.file) + ": " + c.refusedKey),
                  std::string::npos)
            << LogText();
    }
}

// An INI-style import keeps the field it cannot take and names the key; what
// it leaves exports and imports again unchanged.
TEST_F(LineBreakTextsTest, IniImportsRefuseALoneCarriageReturn) {
    const std::string name = Path("S.AOV");
    auto written = DefaultSetup();
    ASSERT_TRUE(setup::WriteAsciiSetupFile(false, name, {}, *written));
    std::string text = Bytes(name);
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("UrcFsp=" + std::string(setup::RecordText(written->decom.UrcFsp)) + "\r\n",
            "UrcFsp=FE6B\r2840\r\n");
    replace("UserDef_1=\r\n", "UserDef_1=A\rB\r\n");
    WriteBytes(name, text);

    auto read = DefaultSetup();
    setup::SetRecordText(read->decom.UrcFsp, "1234");
    read->waveNames[1] = "KEPT.ORVNSimUserWave";
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, name, *read));
    EXPECT_EQ(setup::RecordText(read->decom.UrcFsp), "1234");
    EXPECT_EQ(read->waveNames[1], "KEPT.ORVNSimUserWave");
    for (const char* key : {"[DecomSetup_] UrcFsp", "[SimDynamicUserDefWords_] UserDef_1"}) {
        EXPECT_NE(LogText().find(name + " " + key + ": line break in the text, not taken"),
                  std::string::npos)
            << key;
    }

    ASSERT_TRUE(setup::WriteAsciiSetupFile(false, Path("AGAIN.AOV"), {}, *read));
    auto again = DefaultSetup();
    ASSERT_TRUE(setup::ReadAsciiSetupFile(false, Path("AGAIN.AOV"), *again));
    EXPECT_EQ(setup::RecordText(again->decom.UrcFsp), "1234");
    EXPECT_EQ(again->waveNames, read->waveNames);

    WriteBytes(Path("W.ORVNSimUserWave"), "[UserDef Wave Info Common Area]\nName=Ramp\rup\n");
    setup::UserDefWaveRecord wave{};
    ASSERT_TRUE(setup::ReadUserDefWaveFile(Path("W.ORVNSimUserWave"), wave));
    EXPECT_EQ(setup::RecordText(wave.Name), "");
}

// The record form: a pattern text with a line break is a refused record (the
// load fails, the stream keeps its setup); a wave name with one is a damaged
// block (the name stays, the warning says so).
TEST_F(LineBreakTextsTest, RecordFormRefusesPatternsAndWaveNamesWithLineBreaks) {
    const std::string name = Path("S.BOV");
    auto pattern = DefaultSetup();
    setup::SetRecordText(pattern->decom.UrcFsp, "FE6B\r2840");
    ASSERT_TRUE(setup::WriteSetupFile(name, {}, *pattern));
    auto read = ChangedSetup();
    EXPECT_FALSE(setup::ReadSetupFile(name, *read));
    EXPECT_TRUE(SameBytes(&read->decom, &ChangedSetup()->decom, sizeof(read->decom)));

    auto waves = DefaultSetup();
    waves->waveNames = {"A", "B\nC", "D", "", "E"};
    ASSERT_TRUE(setup::WriteSetupFile(name, {}, *waves));
    read = DefaultSetup();
    read->waveNames[1] = "KEPT";
    ASSERT_TRUE(setup::ReadSetupFile(name, *read));
    EXPECT_EQ(read->waveNames,
              (std::array<std::string, setup::kSimDynamicWords>{"A", "KEPT", "D", "", "E"}));
    EXPECT_NE(LogText().find("Sim UserDef Wave Setup File too old or corrupt, Not changing "
                             "userdef wave filenames"),
              std::string::npos);
}

}  // namespace
}  // namespace test
