/*
 * Moves record fields between memory and profile keys by following a table of offsets, widths and
 * kinds, treating the record as raw bytes. Saving just fills a batch, which reaches the disk when
 * CommitProfileFile stores it. Loading takes the keys it finds and leaves the other fields alone.
 * A text that has to be cut or refused is logged through ReportRefusedValue, and loading goes on
 * with the next field.
 */
#include "setup/files/ProfileFields.h"

#include <cstring>
#include <utility>

#include "common/ProgramLog.h"
#include "setup/RecordText.h"

namespace setup {
namespace {

constexpr std::int32_t kRefusedLogCode = 1;
constexpr std::int32_t kFileErrorCode = 255;

// The bytes are copied out because a table offset need not be aligned for the integer type. The
// sign flag decides how a narrow field widens: 0xFF gives -1 when signed and 255 when not. Any
// width other than 1 or 2 reads four bytes.
std::int32_t IntegerAt(const std::uint8_t* field, std::size_t width, bool isSigned) {
    switch (width) {
        case 1: {
            std::uint8_t v;
            std::memcpy(&v, field, 1);
            return isSigned ? static_cast<std::int8_t>(v) : v;
        }
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, field, 2);
            return isSigned ? static_cast<std::int16_t>(v) : v;
        }
        default: {
            std::int32_t v;
            std::memcpy(&v, field, 4);
            return v;
        }
    }
}

// The low bytes of the value; the machine is little-endian like the records.
void StoreInteger(std::uint8_t* field, std::size_t width, std::int32_t value) {
    // Width may be 4 at most, the size of the value. There is no range check: 300 (0x012C) stored
    // in one byte becomes 44.
    std::memcpy(field, &value, width);
}

}  // namespace

// The table must describe the type that record points to, since the offsets cannot be checked
// here.
void SaveProfileFields(common::ProfileWriteBatch& file, const std::string& section,
                       std::string_view prefix, std::span<const ProfileField> fields,
                       const void* record) {
    const auto* base = static_cast<const std::uint8_t*>(record);
    for (const ProfileField& field : fields) {
        const std::string key = std::string(prefix) + std::string(field.key);
        const std::uint8_t* at = base + field.offset;
        switch (field.kind) {
            case FieldKind::kInteger:
                file.WriteInt(section, key, IntegerAt(at, field.width, field.isSigned));
                break;
            case FieldKind::kBool:
                file.WriteBool(section, key, *at != 0);
                break;
            case FieldKind::kText: {
                const char* text = reinterpret_cast<const char*>(at);
                // The length is bounded by the field, so a text that fills it without a zero does
                // not run into the next field.
                file.WriteString(section, key, std::string(text, strnlen(text, field.width)));
                break;
            }
        }
    }
}

void LoadProfileFields(const common::ProfileSnapshot& file, const std::string& section,
                       std::string_view prefix, std::span<const ProfileField> fields,
                       void* record) {
    auto* base = static_cast<std::uint8_t*>(record);
    for (const ProfileField& field : fields) {
        const std::string key = std::string(prefix) + std::string(field.key);
        std::uint8_t* at = base + field.offset;
        switch (field.kind) {
            case FieldKind::kInteger: {
                std::int32_t value = 0;
                if (file.ReadInt(section, key, value)) StoreInteger(at, field.width, value);
                break;
            }
            case FieldKind::kBool: {
                bool value = false;
                if (file.ReadBool(section, key, value)) *at = value ? 1 : 0;
                break;
            }
            case FieldKind::kText: {
                std::string value;
                if (!ReadOneLineText(file, section, key, value)) break;
                // A text field needs a width of at least 1, or this wraps around. In an 8-byte
                // field "ABCDEFGH" is cut to "ABCDEFG" and the zero.
                const std::size_t room = field.width - 1;  // and its zero
                if (value.size() > room) {
                    ReportRefusedValue(file, section, key, "text cut to its field");
                    value.resize(room);
                }
                // Clearing the whole field first removes the tail of a longer old text and
                // supplies the ending zero.
                std::memset(at, 0, field.width);
                std::memcpy(at, value.data(), value.size());
                break;
            }
        }
    }
}

bool ReadOneLineText(const common::ProfileSnapshot& file, const std::string& section,
                     const std::string& key, std::string& value) {
    std::string read;
    if (!file.ReadString(section, key, read)) return false;
    if (!FitsOneLine(read)) {
        ReportRefusedValue(file, section, key, "line break in the text, not taken");
        return false;
    }
    value = std::move(read);
    return true;
}

bool CommitProfileFile(common::ProfileWriteBatch& file, const std::string& fileName) {
    std::string reason;
    // The whole batch is checked before Commit starts, so one bad entry stops the save while the
    // old file is still in place.
    if (!file.AllStorable(&reason)) {
        common::LogError("NOT SAVED " + fileName + ": " + reason, kFileErrorCode, true);
        return false;
    }
    if (!file.Commit(&reason)) {
        common::LogError("FAILED OPENING FILE FOR SAVE " + fileName + " (" + reason + ")",
                         kFileErrorCode, true);
        return false;
    }
    common::FlushProfileFile(fileName);
    return true;
}

void ReportRefusedValue(const common::ProfileSnapshot& file, std::string_view section,
                        std::string_view key, std::string_view what) {
    common::LogInfo(file.File() + " [" + std::string(section) + "] " + std::string(key) + ": " +
                        std::string(what),
                    kRefusedLogCode, false);
}

}  // namespace setup
