#include "common/Profile.h"

#include <optional>

#include "common/NumberText.h"
#include "common/ProfileStore.h"

namespace common {

namespace {

std::optional<std::string> PresentText(const std::string& file, const std::string& section,
                                       const std::string& key) {
    std::optional<std::string> text = LookUpProfileValue(file, section, key);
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
    T converted{};
    if (!convert(*text, converted)) return false;
    value = converted;
    return true;
}

}  // namespace

bool ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                       std::string& value) {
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
        out = text == "YES";
        return true;
    });
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return StoreProfileValue(file, section, key, value);
}

bool WriteProfileInt(const std::string& file, const std::string& section, const std::string& key,
                     std::int32_t value) {
    return StoreProfileValue(file, section, key, FloatToText(16, 0, value));
}

bool WriteProfileIntRadix(const std::string& file, const std::string& section,
                          const std::string& key, int radix, std::uint32_t value) {
    std::string text;
    switch (radix) {
        case 16:
            text = IntToHexText(value, 8, false);
            break;
        case 8:
            text = IntToOctalText(value, 11, false);
            break;
        case 2:
            text = IntToBinaryText(value, 32);
            break;
        default:
            text = FloatToText(16, 0, value);
            break;
    }
    return StoreProfileValue(file, section, key, text);
}

bool WriteProfileDouble(const std::string& file, const std::string& section, const std::string& key,
                        double value) {
    return StoreProfileValue(file, section, key, FloatToText(18, 9, value));
}

bool WriteProfileBool(const std::string& file, const std::string& section, const std::string& key,
                      bool value) {
    return StoreProfileValue(file, section, key, BoolToYesNo(value));
}

bool FlushProfileFile(const std::string& file) { return SyncProfileFile(file); }

}  // namespace common
