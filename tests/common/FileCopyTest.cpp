#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScratchRoot.h"
#include "common/FileCopy.h"
#include "support/NonRegularFiles.h"

namespace common {
namespace {

namespace fs = std::filesystem;

class FileCopyTest : public test::ScratchRoot {
  protected:
    static std::string Pattern(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        return bytes;
    }
};

TEST_F(FileCopyTest, CopiesWholeFilesOfEverySize) {
    for (std::size_t size : {0u, 1u, 8191u, 8192u, 16384u, 16385u, 100000u}) {
        WriteFile("source.bin", Pattern(size));
        WriteFile("target.bin", "old contents");
        CopyFileBinary("source.bin", "\\TARGET.BIN");  // an existing name in another case
        EXPECT_EQ(ReadFile("target.bin"), Pattern(size)) << size;
    }
    EXPECT_FALSE(fs::exists(Path("TARGET.BIN")));
}

TEST_F(FileCopyTest, AFailedCopyKeepsTheDestination) {
    WriteFile("target.bin", "old contents");
    CopyFileBinary("missing.bin", "target.bin");
    MakeFolder("folder");
    CopyFileBinary("folder", "target.bin");  // opens, but does not read
    WriteFile("source.bin", "new");
    CopyFileBinary("source.bin", "nofolder\\target.bin");
    EXPECT_EQ(ReadFile("target.bin"), "old contents");
    EXPECT_FALSE(fs::exists(Path("nofolder")));
    // Onto itself: nothing is lost.
    CopyFileBinary("source.bin", "source.bin");
    EXPECT_EQ(ReadFile("source.bin"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 3);
}

// Only a regular file is copied: a FIFO must not block the copy for ever and
// a link to /dev/zero must not fill the disk. The destination stays as it
// was and nothing else is left in the folder.
TEST_F(FileCopyTest, CopiesAndBacksUpRegularFilesOnly) {
    for (const test::NonRegularFile& special : test::kNonRegularFiles) {
        SCOPED_TRACE(special.what);
        MakeFolder("special");
        ASSERT_TRUE(special.make(Path("special/source")));
        WriteFile("special/target", "old contents");
        WriteFile("special/source.BAK", "older backup");
        EXPECT_TRUE(test::ReturnsInTime(Path("special/source"), [&] {
            CopyFileBinary("\\special\\source", "\\special\\target");
            BackupToBak("\\special\\source");
        }));
        EXPECT_EQ(ReadFile("special/target"), "old contents");
        EXPECT_EQ(ReadFile("special/source.BAK"), "older backup");
        EXPECT_EQ(std::distance(fs::directory_iterator(Path("special")), fs::directory_iterator()),
                  3);
        fs::remove_all(Path("special"));
    }
}

TEST_F(FileCopyTest, BackupToBakCopiesAnExistingFileOnly) {
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Settings.Opt", "current");
    WriteFile("SYSTEM/OPTIONS/Settings.Opt.BAK", "older");
    BackupToBak("\\SYSTEM\\OPTIONS\\Settings.Opt");
    EXPECT_EQ(ReadFile("SYSTEM/OPTIONS/Settings.Opt.BAK"), "current");
    BackupToBak("\\SYSTEM\\OPTIONS\\Missing.Opt");
    EXPECT_FALSE(fs::exists(Path("SYSTEM/OPTIONS/Missing.Opt.BAK")));
}

}  // namespace
}  // namespace common
