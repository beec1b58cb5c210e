#include "core/app/StartupOptions.h"

#include <gtest/gtest.h>

#include "AppRoot.h"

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
