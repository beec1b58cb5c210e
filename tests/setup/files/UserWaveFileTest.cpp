/*
 * Writes a wave record to a file, reads it back and compares the two, then feeds the reader
 * hand-made text with counts out of range, values past the count and an overlong name. Each test
 * builds its path under the fixture's folder, and the reader returns false and leaves the record
 * alone when the file is missing.
 */
#include <string>

#include "SetupFilesFixture.h"
#include "setup/files/UserWaveFile.h"

namespace test {
namespace {

using setup::UserDefWaveRecord;

class UserWaveFileTest : public SetupFilesTest {
  protected:
    std::string Name() const { return Path("W.ORVNSimUserWave"); }
};

TEST_F(UserWaveFileTest, AWaveRoundTrips) {
    UserDefWaveRecord wave{};
    wave.NumWords = 5;
    wave.DefaultValue = 0xFFFF;
    for (int i = 0; i < 5; ++i) wave.Values[i] = static_cast<std::uint16_t>(100 * i + 1);
    std::strcpy(wave.Name, "Ramp up");
    setup::WriteUserDefWaveFile(Name(), wave);
    UserDefWaveRecord read{};
    ASSERT_TRUE(setup::ReadUserDefWaveFile(Name(), read));
    // The reader fills entries from NumWords on with DefaultValue, so the zeros at index 5 and up
    // must become 0xFFFF before the byte comparison.
    for (int i = 5; i < setup::kUserWaveValues; ++i) wave.Values[i] = 0xFFFF;
    EXPECT_TRUE(SameBytes(&read, &wave, sizeof(wave)));
}

TEST_F(UserWaveFileTest, CountsAndNamesAreHeldToTheRecord) {
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t numWords;
        std::uint16_t value3;
        std::size_t nameLength;
    };
    // Keys count from 1: in the second case key 4 means index 3, which a count of 3 excludes, so
    // Values[3] is 7 and not 11.
    const Case cases[] = {
        {"count beyond the table", "[UserDef Wave Info Common Area]\nNumWords=5000\n", 1024, 0, 0},
        {"values past the count take the default",
         "[UserDef Wave Info Common Area]\nNumWords=3\nDefaultValue=7\n"
         "[UserDef Wave Info Word Value Area (1 based)]\n3=9\n4=11\n",
         3, 7, 0},
        {"negative count", "[UserDef Wave Info Common Area]\nNumWords=-4\nDefaultValue=x\n", 0, 0,
         0},
        {"long name", "[UserDef Wave Info Common Area]\nName=" + std::string(300, 'n') + "\n", 0, 0,
         64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Name(), c.text);
        UserDefWaveRecord read{};
        // The 0x55 fill exposes a field that the reader leaves unset, which a zeroed record would
        // hide.
        std::memset(&read, 0x55, sizeof(read));
        ASSERT_TRUE(setup::ReadUserDefWaveFile(Name(), read));
        EXPECT_EQ(read.NumWords, c.numWords);
        EXPECT_EQ(read.Values[3], c.value3);
        EXPECT_EQ(read.Values[1023], read.DefaultValue);
        EXPECT_EQ(strnlen(read.Name, sizeof(read.Name)), c.nameLength);
    }
}

TEST_F(UserWaveFileTest, AMissingFileLeavesTheWave) {
    UserDefWaveRecord wave{};
    wave.NumWords = 9;
    EXPECT_FALSE(setup::ReadUserDefWaveFile(Path("NONE.ORVNSimUserWave"), wave));
    EXPECT_EQ(wave.NumWords, 9u);
}

}  // namespace
}  // namespace test
