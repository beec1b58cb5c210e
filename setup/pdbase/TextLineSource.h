#pragma once

// The lines of a database text file, one value a line. A line is taken whole
// whatever its length (a text longer than its field is cut, never carried into
// the next value), and counted for the log.

#include <cstdint>
#include <cstdio>
#include <string>

namespace setup {

class TextLineSource {
  public:
    explicit TextLineSource(std::FILE* stream) : stream_(stream) {}
    ~TextLineSource();
    TextLineSource(const TextLineSource&) = delete;
    TextLineSource& operator=(const TextLineSource&) = delete;

    // The next line without its CR and LF; false at the end of the file.
    bool Next(std::string& line);
    std::int64_t LineNumber() const { return lineNumber_; }
    // Whether no line is left.
    bool AtEnd();

    // The next line without trailing blanks and control characters, cut to
    // `size` - 1 characters; empty at the end of the file.
    std::string Text(int size);
    void Skip();

    // The next line read as strtol, strtoul or strtod read its start (0 when
    // it holds no number); the 16- and 8-bit values keep the low bits of the
    // signed reading.
    std::int32_t Int32();
    std::uint32_t UInt32();
    std::uint16_t UInt16() { return static_cast<std::uint16_t>(Int32()); }
    std::uint8_t UInt8() { return static_cast<std::uint8_t>(Int32()); }
    double Double();

  private:
    std::FILE* stream_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::int64_t lineNumber_ = 0;
    std::string line_;
};

// Without trailing blanks and control characters.
std::string TrimmedRight(std::string text);

}  // namespace setup
