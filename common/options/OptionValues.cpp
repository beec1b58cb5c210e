/*
 * Moves single options between the profile file, their text form and an OptionsRecord, with the
 * key's form choosing the field type and its rule choosing what a read accepts. ReadOption finds
 * the text and hands it to TakeValue, which passes text and whole numbers on to TakeText and
 * TakeInteger. A field is stored only after its text has been parsed or checked, so a Malformed or
 * Kept result leaves the record as it was. Each switch on the form must pair it with the same
 * field type, because OptionField casts a raw offset without checking.
 */
#include "common/options/OptionValues.h"

#include <algorithm>
#include <string_view>

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "platform/Paths.h"

namespace common::options {

namespace {

// Control characters other than the tab never belong in a text option: such
// a value is a damaged file, not a setting (and could not be saved again).
bool HasBinaryBytes(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass the below-0x20
        // test, so accented letters would be refused without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
    }
    return false;
}

ReadOutcome Malformed(std::string& why, const char* reason) {
    why = reason;
    return ReadOutcome::Malformed;
}

// The profile readers' conversions: blanks and a sign in front, nothing
// behind; an empty text is 0; a number beyond the type saturates (the
// unsigned one at 4294967295, which "-1" gives too).
ReadOutcome TakeInteger(const OptionKey& key, std::string_view text, OptionsRecord& record,
                        std::string& why) {
    // Hex returns before the rules below, so Clamp and PositiveElseDefault have no effect on a
    // present hex value.
    if (key.form == OptionForm::Hex) {
        std::uint32_t value = 0;
        if (!TextToUInt(text, value, 16)) return Malformed(why, "not a number");
        OptionField<std::uint32_t>(record, key) = value;
        return ReadOutcome::Taken;
    }
    std::int32_t value = 0;
    if (!TextToInt(text, value)) return Malformed(why, "not a number");
    if (key.rule == ReadRule::Clamp) {
        // With low 1 and high 60, a file value of 500 is stored as 60 and still reported as Taken.
        // std::clamp requires low not to exceed high.
        value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, key.low, key.high));
    } else if (key.rule == ReadRule::PositiveElseDefault && value <= 0) {
        value = static_cast<std::int32_t>(key.integerDefault);
    }
    OptionField<std::int32_t>(record, key) = value;
    return ReadOutcome::Taken;
}

ReadOutcome TakeText(const OptionKey& key, const std::string& text, OptionsRecord& record,
                     std::string& why) {
    if (HasBinaryBytes(text)) return Malformed(why, "control characters in the value");
    switch (key.rule) {
        case ReadRule::NonEmpty:
            if (text.empty()) return ReadOutcome::Kept;
            break;
        case ReadRule::ExistingFolder:
            if (!IsExistingDirectory(text)) return ReadOutcome::Kept;
            break;
        case ReadRule::ExistingFile:
            if (text.empty() || !platform::FileExists(text)) return ReadOutcome::Kept;
            break;
        case ReadRule::FileOrEmpty:
            // Unlike ExistingFile, a name that fails the test overwrites the field with an empty
            // text, so the earlier value is lost and the result is still Taken.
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
    switch (key.form) {
        case OptionForm::Text:
            return TakeText(key, text, record, why);
        case OptionForm::Bool:
            // The match is exact: "yes" or "1" reads as false, and no text is reported as
            // Malformed.
            OptionField<bool>(record, key) = text == "YES";
            return ReadOutcome::Taken;
        case OptionForm::Double: {
            double value = 0;
            if (!TextToDouble(text, value)) return Malformed(why, "not a number");
            OptionField<double>(record, key) = value;
            return ReadOutcome::Taken;
        }
        case OptionForm::Int:
        case OptionForm::Hex:
        case OptionForm::Colour:
            return TakeInteger(key, text, record, why);
    }
    // Reached only when the form holds a value outside the enum; the record is left untouched.
    return Malformed(why, "unknown form");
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
            // The 64-bit default can hold the full unsigned range, so 0xFFFFFFFF arrives here as
            // 4294967295 and keeps all its bits.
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
    // The former section is tried only if the first lookup fails, so a malformed value in the
    // current section is not replaced by an older one.
    const bool present =
        ReadProfileString(file, key.section, key.key, text) ||
        (!key.formerSection.empty() && ReadProfileString(file, key.formerSection, key.key, text));
    if (!present) {
        // Under the other rules the field keeps whatever it held, so a caller who wants defaults
        // for missing keys must set them before reading.
        if (key.rule == ReadRule::MissingSetsDefault || key.rule == ReadRule::PositiveElseDefault) {
            SetOptionDefault(key, record);
        }
        return ReadOutcome::Missing;
    }
    return TakeValue(key, text, record, why);
}

// Neither savedBy nor writeFlag is looked at here, so the caller picks the keys. Output goes to
// the current section even if the value was read from the former one.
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

// Keep the form cases in step with WriteOption, or comparisons will no longer reflect what gets
// saved.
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
