#pragma once

// The built-in kernel driver loader, run like a command-line tool:
//   kplugin [Options] Action...
// with its progress printed to the standard output (or the given stream).

#include <iosfwd>
#include <memory>
#include <string>

#include "driver/kernel/LoadDriver.h"
#include "driver/kernel/WindowsVersion.h"

namespace driver {

// 0 when every action was done, 1 when an option was wrong, no loader could
// be made, or an action failed (a step that failed only because its entry
// exists or its driver runs is not a failure). An unknown action ends the
// list without failing it.
int RunDriverLoader(int argc, const char* const argv[]);
int RunDriverLoader(int argc, const char* const argv[], std::ostream& out);

void PrintLoaderUsage(const std::string& programName, std::ostream& out);

// The loader for the running Windows family (printed), or none.
std::unique_ptr<LoadDriver> SelectDriverLoader(bool vxd, std::ostream& out);
std::unique_ptr<LoadDriver> SelectDriverLoader(bool vxd, const WindowsVersion& version,
                                               std::ostream& out);

// Runs "kplugin -name <name> install"; true when it was done.
bool InstallKernelPlugIn(const std::string& name);

}  // namespace driver
