// The setup file names Recall and Save As give a stream, in the whole
// program: a name the stream cannot take is refused with one line, and the
// stream's last setup file is the one the close keeps and the next start
// loads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "SetupWindowsFixture.h"
#include "common/FileDialogs.h"
#include "support/NonRegularFiles.h"

namespace {

using screens::cardsetup::TMfCardSetupMMIForm;

class SetupWindowNamesTest : public test::SetupWindowsTest {
  protected:
    static constexpr std::int16_t kGoodWords = 120;
    static constexpr std::int16_t kOtherWords = 77;

    void SetUp() override {
        SetupWindowsTest::SetUp();
        MakeFolder("USER/SERVERFILES/DDBASE");
        WriteSetup(Path("USER/SERVERFILES/DDBASE/GOOD.BOV"), kGoodWords);
    }
    void TearDown() override {
        common::SetFileDialogHandler({});
        SetupWindowsTest::TearDown();
    }

    static void WriteSetup(const std::string& path, std::int16_t words) {
        auto setup = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.WordsPerFrame = words;
        ASSERT_TRUE(setup::WriteSetupFile(path, setup::SetupFileVersions{}, *setup));
    }

    // What lies at a path, for "left as it was".
    static std::string KindAt(const std::string& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return "nothing";
        if (S_ISFIFO(info.st_mode)) return "a FIFO";
        if (S_ISLNK(info.st_mode)) return "a link";
        if (S_ISDIR(info.st_mode)) return "a folder";
        return "a file of " + std::to_string(std::filesystem::file_size(path)) + " bytes";
    }
};

// Recall of a file named with a line break or a carriage return, or at a
// path of 1,653 characters, loaded it, and the close could not keep its
// name: "COULD NOT SAVE ... the value cannot be stored", the stream's entry
// gone from "OrvaneLast.last", nothing loaded for it at the next start.
// Save As to such a name the same; Save As to a folder took its name though
// nothing was written, and to a FIFO or a link to /dev/zero put the file in
// their place. Now each is refused before anything is read or written, with
// one line that says why, and the stream's entry stays for the next start.
TEST_F(SetupWindowNamesTest, ANameRecallOrSaveAsCannotGiveKeepsTheStreamsLastFileForTheNextStart) {
    using Make = std::function<void(const std::string& path)>;
    const Make setupFile = [](const std::string& path) { WriteSetup(path, kOtherWords); };
    const Make folder = [](const std::string& path) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    };
    const Make fifo = [](const std::string& path) {
        ASSERT_TRUE(test::kNonRegularFiles[0].make(path));
    };
    const Make zero = [](const std::string& path) {
        ASSERT_TRUE(test::kNonRegularFiles[1].make(path));
    };
    constexpr const char* kCannotKeep = "the name cannot be kept in OrvaneLast.last";
    const std::string ddbase = Path("USER/SERVERFILES/DDBASE/");
    std::string deep = Path("ELSEWHERE");
    while (deep.size() + 9 < 1653) deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    deep += "/LONG.BOV";
    struct Row {
        const char* what;
        std::string path;
        Make make;
        std::string shown;  // the path as the line shows it
        const char* reason;
    };
    const Row rows[] = {
        {"a line break", ddbase + "L\nM.BOV", setupFile, ddbase + "L\\x0AM.BOV", kCannotKeep},
        {"a carriage return", ddbase + "L\rM.BOV", setupFile, ddbase + "L\\x0DM.BOV", kCannotKeep},
        {"a path too long to keep", deep, setupFile, deep, kCannotKeep},
        {"a FIFO", ddbase + "PIPE.BOV", fifo, ddbase + "PIPE.BOV", "not a regular file"},
        {"a link to /dev/zero", ddbase + "ZERO.BOV", zero, ddbase + "ZERO.BOV",
         "not a regular file"},
        {"a folder", ddbase + "FOLDER.BOV", folder, ddbase + "FOLDER.BOV", "a folder"},
    };
    const std::string lastFile = "SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last";
    std::string chosen;
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) -> std::optional<std::string> { return chosen; });
    for (const Row& row : rows) {
        for (const bool saveAs : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (saveAs ? ", Save As" : ", Recall"));
            std::filesystem::remove_all(row.path);
            ASSERT_NO_FATAL_FAILURE(row.make(row.path));
            const std::string before = KindAt(row.path);
            WriteFile(lastFile, "[FileNameArea]\r\nStream_0=GOOD\r\n");
            std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
            {
                TOrvaneMainForm form("");
                ASSERT_NO_FATAL_FAILURE(StartRunning(form));
                ASSERT_EQ(form.Cards()->Stream(0)->decom.WordsPerFrame, kGoodWords);
                form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
                TMfCardSetupMMIForm& window = *SetupWindow(form);
                chosen = row.path;
                if (saveAs) {
                    window.MenuSaveAsClick();
                } else {
                    window.MenuRecallClick();
                }
                const std::string line = "Stream 1 Setup File \"" + row.shown + "\" " +
                                         (saveAs ? std::string("not saved (") + row.reason +
                                                       "), the stream keeps its setup file\r\n"
                                                 : std::string("not loaded (") + row.reason +
                                                       "), the stream keeps its setup\r\n");
                EXPECT_NE(Log().find(line), std::string::npos) << Log();
                EXPECT_TRUE(window.windowTitle().endsWith("Setup :: GOOD"));
                EXPECT_EQ(form.Cards()->Stream(0)->decom.WordsPerFrame, kGoodWords);
                EXPECT_TRUE(form.Cards()->Stream(0)->threadRunning);
                form.CloseProgram();
            }
            EXPECT_EQ(KindAt(row.path), before) << "left as it was";
            const std::string kept = ReadFile(lastFile);
            EXPECT_NE(kept.find("Stream_0=GOOD\r\n"), std::string::npos) << kept;
            EXPECT_EQ(Log().find("COULD NOT SAVE"), std::string::npos) << Log();

            // The next start loads the file the stream kept.
            std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
            TOrvaneMainForm next("");
            EXPECT_NE(Log().find("Stream 1 Setup File " + ddbase + "GOOD.BOV loaded"),
                      std::string::npos)
                << Log();
            EXPECT_EQ(next.Cards()->Stream(0)->decom.WordsPerFrame, kGoodWords);
            next.CloseProgram();
        }
    }
}

}  // namespace
