/*
 * Converts 1-based positions to std::string offsets and back, for searching and for replacing in
 * place.
 */
#include "common/OneBasedText.h"

namespace common {

int PosFrom(std::string_view text, std::string_view part, int start) {
    if (part.empty()) return -1;
    const std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
    const std::size_t at = text.find(part, from);
    return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

std::string ReplaceAt(int position, int count, std::string& text, std::string_view inserted) {
    const auto length = static_cast<long long>(text.size());
    if (position >= 1 && position <= length && count > 0) {
        text.erase(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count));
    }
    // Worked out against the already shortened text, because insert throws beyond the end. With
    // "abc", position 2, count 1 and "X", the b is erased and offset 1 gives "aXc".
    long long at = position < 1 ? 0 : position - 1;
    if (at > static_cast<long long>(text.size())) at = static_cast<long long>(text.size());
    text.insert(static_cast<std::size_t>(at), inserted);
    return text;
}

}  // namespace common
