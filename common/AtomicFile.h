#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Writes a file whole or not at all: the bytes go to a temporary file beside
// the target, which replaces the target only on Commit. Readers see the old
// file or the new one, never a mix; a failed or abandoned write leaves the old
// file as it was. A replaced file keeps its permissions (and owner, where
// allowed). Paths are Linux paths; resolve system paths first.
class AtomicFileWriter {
  public:
    // Creates the temporary file; Ok() tells whether that worked (the folder
    // must exist).
    explicit AtomicFileWriter(std::string targetPath);
    ~AtomicFileWriter();  // abandons an uncommitted write
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Ok() const { return fd_ >= 0 && !failed_; }
    void Write(const void* data, std::size_t length);
    // Closes and renames over the target; false (target untouched) when any
    // step failed.
    bool Commit();

  private:
    void Abandon();

    std::string targetPath_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
};

// The file replaced by exactly these bytes, atomically.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace common
