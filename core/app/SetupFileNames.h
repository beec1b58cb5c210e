#pragma once

// The one rule for every place that gives a stream a setup file name: the
// command line's "=" file, a server's project, and Recall, Import ASCII and
// Save As of the stream's setup window. The name must be one
// "OrvaneLast.last" can keep, and the file one the stream can use; a name
// refused is refused before anything is read or written, with one line that
// says why, and the stream keeps its setup and its setup file name.

#include <string>

namespace core::app {

enum class SetupFileUse {
    Load,  // the stream's setup is read from a file: a regular file
    Save,  // the stream's setup is written: nothing there yet, or a regular file
};

// Why the stream cannot take `name` as its setup file; empty when it can.
// `file` is the file that is read or written: `name` itself, except for an
// import, which reads the INI form and takes the record form's name beside
// it. The reasons: "the name cannot be kept in OrvaneLast.last" (a line
// break, or an entry longer than a profile value), else the file's ("no
// such file", "a folder", "not a regular file", or the system's text).
std::string SetupFileRefusal(SetupFileUse use, const std::string& name, const std::string& file);
inline std::string SetupFileRefusal(SetupFileUse use, const std::string& name) {
    return SetupFileRefusal(use, name, name);
}

// Whether a refusal is only that no file is there.
bool IsMissingSetupFile(const std::string& reason);

// The refusal's line for stream `stream` (from 0), the file named on one
// line (control characters as "\xHH"): a load's "Stream <n> Setup File
// "<file>" not loaded (<reason>), the stream keeps its setup", a save's
// "... not saved (<reason>), the stream keeps its setup file".
std::string SetupFileRefusalLine(SetupFileUse use, int stream, const std::string& file,
                                 const std::string& reason);

// The rule where the name comes in: true when the stream may take `name`;
// otherwise the refusal's line as a warning, with its box when asked.
bool StreamTakesSetupFile(SetupFileUse use, int stream, const std::string& name,
                          const std::string& file, bool box);
inline bool StreamTakesSetupFile(SetupFileUse use, int stream, const std::string& name, bool box) {
    return StreamTakesSetupFile(use, stream, name, name, box);
}

}  // namespace core::app
