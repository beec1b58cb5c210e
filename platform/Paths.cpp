/*
 * Maps Windows-style paths onto Linux ones below a remembered root folder and finds existing
 * entries whose names differ in case. ToRootPath maps by text alone; ResolveExistingPath then
 * walks the result component by component, and the file and folder tests and MakeFolders build on
 * it. The root is the only shared state, read and replaced under a reader-writer lock and handed
 * out as a copy. It is kept with single slashes and no trailing one except for "/" itself, a form
 * the prefix test in ResolveExistingPath relies on.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "platform/AsciiCase.h"

namespace platform {

namespace {

std::string CurrentFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    // A current folder that was deleted or cannot be read gives "/", so the root does not end up
    // empty.
    return error ? std::string("/") : folder.string();
}

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

struct RootState {
    std::shared_mutex mutex;
    std::string folder;
};

RootState& Root() {
    // Lives until the process ends: modules may ask for paths while exiting.
    static RootState* state = new RootState{{}, WithoutTrailingSlashes(CurrentFolder())};
    return *state;
}

// Captures the root while the library loads, before the program can change
// the current folder.
[[maybe_unused]] const bool kRootCaptured = (Root(), true);

std::string Join(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Backslashes to slashes and runs of separators to one.
std::string NormaliseSeparators(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

// lstat does not follow links, so a link whose target is gone still counts as an entry with that
// spelling.
bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string RootFolder() {
    RootState& root = Root();
    std::shared_lock lock(root.mutex);
    return root.folder;
}

void SetRootFolder(const std::string& folder) {
    std::string absolute = folder;
    // Joining comes before the clean-up, so "data//x/" with the current folder "/srv" becomes
    // "/srv/data/x".
    if (absolute.empty() || absolute.front() != '/') absolute = Join(CurrentFolder(), absolute);
    absolute = WithoutTrailingSlashes(NormaliseSeparators(absolute));
    RootState& root = Root();
    std::unique_lock lock(root.mutex);
    root.folder = std::move(absolute);
}

std::string ToRootPath(const std::string& systemPath) {
    std::string path = systemPath;
    const bool hasDrive = path.size() >= 2 && AsciiLower(path[0]) >= 'a' &&
                          AsciiLower(path[0]) <= 'z' && path[1] == ':';
    // With the drive gone, "C:" is an empty path and means the root, while "C:/x" still goes below
    // the root despite its slash.
    if (hasDrive) path.erase(0, 2);
    // Only a path that starts with a slash is a Linux path (the root itself,
    // a file chosen in a dialog); the system's own paths use backslashes.
    if (!hasDrive && !path.empty() && path.front() == '/') return NormaliseSeparators(path);

    std::string relative = NormaliseSeparators(path);
    // For nothing but slashes find_first_not_of gives npos, and erase then clears the whole text.
    relative.erase(0, relative.find_first_not_of('/'));
    const std::string root = RootFolder();
    if (relative.empty()) return path.empty() || root.back() == '/' ? root : root + "/";
    return Join(root, relative);
}

std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    std::string best;
    for (const auto& entry : entries) {
        std::string entryName = entry.path().filename().string();
        if (entryName == name) return Join(folder, entryName);
        // Directory order is arbitrary, so the smallest name is kept: with "DATA" and "Data" on
        // disk, "data" gives "DATA".
        if (EqualIgnoringAsciiCase(entryName, name) && (best.empty() || entryName < best)) {
            best = std::move(entryName);
        }
    }
    return best.empty() ? std::string() : Join(folder, best);
}

// Example: with root "/srv/app" and only "SYSTEM" on disk, "\system\New\a.txt" gives
// "/srv/app/SYSTEM/New/a.txt". The first component takes the spelling on disk; "New" is not found,
// which ends the searching, and the rest is appended as given.
std::string ResolveExistingPath(const std::string& systemPath) {
    const std::string path = ToRootPath(systemPath);
    const std::string root = RootFolder();

    // The root's own spelling is taken as it stands; only what lies below it
    // is looked up ignoring case.
    std::string resolved;
    std::size_t position = 0;
    // The next character must end the component, or root "/srv/app" would also match "/srv/app2".
    // A Linux path outside the root is looked up from "/" on.
    if (root != "/" && path.compare(0, root.size(), root) == 0 &&
        (path.size() == root.size() || path[root.size()] == '/')) {
        resolved = root;
        position = root.size();
    }

    bool searching = true;
    while (position < path.size()) {
        std::size_t end = path.find('/', position);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(position, end - position);
        position = end + 1;
        if (component.empty()) continue;

        std::string next = resolved + "/" + component;
        if (searching && component != "." && component != ".." && !Exists(next)) {
            std::string found = FindEntryIgnoringCase(resolved.empty() ? "/" : resolved, component);
            if (found.empty()) {
                searching = false;  // nothing below a missing folder can exist
            } else {
                next = std::move(found);
            }
        }
        resolved = std::move(next);
    }
    if (resolved.empty()) return "/";
    if (path.back() == '/' && resolved.back() != '/') resolved.push_back('/');
    return resolved;
}

bool FileExists(const std::string& systemPath) {
    const std::string path = ResolveExistingPath(systemPath);
    struct stat info;
    // Whatever is not a folder counts as a file here, a device or a pipe included.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(const std::string& systemPath) {
    return IsFolder(ResolveExistingPath(systemPath));
}

bool MakeFolders(const std::string& systemPath) {
    const std::string path = WithoutTrailingSlashes(ResolveExistingPath(systemPath));
    std::error_code error;
    // The error is dropped on purpose: the test below decides, so a folder that already existed or
    // that another process made meanwhile is a success.
    std::filesystem::create_directories(path, error);
    return IsFolder(path);
}

}  // namespace platform
