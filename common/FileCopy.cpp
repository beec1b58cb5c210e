#include "common/FileCopy.h"

#include <unistd.h>

#include <cstdio>

#include "common/AtomicFile.h"
#include "common/FileNames.h"
#include "common/RegularFile.h"
#include "platform/Paths.h"

namespace common {

namespace {

constexpr std::size_t kCopyChunk = 8192;

}  // namespace

void CopyFileBinary(const std::string& source, const std::string& destination) {
    // A FIFO would block the copy and a device (a link to /dev/zero) never
    // end it: only a regular file is copied.
    const int fd = OpenRegularFileForReading(platform::ResolveExistingPath(source));
    if (fd < 0) return;
    std::FILE* input = ::fdopen(fd, "rb");
    if (input == nullptr) {
        ::close(fd);
        return;
    }
    AtomicFileWriter output(platform::ResolveExistingPath(destination));
    char chunk[kCopyChunk];
    std::size_t got = 0;
    do {
        got = std::fread(chunk, 1, kCopyChunk, input);
        if (got > 0) output.Write(chunk, got);
    } while (got == kCopyChunk && output.Ok());
    // A read error is not the end of the file: keep the old destination.
    const bool readWhole = std::ferror(input) == 0;
    std::fclose(input);
    if (readWhole) output.Commit();
}

void BackupToBak(const std::string& path) {
    if (PathExists(path)) CopyFileBinary(path, path + ".BAK");
}

}  // namespace common
