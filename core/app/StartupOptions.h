#pragma once

// The program's command line: "-" separated options, blanks ignored, case
// ignored. "-=NAME" names stream 0's setup file; "-TRAY", "-DC", "-MM",
// "-SMADD" and "-SMREMOVE" are switches.

#include <string>
#include <vector>

namespace core::app {

inline constexpr int kMaxCommandTokens = 10;

struct StartupOptions {
    std::string setupFile;  // full path of stream 0's setup file, or empty
    bool tray = false;
    bool trayRestore = false;
    bool mainMenuControl = true;
    bool forceSharedMemOn = false;
    bool forceSharedMemOff = false;
};

// The tokens of a command line: blanks removed, the text before the first
// "-" dropped, at most ten, upper case.
std::vector<std::string> CommandTokens(const std::string& line);

// The options the tokens give. The setup file's full path is root +
// "\USER\SERVERFILES\DDBASE\" + its base name + ".BOV"; one that does not
// exist is logged with the warning beep and left out, and so is one stream 1
// cannot take (SetupFileNames.h), with its refusal's line.
StartupOptions ParseStartupOptions(const std::vector<std::string>& tokens);

// The "START UP OPTIONS as follows:" text for the log.
std::string StartupOptionsText(const StartupOptions& options);

// The command line as one text, the arguments joined by blanks.
std::string JoinArguments(int argc, char* argv[]);

}  // namespace core::app
