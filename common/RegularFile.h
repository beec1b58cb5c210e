#pragma once

#include <string>

namespace common {

// Opens a regular file for reading (a Linux path); -1, with errno set, for
// anything else. The open does not block on a FIFO or a device, and the type
// is checked on the opened descriptor, so nothing can swap the name between a
// check and the open. The caller closes the descriptor.
int OpenRegularFileForReading(const std::string& path);

}  // namespace common
