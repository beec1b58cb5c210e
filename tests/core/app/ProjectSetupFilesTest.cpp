#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "AppRoot.h"
#include "core/app/ProjectSetupFiles.h"
#include "core/app/SavedPlaces.h"
#include "support/NonRegularFiles.h"

namespace {

using namespace core::app;

class ProjectSetupFilesTest : public test::AppRootTest {};

// A project's name a stream cannot use is refused before anything is read,
// with one line naming the file and the reason: no name, a FIFO (whose open
// waited for a writer for ever), a folder, a device, and a name the last
// setup files cannot hold (it loaded, and the close dropped the stream's
// entry).
TEST_F(ProjectSetupFilesTest, ANameAStreamCannotUseIsRefusedWithOneLine) {
    using Make = std::function<bool(const std::string& path)>;
    const Make regular = test::MakeEmptyFile;
    const Make nothing = test::MakeNothing;
    const Make folder = test::MakeFolderAt;
    struct Row {
        std::string name;
        Make make;
        std::string shown;   // the file as the line names it
        std::string reason;  // empty: the file is taken
    };
    const std::string ddbase = Path("USER/SERVERFILES/DDBASE/");
    const Row rows[] = {
        {"", nothing, "", "no setup file name"},
        {"MISSING", nothing, ddbase + "MISSING.BOV", "no such file"},
        {"FOLDER", folder, ddbase + "FOLDER.BOV", "a folder"},
        {"PIPE", test::kNonRegularFiles[0].make, ddbase + "PIPE.BOV", "not a regular file"},
        {"ZERO", test::kNonRegularFiles[1].make, ddbase + "ZERO.BOV", "not a regular file"},
        {"L\nM", regular, ddbase + "L\\x0AM.BOV", "the name cannot be kept in OrvaneLast.last"},
        {"GOOD", regular, ddbase + "GOOD.BOV", ""},
    };
    for (int stream = 0; stream < static_cast<int>(std::size(rows)); ++stream) {
        const Row& row = rows[stream];
        SCOPED_TRACE(row.shown);
        const std::string path = row.name.empty() ? "" : SetupFilePath(row.name);
        ASSERT_TRUE(row.make(path));
        std::string taken = "unset";
        EXPECT_TRUE(test::ReturnsInTime(path, [&] { taken = ProjectSetupFile(stream, row.name); }));
        const std::string line = "Stream " + std::to_string(stream + 1) + " Setup File \"" +
                                 row.shown + "\" not loaded (" + row.reason +
                                 "), the stream keeps its setup";
        if (row.reason.empty()) {
            EXPECT_EQ(taken, path);
            EXPECT_EQ(Log().find("Stream " + std::to_string(stream + 1)), std::string::npos)
                << Log();
        } else {
            EXPECT_EQ(taken, "");
            EXPECT_NE(Log().find(line), std::string::npos) << Log();
        }
    }
    // The name's line break did not break the log's line.
    EXPECT_EQ(Log().find("L\nM"), std::string::npos);
}

}  // namespace
