#pragma once

// A command-line number of the tools: decimal digits that fill the whole
// argument and fit the type, nothing else.

#include <charconv>
#include <string_view>
#include <system_error>

namespace tools {

template <class Number>
bool ParseWholeNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace tools
