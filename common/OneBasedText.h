#pragma once

// The few text operations whose positions the system counts from 1, kept in
// one place so 0-based std::string code never mixes with them unnoticed.

#include <string>
#include <string_view>

namespace common {

// 1-based position in the whole text of the first occurrence of `part` at or
// after `start` (values below 1 count as 1); -1 when there is none or `part`
// is empty. PosFrom("abcabc", "bc", 3) is 5.
int PosFrom(std::string_view text, std::string_view part, int start);

// Removes `count` characters from 1-based `position` and puts `inserted`
// there; the caller's string receives the result, which is also returned.
// A position outside the text removes nothing; the insertion then goes to the
// front (position below 1) or the end (position beyond the end).
std::string ReplaceAt(int position, int count, std::string& text, std::string_view inserted);

}  // namespace common
