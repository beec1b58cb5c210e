#include "common/options/OptionValues.h"

#include <cmath>
#include <string_view>

#include "common/FileNames.h"
#include "common/IniDocument.h"
#include "common/NumberScan.h"
#include "common/NumberText.h"
#include "platform/Paths.h"

namespace common::options {

namespace {

// Control characters other than the tab never belong in an option: such a
// value is a damaged file, not a setting.
bool HasBinaryBytes(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
    }
    return false;
}

// The whole text as one integer of the radix, without the saturation of the
// profile readers: a number beyond the field's type is refused, not cut.
bool WholeInteger(std::string_view text, int radix, std::int64_t& value) {
    const ScannedInteger scanned = ScanInteger(text, radix);
    if (!scanned.valid || scanned.end == 0 || scanned.end != text.size()) return false;
    if (scanned.magnitude > (std::uint64_t{1} << 40)) return false;  // beyond every form
    const auto magnitude = static_cast<std::int64_t>(scanned.magnitude);
    value = scanned.negative ? -magnitude : magnitude;
    return true;
}

ReadOutcome Refuse(std::string& why, const char* reason) {
    why = reason;
    return ReadOutcome::Refused;
}

ReadOutcome TakeInteger(const OptionKey& key, std::string_view text, OptionsRecord& record,
                        std::string& why) {
    std::int64_t value = 0;
    // Colours are written in decimal; one written by hand as 0x00BBGGRR is
    // taken too.
    const bool hexColour =
        key.form == OptionForm::Colour && (text.starts_with("0x") || text.starts_with("0X"));
    const int radix = key.form == OptionForm::Hex || hexColour ? 16 : 10;
    if (!WholeInteger(text, radix, value)) return Refuse(why, "not a number");
    const std::int64_t typeLow = key.form == OptionForm::Hex ? 0 : INT32_MIN;
    const std::int64_t typeHigh = key.form == OptionForm::Hex ? UINT32_MAX : INT32_MAX;
    if (value < typeLow || value > typeHigh) return Refuse(why, "out of range");
    if (key.rule == ReadRule::Clamp) {
        value = value < key.low ? key.low : value > key.high ? key.high : value;
    } else if (key.rule == ReadRule::PositiveElseDefault && value <= 0) {
        value = key.integerDefault;
    } else if (value < key.low || value > key.high) {
        return Refuse(why, "out of range");
    }
    if (key.form == OptionForm::Hex) {
        OptionField<std::uint32_t>(record, key) = static_cast<std::uint32_t>(value);
    } else {
        OptionField<std::int32_t>(record, key) = static_cast<std::int32_t>(value);
    }
    return ReadOutcome::Taken;
}

ReadOutcome TakeText(const OptionKey& key, const std::string& text, OptionsRecord& record,
                     std::string& why) {
    // A value as long as the read limit may have been cut by the read.
    if (text.size() >= IniDocument::kMaxValueLength) return Refuse(why, "too long");
    switch (key.rule) {
        case ReadRule::NonEmpty:
            if (text.empty()) return Refuse(why, "empty");
            break;
        case ReadRule::ExistingFolder:
            if (!IsExistingDirectory(text)) return Refuse(why, "no such folder");
            break;
        case ReadRule::ExistingFile:
            if (text.empty() || !platform::FileExists(text)) return Refuse(why, "no such file");
            break;
        case ReadRule::FileOrEmpty:
            OptionField<std::string>(record, key) =
                !text.empty() && platform::FileExists(text) ? text : std::string();
            return ReadOutcome::Taken;
        default:
            break;
    }
    OptionField<std::string>(record, key) = text;
    return ReadOutcome::Taken;
}

ReadOutcome TakeValue(const OptionKey& key, const std::string& text, OptionsRecord& record,
                      std::string& why) {
    if (HasBinaryBytes(text)) return Refuse(why, "control characters in the value");
    switch (key.form) {
        case OptionForm::Text:
            return TakeText(key, text, record, why);
        case OptionForm::Bool:
            OptionField<bool>(record, key) = text == "YES";
            return ReadOutcome::Taken;
        case OptionForm::Double: {
            double value = 0;
            if (text.empty() || !TextToDouble(text, value) || !std::isfinite(value)) {
                return Refuse(why, "not a number");
            }
            OptionField<double>(record, key) = value;
            return ReadOutcome::Taken;
        }
        case OptionForm::Int:
        case OptionForm::Hex:
        case OptionForm::Colour:
            return TakeInteger(key, text, record, why);
    }
    return Refuse(why, "unknown form");
}

}  // namespace

void SetOptionDefault(const OptionKey& key, OptionsRecord& record) {
    switch (key.form) {
        case OptionForm::Text:
            OptionField<std::string>(record, key) =
                key.underRoot ? platform::ToRootPath(key.textDefault) : key.textDefault;
            break;
        case OptionForm::Bool:
            OptionField<bool>(record, key) = key.integerDefault != 0;
            break;
        case OptionForm::Int:
        case OptionForm::Colour:
            OptionField<std::int32_t>(record, key) = static_cast<std::int32_t>(key.integerDefault);
            break;
        case OptionForm::Hex:
            OptionField<std::uint32_t>(record, key) =
                static_cast<std::uint32_t>(key.integerDefault);
            break;
        case OptionForm::Double:
            OptionField<double>(record, key) = key.doubleDefault;
            break;
    }
}

ReadOutcome ReadOption(const std::string& file, const OptionKey& key, OptionsRecord& record,
                       std::string& why) {
    std::string text;
    const bool present =
        ReadProfileString(file, key.section, key.key, text) ||
        (!key.formerSection.empty() && ReadProfileString(file, key.formerSection, key.key, text));
    if (!present) {
        if (key.rule == ReadRule::MissingSetsDefault || key.rule == ReadRule::PositiveElseDefault) {
            SetOptionDefault(key, record);
        }
        return ReadOutcome::Missing;
    }
    return TakeValue(key, text, record, why);
}

void WriteOption(ProfileWriteBatch& batch, const OptionKey& key, const OptionsRecord& record) {
    switch (key.form) {
        case OptionForm::Text:
            batch.WriteString(key.section, key.key, OptionField<std::string>(record, key));
            break;
        case OptionForm::Bool:
            batch.WriteBool(key.section, key.key, OptionField<bool>(record, key));
            break;
        case OptionForm::Int:
        case OptionForm::Colour:
            batch.WriteInt(key.section, key.key, OptionField<std::int32_t>(record, key));
            break;
        case OptionForm::Hex:
            batch.WriteIntRadix(key.section, key.key, 16, OptionField<std::uint32_t>(record, key));
            break;
        case OptionForm::Double:
            batch.WriteDouble(key.section, key.key, OptionField<double>(record, key));
            break;
    }
}

std::string OptionText(const OptionKey& key, const OptionsRecord& record) {
    switch (key.form) {
        case OptionForm::Text:
            return OptionField<std::string>(record, key);
        case OptionForm::Bool:
            return BoolToYesNo(OptionField<bool>(record, key));
        case OptionForm::Int:
        case OptionForm::Colour:
            return ProfileIntText(OptionField<std::int32_t>(record, key));
        case OptionForm::Hex:
            return ProfileIntRadixText(16, OptionField<std::uint32_t>(record, key));
        case OptionForm::Double:
            return ProfileDoubleText(OptionField<double>(record, key));
    }
    return {};
}

}  // namespace common::options
