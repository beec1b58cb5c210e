/*
 * Pads, trims, filters and splits byte strings. Most functions return a new string, while
 * FitToWidth, TrimRightChar and ReplaceChar also change the text they are given.
 */
#include "common/TextEdit.h"

#include <algorithm>

namespace common {

namespace {

// Negative widths count as zero; converted directly they would become enormous sizes.
std::size_t Width(int width) { return width > 0 ? static_cast<std::size_t>(width) : 0; }

}  // namespace

// Cuts or fills at the right end: width 4 turns "abcdef" into "abcd" and, with '.', "ab" into
// "ab..".
std::string PadRight(int width, char fill, std::string_view text) {
    std::string result(text.substr(0, Width(width)));
    result.resize(Width(width), fill);
    return result;
}

std::string PadLeft(int width, char fill, std::string_view text) {
    const std::size_t size = Width(width);
    // Text that is too long loses its right end here too, so "12345" at width 3 gives "123".
    if (text.size() >= size) return std::string(text.substr(0, size));
    std::string result(size - text.size(), fill);
    return result.append(text);
}

void FitToWidth(int width, char fill, std::string& text) { text = PadLeft(width, fill, text); }

std::string RemoveChar(char removed, std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != removed) result += c;
    return result;
}

std::string RemoveLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r') result += c;
    return result;
}

std::string TrimLeftChar(char trimmed, std::string_view text) {
    const std::size_t first = text.find_first_not_of(trimmed);
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRightChar(std::string& text, char trimmed) {
    const std::size_t last = text.find_last_not_of(trimmed);
    // When the text is empty or holds nothing but the trimmed character, all of it is erased.
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string ReplaceChar(std::string& text, char oldChar, char newChar, bool trimFirst) {
    std::string result = text;
    // Trimming must come before the replacement, which leaves no old character to find: "a_b__"
    // with '_' to '-' gives "a-b", and "a-b--" without the trim.
    if (trimFirst) TrimRightChar(result, oldChar);
    std::replace(result.begin(), result.end(), oldChar, newChar);
    if (!text.empty()) text = result;
    return result;
}

std::string TextBefore(std::string_view text, std::string_view part) {
    // An empty part counts as not found, though find would match it at 0. The first match decides:
    // "a=b=c" split at "=" gives "a" here and "b=c" from TextAfter.
    const std::size_t at = part.empty() ? std::string_view::npos : text.find(part);
    return at == std::string_view::npos ? std::string() : std::string(text.substr(0, at));
}

std::string TextAfter(std::string_view text, std::string_view part) {
    const std::size_t at = part.empty() ? std::string_view::npos : text.find(part);
    return at == std::string_view::npos ? std::string()
                                        : std::string(text.substr(at + part.size()));
}

}  // namespace common
