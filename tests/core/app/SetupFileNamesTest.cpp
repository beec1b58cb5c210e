#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "AppRoot.h"
#include "core/app/SavedPlaces.h"
#include "core/app/SetupFileNames.h"
#include "support/NonRegularFiles.h"

namespace {

using namespace core::app;

class SetupFileNamesTest : public test::AppRootTest {
  protected:
    // Folders under ELSEWHERE deep enough that a file in them has a path of
    // `length` characters or more.
    std::string DeepPath(std::size_t length) const {
        std::string folder = Path("ELSEWHERE");
        while (folder.size() + 9 < length) folder += "/" + std::string(200, 'd');
        std::filesystem::create_directories(folder);
        return folder + "/LONG.BOV";
    }
};

// One rule for every name a stream takes: a name "OrvaneLast.last" cannot
// keep (it was dropped at the close, and the next start loaded nothing for
// the stream), and a file that is not there to be read (for a load) or that
// a save would put a regular file in place of (a folder, a FIFO, a device),
// are refused before anything is read or written, with one line naming the
// file and the reason.
TEST_F(SetupFileNamesTest, ANameTheStreamCannotTakeIsRefusedWithOneLineSayingWhy) {
    using Make = std::function<bool(const std::string& path)>;
    const Make regular = test::MakeEmptyFile;
    const Make nothing = test::MakeNothing;
    const Make folder = test::MakeFolderAt;
    constexpr const char* kCannotKeep = "the name cannot be kept in OrvaneLast.last";
    struct Row {
        const char* what;
        std::string name;
        Make make;
        std::string shown;                   // the name as the line shows it
        std::string loadReason, saveReason;  // empty: taken
    };
    const std::string ddbase = Path("USER/SERVERFILES/DDBASE/");
    const std::string deep = DeepPath(1653);
    const Row rows[] = {
        {"a setup file", ddbase + "GOOD.BOV", regular, "", "", ""},
        {"nothing there", ddbase + "NONE.BOV", nothing, ddbase + "NONE.BOV", "no such file", ""},
        {"a folder", ddbase + "FOLDER.BOV", folder, ddbase + "FOLDER.BOV", "a folder", "a folder"},
        {"a FIFO", ddbase + "PIPE.BOV", test::kNonRegularFiles[0].make, ddbase + "PIPE.BOV",
         "not a regular file", "not a regular file"},
        {"a link to /dev/zero", ddbase + "ZERO.BOV", test::kNonRegularFiles[1].make,
         ddbase + "ZERO.BOV", "not a regular file", "not a regular file"},
        {"a line break", ddbase + "L\nM.BOV", regular, ddbase + "L\\x0AM.BOV", kCannotKeep,
         kCannotKeep},
        {"a carriage return", ddbase + "L\rM.BOV", regular, ddbase + "L\\x0DM.BOV", kCannotKeep,
         kCannotKeep},
        {"a path too long to keep", deep, regular, deep, kCannotKeep, kCannotKeep},
    };
    ASSERT_GE(deep.size(), 1653u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.make(row.name));
        for (const SetupFileUse use : {SetupFileUse::Load, SetupFileUse::Save}) {
            const bool load = use == SetupFileUse::Load;
            const std::string& reason = load ? row.loadReason : row.saveReason;
            SCOPED_TRACE(load ? "load" : "save");
            bool taken = false;
            EXPECT_TRUE(test::ReturnsInTime(
                row.name, [&] { taken = StreamTakesSetupFile(use, 2, row.name, false); }));
            EXPECT_EQ(taken, reason.empty());
            const std::string line =
                "Stream 3 Setup File \"" + row.shown + "\" " +
                (load ? "not loaded (" + reason + "), the stream keeps its setup\r\n"
                      : "not saved (" + reason + "), the stream keeps its setup file\r\n");
            if (!reason.empty()) {
                EXPECT_NE(Log().find(line), std::string::npos) << Log();
            }
        }
    }
    // Only the refusals wrote a line, one each, and no name broke its line.
    const std::string log = Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("Stream 3 Setup File"); at != std::string::npos;
         at = log.find("Stream 3 Setup File", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 13u) << log;
    EXPECT_EQ(log.find("L\nM"), std::string::npos);
    EXPECT_EQ(log.find("L\rM"), std::string::npos);
}

// An import reads the INI form and takes the record form's name beside it:
// the name must be one the file can keep, the file read one that loads; the
// record form need not exist yet.
TEST_F(SetupFileNamesTest, AnImportTakesTheNameBesideTheFileItReads) {
    const std::string ddbase = Path("USER/SERVERFILES/DDBASE/");
    WriteFile("USER/SERVERFILES/DDBASE/RUN.AOV", "");
    EXPECT_EQ(SetupFileRefusal(SetupFileUse::Load, ddbase + "RUN.BOV", ddbase + "RUN.AOV"), "");
    MakeFolder("USER/SERVERFILES/DDBASE/DIR.AOV");
    EXPECT_EQ(SetupFileRefusal(SetupFileUse::Load, ddbase + "DIR.BOV", ddbase + "DIR.AOV"),
              "a folder");
    WriteFile("USER/SERVERFILES/DDBASE/L\nM.AOV", "");
    EXPECT_EQ(SetupFileRefusal(SetupFileUse::Load, ddbase + "L\nM.BOV", ddbase + "L\nM.AOV"),
              "the name cannot be kept in OrvaneLast.last");
}

}  // namespace
