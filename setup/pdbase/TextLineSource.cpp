/*
 * Reads a borrowed stream through one getline buffer, which grows as needed and is freed with the
 * object. The typed readers go through Next, so a call uses up one line whether or not its value
 * is usable. Next empties the line when input ends, which is what gives the readers their 0 or
 * empty text.
 */
#include "setup/pdbase/TextLineSource.h"

#include <stdio.h>

#include <cstdlib>

#include "common/NumberText.h"

namespace setup {

TextLineSource::~TextLineSource() { std::free(buffer_); }

bool TextLineSource::Next(std::string& line) {
    const ssize_t length = ::getline(&buffer_, &capacity_, stream_);
    if (length < 0) {
        line.clear();
        return false;
    }
    ++lineNumber_;
    std::size_t end = static_cast<std::size_t>(length);
    while (end > 0 && (buffer_[end - 1] == '\n' || buffer_[end - 1] == '\r')) --end;
    line.assign(buffer_, end);
    return true;
}

bool TextLineSource::AtEnd() {
    const int next = std::fgetc(stream_);
    if (next == EOF) return true;
    std::ungetc(next, stream_);
    return false;
}

// The unsigned cast keeps bytes of 128 and up, which a signed char would make negative and so
// trim.
std::string TrimmedRight(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
    return text;
}

std::string TextLineSource::Text(int size) {
    Next(line_);
    // Trimmed before the cut, so trailing blanks do not count against `size`.
    std::string text = TrimmedRight(line_);
    if (size >= 1 && text.size() > static_cast<std::size_t>(size - 1)) text.resize(size - 1);
    return text;
}

void TextLineSource::Skip() { Next(line_); }

std::int32_t TextLineSource::Int32() {
    Next(line_);
    std::int32_t value = 0;
    common::TextToInt(line_, value);
    return value;
}

std::uint32_t TextLineSource::UInt32() {
    Next(line_);
    std::uint32_t value = 0;
    common::TextToUInt(line_, value, 10);
    return value;
}

double TextLineSource::Double() {
    Next(line_);
    double value = 0.0;
    common::TextToDouble(line_, value);
    return value;
}

}  // namespace setup
