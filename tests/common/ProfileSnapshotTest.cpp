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

// A snapshot points into the parsed text it shares with the cache: the text
// must stay while the snapshot does, after the cache has let the file go
// (more files read than it keeps) and after the file changed on disk and was
// read again. Long values, so that no text fits inside a string object.
TEST_F(ProfileSnapshotTest, KeepsItsTextAfterTheCacheLetsTheFileGo) {
    const std::string value(200, 'v');
    WriteFile("S.INI", "[Main]\nText=" + value + "\n");
    const ProfileSnapshot first(Path("S.INI"));
    for (int i = 0; i < 40; ++i) {
        const std::string other = "O" + std::to_string(i) + ".INI";
        WriteFile(other, "[Main]\nText=" + std::string(200, 'o') + "\n");
        std::string read;
        ASSERT_TRUE(ReadProfileString(Path(other), "Main", "Text", read));
    }
    const ProfileSnapshot second(Path("S.INI"));
    WriteFile("S.INI", "[Main]\nText=changed outside\nMore=" + std::string(300, 'm') + "\n");
    std::string fresh;
    ASSERT_TRUE(ReadProfileString(Path("S.INI"), "Main", "Text", fresh));
    EXPECT_EQ(fresh, "changed outside");

    for (const ProfileSnapshot* snapshot : {&first, &second}) {
        std::string text;
        EXPECT_TRUE(snapshot->ReadString("Main", "Text", text));
        EXPECT_EQ(text, value);
    }
}

TEST_F(ProfileSnapshotTest, AMissingFileHasNoKeys) {
    const ProfileSnapshot file(Path("NONE.INI"));
    EXPECT_FALSE(file.Exists());
    std::string text;
    EXPECT_FALSE(file.ReadString("Main", "Count", text));
}

}  // namespace
}  // namespace common
