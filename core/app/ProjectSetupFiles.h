#pragma once

// The setup files a server's project names for the streams (the server's
// command 7): which one a stream loads, or why it loads none.

#include <string>

namespace core::app {

// The file stream `stream` (from 0) loads for the project's base name:
// DDBASE's "<baseName>.BOV". Empty when the name cannot be used: no name, or
// one the stream cannot take (SetupFileNames.h: one "OrvaneLast.last" could
// not keep, no such file, a folder, not a regular file). Then one line in
// the log names the file and the reason, and the stream keeps its setup and
// its last setup file.
std::string ProjectSetupFile(int stream, const std::string& baseName);

}  // namespace core::app
