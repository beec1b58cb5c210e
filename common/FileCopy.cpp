#include "common/FileCopy.h"

#include <cstdio>

#include "common/AtomicFile.h"
#include "common/FileNames.h"
#include "platform/Paths.h"

namespace common {

namespace {

constexpr std::size_t kCopyChunk = 8192;

}  // namespace

void CopyFileBinary(const std::string& source, const std::string& destination) {
    std::FILE* input = std::fopen(platform::ResolveExistingPath(source).c_str(), "rb");
    if (input == nullptr) return;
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
