// The kernel driver loader's command line over the platform's service table:
// what it prints, what it answers and what it leaves in the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScratchRoot.h"
#include "driver/kernel/DriverLoader.h"
#include "platform/ServiceTable.h"
#include "support/ScopedLocale.h"

namespace driver {
namespace {

using Arguments = std::vector<const char*>;

// What a run prints once its options are accepted and before any action. Option errors come
// earlier, so their expected texts lack these lines.
constexpr char kPlatformLines[] =
    "The platform is Winnt\nThe major version is 10\nThe minor version is 0\n";

// Runs one command line and returns its exit code. The argument array has no closing null pointer,
// so its size alone tells the loader where it ends. Without a string to fill, the output is
// dropped.
int RunLoader(const Arguments& arguments, std::string* printed = nullptr) {
    std::ostringstream out;
    const int result = RunDriverLoader(static_cast<int>(arguments.size()), arguments.data(), out);
    if (printed != nullptr) *printed = out.str();
    return result;
}

struct CommandLine {
    const char* name;
    // Their exit codes are not checked. They only bring the service table into the state the
    // tested command line starts from.
    std::vector<Arguments> before;  // run first, in order
    Arguments arguments;
    std::string printed;
    int result;

    // GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const CommandLine& c, std::ostream* out) { *out << c.name; }
};

// A std::string, so that the table below can join literals to it with +. It and kInstallX must
// stay above kCommandLines, since dynamic initialization within a source file follows the order of
// definition.
const std::string kOnNt = kPlatformLines;
const Arguments kInstallX = {"kplugin", "-name", "X", "install"};

// Texts are compared letter for letter, odd spellings included. An install answers 0 even when
// both its create and its start report a failure, while a lone start or delete that fails answers
// 1. An unknown action also answers 0 but ends the list: after "frobnicate" the "start" prints
// nothing. Bad options answer 1 before the platform lines, but -vxd is refused after them, once
// the platform is known.
const CommandLine kCommandLines[] = {
    {"UsageWithoutArguments", {}, {"kplugin"}, "", 0},
    {"Install",
     {},
     kInstallX,
     kOnNt + "Creating driver entry... OK\nStarting driver entry... OK\n",
     0},
    {"InstallAgainFailsAtCreateAndStillStarts",
     {{"kplugin", "-name", "X", "create"}},
     kInstallX,
     kOnNt + "Creating driver entry... Failed\nThe specified service already exists.\n" +
         "Starting driver entry... OK\n",
     0},
    {"InstallWhileRunning",
     {kInstallX},
     kInstallX,
     kOnNt + "Creating driver entry... Failed\nThe specified service already exists.\n" +
         "Starting driver entry... Failed\nAn instance of the service is already running.\n",
     0},
    {"StartWithoutEntryFails",
     {},
     {"kplugin", "-name", "X", "start"},
     kOnNt + "Starting driver... Failed\n" +
         "The specified service does not exist as an installed service.\n",
     1},
    {"RemoveStopsAndDeletes",
     {kInstallX},
     {"kplugin", "-name", "X", "remove"},
     kOnNt + "Stopping driver entry... OK\nDeleting driver entry... OK\n",
     0},
    {"StopOfAStoppedDriverCountsAsSent",
     {{"kplugin", "-name", "X", "create"}},
     {"kplugin", "-name", "X", "stop"},
     kOnNt + "Stopping driver... OK\n",
     0},
    {"DeleteWithoutEntryFails",
     {},
     {"kplugin", "-name", "X", "delete"},
     kOnNt + "Deleting driver entry... Failed\n" +
         "The specified service does not exist as an installed service.\n",
     1},
    {"UnknownActionEndsTheList",
     {},
     {"kplugin", "-name", "X", "create", "frobnicate", "start"},
     kOnNt + "Creating driver entry... OK\nunknown option frobnicate\n",
     0},
    {"NothingToDo", {}, {"kplugin", "-silent", "-name", "X"}, kOnNt + "nothing to do!\n", 0},
    {"StartupLastNeedsAValue",
     {},
     {"kplugin", "-startup"},
     "option '-startup' needs a following argument\n",
     1},
    {"NameLastNeedsAValue",
     {},
     {"kplugin", "-name"},
     "option '-name' needs a following argument\n",
     1},
    {"UnknownStartupType",
     {},
     {"kplugin", "-startup", "sometimes", "create"},
     "option '-startup' needs one of the following argument:\n"
     "  boot, system, automatic , manual, disabled\n",
     1},
    {"UnknownOption", {}, {"kplugin", "-bogus", "create"}, "unknown option -bogus\n", 1},
    {"VxdRefusedOnNt",
     {},
     {"kplugin", "-vxd", "create"},
     kOnNt + "ERROR. please check the following:\n" +
         "  Opreating system: This program can run only on Win95/Win98/WinNT\n" +
         "  -vxd option can not be used in WinNT\n",
     1},
};

// Gives each test a scratch root of its own, so a service created by one test does not show up in
// another.
class DriverLoaderTest : public ::test::ScratchRoot {
  protected:
    // Opens the table under the root again on each call. Tests call it after the loader has run,
    // to look at what the run left there.
    std::unique_ptr<platform::ServiceTable> Table() const {
        return platform::ServiceTable::Open(root_);
    }
};

class CommandLineTest : public DriverLoaderTest,
                        public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLineTest, PrintsAndAnswers) {
    const CommandLine& c = GetParam();
    // These runs and the tested one work on the same table, which is how InstallWhileRunning finds
    // the service both present and running.
    for (const Arguments& before : c.before) RunLoader(before);
    std::string printed;
    EXPECT_EQ(RunLoader(c.arguments, &printed), c.result);
    if (c.arguments.size() == 1) {
        // The usage text is checked by its first line only, and the case's empty printed field is
        // not used. Searching backwards from position 0 can match only at the start, so this is a
        // prefix test.
        EXPECT_EQ(printed.rfind("kplugin [Options] Action\n", 0), 0u) << printed;
    } else {
        EXPECT_EQ(printed, c.printed);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Loader, CommandLineTest, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverLoaderTest, InstallLeavesARunningKernelDriverService) {
    EXPECT_TRUE(InstallKernelPlugIn("ORVANE"));
    platform::ServiceConfig config;
    // An assertion that stops the test, because the checks below read config, which only a
    // successful open fills.
    ASSERT_EQ(Table()->OpenService("ORVANE", &config), platform::ServiceError::Success);
    EXPECT_EQ(config.displayName, "ORVANE");
    EXPECT_EQ(config.binaryPath, "\\SystemRoot\\System32\\drivers\\ORVANE.SYS");
    EXPECT_EQ(config.serviceType, platform::kServiceKernelDriver);
    EXPECT_EQ(config.startType, platform::kServiceAutoStart);
    EXPECT_EQ(config.errorControl, platform::kServiceErrorNormal);
    platform::ServiceStatus status;
    ASSERT_EQ(Table()->QueryServiceStatus("ORVANE", &status), platform::ServiceError::Success);
    EXPECT_EQ(status.currentState, platform::kServiceRunning);
    // The entry exists and the service runs, as in the InstallWhileRunning case, and that still
    // counts as success.
    EXPECT_TRUE(InstallKernelPlugIn("ORVANE")) << "already installed and running";
}

TEST_F(DriverLoaderTest, NamesFileAndStartType) {
    EXPECT_EQ(RunLoader({"kplugin", "-file", "drv", "-startup", "manual", "create"}), 0);
    // With both options given, -name decides the service's key and -file only the driver file in
    // its path.
    EXPECT_EQ(RunLoader({"kplugin", "-name", "Named", "-file", "other", "create"}), 0);
    platform::ServiceConfig config;
    ASSERT_EQ(Table()->OpenService("drv", &config), platform::ServiceError::Success)
        << "only a file names the service too";
    // The word "manual" on the command line is stored as demand start.
    EXPECT_EQ(config.startType, platform::kServiceDemandStart);
    ASSERT_EQ(Table()->OpenService("Named", &config), platform::ServiceError::Success);
    EXPECT_EQ(config.binaryPath, "\\SystemRoot\\System32\\drivers\\other.SYS");
}

TEST_F(DriverLoaderTest, WordsAndNamesMatchIgnoringAsciiCaseUnderATurkishLocale) {
    // The program runs under the user's locale, where the C library does not
    // fold "I" to "i".
    test::TurkishLocale locale;
    ASSERT_TRUE(locale.Active()) << "no Turkish locale (tr_TR) could be had";
    // The option words -FILE and -STARTUP DISABLED contain the critical "I". The service is
    // created as "Tarnix" and found below as "TARNIX", so the table's lookup must ignore case too.
    EXPECT_EQ(RunLoader({"kplugin", "-NAME", "Tarnix", "-FILE", "TARNIX", "-STARTUP", "DISABLED",
                         "CREATE"}),
              0);
    platform::ServiceConfig config;
    ASSERT_EQ(Table()->OpenService("TARNIX", &config), platform::ServiceError::Success);
    EXPECT_EQ(config.startType, platform::kServiceDisabled);
    // The path keeps the spelling given to -FILE, since case is ignored only in comparing, not
    // changed in storing.
    EXPECT_EQ(config.binaryPath, "\\SystemRoot\\System32\\drivers\\TARNIX.SYS");
}

// The platform lines still come first, because the loader is chosen before the table is opened. No
// "Creating" may follow, which shows that the action list was not started.
TEST_F(DriverLoaderTest, CorruptTableFailsBeforeAnyAction) {
    MakeFolder("SYSTEM");
    WriteFile("SYSTEM/ServiceTable.txt", "not a service table\n");
    std::string printed;
    EXPECT_EQ(RunLoader(kInstallX, &printed), 1);
    EXPECT_EQ(printed.rfind(kOnNt + "Cannot open service control manager\n", 0), 0u) << printed;
    EXPECT_EQ(printed.find("Creating"), std::string::npos);
    EXPECT_FALSE(InstallKernelPlugIn("X"));
}

// String values are stored with their closing zero byte, and that byte counts in the length, so it
// is appended by default.
std::vector<std::uint8_t> Bytes(const std::string& text, bool terminated = true) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return bytes;
}

// Registry entries carry their values with the values' own lengths.
TEST_F(DriverLoaderTest, NtRegistryFormWritesWholeValues) {
    LoadDriverNT loader;
    ASSERT_TRUE(loader.Init("AVeryLongDriverName", "AVeryLongDriverFileName", 3, "", true));
    ASSERT_TRUE(loader.Create());
    EXPECT_FALSE(loader.HasText());
    const std::string key = "System\\CurrentControlSet\\Services\\AVeryLongDriverName";
    const auto table = Table();
    // Start repeats the 3 handed to Init. The image path is built from the file name and the
    // display name from the driver name, which is why the two names differ here.
    const std::pair<const char*, platform::RegistryValue> expected[] = {
        {"Start", platform::RegistryValue::Dword(3)},
        {"Type", platform::RegistryValue::Dword(1)},
        {"ErrorControl", platform::RegistryValue::Dword(1)},
        {"Group", {platform::kRegString, Bytes("Extended Base")}},
        {"ImagePath",
         {platform::kRegString,
          Bytes("\\SystemRoot\\System32\\drivers\\AVeryLongDriverFileName.SYS")}},
        {"DisplayName", {platform::kRegString, Bytes("AVeryLongDriverName")}},
    };
    for (const auto& [name, value] : expected) {
        platform::RegistryValue stored;
        ASSERT_EQ(table->QueryValue(key, name, &stored), platform::ServiceError::Success) << name;
        EXPECT_EQ(stored.type, value.type) << name;
        EXPECT_EQ(stored.data, value.data) << name;
    }

    // Creating a key that exists is no failure: the call answers true and only leaves a message.
    // Deleting a missing key, below, answers false and sets the error flag.
    EXPECT_TRUE(loader.Create());
    EXPECT_EQ(loader.LoaderText(), "AVeryLongDriverName already exists in Win-NT registry\n");
    EXPECT_TRUE(loader.Delete());
    EXPECT_FALSE(loader.Delete());
    EXPECT_TRUE(loader.ErrorFlag());
    // Searched for instead of compared whole, so text left by earlier calls on the same loader
    // does not matter.
    EXPECT_NE(loader.LoaderText().find("AVeryLongDriverName does not exist in Win-NT registry\n"),
              std::string::npos);
}

TEST_F(DriverLoaderTest, Win98FormUsesBinaryValuesAndCannotLoad) {
    LoadDriver98 loader;
    ASSERT_TRUE(loader.Init("Drv", "drvfile", 2, "", false));
    ASSERT_TRUE(loader.Create());
    const std::string key = "System\\CurrentControlSet\\Services\\Drv";
    platform::RegistryValue start;
    ASSERT_EQ(Table()->QueryValue(key, "Start", &start), platform::ServiceError::Success);
    EXPECT_EQ(start.type, platform::kRegBinary);
    // The start type 2 is stored as four binary bytes, lowest first, where the NT form writes a
    // DWORD value.
    EXPECT_EQ(start.data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    platform::RegistryValue value;
    // The NT form writes a Group value, this one must not.
    EXPECT_EQ(Table()->QueryValue(key, "Group", &value), platform::ServiceError::FileNotFound);
    ASSERT_EQ(Table()->QueryValue(key, "ImagePath", &value), platform::ServiceError::Success);
    EXPECT_EQ(value.data, Bytes("\\SystemRoot\\System32\\drivers\\drvfile.SYS"));

    // The refusal is reported through the message flag, and its text replaces no earlier one, as
    // the create before it went through.
    EXPECT_FALSE(loader.Start());
    EXPECT_TRUE(loader.MessageFlag());
    EXPECT_EQ(loader.LoaderText(), "Loading driver currently not supported for WIN 98.\n");
}

TEST_F(DriverLoaderTest, Win95FormHasNoLoaderDeviceButWritesItsKey) {
    LoadDriver95 loader;
    // The constructor alone sets the error, before any name is known, and Init then answers false.
    // Create needs only the names, so SetNames supplies them directly and the key can still be
    // written.
    EXPECT_TRUE(loader.ErrorFlag());
    EXPECT_EQ(loader.LoaderText(), "Cannot open service control manager\n");
    EXPECT_FALSE(loader.Init("Vx", "vxfile", 2, "", false));
    loader.SetNames("Vx", "vxfile", "");
    EXPECT_EQ(loader.ImagePath(), "C:\\WINDOWS\\SYSTEM\\Vmm32\\vxfile.VXD");
    ASSERT_TRUE(loader.Create());
    const std::string key = "System\\CurrentControlSet\\Services\\VxD\\Vx";
    platform::RegistryValue value;
    ASSERT_EQ(Table()->QueryValue(key, "Start", &value), platform::ServiceError::Success);
    // A single zero byte, not the four bytes of the Win98 form. The 2 given to the failed Init
    // does not appear.
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{0}));
    ASSERT_EQ(Table()->QueryValue(key, "StaticVxD", &value), platform::ServiceError::Success);
    EXPECT_EQ(value.data, Bytes("*vxfile"));
}

TEST_F(DriverLoaderTest, LoaderByWindowsFamily) {
    struct Case {
        WindowsVersion version;
        bool vxd;
        const char* kind;  // "95", "98", "NT" or ""
        // A null pointer means the printed lines are not checked for that case.
        const char* printed;
    };
    // The version is passed in, so every family can be tried on one machine. Minor version 10
    // separates the 98 loader from the 95 one, and the vxd flag brings 4.10 back to the 95 form.
    // On NT the flag leaves no loader, and neither does a platform that is not known.
    const Case cases[] = {
        {{kPlatformWin32Windows, 4, 0},
         false,
         "95",
         "The platform ID is WIN32\nThe major version is 4\nThe minor version is 0\n"},
        {{kPlatformWin32Windows, 4, 10}, false, "98", nullptr},
        {{kPlatformWin32Windows, 4, 10}, true, "95", nullptr},
        {{kPlatformWin32Nt, 10, 0}, false, "NT", kPlatformLines},
        {{kPlatformWin32Nt, 10, 0}, true, "", nullptr},
        {{3, 1, 0}, false, "", nullptr},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        const auto loader = SelectDriverLoader(c.vxd, c.version, out);
        // A dynamic_cast of a null pointer yields null, so when no loader was selected the chain
        // falls through to the empty string.
        const std::string kind = dynamic_cast<LoadDriver95*>(loader.get())   ? "95"
                                 : dynamic_cast<LoadDriver98*>(loader.get()) ? "98"
                                 : dynamic_cast<LoadDriverNT*>(loader.get()) ? "NT"
                                                                             : "";
        EXPECT_EQ(kind, c.kind) << c.version.platformId << " " << c.version.minor << " " << c.vxd;
        if (c.printed != nullptr) {
            EXPECT_EQ(out.str(), c.printed);
        }
    }
}

}  // namespace
}  // namespace driver
