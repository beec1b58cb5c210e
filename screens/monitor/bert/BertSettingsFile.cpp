/*
 * Saves and restores the BERT setup as an INI file, moving each key between the file and one
 * content record. Writing goes in three steps, the general keys, the bit-synchronizer section and
 * the history keys, and stops at the first that fails. Reading starts from the values the caller
 * already holds and replaces only those for which the file has an acceptable value, then puts the
 * limit pairs in order. Recall runs the same reading on a copy, so a failure leaves the caller's
 * record as it was.
 */
#include "screens/monitor/bert/BertSettingsFile.h"

#include <cmath>
#include <functional>

#include "common/Profile.h"
#include "common/ProfileSnapshot.h"
#include "common/ProgramLog.h"
#include "platform/AsciiCase.h"
#include "platform/Paths.h"
#include "screens/monitor/bert/BertRules.h"
#include "screens/monitor/bert/BertStrip.h"
#include "setup/CodeNames.h"
#include "setup/files/BitsyncSettingsSection.h"

namespace screens::bert {
namespace {

constexpr char kMisc[] = "MISC";
constexpr char kDecom[] = "DECOM";
constexpr char kBitsync[] = "BITSYNC";
constexpr char kHistory[] = "HISTORY";
constexpr char kCurrentSample[] = "CURRENT SAMPLE";

// Commits one batch and logs the reason on failure, so that callers only need to return.
bool Committed(common::ProfileWriteBatch& batch, const std::string& path) {
    std::string reason;
    if (batch.Commit(&reason)) return true;
    common::LogWarning("BERT settings file " + path + " could not be written: " + reason, 1, false);
    return false;
}

// An integer key taken only when it lies in [low, high].
template <class Field>
void ReadInRange(const common::ProfileSnapshot& file, const char* section, const char* key,
                 std::int64_t low, std::int64_t high, Field& field) {
    // The bounds are 64-bit so that signed and unsigned fields share one comparison. A missing or
    // out-of-range value leaves the field untouched, which is why callers must pass it already
    // filled.
    std::int32_t value = 0;
    if (file.ReadInt(section, key, value) && value >= low && value <= high)
        field = static_cast<Field>(value);
}

template <class Field>
void ReadBoolByte(const common::ProfileSnapshot& file, const char* section, const char* key,
                  Field& field) {
    // The settings record holds its flags as numbers, so the boolean is stored as 1 or 0.
    bool value = false;
    if (file.ReadBool(section, key, value)) field = value ? 1 : 0;
}

// A limit of the strip or a threshold: a finite number in 0 .. 0.5.
void ReadLimit(const std::string& path, const char* key, double& field) {
    // Works from the path instead of the snapshot and looks only in the "HISTORY" section. NaN and
    // infinity are dropped before they can reach the ordering of the limits.
    double value = 0.0;
    if (common::ReadProfileDouble(path, kHistory, key, value) && std::isfinite(value) &&
        value >= kLowestLimit && value <= kHighestLimit)
        field = value;
}

}  // namespace

bool IsNamedBertFile(const std::string& path) {
    const std::string extension = std::string(".") + kBertFileExtension;
    const std::size_t name = path.find_last_of("\\/") + 1;  // 0 without a folder
    // At least one character must precede the extension: "a.OrvaBert" passes and ".OrvaBert" does
    // not. The check also keeps the subtraction below from wrapping on a short path.
    if (path.size() < name + extension.size() + 1) return false;
    return platform::EqualIgnoringAsciiCase(path.substr(path.size() - extension.size()), extension);
}

bool WriteBertConfig(const std::string& path, const BertFileContent& c,
                     const BertFileStream& stream) {
    const setup::BertSettings& b = c.bert;
    common::ProfileWriteBatch head(path);
    head.WriteString(kMisc, "Current File Name", c.currentFile);
    head.WriteInt(kDecom, "InputSource", static_cast<std::int32_t>(b.InputSource));
    head.WriteInt(kDecom, "OutputCode", static_cast<std::int32_t>(b.OutputCode));
    head.WriteBool(kDecom, "DataPolarityNormal", b.DataPolarityNormal != 0);
    head.WriteBool(kDecom, "ClockPolarityNormal", b.ClockPolarityNormal != 0);
    head.WriteBool(kDecom, "Pattern15Bit", b.Pattern15Bit != 0);
    head.WriteInt(kDecom, "Pattern", static_cast<std::int32_t>(b.PatternIndex));
    head.WriteBool(kDecom, "KnownErrorMode", b.KnownErrorMode != 0);
    head.WriteInt(kDecom, "BitRate", static_cast<std::int32_t>(b.BitRate));
    head.WriteInt(kDecom, "PreModFilterSelected", c.premodFilter);
    head.WriteInt(kDecom, "FmDeviationKhz", c.deviation);
    // A failure here or in the next section returns at once; nothing in this function takes back
    // what was already committed.
    if (!Committed(head, path)) return false;
    // The section has its own writer, which gives no reason text, so the log line names the
    // section instead.
    if (stream.hasBitsync && !setup::WriteBitsyncSettings(path, kBitsync, c.bitsync)) {
        common::LogWarning("BERT settings file " + path + " could not be written: bit sync section",
                           1, false);
        return false;
    }
    // Limits and thresholds as exactly as they are held (a threshold of 1e-10
    // has no digit within 9 decimals), so that the file reads back the same.
    common::ProfileWriteBatch tail(path);
    tail.WriteInt(kHistory, "MaxHistLines", c.maxHistLines);
    tail.WriteExactDouble(kHistory, "MaxStripValue", c.maxStripValue);
    tail.WriteExactDouble(kHistory, "MinStripValue", c.minStripValue);
    tail.WriteBool(kHistory, "StripDoLog", c.stripDoLog);
    tail.WriteBool(kHistory, "StripYMinTop", c.stripYMinTop);
    tail.WriteExactDouble(kHistory, "TheshholdSettingGreen", b.GreenThreshold);
    tail.WriteExactDouble(kHistory, "TheshholdSettingYellow", b.YellowThreshold);
    tail.WriteInt(kCurrentSample, "AvgPeriodSecs", b.AvgPeriodSecs);
    if (!Committed(tail, path)) return false;
    return common::FlushProfileFile(path);
}

bool ReadBertConfig(const std::string& path, BertFileContent& c, const BertFileStream& stream) {
    const common::ProfileSnapshot file(path);
    if (!file.Exists()) {
        c.currentFile.clear();
        return false;
    }
    setup::BertSettings& b = c.bert;
    // The name is validated as well as read, because the window later writes to the file it names.
    if (!file.ReadString(kMisc, "Current File Name", c.currentFile) ||
        !IsNamedBertFile(c.currentFile)) {
        c.currentFile.clear();
    }
    ReadInRange(file, kDecom, "InputSource", 0, kInputSourceCount - 1, b.InputSource);
    ReadInRange(file, kDecom, "OutputCode", 0,
                static_cast<std::int64_t>(setup::kShortPcmCodeNames.size()) - 1, b.OutputCode);
    ReadBoolByte(file, kDecom, "DataPolarityNormal", b.DataPolarityNormal);
    ReadBoolByte(file, kDecom, "ClockPolarityNormal", b.ClockPolarityNormal);
    bool pattern15 = false;
    // Must come before "Pattern", which is the more exact key. With "Pattern15Bit" true and
    // "Pattern" 4, a card with the extended patterns ends at index 4 and a plain card at 1; a
    // "Pattern" of 9 is out of range and leaves 1.
    if (file.ReadBool(kDecom, "Pattern15Bit", pattern15)) {
        b.Pattern15Bit = pattern15 ? 1 : 0;
        b.PatternIndex = pattern15 ? 1 : 0;
    }
    if (stream.extendedPatterns) {
        ReadInRange(file, kDecom, "Pattern", 0, static_cast<std::int64_t>(kPatternNames.size()) - 1,
                    b.PatternIndex);
    }
    ReadBoolByte(file, kDecom, "KnownErrorMode", b.KnownErrorMode);
    ReadInRange(file, kDecom, "BitRate", kLowestBitRate, kHighestBitRate, b.BitRate);
    std::int32_t filter = 0;
    // With a count of 16, a value of 15 is taken, 16 keeps the present selection and -3 becomes 0.
    if (file.ReadInt(kDecom, "PreModFilterSelected", filter) && filter < stream.premodFilterCount)
        c.premodFilter = filter < 0 ? 0 : filter;
    ReadInRange(file, kDecom, "FmDeviationKhz", stream.deviationLow, stream.deviationHigh,
                c.deviation);
    if (stream.hasBitsync) setup::ReadBitsyncSettings(path, c.bitsync, kBitsync);

    std::int32_t lines = 0;
    // Only a listed length is taken, so 100 keeps the present one although it lies between two
    // entries.
    if (file.ReadInt(kHistory, "MaxHistLines", lines) && IsHistoryLength(lines))
        c.maxHistLines = lines;
    ReadLimit(path, "MaxStripValue", c.maxStripValue);
    ReadLimit(path, "MinStripValue", c.minStripValue);
    file.ReadBool(kHistory, "StripDoLog", c.stripDoLog);
    file.ReadBool(kHistory, "StripYMinTop", c.stripYMinTop);
    ReadLimit(path, "TheshholdSettingGreen", b.GreenThreshold);
    ReadLimit(path, "TheshholdSettingYellow", b.YellowThreshold);
    // Runs after both limits are read, since one may come from the file and the other be a kept
    // value. A file minimum of 0.5 beside a kept maximum of 0.5 becomes 0.25 and 0.5, and two
    // zeros become 0 and 1e-5.
    NormaliseLimits(c.minStripValue, c.maxStripValue, kStripRangeWhenZero);
    NormaliseThresholds(b);

    std::int32_t period = 0;
    // A period of 0 is not in the list, so a file cannot bring in the value for which no average
    // is taken.
    if (file.ReadInt(kCurrentSample, "AvgPeriodSecs", period) && IsAveragePeriod(period))
        b.AvgPeriodSecs = period;
    return true;
}

bool RecallBertFile(const std::string& path, BertFileContent& content,
                    const BertFileStream& stream) {
    // The copy carries the present values, so keys missing from the file keep them. It also takes
    // the emptying of the file name when the read fails.
    BertFileContent read = content;
    if (!ReadBertConfig(path, read, stream)) return false;
    // Set after the read, because the file holds a "Current File Name" of its own that would
    // otherwise win.
    read.currentFile = path;
    content = std::move(read);
    return true;
}

}  // namespace screens::bert
