/*
 * Checks how Windows-style paths are mapped onto a Linux folder tree, first as plain text and then
 * against names on disk that differ in case. The root folder and the current folder belong to the
 * whole process, so a test that changes either one puts it back for those that follow. PathsTest
 * builds a small tree in a temporary folder, makes it the root, and restores the earlier root
 * afterwards. The tree needs a file system that tells upper from lower case.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"
#include "support/ScopedLocale.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Holds only while the root is still the start folder and the process still stands in it, which is
// why the other tests restore both.
TEST(RootFolderTest, IsTheFolderCurrentAtStartAndStaysPut) {
    const std::string root = RootFolder();
    EXPECT_EQ(root, fs::current_path().string());

    // Changing the current folder does not move the root.
    const fs::path before = fs::current_path();
    fs::current_path("/");
    EXPECT_EQ(RootFolder(), root);
    EXPECT_EQ(ToRootPath("\\SYSTEM\\ERLOGS\\"), root + "/SYSTEM/ERLOGS/");
    fs::current_path(before);
}

// A root with the system's folders spelled in mixed case, as a copy made on
// Windows would have them.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the assertion below can end SetUp, because TearDown still runs then and
        // hands this value back.
        savedRoot_ = RootFolder();
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/orvane-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/System/ErLogs");
        fs::create_directories(root_ + "/User/ServerFiles/DDBASE");
        // Data and DATA exist side by side to make a lookup such as "data" ambiguous.
        fs::create_directories(root_ + "/Data");
        fs::create_directories(root_ + "/DATA");
        Touch("/System/ErLogs/Orvane_Dll.Log");
        Touch("/RTIO.txt");
        SetRootFolder(root_);
    }

    void TearDown() override {
        SetRootFolder(savedRoot_);
        fs::remove_all(root_);
    }

    // The temporary stream is closed at the end of the statement, so the one-byte file is complete
    // when this returns. The parent folder must exist already, as a stream creates none.
    void Touch(const std::string& relative) { std::ofstream(root_ + relative) << "x"; }

    std::string root_;

private:
    std::string savedRoot_;
};

// ToRootPath works on the text alone: "\SYSTEM\ERLOGS\" keeps its capitals although the disk has
// System/ErLogs. A drive prefix is dropped, doubled separators become one and a trailing separator
// stays. A path already under the root is not prefixed again, and a Linux path such as
// /etc/hostname is left as it is.
TEST_F(PathsTest, MapsSystemPathsUnderTheRoot) {
    const std::string r = root_;
    const struct {
        std::string systemPath;
        std::string expected;
    } cases[] = {
        {"\\SYSTEM\\ERLOGS\\", r + "/SYSTEM/ERLOGS/"},
        {"\\SYSTEM\\ERLOGS\\Orvane_Dll.Log", r + "/SYSTEM/ERLOGS/Orvane_Dll.Log"},
        {"\\system\\ErLogs", r + "/system/ErLogs"},
        {"C:\\SYSTEM\\OPTIONS\\", r + "/SYSTEM/OPTIONS/"},
        {"c:RTIO.txt", r + "/RTIO.txt"},
        {"C:/SYSTEM/x.txt", r + "/SYSTEM/x.txt"},
        {"RTIO.txt", r + "/RTIO.txt"},
        {"USER\\SERVERFILES\\DDBASE\\", r + "/USER/SERVERFILES/DDBASE/"},
        {"\\\\USER\\\\SERVERFILES\\", r + "/USER/SERVERFILES/"},
        {r + "\\SYSTEM\\ERLOGS\\", r + "/SYSTEM/ERLOGS/"},
        {r + "/RTIO.txt", r + "/RTIO.txt"},
        {"/etc/hostname", "/etc/hostname"},
        {"\\", r + "/"},
        {"", r},
    };
    for (const auto& c : cases) EXPECT_EQ(ToRootPath(c.systemPath), c.expected) << c.systemPath;
}

// Names are corrected one folder at a time. In "\SYSTEM\NewFolder\ERLOGS\x.txt" the first becomes
// System, NewFolder is missing, and ERLOGS below it keeps its capitals even though System holds an
// ErLogs. For "data" neither entry matches exactly, and DATA wins because 'A' (0x41) sorts before
// 'a' (0x61).
TEST_F(PathsTest, AcceptsNamesThatDifferOnlyInCase) {
    const std::string r = root_;
    const struct {
        std::string systemPath;
        std::string expected;
    } cases[] = {
        {"\\System\\ErLogs\\Orvane_Dll.Log", r + "/System/ErLogs/Orvane_Dll.Log"},
        {"\\SYSTEM\\ERLOGS\\", r + "/System/ErLogs/"},
        {"\\system\\erlogs\\ORVANE_DLL.LOG", r + "/System/ErLogs/Orvane_Dll.Log"},
        {"rtio.TXT", r + "/RTIO.txt"},
        {r + "\\system\\ERLOGS", r + "/System/ErLogs"},
        // Missing names keep their spelling, so the path can be created.
        {"\\SYSTEM\\ERLOGS\\New.Log", r + "/System/ErLogs/New.Log"},
        {"\\SYSTEM\\NewFolder\\ERLOGS\\x.txt", r + "/System/NewFolder/ERLOGS/x.txt"},
        // The exact spelling wins; otherwise the first in byte order.
        {"\\Data\\", r + "/Data/"},
        {"\\DATA\\", r + "/DATA/"},
        {"\\data", r + "/DATA"},
        {"", r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveExistingPath(c.systemPath), c.expected) << c.systemPath;
    }
}

TEST_F(PathsTest, LinuxPathsOutsideTheRootAreResolvedToo) {
    // The root moves down to User, which leaves System outside it while still on disk.
    SetRootFolder(root_ + "/User");
    EXPECT_EQ(ResolveExistingPath(root_ + "/system/ERLOGS/orvane_dll.log"),
              root_ + "/System/ErLogs/Orvane_Dll.Log");
    EXPECT_EQ(ResolveExistingPath("\\serverfiles\\ddbase\\"), root_ + "/User/ServerFiles/DDBASE/");
}

TEST_F(PathsTest, RootGivenRelativeOrWithTrailingSlashes) {
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    SetRootFolder("User\\ServerFiles//");
    // Leaving the folder before the checks shows that the relative root was made absolute when it
    // was set, not when it is used.
    fs::current_path(before);
    EXPECT_EQ(RootFolder(), root_ + "/User/ServerFiles");
    EXPECT_EQ(ToRootPath("\\DDBASE\\"), root_ + "/User/ServerFiles/DDBASE/");
}

// A missing name is neither file nor folder, and so is a path that runs through a file, as in
// "\RTIO.txt\inside".
TEST_F(PathsTest, TellsFilesFromFolders) {
    const struct {
        const char* systemPath;
        bool file;
        bool folder;
    } cases[] = {
        {"\\SYSTEM\\ERLOGS\\ORVANE_DLL.LOG", true, false},
        {"rtio.txt", true, false},
        {"\\system\\erlogs\\", false, true},
        {"\\USER\\SERVERFILES\\DDBASE\\", false, true},
        {"\\SYSTEM\\ERLOGS\\Missing.txt", false, false},
        {"\\USER\\SERVERFILES\\PDBASE\\", false, false},
        {"\\RTIO.txt\\inside", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.systemPath), c.file) << c.systemPath;
        EXPECT_EQ(FolderExists(c.systemPath), c.folder) << c.systemPath;
    }
}

TEST_F(PathsTest, MakeFoldersReusesFoldersSpelledInAnotherCase) {
    // SYSTEM and ERLOGS are found as System and ErLogs, so just ARCHIVE and 2024 are new, with the
    // spelling given.
    EXPECT_TRUE(MakeFolders("\\SYSTEM\\ERLOGS\\ARCHIVE\\2024\\"));
    EXPECT_TRUE(fs::is_directory(root_ + "/System/ErLogs/ARCHIVE/2024"));
    // A second folder differing in case would split the files between two places.
    EXPECT_FALSE(fs::exists(root_ + "/SYSTEM"));

    EXPECT_TRUE(MakeFolders("\\system\\erlogs\\archive"));  // exists already
    EXPECT_TRUE(MakeFolders("C:\\USER\\CLIENTFILES\\MAPS"));
    EXPECT_TRUE(fs::is_directory(root_ + "/User/CLIENTFILES/MAPS"));
    EXPECT_FALSE(MakeFolders("\\RTIO.txt\\inside"));  // a file is in the way
}

TEST_F(PathsTest, FindsEntriesIgnoringCase) {
    EXPECT_EQ(FindEntryIgnoringCase(root_ + "/System/ErLogs", "orvane_dll.log"),
              root_ + "/System/ErLogs/Orvane_Dll.Log");
    EXPECT_EQ(FindEntryIgnoringCase(root_, "Data"), root_ + "/Data");
    EXPECT_EQ(FindEntryIgnoringCase(root_, "dAtA"), root_ + "/DATA");
    // An empty string stands for no match, and equally for a folder that does not exist.
    EXPECT_EQ(FindEntryIgnoringCase(root_, "Missing"), "");
    EXPECT_EQ(FindEntryIgnoringCase(root_ + "/NoFolder", "x"), "");
}

TEST_F(PathsTest, NamesMatchIgnoringAsciiCaseUnderATurkishLocale) {
    // The program runs under the user's locale, where the C library does not
    // fold "I" to "i".
    Touch("/libTarnix_V732.so");
    test::TurkishLocale locale;
    ASSERT_TRUE(locale.Active()) << "no Turkish locale (tr_TR) could be had";
    // This lookup and the next succeed only if "I" matches "i" (TARNIX with Tarnix, LIB with lib).
    // The third has no such letter and shows that ordinary folding still works.
    EXPECT_EQ(FindEntryIgnoringCase(root_, "libTARNIX_V732.so"), root_ + "/libTarnix_V732.so");
    EXPECT_EQ(ResolveExistingPath("\\LIBTARNIX_V732.SO"), root_ + "/libTarnix_V732.so");
    EXPECT_EQ(ResolveExistingPath("\\system\\erlogs\\ORVANE_DLL.LOG"),
              root_ + "/System/ErLogs/Orvane_Dll.Log");
}

}  // namespace
}  // namespace platform
