/*
 * Names carry the process id, so runs side by side do not share them.
 */
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace bench {

inline std::string UniqueName(const std::string& base) {
    return "OrvaneBench " + base + " " + std::to_string(getpid());
}

inline std::string ExecutableFolder() {
    char path[PATH_MAX] = {};
    // readlink writes no terminator, so its length bounds the string; on failure the folder is
    // empty.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return folder.substr(0, folder.rfind('/'));
}

// The frame block size of one channel buffer.
inline constexpr std::size_t kBlockBytes = 131072;

}  // namespace bench
