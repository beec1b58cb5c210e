#pragma once

#include <string>

namespace common {

// Opens a regular file for reading (a Linux path); -1, with errno set, for
// anything else. The open does not block on a FIFO or a device, and the type
// is checked on the opened descriptor, so nothing can swap the name between a
// check and the open. The caller closes the descriptor.
int OpenRegularFileForReading(const std::string& path);

// Whether OpenRegularFileForReading failed (by its errno) because nothing is
// there: no such file, or a part of the path that is no folder.
bool IsMissingFileError(int error);

// The reason OpenRegularFileForReading failed, by its errno, for a log line:
// "no such file", "a folder", "not a regular file", else the system's text.
std::string RegularFileOpenFailure(int error);

// Why the file at `path` cannot be read as a regular file (the texts of
// RegularFileOpenFailure); empty when it can. Opens it once, the way
// OpenRegularFileForReading does, so it never waits on a FIFO.
std::string RegularFileRefusal(const std::string& path);

// Why a file written in `path`'s place (a new file renamed over it) would
// take the place of something that is no regular file: "a folder" or "not a
// regular file" (a FIFO, a device, a link to one); empty when a regular file
// or nothing is there. Looks at the name only, so it never waits either.
std::string RegularFileReplaceRefusal(const std::string& path);

}  // namespace common
