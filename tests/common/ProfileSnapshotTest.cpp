#include "common/ProfileSnapshot.h"

#include "common/Profile.h"
#include "common/ScratchRoot.h"

namespace common {
namespace {

class ProfileSnapshotTest : public test::ScratchRoot {};

// The snapshot answers as the single readers do, and keeps the file as it was
// when it was taken.
TEST_F(ProfileSnapshotTest, ReadsAsTheProfileReadersDoFromOneReading) {
    WriteFile("S.INI",
              "[Main]\nCount = 42\nBad=4x\nMissing=BOGUS SECTION or KEY\nFlag=yes\nBig=70000\n");
    const ProfileSnapshot file(Path("S.INI"));
    ASSERT_TRUE(file.Exists());
    WriteProfileInt(Path("S.INI"), "Main", "Count", 7);

    std::int32_t count = -1;
    EXPECT_TRUE(file.ReadInt("main", "COUNT", count));
    EXPECT_EQ(count, 42);
    std::int32_t single = -1;
    ASSERT_TRUE(ReadProfileInt(Path("S.INI"), "Main", "Count", single));
    EXPECT_EQ(single, 7);

    std::int32_t bad = -1;
    EXPECT_FALSE(file.ReadInt("Main", "Bad", bad));
    EXPECT_EQ(bad, -1);
    std::string text = "kept";
    EXPECT_FALSE(file.ReadString("Main", "Missing", text));
    EXPECT_EQ(text, "kept");
    bool flag = true;
    EXPECT_TRUE(file.ReadBool("Main", "Flag", flag));
    EXPECT_FALSE(flag);  // only "YES" is true
    std::uint16_t low = 0;
    EXPECT_TRUE(file.ReadUShort("Main", "Big", 10, low));
    EXPECT_EQ(low, 4464);
}

TEST_F(ProfileSnapshotTest, AMissingFileHasNoKeys) {
    const ProfileSnapshot file(Path("NONE.INI"));
    EXPECT_FALSE(file.Exists());
    std::string text;
    EXPECT_FALSE(file.ReadString("Main", "Count", text));
}

}  // namespace
}  // namespace common
