/*
 * Runs a command line that creates, deletes, starts or stops a kernel driver's entry.
 * RunDriverLoader reads the options, picks a loader for the Windows version, initialises it, and
 * then runs the remaining arguments as actions from left to right. Each action is a row of
 * kActions whose steps are called on that one loader, so its text is printed and cleared between
 * steps. InstallKernelPlugIn takes the same path with arguments of its own.
 */
#include "driver/kernel/DriverLoader.h"

#include <iostream>
#include <vector>

#include "platform/AsciiCase.h"

namespace driver {

namespace {

struct StartupName {
    const char* name;
    std::uint32_t startType;
};

constexpr StartupName kStartupNames[] = {{"boot", kStartBoot},
                                         {"system", kStartSystem},
                                         {"automatic", kStartAutomatic},
                                         {"manual", kStartManual},
                                         {"disabled", kStartDisabled}};

// Options, start types and actions all compare through this, so "-NAME" and "Install" are accepted
// too.
bool Is(const char* argument, const char* word) {
    return platform::EqualIgnoringAsciiCase(argument, word);
}

// A step with a null progress text marks an unused slot and ends the action.
struct LoaderStep {
    const char* progress;
    bool (LoadDriver::*run)();
};

struct LoaderAction {
    const char* name;
    LoaderStep steps[2];
};

// The order within the two-step actions matters: an entry has to exist before it can be started,
// and the driver is stopped before its entry is deleted.
constexpr LoaderAction kActions[] = {
    {"create", {{"Creating driver entry... ", &LoadDriver::Create}, {}}},
    {"delete", {{"Deleting driver entry... ", &LoadDriver::Delete}, {}}},
    {"start", {{"Starting driver... ", &LoadDriver::Start}, {}}},
    {"stop", {{"Stopping driver... ", &LoadDriver::Stop}, {}}},
    {"install",
     {{"Creating driver entry... ", &LoadDriver::Create},
      {"Starting driver entry... ", &LoadDriver::Start}}},
    {"remove",
     {{"Stopping driver entry... ", &LoadDriver::Stop},
      {"Deleting driver entry... ", &LoadDriver::Delete}}},
};

const LoaderAction* FindAction(const char* name) {
    for (const LoaderAction& action : kActions) {
        if (Is(name, action.name)) return &action;
    }
    return nullptr;
}

// Runs the action's steps, printing each outcome and the loader's text;
// false when a step failed.
bool RunAction(LoadDriver& loader, const LoaderAction& action, std::ostream& out) {
    bool done = true;
    for (const LoaderStep& step : action.steps) {
        if (step.progress == nullptr) break;
        out << step.progress;
        const bool ok = (loader.*step.run)();
        out << (ok ? "OK\n" : "Failed\n") << loader.LoaderText();
        // A failed step does not end the action, so "remove" still tries to delete after a failed
        // stop. A step whose result was already in place counts as done, although "Failed" is
        // printed for it. AlreadyDone is asked before Clear resets the loader for the next step.
        done = done && (ok || loader.AlreadyDone());
        loader.Clear();
    }
    return done;
}

struct LoaderOptions {
    bool vxd = false;
    std::string name = "WinDriver";
    std::string file = "windrvr6";
    std::uint32_t startType = kStartAutomatic;
    // Index of the first argument after the options; 1 skips the program name.
    int firstAction = 1;
};

// Reads the options; false (after printing why) for a wrong one.
bool ReadOptions(int argc, const char* const argv[], LoaderOptions& options, std::ostream& out) {
    bool nameGiven = false;
    bool fileGiven = false;
    int i = 1;
    // Options end at the first argument without a leading dash, so they must all come before the
    // actions. An empty argument ends them as well.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* option = argv[i];
        if (Is(option, "-silent")) continue;
        if (Is(option, "-vxd")) {
            options.vxd = true;
            continue;
        }
        // Checked before a value is demanded, so an unknown option in last place is reported as
        // unknown and not as lacking its argument. The options that get past this point all take a
        // value.
        if (!Is(option, "-name") && !Is(option, "-file") && !Is(option, "-startup")) {
            out << "unknown option " << option << "\n";
            return false;
        }
        if (i + 1 >= argc) {
            out << "option '" << option << "' needs a following argument\n";
            return false;
        }
        // Steps over the value as well, so one that starts with a dash is taken as a value and not
        // as the next option.
        const char* value = argv[++i];
        if (Is(option, "-name")) {
            options.name = value;
            nameGiven = true;
        } else if (Is(option, "-file")) {
            options.file = value;
            fileGiven = true;
        } else {
            const StartupName* found = nullptr;
            for (const StartupName& startup : kStartupNames) {
                if (Is(value, startup.name)) found = &startup;
            }
            if (found == nullptr) {
                out << "option '-startup' needs one of the following argument:\n"
                    << "  boot, system, automatic , manual, disabled\n";
                return false;
            }
            options.startType = found->startType;
        }
    }
    // A name or file given alone stands for both: "-name foo" makes the file foo too, not
    // windrvr6. The two different defaults apply together only when neither is given.
    if (nameGiven && !fileGiven) options.file = options.name;
    if (fileGiven && !nameGiven) options.name = options.file;
    options.firstAction = i;
    return true;
}

}  // namespace

void PrintLoaderUsage(const std::string& programName, std::ostream& out) {
    out << programName << " [Options] Action\n"
        << "Options:\n"
        << "  -silent            accepted, without effect\n"
        << "  -vxd               the VxD loader (Windows 98 only)\n"
        << "  -name <name>       the driver's name (default WinDriver)\n"
        << "  -file <file>       the driver's file name (default windrvr6)\n"
        << "  -startup <type>    boot, system, automatic, manual or disabled (default automatic)\n"
        << "Actions:\n"
        << "  create             create the driver entry\n"
        << "  delete             delete the driver entry\n"
        << "  start              start the driver\n"
        << "  stop               stop the driver\n"
        << "  install            create, then start\n"
        << "  remove             stop, then delete\n";
}

std::unique_ptr<LoadDriver> SelectDriverLoader(bool vxd, std::ostream& out) {
    return SelectDriverLoader(vxd, CurrentWindowsVersion(), out);
}

// Takes the version as an argument, so the choice does not depend on the running system. Returns
// null when no loader fits.
std::unique_ptr<LoadDriver> SelectDriverLoader(bool vxd, const WindowsVersion& version,
                                               std::ostream& out) {
    out << (version.platformId == kPlatformWin32Windows ? "The platform ID is WIN32\n"
                                                        : "The platform is Winnt\n")
        << "The major version is " << version.major << "\n"
        << "The minor version is " << version.minor << "\n";
    if (version.platformId == kPlatformWin32Windows) {
        // Version 4.0 gets the 95 loader, while 4.10 and later get the 98 one unless -vxd asks for
        // the other.
        const bool win98 = version.major > 4 || (version.major == 4 && version.minor > 0);
        if (win98 && !vxd) return std::make_unique<LoadDriver98>();
        return std::make_unique<LoadDriver95>();
    }
    // On NT, -vxd leaves no loader, and neither does an unknown platform; the caller turns the
    // null into its error text.
    if (version.platformId == kPlatformWin32Nt && !vxd) return std::make_unique<LoadDriverNT>();
    return nullptr;
}

int RunDriverLoader(int argc, const char* const argv[]) {
    return RunDriverLoader(argc, argv, std::cout);
}

int RunDriverLoader(int argc, const char* const argv[], std::ostream& out) {
    if (argc <= 1) {
        // With argc 0 there is no argv[0] to print, so a fixed program name stands in. Showing the
        // usage counts as success.
        PrintLoaderUsage(argc == 1 ? argv[0] : "kplugin", out);
        return 0;
    }
    LoaderOptions options;
    if (!ReadOptions(argc, argv, options, out)) return 1;

    const std::unique_ptr<LoadDriver> loader = SelectDriverLoader(options.vxd, out);
    if (!loader) {
        out << "ERROR. please check the following:\n"
            << "  Opreating system: This program can run only on Win95/Win98/WinNT\n"
            << "  -vxd option can not be used in WinNT\n";
        return 1;
    }
    // Text or an error left from constructing the loader is examined before Clear, and an error
    // ends the run before Init.
    if (loader->HasText()) out << loader->LoaderText();
    if (loader->ErrorFlag()) return 1;
    loader->Clear();
    if (!loader->Init(options.name, options.file, options.startType, "", false)) {
        out << "Init failed\n";
        return 1;
    }

    // Reached only after Init, so a command line with options alone still initialises the loader
    // and returns 0.
    if (options.firstAction >= argc) {
        out << "nothing to do!\n";
        return 0;
    }
    int result = 0;
    for (int i = options.firstAction; i < argc; ++i) {
        const LoaderAction* action = FindAction(argv[i]);
        if (action == nullptr) {
            out << "unknown option " << argv[i] << "\n";
            break;
        }
        // A failed action makes the result 1 for good, but the actions after it still run.
        if (!RunAction(*loader, *action, out)) result = 1;
    }
    return result;
}

bool InstallKernelPlugIn(const std::string& name) {
    // Only -name is passed, so the file name equals the plug-in's name and the start type stays
    // automatic. An entry that already exists or a driver already started still counts as success
    // when the loader reports it as already done.
    const char* const arguments[] = {"kplugin", "-name", name.c_str(), "install"};
    return RunDriverLoader(4, arguments) == 0;
}

}  // namespace driver
