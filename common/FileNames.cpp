/*
 * Cuts names out of path text and tests whether paths exist. The two cutters share one split at
 * the last folder separator and differ in trimming and in the dot that ends the name; the two
 * tests go through the platform's path functions.
 */
#include "common/FileNames.h"

#include <sys/stat.h>

#include "platform/Paths.h"

namespace common {

namespace {

constexpr std::size_t kMaxPathLength = 259;

// Without the cast, bytes from 128 up would be negative where char is signed and count as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text after the last folder separator (or drive colon).
std::string NamePart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == path.npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string ExtractFileBaseName(const std::string& path) {
    std::string text = path.substr(0, kMaxPathLength);
    while (!text.empty() && IsBlankOrControl(text.back())) text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && IsBlankOrControl(text[first])) ++first;
    const std::string name = NamePart(text.substr(first));
    // Without a dot, find gives npos and the whole name is kept; ".profile" gives an empty name.
    return name.substr(0, name.find('.'));
}

std::string FileNameStem(const std::string& path) {
    const std::string name = NamePart(path);
    return name.substr(0, name.rfind('.'));
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(platform::ResolveExistingPath(path).c_str(), &info) == 0;
}

bool IsExistingDirectory(const std::string& path) {
    return !path.empty() && platform::FolderExists(path);
}

}  // namespace common
