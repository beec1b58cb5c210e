/*
 * Answers typed reads from one parsed document taken at construction. Every reader goes through
 * Present, which finds the text and filters out missing keys, and then converts it. Because the
 * document is shared and constant, later changes to the file do not show; a new snapshot is needed
 * to see them.
 */
#include "common/ProfileSnapshot.h"

#include "common/NumberText.h"
#include "common/Profile.h"
#include "common/ProfileStore.h"

namespace common {

// The document is null when the file is missing or cannot be used, and every read then returns
// false.
ProfileSnapshot::ProfileSnapshot(const std::string& file)
    : file_(file), document_(SnapshotProfileFile(file)) {}

std::optional<std::string_view> ProfileSnapshot::Present(std::string_view section,
                                                         std::string_view key) const {
    if (!document_) return std::nullopt;
    // Passing next_ lets this look-up start from where the previous one ended, so even a const
    // read changes the snapshot.
    const std::optional<std::string_view> text = document_->Find(section, key, &next_);
    if (text && *text == ProfileMissingSentinel) return std::nullopt;
    return text;
}

bool ProfileSnapshot::ReadString(std::string_view section, std::string_view key,
                                 std::string& value) const {
    const auto text = Present(section, key);
    // The view points into the document; assign copies it, so the caller's string can outlive the
    // snapshot.
    if (text) value.assign(*text);
    return text.has_value();
}

bool ProfileSnapshot::ReadInt(std::string_view section, std::string_view key,
                              std::int32_t& value) const {
    const auto text = Present(section, key);
    std::int32_t converted = 0;
    if (!text || !TextToInt(*text, converted)) return false;
    value = converted;
    return true;
}

bool ProfileSnapshot::ReadUInt(std::string_view section, std::string_view key, int radix,
                               std::uint32_t& value) const {
    const auto text = Present(section, key);
    std::uint32_t converted = 0;
    if (!text || !TextToUInt(*text, converted, radix)) return false;
    value = converted;
    return true;
}

bool ProfileSnapshot::ReadUShort(std::string_view section, std::string_view key, int radix,
                                 std::uint16_t& value) const {
    const auto text = Present(section, key);
    std::uint16_t converted = 0;
    if (!text || !TextToUShort(*text, converted, radix)) return false;
    value = converted;
    return true;
}

bool ProfileSnapshot::ReadBool(std::string_view section, std::string_view key, bool& value) const {
    const auto text = Present(section, key);
    if (text) value = *text == "YES";
    return text.has_value();
}

}  // namespace common
