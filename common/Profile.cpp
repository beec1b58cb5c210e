/*
 * Reads and writes typed settings as text, leaving file access and caching to the profile store.
 * The readers share one path: look the text up, convert it into a temporary, then assign. The
 * writers first turn the value into text with the Profile...Text functions and store it at once,
 * while ProfileWriteBatch uses the same functions but gathers edits in memory. Nothing gathered
 * reaches the file until Commit or CommitWholeFile, and both go through Store. AllStorable is a
 * separate check that a caller makes before committing.
 */
#include "common/Profile.h"

#include <charconv>
#include <optional>

#include "common/NumberText.h"
#include "common/ProfileStore.h"

namespace common {

namespace {

std::optional<std::string> PresentText(const std::string& file, const std::string& section,
                                       const std::string& key) {
    std::optional<std::string> text = LookUpProfileValue(file, section, key);
    // The sentinel is filtered here, before any conversion, so that no reader, not even the string
    // one, can return it as a value.
    if (text && *text == ProfileMissingSentinel) return std::nullopt;
    return text;
}

// Converts into a temporary and stores only a whole conversion, so a failed
// read never touches the caller's value.
template <class T, class Convert>
bool ReadConverted(const std::string& file, const std::string& section, const std::string& key,
                   T& value, Convert convert) {
    const std::optional<std::string> text = PresentText(file, section, key);
    if (!text) return false;
    // The converter may write to its target before it fails; only this local sees that.
    T converted{};
    if (!convert(*text, converted)) return false;
    value = converted;
    return true;
}

}  // namespace

bool ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                       std::string& value) {
    // A text needs no conversion, so this converter cannot fail and presence alone decides the
    // result.
    return ReadConverted(file, section, key, value, [](const std::string& text, std::string& out) {
        out = text;
        return true;
    });
}

bool ReadProfileInt(const std::string& file, const std::string& section, const std::string& key,
                    std::int32_t& value) {
    return ReadConverted(file, section, key, value, [](const std::string& text, std::int32_t& out) {
        return TextToInt(text, out);
    });
}

// The lambda carries the radix along, since ReadConverted calls its converter with only the text
// and the target.
bool ReadProfileUInt(const std::string& file, const std::string& section, const std::string& key,
                     int radix, std::uint32_t& value) {
    return ReadConverted(file, section, key, value,
                         [radix](const std::string& text, std::uint32_t& out) {
                             return TextToUInt(text, out, radix);
                         });
}

bool ReadProfileUShort(const std::string& file, const std::string& section, const std::string& key,
                       int radix, std::uint16_t& value) {
    return ReadConverted(file, section, key, value,
                         [radix](const std::string& text, std::uint16_t& out) {
                             return TextToUShort(text, out, radix);
                         });
}

bool ReadProfileDouble(const std::string& file, const std::string& section, const std::string& key,
                       double& value) {
    return ReadConverted(file, section, key, value, [](const std::string& text, double& out) {
        return TextToDouble(text, out);
    });
}

bool ReadProfileBool(const std::string& file, const std::string& section, const std::string& key,
                     bool& value) {
    return ReadConverted(file, section, key, value, [](const std::string& text, bool& out) {
        // The comparison is exact: "yes" or "1" stores false and still counts as a successful
        // read, replacing a default of true.
        out = text == "YES";
        return true;
    });
}

// Each single write goes through the store on its own, which rewrites the file unless its text
// would stay the same. For many keys in a row a ProfileWriteBatch is cheaper.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return StoreProfileValue(file, section, key, value);
}

std::string ProfileIntText(std::int32_t value) { return FloatToText(16, 0, value); }

// The widths are the digits that 32 bits need: 8 hex digits of 4 bits, 11 octal digits of 3 bits
// (10 would hold only 30), and 32 binary digits. The value 8 in radix 8 becomes 00000000010.
std::string ProfileIntRadixText(int radix, std::uint32_t value) {
    switch (radix) {
        case 16:
            return IntToHexText(value, 8, false);
        case 8:
            return IntToOctalText(value, 11, false);
        case 2:
            return IntToBinaryText(value, 32);
        default:
            return FloatToText(16, 0, value);
    }
}

std::string ProfileDoubleText(double value) { return FloatToText(18, 9, value); }

std::string ProfileExactDoubleText(double value) {
    std::string text = ProfileDoubleText(value);
    double read = 0.0;
    // The equality is meant to be exact. 0.5 survives the 9 decimals and keeps the fixed form;
    // 1e-10 prints as zeros, reads back as 0 and falls through. NaN never equals itself, so it
    // falls through too.
    if (TextToDouble(text, read) && read == value) return text;
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // to_chars writes no terminating null, so the length has to come from the end pointer.
    return std::string(digits, static_cast<std::size_t>(end - digits));
}

bool WriteProfileInt(const std::string& file, const std::string& section, const std::string& key,
                     std::int32_t value) {
    return StoreProfileValue(file, section, key, ProfileIntText(value));
}

bool WriteProfileIntRadix(const std::string& file, const std::string& section,
                          const std::string& key, int radix, std::uint32_t value) {
    return StoreProfileValue(file, section, key, ProfileIntRadixText(radix, value));
}

bool WriteProfileDouble(const std::string& file, const std::string& section, const std::string& key,
                        double value) {
    return StoreProfileValue(file, section, key, ProfileDoubleText(value));
}

bool WriteProfileBool(const std::string& file, const std::string& section, const std::string& key,
                      bool value) {
    return StoreProfileValue(file, section, key, BoolToYesNo(value));
}

bool FlushProfileFile(const std::string& file) { return SyncProfileFile(file); }

void ProfileWriteBatch::WriteString(const std::string& section, const std::string& key,
                                    std::string value) {
    // Runs of writes go to one section: its name is kept once a run.
    const std::string_view storedSection = !edits_.empty() && edits_.back().section == section
                                               ? edits_.back().section
                                               : texts_.Keep(section);
    // The edit holds views, so key and value must be kept in the arena first: the arguments may be
    // gone long before the commit. A key written twice adds two edits, in call order.
    edits_.push_back({storedSection, texts_.Keep(key), texts_.Keep(value)});
}

void ProfileWriteBatch::WriteInt(const std::string& section, const std::string& key,
                                 std::int32_t value) {
    WriteString(section, key, ProfileIntText(value));
}

void ProfileWriteBatch::WriteIntRadix(const std::string& section, const std::string& key, int radix,
                                      std::uint32_t value) {
    WriteString(section, key, ProfileIntRadixText(radix, value));
}

void ProfileWriteBatch::WriteDouble(const std::string& section, const std::string& key,
                                    double value) {
    WriteString(section, key, ProfileDoubleText(value));
}

void ProfileWriteBatch::WriteExactDouble(const std::string& section, const std::string& key,
                                         double value) {
    WriteString(section, key, ProfileExactDoubleText(value));
}

void ProfileWriteBatch::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, BoolToYesNo(value));
}

bool ProfileWriteBatch::Commit(std::string* reason, std::vector<std::string>* refused) {
    return Store(false, reason, refused);
}

bool ProfileWriteBatch::CommitWholeFile(std::string* reason, std::vector<std::string>* refused) {
    return Store(true, reason, refused);
}

// The edits stay in place afterwards, so a second commit sends them all again, together with those
// added since.
bool ProfileWriteBatch::Store(bool wholeFile, std::string* reason,
                              std::vector<std::string>* refused) {
    // The store reports refused edits as indexes into edits_, which must therefore stay unchanged
    // until they are turned into names below.
    std::vector<std::size_t> refusedAt;
    const bool written = wholeFile ? ReplaceProfileFile(file_, edits_, &refusedAt, reason)
                                   : StoreProfileValues(file_, edits_, &refusedAt, reason);
    // Names are appended to what the caller's list already holds, in the form "[section] key".
    // Refused keys do not make the result false, so a caller who needs every key must look at this
    // list or call AllStorable first.
    if (refused != nullptr) {
        for (const std::size_t at : refusedAt) {
            refused->push_back("[" + std::string(edits_[at].section) + "] " +
                               std::string(edits_[at].key));
        }
    }
    return written;
}

// Stops at the first entry that fails and changes nothing, so it can be called before either
// commit.
bool ProfileWriteBatch::AllStorable(std::string* reason) const {
    for (const IniEdit& edit : edits_) {
        if (IniDocument::CanStore(edit.section, edit.key, edit.value)) continue;
        if (reason != nullptr) {
            *reason = "[" + std::string(edit.section) + "] " + std::string(edit.key) +
                      " cannot be stored (a line break, or more than 1,023 characters)";
        }
        return false;
    }
    return true;
}

}  // namespace common
