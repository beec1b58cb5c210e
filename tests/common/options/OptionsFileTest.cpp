/*
 * Checks how the options object turns an options file into a record and back, using real files in
 * a scratch folder. Building a serveroptionclass reads the file, and destroying it saves its own
 * record in its current role, so tests write the file before building the object and close a scope
 * to force a save. Many checks walk the OptionKeys table, so a key added there is covered by the
 * round trip without a new test; the rest pin single values. The server and client roles write
 * different keys of one shared file, which is why several tests switch or compare roles.
 */
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "OptionsFixture.h"
#include "platform/AsciiCase.h"

namespace common::options {
namespace {

using test::OptionsTest;

// Every key given a valid value other than its default, as a user's file
// would hold: texts with blanks, numbers inside the key's range, negative
// colours, doubles with fractions.
OptionsRecord VariedRecord() {
    // The key's position goes into its value, so two keys that got mixed up in saving or reading
    // would show different numbers.
    OptionsRecord record{};
    int i = 0;
    for (const OptionKey& key : OptionKeys()) {
        ++i;
        const std::string n = std::to_string(i);
        switch (key.form) {
            case OptionForm::Text:
                // The three rules that look at the disk get a path, which MakeExistingTargets
                // creates before the read. The other texts hold blanks and the key's own name.
                OptionField<std::string>(record, key) =
                    key.rule == ReadRule::ExistingFolder
                        ? platform::ToRootPath("\\VARIED\\" + n + "\\")
                    : key.rule == ReadRule::ExistingFile || key.rule == ReadRule::FileOrEmpty
                        ? platform::ToRootPath("\\VARIED\\file " + n + ".dll")
                        : "value " + n + " of " + key.key;
                break;
            case OptionForm::Bool:
                // Turns the default round: a default of 0 gives true, anything else gives false.
                OptionField<bool>(record, key) = key.integerDefault == 0;
                break;
            case OptionForm::Int:
            case OptionForm::Colour: {
                const std::int64_t span = key.high - key.low + 1;
                // A small range steps to the value after the default and wraps at the top: for
                // 1..8 a default of 3 gives 1 + (3 - 1 + 1) % 8 = 4, and a default of 8 gives 1 +
                // 8 % 8 = 1. Wider ranges take a negative number, -1001 for the first key, to
                // prove that the sign survives.
                std::int64_t value =
                    span <= 64 ? key.low + (key.integerDefault - key.low + 1) % span : -1000 - i;
                // A negative number would come back as the default under this rule, so the round
                // trip needs a positive one here.
                if (key.rule == ReadRule::PositiveElseDefault) value = 1000 + i;
                OptionField<std::int32_t>(record, key) = static_cast<std::int32_t>(value);
                break;
            }
            case OptionForm::Hex:
                // The top bit is set, which puts the value above INT32_MAX; a signed conversion on
                // the way would change it.
                OptionField<std::uint32_t>(record, key) =
                    0xA5000000u + static_cast<std::uint32_t>(i);
                break;
            case OptionForm::Double:
                // A quarter is exact in binary and short in decimal, so writing it as text loses
                // nothing: the first key would get -1.25.
                OptionField<double>(record, key) = -i - 0.25;
                break;
        }
    }
    // What a read makes of any file.
    record.ArkJulianIsSystem = !record.ArkJulianIsLocal;
    // Has to follow the loop, which gave the client colours values of their own. A read replaces
    // them with the server's, so without this step the later comparison would fail on those keys.
    serveroptionclass::CopyServerColorsToClient(record);
    return record;
}

// Saved by the server, then by a client (with its optional keys), then read
// into a zeroed record: every key comes back, for the defaults and for a
// record where every value differs from its default.
TEST_F(OptionsTest, EveryKeySurvivesSaveAndRead) {
    serveroptionclass options(true);
    // Switches on the optional device file keys. A key left out of the file could not bring its
    // value back into a zeroed record.
    options.WriteAuxDeviceInputFn = options.WriteAuxNsDeviceInputFn =
        options.WriteHalvarDeviceInputFn = true;
    const OptionsRecord defaults = options.OptionsRecord;
    OptionsRecord defaultsAsRead = defaults;  // the client shows the server's colours
    serveroptionclass::CopyServerColorsToClient(defaultsAsRead);
    for (const OptionsRecord& saved : {defaultsAsRead, VariedRecord()}) {
        // Must come before the read, because keys with an existence rule drop or ignore a path
        // that is not on disk.
        MakeExistingTargets(saved);
        // Each role writes its own keys only, so it takes both saves to get the whole record into
        // the file.
        options.ServerRole = true;
        ASSERT_TRUE(options.SaveOptions(saved));
        options.ServerRole = false;
        ASSERT_TRUE(options.SaveOptions(saved));

        // Starts from zeroes in each pass, so a key that is not read back shows up as a difference
        // instead of passing on a value left from before.
        OptionsRecord read{};
        options.ReadOptions(read);
        ExpectSameKeys(saved, read);
    }
    // The object saves this record once more when it goes out of scope, so it is left holding the
    // defaults.
    options.OptionsRecord = defaults;
}

// A file written by hand: a few keys of each form, misspelt keys, per-card
// and per-stream keys, names in another case.
TEST_F(OptionsTest, HandWrittenFileReadsIntoTheRightFields) {
    // Written before the object is built, since the constructor does the reading. The blanks
    // around the first equals sign and the lower-case section and key names must make no
    // difference to the result.
    WriteOptions(
        "; written by hand\r\n"
        "[DIRS]\r\n"
        "ProjectDir = D:\\DATA\\PROJECTS\\\r\n"
        "[ARKDIROPTION]\r\n"
        "ArkToRoot=YES\r\n"
        "DiskSpaceThresholdMBytes=250\r\n"
        "[operations]\r\n"
        "LimitArchiveTimePerRun=YES\r\n"
        "AchiveTimeLimitMinutes=45\r\n"
        "ArchiveIndiviualTimestamps=YES\r\n"
        "fkeyary_3=7\r\n"
        "UserClassificationStrAry_5=VERY SECRET\r\n"
        "UserClassificationColorAry5=255\r\n"
        "ServerCpuUsageInfo_ProcessorAffinityMask=0000000F\r\n"
        "ClientDacMaxRefVoltage=2.500000000\r\n"
        "OrvaInput_2=RS-422 A\r\n"
        "[HARDWARE SIMULATION]\r\n"
        "BitSync=3\r\n"
        "[SERVER COLORS]\r\n"
        "ServerSetup DataColor=16744512\r\n"
        "[HW APP FENN STRIP COLORS]\r\n"
        "Stream 1_BertTheshholdSettingGreen=0.000010000\r\n"
        "Stream 8_BertPrnType=4\r\n"
        "Audio_Card 8_CrcWordFillValue=0000BEEF\r\n"
        "PcmDecom_Card 1_AnalScreenPosX=640\r\n"
        "[MORLAN OPTIONS]\r\n"
        "DoMorlanAsciiFormat=NO\r\n"
        "UseStringErrorSymbol=YES\r\n");
    serveroptionclass options(false);
    // A reference into the live object, so the checks below see what the constructor read without
    // a separate ReadOptions call.
    const OptionsRecord& r = options.OptionsRecord;

    EXPECT_EQ(r.ProjectDir, "D:\\DATA\\PROJECTS\\");
    EXPECT_TRUE(r.ArkToRoot);
    EXPECT_EQ(r.DiskSpaceThresholdMBytes, 250);
    EXPECT_TRUE(r.LimitArchiveTimePerRun);
    EXPECT_EQ(r.AchiveTimeLimitMinutes, 45);
    EXPECT_TRUE(r.ArchiveIndiviualTimestamps);
    // Array keys with an underscore count from 0, so the number in the name is the index itself.
    EXPECT_EQ(r.FKeyAry[3], 7);
    EXPECT_EQ(r.UserClassificationStrAry[5], "VERY SECRET");
    EXPECT_EQ(r.UserClassificationColorAry[5], 255);
    // Masks are read as hexadecimal without needing a prefix: 0000000F is 15.
    EXPECT_EQ(r.ServerCpuUsageInfo.ProcessorAffinityMask, 0xFu);
    EXPECT_EQ(r.ClientDacMaxRefVoltage, 2.5);
    EXPECT_EQ(r.OrvaInput[2], "RS-422 A");
    EXPECT_EQ(r.HardwareSimulationCounts[2], 3);  // the third kind, "BitSync"
    // The file holds colours in decimal: 16744512 is 0xFF8040.
    EXPECT_EQ(r.Colours.ServerSetup.Data, 0x00FF8040);
    // Stream and card numbers in key names count from 1, unlike the array keys above: "Stream 1"
    // is index 0 and "Stream 8" is index 7.
    EXPECT_EQ(r.BertTheshholdSettingGreen[0], 0.00001);
    EXPECT_EQ(r.BertPrnType[7], 4);
    // The first index picks the kind of card, here 13 for Audio, and the second is the card number
    // less one.
    EXPECT_EQ(r.CrcWordFillValue[13][7], 0xBEEFu);
    EXPECT_EQ(r.AnalScreenPosX[0][0], 640);
    EXPECT_FALSE(r.Morlan.DoMorlanAsciiFormat);
    EXPECT_TRUE(r.Morlan.UseStringErrorSymbol);
    EXPECT_FALSE(r.UseStringErrorSymbol);  // the OPERATIONS key of that name is another option

    // Everything else keeps its default.
    const std::set<std::string> given = {"projectdir",
                                         "arktoroot",
                                         "diskspacethresholdmbytes",
                                         "limitarchivetimeperrun",
                                         "achivetimelimitminutes",
                                         "archiveindiviualtimestamps",
                                         "fkeyary_3",
                                         "userclassificationstrary_5",
                                         "userclassificationcolorary5",
                                         "servercpuusageinfo_processoraffinitymask",
                                         "clientdacmaxrefvoltage",
                                         "orvainput_2",
                                         "bitsync",
                                         "serversetup datacolor",
                                         "stream 1_berttheshholdsettinggreen",
                                         "stream 8_bertprntype",
                                         "audio_card 8_crcwordfillvalue",
                                         "pcmdecom_card 1_analscreenposx",
                                         "domorlanasciiformat",
                                         "usestringerrorsymbol"};
    OptionsRecord defaults{};
    // Built separately from the object under test, so the sweep below compares against the
    // defaults and not against what the file produced.
    options.SetOptionsDefaults(defaults);
    serveroptionclass::CopyServerColorsToClient(defaults);  // as every read does
    for (const OptionKey& key : OptionKeys()) {
        // Names are compared in lower case, so entries of the set must be lower case too. The
        // section is not looked at: "usestringerrorsymbol" skips the key in both sections that
        // have it, which is why the OPERATIONS one is checked by hand above.
        if (given.count(platform::AsciiLowered(key.key)) != 0) continue;
        EXPECT_EQ(OptionText(key, r), OptionText(key, defaults)) << key.key;
    }
}

// The reading rules beyond "a valid value replaces the field": the profile
// readers' conversions (an empty number is 0, numbers saturate) and each
// key's own rule, each on a small file and a record that held something else
// before.
TEST_F(OptionsTest, ReadingRules) {
    // Rows below name these as "\av\server\" and "\aux.TXT". They must be found although the case
    // differs, and the field must keep the spelling of the options file.
    MakeFolder("AV/SERVER");
    WriteFile("AUX.txt", "x");
    // One row for each rule: the file text, an optional step that puts old values into the record,
    // and the check after the read. A null step makes an empty std::function, which the loop tests
    // before calling.
    const struct {
        const char* name;
        std::string file;
        std::function<void(OptionsRecord&)> before;
        std::function<void(const OptionsRecord&)> check;
    } cases[] = {
        {"threshold 0 or less, or missing, reads 10",
         "[ARKDIROPTION]\r\nDiskSpaceThresholdMBytes=0\r\n",
         [](OptionsRecord& r) { r.DiskSpaceThresholdMBytes = 77; },
         [](const OptionsRecord& r) { EXPECT_EQ(r.DiskSpaceThresholdMBytes, 10); }},
        {"missing threshold", "[ARKDIROPTION]\r\nArkToRoot=NO\r\n",
         [](OptionsRecord& r) { r.DiskSpaceThresholdMBytes = 77; },
         [](const OptionsRecord& r) { EXPECT_EQ(r.DiskSpaceThresholdMBytes, 10); }},
        {"no time limit turns the limit off", "[OPERATIONS]\r\nLimitArchiveTimePerRun=YES\r\n",
         [](OptionsRecord& r) { r.AchiveTimeLimitMinutes = 30; },
         [](const OptionsRecord& r) {
             // The file says YES, but without a minutes key the limit reads 0 and switches the
             // flag off. The 30 set beforehand must not survive.
             EXPECT_FALSE(r.LimitArchiveTimePerRun);
             EXPECT_EQ(r.AchiveTimeLimitMinutes, 0);
         }},
        {"empty input name keeps the entry",
         "[OPERATIONS]\r\nBitsyncInput_3=\r\nBitsyncInput_4=J2\r\n",
         [](OptionsRecord& r) { r.BitsyncInput[3] = "J1"; },
         [](const OptionsRecord& r) {
             // An empty text counts as no value here, unlike an empty number, which reads 0.
             EXPECT_EQ(r.BitsyncInput[3], "J1");
             EXPECT_EQ(r.BitsyncInput[4], "J2");
         }},
        {"device file that is not there empties the field",
         "[OPERATIONS]\r\nAuxDeviceInputFn=\\NOFILE.txt\r\nHalvarDeviceInputFn=\\aux.TXT\r\n",
         [](OptionsRecord& r) { r.AuxDeviceInputFn = "old"; },
         [](const OptionsRecord& r) {
             // A path to a missing file clears the old value under this rule, where the Morlan
             // keys further down keep theirs.
             EXPECT_EQ(r.AuxDeviceInputFn, "");
             EXPECT_EQ(r.HalvarDeviceInputFn, "\\aux.TXT");
         }},
        {"julian system is always the opposite of local",
         "[ARKDIROPTION]\r\nArkJulianIsSystem=NO\r\nArkJulianIsLocal=NO\r\n", nullptr,
         [](const OptionsRecord& r) {
             EXPECT_FALSE(r.ArkJulianIsLocal);
             // The file gives NO for both keys, so the value derived from the local flag has to
             // win over the one written.
             EXPECT_TRUE(r.ArkJulianIsSystem);
         }},
        {"simulation counts are clamped to 1..8",
         "[HARDWARE SIMULATION]\r\nPcmDecom=0\r\nVideo=12\r\n", nullptr,
         [](const OptionsRecord& r) {
             // 0 is raised to 1 and 12 is lowered to 8. Index 0 is PcmDecom and index 12 is Video.
             EXPECT_EQ(r.HardwareSimulationCounts[0], 1);
             EXPECT_EQ(r.HardwareSimulationCounts[12], 8);
         }},
        {"a missing function key reads 0, any other number is taken",
         "[OPERATIONS]\r\nFKeyAry_1=2\r\nFKeyAry_2=11\r\nFKeyAry_3=-1\r\n",
         [](OptionsRecord& r) { r.FKeyAry[0] = 5; },
         [](const OptionsRecord& r) {
             // Missing means 0 and not "keep", so the 5 is lost. The values 11 and -1 show that no
             // range is applied to these keys.
             EXPECT_EQ(r.FKeyAry[0], 0);
             EXPECT_EQ(r.FKeyAry[1], 2);
             EXPECT_EQ(r.FKeyAry[2], 11);
             EXPECT_EQ(r.FKeyAry[3], -1);
         }},
        {"an empty number reads 0, then the key's rule",
         "[ARKDIROPTION]\r\nDiskSpaceThresholdMBytes=\r\n"
         "[OPERATIONS]\r\nRxStatusSampleRateHz=\r\nClientDacMaxRefVoltage=\r\n"
         "ServerCpuUsageInfo_ProcessorAffinityMask=\r\n"
         "[HARDWARE SIMULATION]\r\nPcmDecom=\r\n",
         [](OptionsRecord& r) {
             // Neither 77 nor 5 is an expected result, so a field that was merely left alone would
             // fail the check.
             r.DiskSpaceThresholdMBytes = 77;
             r.HardwareSimulationCounts[0] = 5;
         },
         [](const OptionsRecord& r) {
             // The empty number becomes 0 first, and 0 is not positive, so the default of 10 is
             // used. PcmDecom goes the same way: 0, then clamped up to 1.
             EXPECT_EQ(r.DiskSpaceThresholdMBytes, 10);
             EXPECT_EQ(r.RxStatusSampleRateHz, 0);
             EXPECT_EQ(r.ClientDacMaxRefVoltage, 0.0);
             EXPECT_EQ(r.ServerCpuUsageInfo.ProcessorAffinityMask, 0u);
             EXPECT_EQ(r.HardwareSimulationCounts[0], 1);
         }},
        {"numbers beyond their type saturate, then clamp",
         "[OPERATIONS]\r\nRxStatusSampleRateHz=99999999999\r\n"
         "RxRssiStripSamples=-99999999999\r\n"
         "[HARDWARE SIMULATION]\r\nPcmDecom=99999999999\r\nVideo=-99999999999\r\n"
         "[MORLAN OPTIONS]\r\nLineHeaderType=2147483648\r\n",
         nullptr,
         [](const OptionsRecord& r) {
             // Saturating is not the same as wrapping: 2147483648, one past the largest value,
             // would wrap to INT32_MIN, yet LineHeaderType must read INT32_MAX. Clamping comes
             // second, so the huge PcmDecom count ends at 8 and the negative Video count at 1.
             EXPECT_EQ(r.RxStatusSampleRateHz, INT32_MAX);
             EXPECT_EQ(r.RxRssiStripSamples, INT32_MIN);
             EXPECT_EQ(r.HardwareSimulationCounts[0], 8);
             EXPECT_EQ(r.HardwareSimulationCounts[12], 1);
             EXPECT_EQ(r.Morlan.LineHeaderType, INT32_MAX);
         }},
        {"masks read as the unsigned reader does",
         "[OPERATIONS]\r\nServerCpuUsageInfo_ProcessorAffinityMask=-1\r\n"
         "ClientCpuUsageInfo_ProcessorAffinityMask=1FFFFFFFF\r\n"
         "[HW APP FENN STRIP COLORS]\r\nAudio_Card 8_CrcWordFillValue=0x1F\r\n",
         nullptr,
         [](const OptionsRecord& r) {
             // A minus sign is accepted and -1 gives all 32 bits set. 1FFFFFFFF needs 33 bits and
             // ends at the same maximum, and a 0x prefix is allowed: 0x1F is 31.
             EXPECT_EQ(r.ServerCpuUsageInfo.ProcessorAffinityMask, 4294967295u);
             EXPECT_EQ(r.ClientCpuUsageInfo.ProcessorAffinityMask, 4294967295u);
             EXPECT_EQ(r.CrcWordFillValue[13][7], 31u);
         }},
        {"a flag is YES exactly, anything else NO",
         "[OPERATIONS]\r\nAutoIncRunNumber=yes\r\nPellQuickReactMode=NO\x02\r\n"
         "[STARTUP]\r\nRemPageSizePos=1\r\n",
         nullptr,
         [](const OptionsRecord& r) {
             // The comparison minds case and length: "yes" and "1" are both false, and so is NO
             // with a stray control byte after it.
             EXPECT_FALSE(r.AutoIncRunNumber);
             EXPECT_FALSE(r.PellQuickReactMode);
             EXPECT_FALSE(r.RemPageSizePos);
         }},
        {"a text is taken up to the read limit",
         "[OPERATIONS]\r\nArkFilePrefix=" + std::string(1023, 'p') +
             "\r\nServerUserNetVideoAppExeOptionsStr=" + std::string(5000, 'o') + "\r\n",
         nullptr,
         [](const OptionsRecord& r) {
             // 1023 characters is the longest text that comes through whole; the 5000 characters
             // of the second key are cut to their first 1023.
             EXPECT_EQ(r.ArkFilePrefix, std::string(1023, 'p'));
             EXPECT_EQ(r.ServerUserNetVideoAppExeOptionsStr, std::string(1023, 'o'));
         }},
        {"folders are taken only when they exist",
         "[HW APP FENN STRIP COLORS]\r\nServerAvRootDir=\\av\\server\\\r\n"
         "[MORLAN OPTIONS]\r\nProcessListsDir=\\NOWHERE\\\r\nArkPbkDllFn=\\NO.dll\r\n",
         [](OptionsRecord& r) {
             // Old values that the read must leave alone, because neither the folder nor the DLL
             // named in the file exists.
             r.Morlan.ProcessListsDir = "kept";
             r.Morlan.ArkPbkDllFn = "kept too";
         },
         [](const OptionsRecord& r) {
             EXPECT_EQ(r.ServerAvRootDir, "\\av\\server\\");
             EXPECT_EQ(r.Morlan.ProcessListsDir, "kept");
             EXPECT_EQ(r.Morlan.ArkPbkDllFn, "kept too");
         }},
        {"client colours show the server's, but not the display setup's",
         "[SERVER COLORS]\r\nServerStatus LabelColor=17\r\n"
         "[CLIENT COLORS]\r\nClientStatus LabelColor=99\r\nClientDpySetup DataColor=98\r\n",
         nullptr,
         [](const OptionsRecord& r) {
             // The server's 17 replaces the 99 that the file gives for the client's status
             // colours, while the display setup keeps its own 98.
             EXPECT_EQ(r.Colours.ClientStatus.Label, 17);
             EXPECT_EQ(r.Colours.ClientDpySetup.Data, 98);
         }},
    };
    serveroptionclass options(false);
    OptionsRecord defaults{};
    options.SetOptionsDefaults(defaults);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOptions(c.file);
        // Each row starts from a fresh copy of the defaults, so nothing read for one row can reach
        // the next.
        OptionsRecord record = defaults;
        if (c.before) c.before(record);
        options.ReadOptions(record);
        c.check(record);
    }
    options.OptionsRecord = defaults;
}

// The reload reads into the live record: keys gone from the file keep what
// memory has (apart from those that set a value when missing).
TEST_F(OptionsTest, ReloadKeepsWhatTheFileNoLongerHas) {
    // Three kinds of key: one that keeps its value when it goes missing, one that falls back to 0,
    // and one that the second file changes.
    WriteOptions("[OPERATIONS]\r\nRxStatusSampleRateHz=20\r\nFKeyAry_0=3\r\nArkFilePrefix=RUN\r\n");
    serveroptionclass options(true);
    EXPECT_EQ(options.OptionsRecord.RxStatusSampleRateHz, 20);
    // Set in memory only and never in a file, so the reload has nothing to replace it with.
    options.OptionsRecord.RxRssiStripSamples = 123;
    WriteOptions("[OPERATIONS]\r\nArkFilePrefix=TEST\r\n");
    options.ReadOptions(options.OptionsRecord);
    EXPECT_EQ(options.OptionsRecord.ArkFilePrefix, "TEST");
    EXPECT_EQ(options.OptionsRecord.RxStatusSampleRateHz, 20);
    EXPECT_EQ(options.OptionsRecord.RxRssiStripSamples, 123);
    // Function keys set 0 when missing, so the 3 from the first file does not stay.
    EXPECT_EQ(options.OptionsRecord.FKeyAry[0], 0);
}

// The marker file exists exactly while time search is switched off. The steps go through a
// client's save, a server's read of NO and then of YES, and a server's save, each checked by
// whether the file is there.
TEST_F(OptionsTest, TimeSearchMarkerFollowsTheOption) {
    const std::string marker = "DontAllowTimeSearch.Flg";
    {
        serveroptionclass options(false);  // no file: the marker is not touched
        EXPECT_FALSE(std::filesystem::exists(Path(marker)));
        options.OptionsRecord.AllowCh10TimeSearch = false;
    }  // saved in the client role: the server's key is not written
    EXPECT_FALSE(std::filesystem::exists(Path(marker)));

    WriteOptions("[OPERATIONS]\r\nAllowCh10TimeSearch=NO\r\n");
    // Reading NO in the server role is enough to create the marker; no save is needed.
    serveroptionclass options(true);
    EXPECT_EQ(ReadFile(marker),
              "If this file exists, chapter 10 will not allow you to search on time stamps");
    WriteOptions("[OPERATIONS]\r\nAllowCh10TimeSearch=YES\r\n");
    options.ReadOptions(options.OptionsRecord);
    EXPECT_FALSE(std::filesystem::exists(Path(marker)));
    // Changing the field does nothing on disk by itself; it is the save that brings the marker
    // back.
    options.OptionsRecord.AllowCh10TimeSearch = false;
    ASSERT_TRUE(options.SaveOptions(options.OptionsRecord));
    EXPECT_TRUE(std::filesystem::exists(Path(marker)));
}

// A client's save writes its own keys and leaves the server's lines as they
// were; the previous file stays beside it as ".BAK".
TEST_F(OptionsTest, ClientSaveKeepsServerKeysAndABackup) {
    // The uneven blanks in the ProjectDir line are deliberate: a save that rewrote the line
    // instead of leaving it would tidy them and fail the comparison.
    const std::string before =
        "[DIRS]\r\n"
        "ProjectDir =  X:\\KEEP\\ \r\n"
        "DisplayFilesDir=X:\\OLD\\\r\n"
        "; a comment the server wrote\r\n"
        "[OPERATIONS]\r\n"
        "RxStatusSampleRateHz=20\r\n";
    WriteOptions(before);
    {
        serveroptionclass options(false);
        options.OptionsRecord.DisplayFilesDir = "X:\\NEW\\";
        // The client role does not write this key or the sample rate, so these two changes must
        // not reach the file.
        options.OptionsRecord.ProjectDir = "X:\\CHANGED\\";
        options.OptionsRecord.RxStatusSampleRateHz = 30;
    }
    const std::string after = ReadFile(kFile);
    EXPECT_EQ(ReadFile(std::string(kFile) + ".BAK"), before);
    // The new value takes the place of the old line, so the order within the section stays the
    // same.
    EXPECT_NE(after.find("[DIRS]\r\nProjectDir =  X:\\KEEP\\ \r\nDisplayFilesDir=X:\\NEW\\\r\n"),
              std::string::npos);
    EXPECT_NE(after.find("\r\n; a comment the server wrote\r\n[OPERATIONS]\r\n"),
              std::string::npos);
    EXPECT_NE(after.find("RxStatusSampleRateHz=20\r\n"), std::string::npos);
    // The search starts at 1 to step over the section heading at position 0; any hit after that
    // would be a duplicate.
    EXPECT_EQ(after.find("[DIRS]", 1), std::string::npos);  // no second section
}

// A choice saved while the program runs writes its one key, whichever role
// saves it, and leaves every other line of the file as it was; a field
// without a key saves nothing.
TEST_F(OptionsTest, OneOptionSavesItsKeyAlone) {
    const std::string before =
        "[DIRS]\r\n"
        "DisplayFilesDir=X:\\OLD\\\r\n"
        "[OPERATIONS]\r\n"
        "RxStatusSampleRateHz=20\r\n"
        "PellQuickReactMode=NO\r\n";
    WriteOptions(before);
    // Opened only because a failed save is reported in the log, which is checked further down.
    OpenLog();
    serveroptionclass options(false);  // the client role; the key is the server's
    options.OptionsRecord.DisplayFilesDir = "X:\\NEW\\";
    // This change and the folder above are there to be left out: saving one option must not carry
    // other changed fields along.
    options.OptionsRecord.RxStatusSampleRateHz = 30;
    options.OptionsRecord.PellQuickReactMode = true;
    // The option is named by the address of its field, so the pointer has to point into the record
    // passed with it.
    ASSERT_TRUE(options.SaveOption(options.OptionsRecord, &options.OptionsRecord.PellQuickReactMode));
    std::string expected = before;
    // Only one "=NO" is in the text, so the expected file differs from the old one in that single
    // value.
    expected.replace(expected.find("=NO"), 3, "=YES");
    EXPECT_EQ(ReadFile(kFile), expected);

    EXPECT_FALSE(options.SaveOption(options.OptionsRecord, &options.OptionsRecord.ServerCpuUsageInfo.ProcessorCount));
    EXPECT_EQ(ReadFile(kFile), expected);
    EXPECT_NE(LogText().find("COULD NOT SAVE OPTIONS TO " + options.FileName), std::string::npos);

    // Leaves the file readable but not writable, so the next save must return false and keep the
    // YES that is already there.
    std::filesystem::permissions(Path(kFile), std::filesystem::perms::owner_read);
    options.OptionsRecord.PellQuickReactMode = false;
    EXPECT_FALSE(options.SaveOption(options.OptionsRecord, &options.OptionsRecord.PellQuickReactMode));
    EXPECT_EQ(ReadFile(kFile), expected);
    // Makes the file writable again before the object goes out of scope and saves.
    std::filesystem::permissions(Path(kFile), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write);
}

// First the fixed scheme, which must replace colours already set, then the copying of server
// colours, which must leave the client's display setup alone.
TEST_F(OptionsTest, ColourSchemeAndTheServerColoursShownByClients) {
    ColourBlock colours;
    // Odd starting values, so the checks of GridColor and ClientStatus prove that the scheme
    // overwrote them.
    colours.GridColor = 0x123456;
    colours.ClientStatus = {1, 2, 3};
    serveroptionclass::SetColorScheme(colours);
    EXPECT_EQ(colours.ServerMain.Background, 0x808080);
    EXPECT_EQ(colours.ServerMain.Label, 0xC0C0C0);
    EXPECT_EQ(colours.ClientMain.Background, 0x808080);
    EXPECT_EQ(colours.ClientProject.Data, 0x00FF00);
    EXPECT_EQ(colours.ClientStatus.Label, 0);
    EXPECT_EQ(colours.ClientDpySetup.Data, 0xFF0000);
    EXPECT_EQ(colours.GridColor, 0x000080);
    EXPECT_EQ(colours.Marker2Color, 0x4080FF);

    OptionsRecord record{};
    // The three numbers are in member order, with Background first and Data last, so the Data of
    // ServerConfigure is 6.
    record.Colours.ServerConfigure = {4, 5, 6};
    record.Colours.ServerSetup = {7, 8, 9};
    record.Colours.ClientDpySetup = {10, 11, 12};
    serveroptionclass::CopyServerColorsToClient(record);
    EXPECT_EQ(record.Colours.ClientConfigure.Data, 6);
    // Still its own 10 and not the 7 of ServerSetup.
    EXPECT_EQ(record.Colours.ClientDpySetup.Background, 10);
}

}  // namespace
}  // namespace common::options
