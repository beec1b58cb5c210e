/*
 * Turns a question for an open or a save dialog into one request and passes it to a handler shared
 * by the whole process, whose answer becomes the caller's result. Both entry points differ only in
 * the save flag and take the same path: build the request, copy the installed handler under a
 * mutex, then call the copy with the mutex free. A handler can therefore be installed or removed
 * on another thread while a dialog is up.
 */
#include "common/FileDialogs.h"

#include <mutex>

#include "common/FileNames.h"
#include "platform/UiHooks.h"

namespace common {

namespace {

std::mutex handlerLock;
FileDialogHandler installedHandler;

// Gives back a copy, not a reference: replacing the handler during a call must not destroy the
// function that is still running.
FileDialogHandler CurrentHandler() {
    std::lock_guard lock(handlerLock);
    return installedHandler;
}

bool RunFileDialog(bool save, platform::Handle owner, const std::string& initialDirectory,
                   const std::string& extension, std::string& fileName,
                   const std::string& defaultName) {
    const FileDialogRequest request =
        MakeFileDialogRequest(save, owner, initialDirectory, extension, defaultName);
    // Called outside the lock: the dialog is modal and may run for minutes.
    const FileDialogHandler handler = CurrentHandler();
    if (!handler) {
        platform::WritePlatformLog("File dialog \"" + request.title + "\" (" + request.filter +
                                   ", preset \"" + request.presetName +
                                   "\") cancelled: no dialog handler");
        return false;
    }
    const std::optional<std::string> chosen = handler(request);
    if (!chosen) return false;
    fileName = *chosen;
    return true;
}

}  // namespace

void SetFileDialogHandler(FileDialogHandler handler) {
    std::lock_guard lock(handlerLock);
    installedHandler = std::move(handler);
}

FileDialogRequest MakeFileDialogRequest(bool save, platform::Handle owner,
                                        const std::string& initialDirectory,
                                        const std::string& extension,
                                        const std::string& defaultName) {
    // The cut is at the first dot, so "*.tar.gz" gives "tar.gz"; "txt" has no dot and is taken
    // whole.
    const std::size_t dot = extension.find('.');
    const std::string bare = dot == std::string::npos ? extension : extension.substr(dot + 1);
    FileDialogRequest request;
    request.owner = owner;
    request.title = save ? "Save File" : "Open File";
    request.initialDirectory = initialDirectory;
    request.defaultExtension = bare;
    request.filter = "File Type (*." + bare + ")|*." + bare;
    // The preset has neither folder nor extension: "C:\DATA\a.b.txt" gives "a".
    request.presetName = ExtractFileBaseName(defaultName);
    request.save = save;
    return request;
}

bool OpenFileDialog(platform::Handle owner, const std::string& initialDirectory,
                    const std::string& extension, std::string& fileName,
                    const std::string& defaultName) {
    return RunFileDialog(false, owner, initialDirectory, extension, fileName, defaultName);
}

bool SaveFileDialog(platform::Handle owner, const std::string& initialDirectory,
                    const std::string& extension, std::string& fileName,
                    const std::string& defaultName) {
    return RunFileDialog(true, owner, initialDirectory, extension, fileName, defaultName);
}

}  // namespace common
