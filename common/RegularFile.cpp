#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {

int OpenRegularFileForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    const int error = ::fstat(fd, &info) != 0 ? errno
                      : S_ISREG(info.st_mode) ? 0
                      : S_ISDIR(info.st_mode) ? EISDIR
                                              : EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    // Reads of a regular file never wait anyway; a plain descriptor for the
    // stream the caller may make of it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool IsMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

std::string RegularFileOpenFailure(int error) {
    if (IsMissingFileError(error)) return "no such file";
    if (error == EISDIR) return "a folder";
    if (error == EINVAL) return "not a regular file";
    return std::strerror(error);
}

std::string RegularFileRefusal(const std::string& path) {
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) return RegularFileOpenFailure(errno);
    ::close(fd);
    return {};
}

std::string RegularFileReplaceRefusal(const std::string& path) {
    struct stat info {};
    // Nothing there, or nothing to be seen: the write itself says what fails.
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return RegularFileOpenFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
}

}  // namespace common
