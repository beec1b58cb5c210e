/*
 * Checks the binary record form of a stream setup: fixed sections one after another, each with a
 * version in its head, then five wave names in blocks of 512 bytes. Tests write a file, often
 * patch or cut its bytes at a computed section start, and read it into a setup with other values
 * to see what was taken. Decom and simulator must both be good or the read fails and changes
 * nothing; trouble in a later section costs that section and may end the read, yet the result
 * stays true.
 */
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "SetupFilesFixture.h"
#include "setup/files/SetupRecordFile.h"
#include "support/NonRegularFiles.h"

namespace test {
namespace {

using setup::StreamSetup;

// Section starts in a whole file.
constexpr std::size_t kSimStart = setup::kDecomSectionHead + sizeof(setup::DecomSetupRecord);
// Each start is the previous start plus that section's head and record, so a change of record size
// moves all later offsets along.
constexpr std::size_t kBitsyncStart =
    kSimStart + setup::kSimSectionHead + sizeof(setup::SimSetupRecord);
constexpr std::size_t kIrigStart =
    kBitsyncStart + setup::kBitsyncSectionHead + sizeof(setup::BitsyncSetupRecord);
constexpr std::size_t kFlagsStart =
    kIrigStart + setup::kIrigSectionHead + sizeof(setup::IrigSetupRecord);
// Between the irig record and the Wend section stands a single 32-bit word of flags.
constexpr std::size_t kWendStart = kFlagsStart + 4;
// The Wend head is just its 4-byte version.
constexpr std::size_t kWavesStart = kWendStart + 4 + sizeof(setup::WendSetupRecord);
// Ties the offsets above to the file size: if a section were missing from the sums, this would not
// compile.
static_assert(kWavesStart + 5 * 512 == setup::kSetupRecordFileSize);

// Stores the low byte first: 0x01020304 goes in as 04 03 02 01. The four bytes must already exist
// in the string.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

class SetupRecordFileTest : public SetupFilesTest {
  protected:
    std::string WriteChanged() {
        const std::string name = Path("STREAM.BOV");
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(setup::WriteSetupFile(name, {}, *ChangedSetup()));
        return name;
    }

    // Reads into a default setup; the setup read and whether the read succeeded.
    std::pair<bool, std::unique_ptr<StreamSetup>> Read(const std::string& name) {
        auto setup = DefaultSetup();
        // The result is taken before the setup is moved into the pair. On a failed read the setup
        // returned is the default one, which callers rely on.
        const bool read = setup::ReadSetupFile(name, *setup);
        return {read, std::move(setup)};
    }
};

TEST_F(SetupRecordFileTest, RoundTripsKeepEveryRecordButTheModelAndBerTesting) {
    for (auto& written : {DefaultSetup(), ChangedSetup()}) {
        written->bitsync.BerTestingEnabled = 1;
        ASSERT_TRUE(setup::WriteSetupFile(Path("R.BOV"), {}, *written));
        auto read = DefaultSetup();
        // Differs from the model in the file, to show that the stream's own model survives the
        // read.
        read->bitsync.Model = 4;
        ASSERT_TRUE(setup::ReadSetupFile(Path("R.BOV"), *read));
        EXPECT_TRUE(SameBytes(&read->decom, &written->decom, sizeof(read->decom)));
        EXPECT_TRUE(SameBytes(&read->simulator, &written->simulator, sizeof(read->simulator)));
        EXPECT_TRUE(SameBytes(&read->irig, &written->irig, sizeof(read->irig)));
        EXPECT_TRUE(SameBytes(&read->wend, &written->wend, sizeof(read->wend)));
        EXPECT_EQ(read->waveNames, written->waveNames);
        EXPECT_EQ(read->fmDeviation, written->fmDeviation);
        EXPECT_EQ(read->premodFilter, written->premodFilter);
        EXPECT_EQ(read->bitsync.Model, 4u);
        EXPECT_EQ(read->bitsync.BerTestingEnabled, 0);
        // The two fields that are meant to differ are levelled here, so the rest of the record can
        // be compared as bytes.
        read->bitsync.Model = written->bitsync.Model;
        written->bitsync.BerTestingEnabled = 0;
        EXPECT_TRUE(SameBytes(&read->bitsync, &written->bitsync, sizeof(read->bitsync)));
    }
}

TEST_F(SetupRecordFileTest, TheFileIsTheSectionTableByteForByte) {
    const auto setup = ChangedSetup();
    // The expected file is put together by hand, without the writer's own code or the offsets
    // above, so a field that moves or a head that gains padding is caught.
    std::string expected;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u8 = [&](std::uint8_t v) { expected.push_back(static_cast<char>(v)); };
    auto block = [&](const void* data, std::size_t size) {
        expected.append(static_cast<const char*>(data), size);
    };
    // The decom head is 29 bytes without padding: a 4-byte version, one byte, five 4-byte words
    // and four single bytes.
    u32(3), u8(1), u32(0), u32(0), u32(0), u32(0), u32(0), u8(1), u8(1), u8(1), u8(0);
    block(&setup->decom, sizeof(setup->decom));
    // The simulator head also carries the FM deviation (375) and the premodulation filter (6) of
    // the changed setup, so these two values stand or fall with this section.
    u32(2), u8(1), u32(375), u32(6), u32(0);
    block(&setup->simulator, sizeof(setup->simulator));
    u32(3), u8(1), u32(0), u32(0), u32(0);
    block(&setup->bitsync, sizeof(setup->bitsync));
    u32(5), u8(1), u32(0), u32(0), u32(0);
    block(&setup->irig, sizeof(setup->irig));
    // This word is the flags; the next one is the Wend version.
    u32(3);
    u32(1);
    block(&setup->wend, sizeof(setup->wend));
    for (const std::string& name : setup->waveNames) {
        // The block starts as 512 zeros and the name overwrites its first bytes, so the length
        // stays 512 and the rest is zero fill.
        std::string wave(512, '\0');
        wave.replace(0, name.size(), name);
        expected += wave;
    }

    ASSERT_TRUE(setup::WriteSetupFile(Path("HAND.BOV"), {}, *setup));
    const std::string written = Bytes(Path("HAND.BOV"));
    ASSERT_EQ(written.size(), setup::kSetupRecordFileSize);
    // Compared as a plain truth value, so a failure does not print the whole binary file.
    EXPECT_TRUE(written == expected);
}

TEST_F(SetupRecordFileTest, ANameWithoutBaseNameIsRefusedWithoutAFile) {
    EXPECT_FALSE(setup::WriteSetupFile(Path("sub") + "/", {}, *DefaultSetup()));
    EXPECT_FALSE(setup::WriteSetupFile("", {}, *DefaultSetup()));
    // The refusal must come before anything is created, the folder included.
    EXPECT_FALSE(std::filesystem::exists(Path("sub")));
}

TEST_F(SetupRecordFileTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    EXPECT_FALSE(setup::WriteSetupFile(Path("NOFOLDER/S.BOV"), {}, *DefaultSetup()));
    EXPECT_NE(LogText().find("FAILED OPENING FILE FOR SAVE " + Path("NOFOLDER/S.BOV")),
              std::string::npos);

    const std::string name = WriteChanged();
    // Without write permission on the folder no new file can be created or renamed in it, which
    // makes a save that depends on this fail.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const bool saved = setup::WriteSetupFile(name, {}, *DefaultSetup());
    // Permission is given back before any check, so a failing check cannot leave the scratch root
    // locked.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    if (!saved) {  // root may write anyway
        auto [read, setup] = Read(name);
        EXPECT_TRUE(read);
        // The old file has 1 here and the refused save would have brought 0, so this tells which
        // of the two is on disk.
        EXPECT_EQ(setup->decom.bGMode, 1);
    }
}

TEST_F(SetupRecordFileTest, SectionVersionsDecideWhatIsTaken) {
    const std::string name = WriteChanged();
    const std::string good = Bytes(name);
    const auto changed = ChangedSetup();
    struct Case {
        const char* what;
        // Offset of the section whose version, the first four bytes of its head, is overwritten
        // with `version`.
        std::size_t at;
        std::uint32_t version;
        bool result;
        bool decomTaken, bitsyncTaken, irigTaken, wendTaken;
        const char* line;
    };
    // The cases walk down the file. A bad bitsync version also costs irig and Wend, a bad irig
    // version costs Wend, and a bad decom version fails the read.
    const Case cases[] = {
        {"decom version 1", 0, 1, false, false, false, false, false, "DECOM SECTION"},
        {"bitsync version 2", kBitsyncStart, 2, true, true, false, false, false,
         "Bitsync Setup File too old or corrupt, Not changing bitsync setup"},
        {"irig version 4", kIrigStart, 4, true, true, true, false, false,
         "Irig Setup File too old or corrupt, Not changing irig setup"},
        {"wend version 0", kWendStart, 0, true, true, true, true, false,
         "Wend Setup File too old or corrupt, Not changing Wend setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        PutU32(bytes, c.at, c.version);
        WriteBytes(name, bytes);
        // Sounds add up over the loop, so they are cleared to let each pass expect exactly one
        // warning.
        platform::ClearRecordedBeeps();
        auto [read, setup] = Read(name);
        const auto defaults = DefaultSetup();
        EXPECT_EQ(read, c.result);
        EXPECT_EQ(setup->decom.bGMode, c.decomTaken ? 1 : 0);
        EXPECT_EQ(setup->bitsync.KnownErrorMode, c.bitsyncTaken ? 1 : 0);
        EXPECT_EQ(setup->irig.SourceFormat, c.irigTaken ? 2u : defaults->irig.SourceFormat);
        EXPECT_EQ(setup->wend.DerandomizerOn, c.wendTaken ? 1 : 0);
        // The wave names follow the Wend section and are read all the same.
        EXPECT_EQ(setup->waveNames[0], c.at == kWendStart ? changed->waveNames[0] : "");
        EXPECT_NE(LogText().find(c.line), std::string::npos);
        if (c.result) {
            EXPECT_EQ(WarningBeeps(), 1);
        }
    }
}

TEST_F(SetupRecordFileTest, OlderDecomAndSimulatorSectionsAreUpgraded) {
    auto setup = ChangedSetup();
    // Values that the upgrade must replace: the input code goes back to 0 and the start bit is
    // worked out anew.
    setup->decom.PcmInputCode = 5;
    setup->simulator.NumSubframes = 16;
    setup->simulator.FirstSubFrameNum = 1;
    setup->simulator.SfIdStartBit = 0;
    // The second argument of the writer sets the section versions put in the file, which lets the
    // test produce an old file without patching bytes.
    setup::SetupFileVersions old;
    old.decom = 2;
    old.simulator = 1;
    ASSERT_TRUE(setup::WriteSetupFile(Path("OLD.BOV"), old, *setup));
    auto [read, result] = Read(Path("OLD.BOV"));
    ASSERT_TRUE(read);
    EXPECT_EQ(result->decom.PcmInputCode, 0);
    // Sixteen subframes counted from 1 reach number 16, binary 10000, so the top bit is bit 4.
    // Counted from 0 they would end at 15 and need only bit 3.
    EXPECT_EQ(result->simulator.SfIdStartBit, 4u);  // 16 needs 5 bits
}

TEST_F(SetupRecordFileTest, TheSubframeIdStartBitComesFromTheHighestSubframeNumber) {
    struct Case {
        std::uint32_t subframes;
        std::int16_t firstFrame;
        std::int16_t startBit;
    };
    // The highest number is subframes + first - 1, and the start bit is the position of its top
    // bit. 64 from 0 gives 63 and bit 5; 64 from 1 gives 64 and bit 6. In the last two cases the
    // highest number is 0, which has no top bit, so the 9 already in the record stays.
    const Case cases[] = {{64, 0, 5}, {64, 1, 6}, {2, 0, 0}, {2, 1, 1}, {1, 0, 9}, {0, 1, 9}};
    for (const Case& c : cases) {
        setup::DecomSetupRecord decom{};
        decom.NumSubframes = c.subframes;
        decom.FirstFrame = c.firstFrame;
        decom.SubFrameIdStartBit = 9;
        setup::UpgradeDecomRecord(1, decom);
        EXPECT_EQ(decom.SubFrameIdStartBit, c.startBit) << c.subframes << " " << c.firstFrame;
        setup::UpgradeDecomRecord(3, decom);
        EXPECT_EQ(decom.SubFrameIdStartBit, c.startBit);
    }
}

TEST_F(SetupRecordFileTest, TheLoopBandwidthIsHeldToTheKeptModelsRange) {
    struct Case {
        std::uint32_t model;
        std::int32_t inFile;
        std::int32_t read;
    };
    // The limit depends on the model: 12 is cut to 7 for model 0 but fits model 2, 20 is cut to 16
    // for model 3, and -3 is raised to 0 for model 5. Model 6 has its 40 left as it is.
    const Case cases[] = {{0, 12, 7}, {5, -3, 0}, {2, 12, 12}, {3, 20, 16}, {6, 40, 40}};
    for (const Case& c : cases) {
        auto setup = ChangedSetup();
        setup->bitsync.LoopBandwidth = c.inFile;
        setup->bitsync.Model = 2;  // the file's model is ignored
        ASSERT_TRUE(setup::WriteSetupFile(Path("LB.BOV"), {}, *setup));
        auto read = DefaultSetup();
        // Set before the read, because the limit is applied while reading.
        read->bitsync.Model = c.model;
        ASSERT_TRUE(setup::ReadSetupFile(Path("LB.BOV"), *read));
        EXPECT_EQ(read->bitsync.Model, c.model);
        EXPECT_EQ(read->bitsync.LoopBandwidth, c.read) << c.model << " " << c.inFile;
    }
}

TEST_F(SetupRecordFileTest, AWaveNameBlockWithoutItsZeroStaysInItsBlock) {
    const std::string name = WriteChanged();
    std::string bytes = Bytes(name);
    bytes.replace(kWavesStart, 512, std::string(512, 'W'));
    WriteBytes(name, bytes);
    auto [read, setup] = Read(name);
    ASSERT_TRUE(read);
    // The last byte of the block gives way to the ending zero, so 511 of the 512 characters
    // remain.
    EXPECT_EQ(setup->waveNames[0], std::string(511, 'W'));
    // The second name is read from its own block and takes nothing from the overlong first one.
    EXPECT_EQ(setup->waveNames[1], "");
    EXPECT_EQ(setup->waveNames[2], "/tmp/c.wave");
}

// A Wend record cut short keeps what was read over the stream's record, with
// the ranges enforced, and the read still succeeds: the bytes up to the
// demodulation type here, the rest as the stream had it.
TEST_F(SetupRecordFileTest, AShortWendRecordKeepsWhatWasReadLimited) {
    auto written = ChangedSetup();
    // Values beyond the limits: the loop bandwidth 20 must come back as 8, the bit rate as
    // 23,000,000 and the demodulation type 7 as 1. The index 9 lies behind the cut and must not
    // come back at all.
    written->wend.BitsyncLoopBw = 20;
    written->wend.BitRate = 50'000'000;
    written->wend.DemodType = 7;
    written->wend.FmDemodIndex = 9;
    const std::string name = Path("STREAM.BOV");
    ASSERT_TRUE(setup::WriteSetupFile(name, {}, *written));
    // The cut falls exactly where FmDemodIndex begins, so that field and the ones after it are
    // missing from the file.
    const std::size_t cut = kWendStart + 4 + offsetof(setup::WendSetupRecord, FmDemodIndex);
    WriteBytes(name, Bytes(name).substr(0, cut));

    auto setup = DefaultSetup();
    // These stand behind the cut and differ from the defaults, so keeping them shows that the
    // stream's own values fill the gap.
    setup->wend.FmDemodIndex = 3;
    setup->wend.DerandomizerOn = 1;
    ASSERT_TRUE(setup::ReadSetupFile(name, *setup));
    EXPECT_EQ(setup->wend.BitsyncLoopBw, 8u);
    EXPECT_EQ(setup->wend.DemodType, 1u);
    EXPECT_EQ(setup->wend.BitRate, 23'000'000u);
    EXPECT_EQ(setup->wend.FmDemodIndex, 3u);
    EXPECT_EQ(setup->wend.DerandomizerOn, 1);
    EXPECT_EQ(LogText().find("Not changing Wend setup"), std::string::npos);
}

// Every cut across the section heads and at strides through the records: what
// is short fails by the section's level, never reads past the end, and a
// failed read leaves the setup as it was.
TEST_F(SetupRecordFileTest, ATruncatedFileFailsByItsSection) {
    const std::string name = WriteChanged();
    const std::string full = Bytes(name);
    std::vector<std::size_t> lengths;
    for (const std::size_t start : {std::size_t{0}, kSimStart, kBitsyncStart, kIrigStart,
                                    kFlagsStart, kWendStart, kWavesStart}) {
        // 64 bytes from each start step through the whole head, 29 bytes for decom, and on into
        // the record.
        for (std::size_t n = start; n < start + 64 && n < full.size(); ++n) lengths.push_back(n);
    }
    // The stride samples the long records, where trying each length would take too many files.
    for (std::size_t n = 0; n < full.size(); n += 4099) lengths.push_back(n);
    // The last 600 bytes take in the whole fifth name block and the end of the fourth.
    for (std::size_t n = full.size() - 600; n < full.size(); ++n) lengths.push_back(n);

    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        WriteBytes(name, std::string_view(full).substr(0, length));
        auto [read, setup] = Read(name);
        const auto defaults = DefaultSetup();
        // Below this offset the decom or the simulator section is incomplete. Even a whole decom
        // record is then not applied, nor is the FM deviation from a simulator head that was read.
        if (length < kBitsyncStart) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(SameBytes(&setup->decom, &defaults->decom, sizeof(setup->decom)));
            EXPECT_EQ(setup->fmDeviation, 0u);
        } else {
            EXPECT_TRUE(read);
            EXPECT_EQ(setup->decom.bGMode, 1);
        }
        // The irig record is taken whole or not at all, unlike Wend, so it needs all bytes up to
        // the flags.
        const bool irigWhole = length >= kFlagsStart;
        EXPECT_EQ(setup->irig.SourceFormat, irigWhole ? 2u : defaults->irig.SourceFormat);
        // A short Wend record keeps what was read of it.
        EXPECT_EQ(
            setup->wend.DerandomizerOn,
            length > kWendStart + 4 + offsetof(setup::WendSetupRecord, DerandomizerOn) ? 1 : 0);
        // A name needs its full block of 512 bytes; a shorter one leaves the stream's name, here
        // empty.
        EXPECT_EQ(setup->waveNames[0], length >= kWavesStart + 512 ? "A.ORVNSIMUSERWAVE" : "");
    }
    // The log gathers the lines of all passes, so one look after the loop is enough.
    EXPECT_NE(LogText().find("FAILED READING DECOM SECTION OF " + name), std::string::npos);
    EXPECT_NE(LogText().find("FAILED READING SIMULATOR SECTION OF " + name), std::string::npos);
}

TEST_F(SetupRecordFileTest, RandomBytesAreRefusedOrReadWithoutHarm) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(17);
    const std::string name = Path("NOISE.BOV");
    // The lengths run from less than one version number to nine bytes more than a full file.
    for (const std::size_t length :
         {std::size_t{3}, std::size_t{100}, std::size_t{5000}, setup::kSetupRecordFileSize,
          setup::kSetupRecordFileSize + 9}) {
        std::string bytes(length, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        WriteBytes(name, bytes);
        auto [read, setup] = Read(name);
        const auto defaults = DefaultSetup();
        // Noise may happen to form a readable file, so a true result is accepted; a false one must
        // leave the decom record alone.
        if (!read) {
            EXPECT_TRUE(SameBytes(&setup->decom, &defaults->decom, sizeof(setup->decom)));
        }
    }
}

TEST_F(SetupRecordFileTest, AMissingFileReadsFalseWithoutALine) {
    auto [read, setup] = Read(Path("NONE.BOV"));
    EXPECT_FALSE(read);
    // A missing file is an ordinary case for the caller, so its name must not appear in the log.
    EXPECT_EQ(LogText().find("NONE.BOV"), std::string::npos);
}

// A name that is no regular file is refused at once and changes nothing: a
// FIFO's open waited for a writer for ever, a folder and a device were read
// as a damaged file.
TEST_F(SetupRecordFileTest, ANameThatIsNoRegularFileIsRefusedAtOnce) {
    struct Row {
        NonRegularFile special;
        const char* reason;
    };
    std::vector<Row> rows;
    for (const NonRegularFile& special : kNonRegularFiles) {
        rows.push_back({special, "not a regular file"});
    }
    // A folder gets its own reason text, so it is added apart from the shared list.
    rows.push_back(
        {{"a folder",
          [](const std::string& path) { return std::filesystem::create_directory(path); }},
         "a folder"});
    const std::string name = Path("SPECIAL.BOV");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.special.what);
        // All rows use the same name, so whatever the row before made, a folder included, has to
        // go first.
        std::filesystem::remove_all(name);
        ASSERT_TRUE(row.special.make(name));
        auto setup = ChangedSetup();
        // Starts as true, so the check below passes only if the read really ran and answered
        // false.
        bool read = true;
        // The time limit matters for a FIFO, where a plain open for reading blocks until a writer
        // appears.
        EXPECT_TRUE(ReturnsInTime(name, [&] { read = setup::ReadSetupFile(name, *setup); }));
        EXPECT_FALSE(read);
        const auto changed = ChangedSetup();
        EXPECT_TRUE(SameBytes(&setup->decom, &changed->decom, sizeof(setup->decom)));
        EXPECT_TRUE(SameBytes(&setup->simulator, &changed->simulator, sizeof(setup->simulator)));
        EXPECT_EQ(setup->waveNames, changed->waveNames);
        EXPECT_NE(
            LogText().find("FAILED OPENING FILE FOR READING " + name + " (" + row.reason + ")"),
            std::string::npos)
            << LogText();
    }
    std::filesystem::remove_all(name);
}

}  // namespace
}  // namespace test
