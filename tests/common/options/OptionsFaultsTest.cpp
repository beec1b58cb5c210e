#include <filesystem>
#include <random>
#include <string>

#include "OptionsFixture.h"
#include "support/NonRegularFiles.h"

namespace common::options {
namespace {

namespace fs = std::filesystem;
using test::OptionsTest;

// The client's AV folder is saved where it is read, and a file saved by the
// older rule (in CLIENT COLORS) still gives it; the saved place wins.
TEST_F(OptionsTest, ClientAvFolderIsReadWhereItIsSaved) {
    MakeFolder("AV/OLD");
    MakeFolder("AV/NEW");
    WriteOptions("[CLIENT COLORS]\r\nClientAvRootDir=\\AV\\OLD\\\r\n");
    {
        serveroptionclass options(false);
        EXPECT_EQ(options.OptionsRecord.ClientAvRootDir, "\\AV\\OLD\\");
        options.OptionsRecord.ClientAvRootDir = "\\AV\\NEW\\";
    }
    serveroptionclass options(false);
    EXPECT_EQ(options.OptionsRecord.ClientAvRootDir, "\\AV\\NEW\\");
}

// A root without the options folder (a first start) still keeps its
// options: the folder is made.
TEST_F(OptionsTest, SaveMakesAMissingOptionsFolder) {
    fs::remove_all(Path("SYSTEM/OPTIONS"));
    {
        serveroptionclass options(true);
        options.OptionsRecord.RxStatusSampleRateHz = 25;
    }
    serveroptionclass options(true);
    EXPECT_EQ(options.OptionsRecord.RxStatusSampleRateHz, 25);
}

// A save that cannot write says so in the log, with the file and the reason,
// and loses nothing: the file and its backup both hold the previous options.
TEST_F(OptionsTest, FailedSaveIsLoggedAndKeepsTheFileAndItsBackup) {
    OpenLog();
    const std::string before = "[OPERATIONS]\r\nRxStatusSampleRateHz=20\r\n";
    WriteOptions(before);
    serveroptionclass options(true);
    options.OptionsRecord.RxStatusSampleRateHz = 30;
    fs::permissions(Path(kFile), fs::perms::owner_read);

    EXPECT_FALSE(options.SaveOptions(options.OptionsRecord));
    EXPECT_NE(LogText().find("COULD NOT SAVE OPTIONS TO " + options.FileName +
                             ": the file is read-only\r\n"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(ReadFile(kFile), before);
    EXPECT_EQ(ReadFile(std::string(kFile) + ".BAK"), before);

    fs::permissions(Path(kFile), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(options.SaveOptions(options.OptionsRecord));
    EXPECT_EQ(ReadFile(std::string(kFile) + ".BAK"), before);
}

// An options file that is no regular file is neither read nor replaced: the
// save answers false promptly and logs why, and leaves no backup or
// temporary file beside it.
TEST_F(OptionsTest, SaveOverWhatIsNoRegularFileFailsPromptly) {
    OpenLog();
    for (const test::NonRegularFile& special : test::kNonRegularFiles) {
        SCOPED_TRACE(special.what);
        fs::remove_all(Path("SYSTEM/OPTIONS"));
        MakeFolder("SYSTEM/OPTIONS");
        ASSERT_TRUE(special.make(Path(kFile)));
        bool saved = true;
        EXPECT_TRUE(test::ReturnsInTime(Path(kFile), [&] {
            serveroptionclass options(false);
            saved = options.SaveOptions(options.OptionsRecord);
        }));
        EXPECT_FALSE(saved);
        EXPECT_EQ(
            std::distance(fs::directory_iterator(Path("SYSTEM/OPTIONS")), fs::directory_iterator()),
            1);
    }
    EXPECT_NE(LogText().find("COULD NOT SAVE OPTIONS TO " + Path(kFile) + ": not a regular file"),
              std::string::npos)
        << LogText();
}

// Damaged or hostile entries: each keeps the value the record had and the
// read goes on to the keys after it. A value that cannot be read at all is
// logged, once for each key however often it is met.
TEST_F(OptionsTest, HostileEntriesKeepTheLastGoodValue) {
    const struct {
        const char* name;
        std::string lines;  // inside [OPERATIONS]
    } cases[] = {
        {"int with junk", "RxStatusSampleRateHz=12abc\r\n"},
        {"int with a trailing blank inside quotes", "RxStatusSampleRateHz=\"12 \"\r\n"},
        {"colour in hexadecimal", "UserClassificationColorAry5=0x00FF8040\r\n"},
        {"mask with junk", "ServerCpuUsageInfo_ProcessorAffinityMask=0000000G\r\n"},
        {"double beyond its range", "ClientDacMaxRefVoltage=1e999\r\n"},
        {"double that is no number", "ClientDacMaxRefVoltage=nan\r\n"},
        {"line without =", "RxStatusSampleRateHz 40\r\n"},
        {"binary bytes in a text", std::string("ArkFilePrefix=ab\x01", 17) + "cd\r\n"},
        {"binary bytes in a number", std::string("RxStatusSampleRateHz=4\0", 23) + "0\r\n"},
        {"duplicated key: the first counts",
         "RxRssiStripSamples=700\r\nRxRssiStripSamples=800\r\n"},
        {"duplicated section: the first counts",
         "RxRssiStripSamples=700\r\n[OPERATIONS]\r\nRxRssiStripSamples=800\r\n"},
    };
    OpenLog();
    serveroptionclass options(true);
    OptionsRecord good{};
    options.SetOptionsDefaults(good);
    good.ArkFilePrefix = "RUN";
    good.RxStatusSampleRateHz = 15;
    good.ServerCpuUsageInfo.ProcessorAffinityMask = 0x3;
    good.ClientDacMaxRefVoltage = 3.5;
    serveroptionclass::CopyServerColorsToClient(good);  // as every read leaves it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOptions("[OPERATIONS]\r\n" + c.lines + "RxRssiStripSamples=700\r\n" +
                     "[MORLAN OPTIONS]\r\nLineHeaderType=3\r\n");
        OptionsRecord record = good;
        options.ReadOptions(record);
        EXPECT_EQ(record.RxRssiStripSamples, 700);
        EXPECT_EQ(record.Morlan.LineHeaderType, 3);  // the read went on
        record.RxRssiStripSamples = good.RxRssiStripSamples;
        record.Morlan.LineHeaderType = good.Morlan.LineHeaderType;
        ExpectSameKeys(good, record);
    }
    const std::string log = LogText();
    const std::string line = "[OPERATIONS] RxStatusSampleRateHz NOT TAKEN (not a number), KEPT 15";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
    for (const char* key :
         {"UserClassificationColorAry5", "ServerCpuUsageInfo_ProcessorAffinityMask",
          "ClientDacMaxRefVoltage", "ArkFilePrefix"}) {
        EXPECT_NE(log.find(std::string("[OPERATIONS] ") + key + " NOT TAKEN"), std::string::npos)
            << key;
    }
    options.OptionsRecord = good;
}

// What the keys' own rules keep is no fault: a start on the saved defaults
// (empty input names, folders not made yet) reports nothing.
TEST_F(OptionsTest, ReadingSavedDefaultsReportsNothing) {
    OpenLog();
    {
        serveroptionclass options(false);
        ASSERT_TRUE(options.SaveOptions(options.OptionsRecord));
    }
    serveroptionclass server(true);
    ASSERT_TRUE(server.SaveOptions(server.OptionsRecord));
    serveroptionclass client(false);
    client.ReadOptions(client.OptionsRecord);
    EXPECT_EQ(LogText().find("NOT TAKEN"), std::string::npos) << LogText();
}

// Writer and reader agree on the longest text: 1,023 characters are saved and
// read back whole; a longer text is not saved (the reader would cut it) and
// the log says so.
TEST_F(OptionsTest, TextsUpToTheReadLimitSurviveASave) {
    OpenLog();
    const std::string longest(1023, 'L');
    {
        serveroptionclass options(true);
        options.OptionsRecord.ArkFilePrefix = longest;
        options.OptionsRecord.ServerUserNetVideoAppExeOptionsStr = "kept";
        ASSERT_TRUE(options.SaveOptions(options.OptionsRecord));
        options.OptionsRecord.ServerUserNetVideoAppExeOptionsStr = longest + "L";
        EXPECT_TRUE(options.SaveOptions(options.OptionsRecord));
        options.OptionsRecord.ServerUserNetVideoAppExeOptionsStr = "kept";
    }
    serveroptionclass options(true);
    EXPECT_EQ(options.OptionsRecord.ArkFilePrefix, longest);
    EXPECT_EQ(options.OptionsRecord.ServerUserNetVideoAppExeOptionsStr, "kept");
    EXPECT_NE(LogText().find("[OPERATIONS] ServerUserNetVideoAppExeOptionsStr NOT SAVED"),
              std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("NOT TAKEN"), std::string::npos) << LogText();
}

// Random and cut-short files: the read never fails, and what it leaves in the
// record keeps the rules every reader relies on.
TEST_F(OptionsTest, RandomAndTruncatedFilesReadSafely) {
    serveroptionclass options(true);
    OptionsRecord defaults{};
    options.SetOptionsDefaults(defaults);
    options.OptionsRecord.FKeyAry[1] = 9;
    options.OptionsRecord.HardwareSimulationCounts[3] = 5;
    ASSERT_TRUE(options.SaveOptions(options.OptionsRecord));
    const std::string saved = ReadFile(kFile);

    std::mt19937 random(20261212);
    const char noise[] = {'\0', '\r', '\n', '[', ']', '=', ';', '\x01', '\x7F', '\xFF', '-', '9'};
    for (int round = 0; round < 150; ++round) {
        std::string text = saved.substr(0, random() % (saved.size() + 1));
        const int edits = static_cast<int>(random() % 40);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text[at] = noise[random() % sizeof(noise)];
                    break;
                case 1:
                    text.insert(at, std::string(random() % 2000, noise[random() % sizeof(noise)]));
                    break;
                default:
                    text.insert(at, text.substr(random() % text.size(), random() % 300));
                    break;
            }
        }
        const std::string name = "SYSTEM/OPTIONS/F" + std::to_string(round) + ".Opt";
        WriteFile(name, text);
        AgeFile(name);
        options.FileName = Path(name);
        OptionsRecord record = defaults;
        options.ReadOptions(record);

        for (const std::int32_t count : record.HardwareSimulationCounts) {
            EXPECT_TRUE(count >= 1 && count <= 8) << round;
        }
        EXPECT_GT(record.DiskSpaceThresholdMBytes, 0);
        EXPECT_EQ(record.ArkJulianIsSystem, !record.ArkJulianIsLocal);
        for (const OptionKey& key : OptionKeys()) {
            if (key.form != OptionForm::Text) continue;
            const std::string& value = OptionField<std::string>(record, key);
            EXPECT_LE(value.size(), 1023u);
            for (const char c : value) {
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << key.key;
            }
        }
    }
    options.FileName = Path(kFile);
}

}  // namespace
}  // namespace common::options
