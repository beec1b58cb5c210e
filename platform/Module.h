#pragma once

#include <string>
#include <vector>

#include "platform/Handles.h"

namespace platform {

// A module exports `extern "C" int ModuleEntry(int reason)`; it is called with
// kModuleAttach once the file is loaded (0 refuses the load) and with
// kModuleDetach before the file is unloaded.
inline constexpr int kModuleDetach = 0;
inline constexpr int kModuleAttach = 1;
using ModuleEntryFunction = int (*)(int reason);

// The file that a system module name stands for: ".dll" dropped, "lib" put in
// front and ".so" behind ("Orvane_V732.dll" -> "libOrvane_V732.so").
ORVANE_PLATFORM_API std::string ModuleFileName(const std::string& moduleName);

// Finds the module file beside the executable, then beside the platform
// library (names compared ignoring case); empty when neither holds it.
ORVANE_PLATFORM_API std::string FindModuleFile(const std::string& moduleName);

// The folders searched first for the system's modules and programs: beside
// the executable, then beside the platform library (either may be empty).
ORVANE_PLATFORM_API std::vector<std::string> ModuleSearchFolders();

// Loads a module by its system name and runs its attach. Loading a module that
// is already loaded returns the same handle and counts the load; the attach
// runs once. Returns kInvalidHandle on failure, with ModuleErrorText() saying why.
ORVANE_PLATFORM_API Handle LoadModule(const std::string& moduleName);

// Counts one load off; the last runs the detach and unloads the file.
ORVANE_PLATFORM_API bool FreeModule(Handle module);

// An exported symbol of a loaded module, or null (ModuleErrorText() says why).
ORVANE_PLATFORM_API void* GetModuleSymbol(Handle module, const std::string& symbolName);

// Why the calling thread's last LoadModule or GetModuleSymbol failed.
ORVANE_PLATFORM_API std::string ModuleErrorText();

}  // namespace platform
