#include <filesystem>
#include <random>
#include <string>

#include "OptionsFixture.h"
#include "support/SpecialFiles.h"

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
    for (const test::SpecialFile& special : test::kSpecialFiles) {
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
// read goes on to the keys after it.
TEST_F(OptionsTest, HostileEntriesKeepTheLastGoodValue) {
    const std::string longText(5000, 'x');
    const struct {
        const char* name;
        std::string lines;  // inside [OPERATIONS]
    } cases[] = {
        {"value longer than the read limit", "ArkFilePrefix=" + longText + "\r\n"},
        {"int beyond 32 bits", "RxStatusSampleRateHz=99999999999\r\n"},
        {"int with junk", "RxStatusSampleRateHz=12abc\r\n"},
        {"empty number", "RxStatusSampleRateHz=\r\n"},
        {"function key beyond its names", "FKeyAry_2=11\r\n"},
        {"negative mask", "ServerCpuUsageInfo_ProcessorAffinityMask=-1\r\n"},
        {"mask beyond 32 bits", "ServerCpuUsageInfo_ProcessorAffinityMask=1FFFFFFFF\r\n"},
        {"double beyond its range", "ClientDacMaxRefVoltage=1e999\r\n"},
        {"double that is no number", "ClientDacMaxRefVoltage=nan\r\n"},
        {"line without =", "RxStatusSampleRateHz 40\r\n"},
        {"binary bytes in a text", std::string("ArkFilePrefix=ab\x01", 17) + "cd\r\n"},
        {"binary bytes in a number", std::string("RxStatusSampleRateHz=4\0", 23) + "0\r\n"},
        {"binary bytes in a flag", "AutoIncRunNumber=NO\x02\r\n"},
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
    good.FKeyAry[2] = 4;
    good.ServerCpuUsageInfo.ProcessorAffinityMask = 0x3;
    good.ClientDacMaxRefVoltage = 3.5;
    serveroptionclass::CopyServerColorsToClient(good);  // as every read leaves it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // (A missing function key reads 0: this one is there unless the case has it.)
        const bool hasFKey = c.lines.find("FKeyAry_2") != std::string::npos;
        WriteOptions("[OPERATIONS]\r\n" + std::string(hasFKey ? "" : "FKeyAry_2=4\r\n") + c.lines +
                     "RxRssiStripSamples=700\r\n" + "[MORLAN OPTIONS]\r\nLineHeaderType=3\r\n");
        OptionsRecord record = good;
        options.ReadOptions(record);
        EXPECT_EQ(record.RxRssiStripSamples, 700);
        EXPECT_EQ(record.Morlan.LineHeaderType, 3);  // the read went on
        record.RxRssiStripSamples = good.RxRssiStripSamples;
        record.Morlan.LineHeaderType = good.Morlan.LineHeaderType;
        ExpectSameKeys(good, record);
    }
    EXPECT_NE(LogText().find("[OPERATIONS] FKeyAry_2 NOT TAKEN (out of range), KEPT 4"),
              std::string::npos);
    options.OptionsRecord = good;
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

        for (const std::int32_t key : record.FKeyAry) {
            EXPECT_TRUE(key >= 0 && key <= 10) << round;
        }
        for (const std::int32_t count : record.HardwareSimulationCounts) {
            EXPECT_TRUE(count >= 1 && count <= 8) << round;
        }
        EXPECT_GT(record.DiskSpaceThresholdMBytes, 0);
        EXPECT_EQ(record.ArkJulianIsSystem, !record.ArkJulianIsLocal);
        for (const OptionKey& key : OptionKeys()) {
            if (key.form != OptionForm::Text) continue;
            const std::string& value = OptionField<std::string>(record, key);
            EXPECT_LT(value.size(), 1023u);
            for (const char c : value) {
                EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t') << key.key;
            }
        }
    }
    options.FileName = Path(kFile);
}

}  // namespace
}  // namespace common::options
