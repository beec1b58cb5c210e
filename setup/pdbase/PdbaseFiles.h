#pragma once

// Opening the database's files (system or Linux paths, found ignoring case)
// and the number the loaders log their lines with.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace setup {

inline constexpr std::int32_t kPdbaseLogCode = 1;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using PdbaseFile = std::unique_ptr<std::FILE, FileCloser>;

// Null when the file does not open.
PdbaseFile OpenPdbaseFile(const std::string& fileName, const char* mode);

}  // namespace setup
