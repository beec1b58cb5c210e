#pragma once

// Record fields stored under their own keys in a profile file: a table of
// (key, kind, offset, width) per record and one routine each way, so every
// section is written and read by the same rules.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/Profile.h"
#include "common/ProfileSnapshot.h"

namespace setup {

enum class FieldKind : std::uint8_t { kInteger, kBool, kText };

struct ProfileField {
    std::string_view key;
    FieldKind kind;
    std::size_t offset;
    std::size_t width;  // bytes of the field
    bool isSigned;
};

// The field of the record stored under its own name.
#define ORVANE_PROFILE_FIELD(Record, member, fieldKind)                               \
    ::setup::ProfileField {                                                           \
#member, fieldKind, offsetof(Record, member), sizeof(Record::member),         \
            std::is_signed_v < std::remove_all_extents_t < decltype(Record::member)>> \
    }

// Writes each field under prefix + key: integers as decimal (unsigned 32-bit
// fields beyond the signed range as their negative, which reads back to the
// same bits), booleans as "YES"/"NO", texts up to their zero.
void SaveProfileFields(common::ProfileWriteBatch& file, const std::string& section,
                       std::string_view prefix, std::span<const ProfileField> fields,
                       const void* record);

// Reads each present field: integers narrowed to the field's width, booleans
// as 0/1, texts cut to the field (with a line naming file, section and key)
// and zero-filled; a text with a line break is refused (ReadOneLineText).
void LoadProfileFields(const common::ProfileSnapshot& file, const std::string& section,
                       std::string_view prefix, std::span<const ProfileField> fields, void* record);

// Reads a text key into `value` unless it holds a line break (a lone CR the
// reader leaves in the value): such a text is refused with a line naming
// file, section and key, since no export could write it again. False, value
// untouched, when missing or refused.
bool ReadOneLineText(const common::ProfileSnapshot& file, const std::string& section,
                     const std::string& key, std::string& value);

// Writes the batch in one replacement of the file and flushes it. When any
// entry cannot be stored nothing is written: a file that must hold all its
// keys is never left with one missing. False, logged as an error with its
// box, when nothing or not everything could be written.
bool CommitProfileFile(common::ProfileWriteBatch& file, const std::string& fileName);

// The program-log line of a value refused or cut on reading.
void ReportRefusedValue(const common::ProfileSnapshot& file, std::string_view section,
                        std::string_view key, std::string_view what);

}  // namespace setup
