#include <gtest/gtest.h>

#include "AppRoot.h"
#include "core/app/StartupOptions.h"
#include "support/NonRegularFiles.h"

namespace {

using core::app::CommandTokens;
using core::app::ParseStartupOptions;
using Tokens = std::vector<std::string>;

TEST(CommandTokensTest, SplitsTrimsAndUpperCases) {
    const struct {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"-tray -=myset", {"TRAY", "=MYSET"}},
        {"- T R A Y", {"TRAY"}},
        {"ignored -dc", {"DC"}},
        {"", {}},
        {"no minus at all", {}},
        {"-", {}},
        {"-a--b", {"A", "", "B"}},
        {"-1-2-3-4-5-6-7-8-9-10-11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandTokens(c.line), c.tokens) << c.line;
    }
}

class StartupOptionsTest : public test::AppRootTest {};

TEST_F(StartupOptionsTest, SwitchesAndTheirRules) {
    const struct {
        Tokens tokens;
        bool tray, trayRestore, mainMenu, on, off;
    } cases[] = {
        {{}, false, false, true, false, false},
        {{"TRAY", "DC", "MM"}, true, true, false, false, false},
        {{"SMREMOVE"}, false, false, true, false, true},
        {{"SMREMOVE", "SMADD"}, false, false, true, true, false},
        // An empty token ends each scan.
        {{"DC", "", "TRAY"}, false, true, true, false, false},
        {{"TRAYS"}, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        const auto options = ParseStartupOptions(c.tokens);
        SCOPED_TRACE(::testing::PrintToString(c.tokens));
        EXPECT_EQ(options.tray, c.tray);
        EXPECT_EQ(options.trayRestore, c.trayRestore);
        EXPECT_EQ(options.mainMenuControl, c.mainMenu);
        EXPECT_EQ(options.forceSharedMemOn, c.on);
        EXPECT_EQ(options.forceSharedMemOff, c.off);
    }
}

TEST_F(StartupOptionsTest, SetupFileOnlyWhenItExists) {
    WriteFile("USER/SERVERFILES/DDBASE/MySet.BOV", "x");
    const auto found = ParseStartupOptions(CommandTokens("-tray -=myset"));
    EXPECT_EQ(found.setupFile, Path("USER/SERVERFILES/DDBASE/MySet.BOV"));
    EXPECT_TRUE(found.tray);

    const auto missing = ParseStartupOptions(CommandTokens("-=other"));
    EXPECT_EQ(missing.setupFile, "");
    EXPECT_NE(Log().find("The Setup File " + Path("USER/SERVERFILES/DDBASE/OTHER.BOV") +
                         " does not exist"),
              std::string::npos);
}

// The command line's file is taken by the rule every stream's name goes
// through: one stream 1 cannot take is left out with one line that says why,
// so the stream keeps its last setup file. A FIFO or a link to /dev/zero was
// taken (and the close wrote it over the stream's entry), and a folder was
// said not to exist.
TEST_F(StartupOptionsTest, ASetupFileStreamOneCannotTakeIsLeftOutWithOneLineSayingWhy) {
    const std::string ddbase = Path("USER/SERVERFILES/DDBASE/");
    MakeFolder("USER/SERVERFILES/DDBASE/FOLDER.BOV");
    ASSERT_TRUE(test::kNonRegularFiles[0].make(ddbase + "PIPE.BOV"));
    ASSERT_TRUE(test::kNonRegularFiles[1].make(ddbase + "ZERO.BOV"));
    const std::string longName(1100, 'N');
    const struct {
        std::string line;  // the command line
        std::string text;  // its line in the log
    } cases[] = {
        {"-=folder", "Stream 1 Setup File \"" + ddbase + "FOLDER.BOV\" not loaded (a folder)"},
        {"-=pipe",
         "Stream 1 Setup File \"" + ddbase + "PIPE.BOV\" not loaded (not a regular file)"},
        {"-=zero",
         "Stream 1 Setup File \"" + ddbase + "ZERO.BOV\" not loaded (not a regular file)"},
        // Cut to a file name's length, and still too long for one.
        {"-=" + longName, "Stream 1 Setup File \"" + ddbase + "NNNNNNNNNN"},
        {"-=missing", "The Setup File " + ddbase + "MISSING.BOV does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 20));
        core::app::StartupOptions options;
        EXPECT_TRUE(test::ReturnsInTime(
            ddbase + "PIPE.BOV", [&] { options = ParseStartupOptions(CommandTokens(c.line)); }));
        EXPECT_EQ(options.setupFile, "");
        EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
    }
    EXPECT_EQ(Log().find("FOLDER.BOV does not exist"), std::string::npos);
}

TEST_F(StartupOptionsTest, LogTextListsEveryOption) {
    core::app::StartupOptions options;
    options.setupFile = "/r/X.BOV";
    options.tray = true;
    EXPECT_EQ(core::app::StartupOptionsText(options),
              "START UP OPTIONS as follows:\r\n"
              "Stream 1 Setup File         /r/X.BOV\r\n"
              "Run As Tray Icon            YES\r\n"
              "Allow Tray Icon Restore     NO\r\n"
              "Allow Main Menu Control     YES\r\n"
              "Force Shared Mem Enable On  NO\r\n"
              "Force Shared Mem Enable Off NO\r\n");
}

}  // namespace
