#pragma once

#include <string>

#include "platform/Export.h"

namespace platform {

// The system's folders ("\SYSTEM\ERLOGS\", "\USER\SERVERFILES\DDBASE\") lie
// under one root folder: the process's current folder when the platform
// library was loaded. It is remembered, never made current again, so threads
// that run while someone "returns to the root" see no change of folder.
ORVANE_PLATFORM_API std::string RootFolder();

// Replaces the remembered root (tests, a program told its root on the command
// line). A relative folder is taken from the current folder.
ORVANE_PLATFORM_API void SetRootFolder(const std::string& folder);

// Turns a system path into a path under the root, without looking at the disk:
//   "\SYSTEM\ERLOGS\"      -> "<root>/SYSTEM/ERLOGS/"
//   "C:\SYSTEM\x.txt"      -> "<root>/SYSTEM/x.txt"   (a drive is dropped)
//   "RTIO.txt"             -> "<root>/RTIO.txt"       (relative to the root)
//   "/home/u/x.BOV"        -> "/home/u/x.BOV"         (a Linux path is kept)
// Backslashes become slashes, repeated separators collapse, a trailing
// separator stays; an empty path is the root itself.
ORVANE_PLATFORM_API std::string ToRootPath(const std::string& systemPath);

// ToRootPath, then each component that does not exist with the given spelling
// is replaced by an existing entry whose name differs only in case, as Windows
// would find it. Components that do not exist at all keep the given spelling,
// so the result also names a file or folder to create.
ORVANE_PLATFORM_API std::string ResolveExistingPath(const std::string& systemPath);

// The entry of `folder` named `name` ignoring (ASCII) case, as a full path;
// the exact spelling wins, otherwise the first match in byte order. Empty
// when there is none.
ORVANE_PLATFORM_API std::string FindEntryIgnoringCase(const std::string& folder,
                                                      const std::string& name);

// Marker-file and folder tests on a system path (case-insensitive fallback).
ORVANE_PLATFORM_API bool FileExists(const std::string& systemPath);
ORVANE_PLATFORM_API bool FolderExists(const std::string& systemPath);

// Creates the folder and its missing parents, reusing existing folders whose
// names differ only in case. True when the folder exists afterwards.
ORVANE_PLATFORM_API bool MakeFolders(const std::string& systemPath);

}  // namespace platform
