/*
 * Looks up, stores, batches and syncs values in an INI file named by a backslash path, and checks
 * the outcome through the values read back and through the bytes, names and modes on disk. The
 * fixture gives each test a new copy of the sample text under the scratch root. Store calls take
 * file_, whose case differs from the disk, while direct file checks take onDisk_. Some tests alter
 * the file between calls, so a reading kept from before would show as a wrong value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "IniFixture.h"
#include "ScratchRoot.h"
#include "common/IniDocument.h"
#include "common/ProfileStore.h"

namespace common {
namespace {

namespace fs = std::filesystem;

class ProfileStoreTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        // The base must go first: it creates root_, on which MakeFolder and WriteFile build their
        // paths.
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/OPTIONS");
        WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt", test::kMixedIni);
    }

    // The name spelled as the system spells it; the file on disk differs in case.
    const std::string file_ = "\\SYSTEM\\OPTIONS\\server8xoptions.opt";
    // Relative to the scratch root and in the exact case on disk, since Path and ReadFile do no
    // case matching of their own.
    const std::string onDisk_ = "SYSTEM/OPTIONS/Server8xOptions.Opt";
};

TEST_F(ProfileStoreTest, ReadsThroughTheSystemPathIgnoringCase) {
    EXPECT_EQ(LookUpProfileValue(file_, "OPTIONS", "colour"), "Blue");
    EXPECT_EQ(LookUpProfileValue(file_, "Last", "tail"), "end");
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Nothing"), std::nullopt);
    EXPECT_EQ(LookUpProfileValue("\\SYSTEM\\OPTIONS\\Absent.Opt", "Options", "Colour"),
              std::nullopt);
}

TEST_F(ProfileStoreTest, WritesReplaceTheFileKeepingOtherLinesAndTheName) {
    ASSERT_TRUE(StoreProfileValue(file_, "options", "COLOUR", "Yellow"));
    ASSERT_TRUE(StoreProfileValue(file_, "Fresh", "Key", "1"));
    std::string expected = test::kMixedIni;
    // The 8 characters replaced are "Blue", two trailing blanks and the line end, so a write drops
    // the blanks after the old value but keeps the key's own spelling.
    expected.replace(expected.find("Blue  \r\n"), 8, "Yellow\r\n");
    expected += "\r\n\r\n[Fresh]\r\nKey=1\r\n";
    EXPECT_EQ(ReadFile(onDisk_), expected);
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Colour"), "Yellow");
    // Written under its existing spelling, with no temporary left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path("SYSTEM/OPTIONS"))) {
        names.push_back(entry.path().filename().string());
    }
    // Comparing the whole listing catches a second file under the spelling of file_ as well as a
    // leftover.
    EXPECT_EQ(names, std::vector<std::string>{"Server8xOptions.Opt"});
}

TEST_F(ProfileStoreTest, CreatesAMissingFileButNotAMissingFolder) {
    EXPECT_TRUE(StoreProfileValue("\\SYSTEM\\OPTIONS\\New.ini", "S", "k", "v"));
    // A new file opens directly with the section header, with no blank line before it.
    EXPECT_EQ(ReadFile("SYSTEM/OPTIONS/New.ini"), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(StoreProfileValue("\\NOFOLDER\\New.ini", "S", "k", "v"));
    EXPECT_FALSE(fs::exists(Path("NOFOLDER")));
}

TEST_F(ProfileStoreTest, RefusedWritesLeaveTheFileAsItWas) {
    // Read-only, as Windows honours it (for a privileged user too).
    fs::permissions(Path(onDisk_), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(StoreProfileValue(file_, "Options", "Colour", "Yellow"));
    fs::permissions(Path(onDisk_), fs::perms::owner_read | fs::perms::owner_write);
    // A value that would add lines of its own.
    EXPECT_FALSE(StoreProfileValue(file_, "Options", "Colour", "x\r\n[Evil]\r\nk=v"));
    // One comparison covers both refusals above, as neither may change a byte.
    EXPECT_EQ(ReadFile(onDisk_), test::kMixedIni);
    // A folder where the file should be.
    MakeFolder("SYSTEM/OPTIONS/Folder.ini");
    EXPECT_FALSE(StoreProfileValue("\\SYSTEM\\OPTIONS\\Folder.ini", "S", "k", "v"));
    EXPECT_EQ(LookUpProfileValue("\\SYSTEM\\OPTIONS\\Folder.ini", "S", "k"), std::nullopt);
}

TEST_F(ProfileStoreTest, KeepsTheModeOfAReplacedFile) {
    // Set explicitly, so that the expected mode does not depend on the umask the test runs under.
    fs::permissions(Path(onDisk_), fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(StoreProfileValue(file_, "Options", "Colour", "Yellow"));
    EXPECT_EQ(fs::status(Path(onDisk_)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(ProfileStoreTest, SeesChangesMadeBehindItsBack) {
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Count"), "12");
    // Same size, rewritten in place: still seen.
    std::string changed = test::kMixedIni;
    // Both texts are 8 characters long, so the file size cannot give the change away.
    changed.replace(changed.find("Count=12"), 8, "Count=34");
    WriteFile(onDisk_, changed);
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Count"), "34");
    // Removed, then written afresh by someone else.
    fs::remove(Path(onDisk_));
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Count"), std::nullopt);
    WriteFile(onDisk_, "[Options]\nCount=56\n");
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Count"), "56");
    // A write starts from the file as it is now.
    ASSERT_TRUE(StoreProfileValue(file_, "Options", "Other", "1"));
    // Existing lines keep their bare "\n"; the added line ends in "\r\n".
    EXPECT_EQ(ReadFile(onDisk_), "[Options]\nCount=56\nOther=1\r\n");
}

// Eight threads write 40 keys each, 320 in all, into three shared sections: threads 0, 3 and 6
// meet in "Section 0". If two read-change-replace cycles overlapped, one thread's key would
// vanish. Values tell the writer: thread 2, key 5 stores 2005 under T2K5.
TEST_F(ProfileStoreTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kKeysEach = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int k = 0; k < kKeysEach; ++k) {
                const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
                EXPECT_TRUE(StoreProfileValue(file_, "Section " + std::to_string(t % 3), key,
                                              std::to_string(t * 1000 + k)));
                // Readers meanwhile always see a whole file.
                EXPECT_EQ(LookUpProfileValue(file_, "Options", "Colour"), "Blue");
            }
        });
    }
    // The final count of keys means something only once every writer has finished.
    for (auto& writer : writers) writer.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysEach; ++k) {
            const std::string key = "T" + std::to_string(t) + "K" + std::to_string(k);
            EXPECT_EQ(LookUpProfileValue(file_, "section " + std::to_string(t % 3), key),
                      std::to_string(t * 1000 + k));
        }
    }
}

TEST_F(ProfileStoreTest, SyncNeedsAFile) {
    EXPECT_TRUE(SyncProfileFile(file_));
    EXPECT_FALSE(SyncProfileFile("\\SYSTEM\\OPTIONS\\Absent.Opt"));
}

TEST_F(ProfileStoreTest, BatchWritesOnceOrLeavesTheFileAsItWas) {
    // The third edit holds a line break in its value, so it is refused by itself, while the first
    // two can be stored.
    const IniEdit edits[] = {
        {"Options", "Colour", "Yellow"}, {"Fresh", "Key", "1"}, {"Options", "Bad", "x\r\n[Evil]"}};
    fs::permissions(Path(onDisk_), fs::perms::owner_read);
    std::string reason;
    // With the file read-only the whole batch fails, including the edits that are fine in
    // themselves.
    EXPECT_FALSE(StoreProfileValues(file_, edits, nullptr, &reason));
    EXPECT_EQ(reason, "the file is read-only");
    EXPECT_EQ(ReadFile(onDisk_), test::kMixedIni);
    fs::permissions(Path(onDisk_), fs::perms::owner_read | fs::perms::owner_write);

    std::vector<std::size_t> refused;
    // The batch succeeds although one edit is refused; the caller learns of it through the index
    // list, here 2 for the third edit.
    ASSERT_TRUE(StoreProfileValues(file_, edits, &refused, &reason));
    EXPECT_EQ(refused, std::vector<std::size_t>{2});
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Colour"), "Yellow");
    EXPECT_EQ(LookUpProfileValue(file_, "Fresh", "Key"), "1");
    EXPECT_EQ(LookUpProfileValue(file_, "Options", "Bad"), std::nullopt);

    EXPECT_FALSE(StoreProfileValues("\\NOFOLDER\\New.ini", edits, nullptr, &reason));
    // The system's own text for ENOENT, replacing the reason left from the first failure.
    EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
}  // namespace common
