#pragma once

// Small editing operations on texts (padding, trimming, removal, searching).
// The system's class-library string is std::string here; where it had a form
// per string type, one function serves both. Positions that the system counts
// from 1 live in OneBasedText.h.

#include <string>
#include <string_view>

namespace common {

// Filled on the right with `fill` up to `width`; a longer text is cut to its
// first `width` characters (empty for width <= 0).
std::string PadRight(int width, char fill, std::string_view text);

// `fill` repeated in front up to `width`; a longer text is cut to its first
// `width` characters (empty for width <= 0).
std::string PadLeft(int width, char fill, std::string_view text);

// PadLeft applied to the caller's string.
void FitToWidth(int width, char fill, std::string& text);

std::string RemoveChar(char removed, std::string_view text);
std::string RemoveLineBreaks(std::string_view text);  // no '\n', no '\r'

// Without the leading run of `trimmed`.
std::string TrimLeftChar(char trimmed, std::string_view text);

// Without the trailing run of `trimmed`; the caller's string is trimmed too.
std::string TrimRightChar(std::string& text, char trimmed);

// Every `oldChar` replaced by `newChar`, after removing the trailing run of
// `oldChar` when `trimFirst`; the caller's string receives the result when
// it was not empty.
std::string ReplaceChar(std::string& text, char oldChar, char newChar, bool trimFirst);

// The text before / after the first occurrence of `part`; empty when it does
// not occur (an empty `part` never occurs). TextAfter serves TextAfterPChar.
std::string TextBefore(std::string_view text, std::string_view part);
std::string TextAfter(std::string_view text, std::string_view part);

}  // namespace common
