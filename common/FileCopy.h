#pragma once

#include <string>

namespace common {

// Copies a file whole (system or Linux paths). The destination is replaced
// only once the copy is complete, so a failed copy (missing source, no room)
// leaves whatever was there, and copying a file onto itself changes nothing.
// A source that is no regular file (a FIFO, a device, a folder) is not
// copied. Nothing is reported.
void CopyFileBinary(const std::string& source, const std::string& destination);

// Before a file is rewritten: an existing regular file is copied to its name
// with ".BAK" appended (an older copy is replaced); a missing file, or one
// that is no regular file, is left alone.
void BackupToBak(const std::string& path);

}  // namespace common
