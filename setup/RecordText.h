#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace setup {

// Texts inside records are fixed character fields that a file or another
// process may have filled without a terminating zero. They are read only up to
// the field's end and written so that a zero always follows the text.

// The text up to its terminating zero, or the whole field when it has none.
template <std::size_t N>
std::string_view RecordText(const char (&field)[N]) {
    const void* zero = std::memchr(field, 0, N);
    const std::size_t length =
        zero == nullptr ? N : static_cast<std::size_t>(static_cast<const char*>(zero) - field);
    return std::string_view(field, length);
}

// Whether the field holds its terminating zero.
template <std::size_t N>
bool IsTerminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

// Whether the text fits on one line of the INI-style files: a CR or LF in
// it could not be written there and read back, so files refuse such texts.
inline bool FitsOneLine(std::string_view text) { return text.find_first_of("\r\n") == text.npos; }

// Stores at most N - 1 characters of the text and zeroes the rest of the field.
template <std::size_t N>
void SetRecordText(char (&field)[N], std::string_view text) {
    const std::size_t length = text.size() < N ? text.size() : N - 1;
    if (length > 0) {
        std::memcpy(field, text.data(), length);
    }
    std::memset(field + length, 0, N - length);
}

}  // namespace setup
