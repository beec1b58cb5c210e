/*
 * Keeps the right end of a text and tests for a readable regular file.
 */
#include "driver/library/Utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace driver {

void KeepRightText(std::string& text, int n) {
    const std::size_t keep = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (text.size() > keep) text.erase(0, text.size() - keep);
}

bool DoesFileExist(const std::string& path) {
    const int file = ::open(platform::ResolveExistingPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    // A directory can also be opened read-only, so the open alone proves too little; the type
    // check rejects it.
    struct stat status {};
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    ::close(file);
    return regular;
}

}  // namespace driver
