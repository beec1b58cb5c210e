/*
 * Checks how names are taken out of paths and how paths are looked up on disk. The name functions
 * work on the text alone and need no files; the lookups run in a scratch folder that stands in for
 * the root of backslash paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScratchRoot.h"
#include "common/FileNames.h"

namespace common {
namespace {

TEST(FileNamesTest, BaseNameAndStem) {
    const struct {
        std::string path, baseName, stem;
    } cases[] = {
        {"C:\\DATA\\setup.old.txt", "setup", "setup.old"},
        {"setup", "setup", "setup"},
        {"\\USER\\SERVERFILES\\DDBASE\\Stream1.ini", "Stream1", "Stream1"},
        {"/home/op/setups/wide.fmt", "wide", "wide"},
        {"C:setup.txt", "setup", "setup"},
        {"  \tC:\\DATA\\x.txt \r\n", "x", "x"},  // trimmed for the base name
        {"C:\\DATA\\.hidden", "", ""},
        {"C:\\DATA\\", "", ""},
        {"", "", ""},
    };
    // The base name ends at the first dot and the stem at the last: setup.old.txt gives "setup"
    // and "setup.old". A colon ends the folder part just as a slash does.
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(FileNameStem(c.path), c.stem) << c.path;
    }
}

TEST(FileNamesTest, BaseNameLooksAtTheFirst259Characters) {
    const std::string folder = "C:\\" + std::string(252, 'd') + "\\";  // 256 characters
    // The folder uses 3 + 252 + 1 = 256 characters, leaving three of the 259 for the name.
    EXPECT_EQ(ExtractFileBaseName(folder + "name.txt"), "nam");
    EXPECT_EQ(ExtractFileBaseName(std::string(300, 'n') + ".txt"), std::string(259, 'n'));
}

class FileTestsTest : public test::ScratchRoot {};

TEST_F(FileTestsTest, ExistenceFollowsTheSystemsPathsIgnoringCase) {
    MakeFolder("USER/ServerFiles/DDBASE");
    WriteFile("USER/ServerFiles/DDBASE/Stream1.ini", "x");
    EXPECT_TRUE(PathExists("\\USER\\SERVERFILES\\DDBASE\\stream1.INI"));
    EXPECT_TRUE(PathExists("\\USER\\SERVERFILES\\DDBASE\\"));
    // A full host path is accepted as well as one from the scratch root.
    EXPECT_TRUE(PathExists(Path("USER/ServerFiles/DDBASE/Stream1.ini")));
    EXPECT_FALSE(PathExists("\\USER\\SERVERFILES\\DDBASE\\Stream2.ini"));
    EXPECT_TRUE(IsExistingDirectory("\\user\\serverfiles\\ddbase"));
    EXPECT_FALSE(IsExistingDirectory("\\USER\\SERVERFILES\\DDBASE\\Stream1.ini"));
    EXPECT_FALSE(IsExistingDirectory("\\USER\\NOWHERE"));
    // An empty setting names no folder (not the root).
    EXPECT_FALSE(PathExists(""));
    EXPECT_FALSE(IsExistingDirectory(""));
}

}  // namespace
}  // namespace common
