#pragma once

// The open and save dialogs of the program: a modal file chooser with a
// one-extension filter. What the dialog shows is fixed here (title, filter,
// default extension, initial folder, preset name); the dialog itself is the
// program's (a QFileDialog), installed as a handler, since this library has
// no windows of its own.

#include <functional>
#include <optional>
#include <string>

#include "platform/Handles.h"

namespace common {

struct FileDialogRequest {
    platform::Handle owner = 0;
    std::string title;  // "Open File" or "Save File"
    std::string initialDirectory;
    std::string defaultExtension;  // appended by the dialog to a name typed without one
    std::string filter;            // "File Type (*.txt)|*.txt": only that extension is listed
    std::string presetName;        // the file-name box's first text
    bool save = false;
};

// Shows the dialog and waits; the chosen full file name, or nothing when the
// user cancelled.
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// Installed once by the program; an empty function removes it. Without a
// handler (tests, headless runs) every dialog is cancelled at once and the
// request is written to the platform log.
void SetFileDialogHandler(FileDialogHandler handler);

// The request for an extension given as "*.txt", ".txt" or "txt" (the text
// after the first "." when there is one) and a default name, of which the
// dialog is preset with the base name (ExtractFileBaseName).
FileDialogRequest MakeFileDialogRequest(bool save, platform::Handle owner,
                                        const std::string& initialDirectory,
                                        const std::string& extension,
                                        const std::string& defaultName);

// True when the user confirmed: `fileName` then holds the chosen full name.
// On cancel `fileName` is left as it was.
bool OpenFileDialog(platform::Handle owner, const std::string& initialDirectory,
                    const std::string& extension, std::string& fileName,
                    const std::string& defaultName);
bool SaveFileDialog(platform::Handle owner, const std::string& initialDirectory,
                    const std::string& extension, std::string& fileName,
                    const std::string& defaultName);

}  // namespace common
