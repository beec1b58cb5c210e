#pragma once

#include <string>

namespace common {

// Pieces of file names and existence tests. Paths are the system's
// ("\USER\SERVERFILES\DDBASE\x.txt", resolved under the root, with the
// case-insensitive fallback) or Linux paths; "\", "/" and a drive's ":" all
// separate folders from the name.

// The file name without folder and without anything from its first "." on
// (C:\DATA\setup.old.txt gives setup). Only the first 259 characters count,
// trimmed of blanks and control characters; no file is opened.
std::string ExtractFileBaseName(const std::string& path);

// The name part as a path split gives it: no drive, folder or extension (the
// extension starts at the last "."): C:\DATA\setup.old.txt gives setup.old.
std::string FileNameStem(const std::string& path);

// An empty path names nothing (not the root folder).
bool PathExists(const std::string& path);
bool IsExistingDirectory(const std::string& path);

}  // namespace common
