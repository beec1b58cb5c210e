/*
 * Checks how one bit-sync record is stored as named settings in a section of an INI file. Codes in
 * the record are written as readable names and looked up again on reading, so the tests inspect
 * both the text on disk and the record that comes back.
 */
#include <string>

#include "SetupFilesFixture.h"
#include "common/ProfileSnapshot.h"
#include "setup/files/BitsyncSettingsSection.h"

namespace test {
namespace {

using setup::BitsyncSetupRecord;

class BitsyncSettingsSectionTest : public SetupFilesTest {
  protected:
    std::string Name() const { return Path("BERT.INI"); }
    std::string Value(const std::string& key) const {
        std::string value;
        common::ProfileSnapshot(Name()).ReadString("Bitsync A", key, value);
        return value;
    }
};

TEST_F(BitsyncSettingsSectionTest, SettingsAreStoredByNameAndReadBack) {
    BitsyncSetupRecord record{};
    setup::SetBitsyncSetupDefaults(2, record);
    // These are codes, not quantities: input source 8 must appear in the file as its connector
    // name, and bandwidth 16 as "3.0".
    record.InputSource = 8;
    record.InputCode = 31;
    record.OutputCode = 18;
    record.LoopBandwidth = 16;
    record.ExtBerMode = 1;
    record.BerTestingEnabled = 1;
    setup::WriteBitsyncSettings(Name(), "Bitsync A", record);
    EXPECT_EQ(Value("Model"), "BITSYNC MODEL 2");
    EXPECT_EQ(Value("InputSource"), "DIFF_IN1 (J1-34/36)");
    EXPECT_EQ(Value("InputCode"), "INV_RNRZ9");
    EXPECT_EQ(Value("LoopBandwidth"), "3.0");

    BitsyncSetupRecord read{};
    // The section was written as "Bitsync A", so this also proves that its name matches whatever
    // the case.
    ASSERT_TRUE(setup::ReadBitsyncSettings(Name(), read, "bitsync a"));
    // The reader does not bring back a running BER test; clearing the flag here leaves the rest to
    // compare byte for byte.
    record.BerTestingEnabled = 0;
    EXPECT_TRUE(SameBytes(&read, &record, sizeof(read)));
}

TEST_F(BitsyncSettingsSectionTest, ListBModelsKeepAutoAndUnknownBandwidths) {
    struct Case {
        std::uint32_t model;
        std::int32_t bandwidth;
        const char* text;
        std::int32_t read;
    };
    // On model 0, code 3 is written as "0.2" and found again as 3, while 8 on model 4 is written
    // as the digit. Code 12 on model 5 is stored as -1 and does not come back.
    const Case cases[] = {{0, 3, "0.2", 3}, {4, 8, "8", 8}, {5, 12, "-1", -1}, {1, -1, "-1", -1}};
    for (const Case& c : cases) {
        BitsyncSetupRecord record{};
        record.Model = c.model;
        record.LoopBandwidth = c.bandwidth;
        setup::WriteBitsyncSettings(Name(), "Bitsync A", record);
        EXPECT_EQ(Value("LoopBandwidth"), c.text);
        BitsyncSetupRecord read{};
        setup::ReadBitsyncSettings(Name(), read, "Bitsync A");
        EXPECT_EQ(read.LoopBandwidth, c.read) << c.model << " " << c.bandwidth;
    }
}

TEST_F(BitsyncSettingsSectionTest, UnknownNamesReadAsTheFirstEntry) {
    WriteBytes(Name(), "[Bitsync A]\nModel=NO SUCH MODEL\nInputCode=FOO\nBitRate=-1\n");
    BitsyncSetupRecord read{};
    // Nonzero starting values tell a field reset to entry 0 from one left alone.
    read.Model = 3;
    read.InputCode = 4;
    read.OutputCode = 5;
    setup::ReadBitsyncSettings(Name(), read, "Bitsync A");
    EXPECT_EQ(read.Model, 0u);
    EXPECT_EQ(read.InputCode, 0u);
    EXPECT_EQ(read.OutputCode, 5u);  // missing: kept
    // The text -1 wraps to the largest unsigned 32-bit value and is not limited here.
    EXPECT_EQ(read.BitRate, 4294967295u);
}

}  // namespace
}  // namespace test
