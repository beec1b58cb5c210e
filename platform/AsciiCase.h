#pragma once

#include <string>
#include <string_view>

namespace platform {

// Case folding for names (files, modules, services, keys, words of a file
// format): ASCII only, never the process locale. Under a Turkish locale the C
// library does not fold "I" to "i", and the program runs under the user's
// locale.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLowered(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = AsciiLower(c);
    return folded;
}

inline std::string AsciiUppered(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = AsciiUpper(c);
    return folded;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace platform
