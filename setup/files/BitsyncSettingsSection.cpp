/*
 * Converts a bit synchronizer's record to and from a readable profile section, with table indices
 * stored as names and the other fields as plain values. Writing gathers the entries in a batch
 * that CommitProfileFile stores at the end. Reading takes a snapshot and updates the caller's
 * record key by key, with no validation afterwards. In both directions the model selects the name
 * list for the loop bandwidth, so it must be settled before that key is handled.
 */
#include "setup/files/BitsyncSettingsSection.h"

#include <span>
#include <string_view>

#include "common/Profile.h"
#include "common/ProfileSnapshot.h"
#include "setup/CodeNames.h"
#include "setup/files/ProfileFields.h"

namespace setup {
namespace {

using FK = FieldKind;

// The key is the member's own name, so renaming a member means settings saved under the old name
// are no longer found.
constexpr ProfileField kSettingsBools[] = {
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, BitDecisionDetector, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, StartupAutoTestEnabled, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, Pattern15Bit, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, NrzlDcOutputDisabledAtSymbolUnlock, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, NrzlDcOutputDisabledAtEsNo5Db, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, PcmEncoderOutputDisabledAtSymbolUnlock, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, PcmEncoderOutputDisabledAtEsNo5Db, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, BerTestingEnabled, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, ExtBerMode, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, KnownErrorMode, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, QuickReactMode, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, Do90DegClkOut, FK::kBool),
};

// Models whose loop bandwidth is named from list A; list B serves 0, 1, 4, 5.
bool UsesListA(std::uint32_t model) { return model == 2 || model == 3; }
// Models from 6 up belong to neither list: their LoopBandwidth key is not written, and on reading
// the field keeps its value.
bool UsesListB(std::uint32_t model) { return model <= 1 || model == 4 || model == 5; }
constexpr std::int32_t kAutoBandwidth = 8;
constexpr std::int32_t kUnknownBandwidth = -1;

// The 64-bit index lets signed and unsigned fields share one range check: -1 stays negative and an
// unsigned 4294967295 stays large, so both give an empty string instead of reading outside the
// table.
std::string NameOf(std::span<const std::string_view> table, std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(table.size())
               ? std::string(table[static_cast<std::size_t>(index)])
               : std::string();
}

// The index of the name in the table when the key is present.
template <class Field>
void ReadName(const common::ProfileSnapshot& file, const std::string& section, const char* key,
              std::span<const std::string_view> table, Field& field) {
    std::string name;
    if (file.ReadString(section, key, name)) {
        field = static_cast<Field>(BitsyncNameIndex(table, name));
    }
}

}  // namespace

bool WriteBitsyncSettings(const std::string& fileName, const std::string& section,
                          const BitsyncSetupRecord& record) {
    common::ProfileWriteBatch file(fileName);
    file.WriteString(section, "Model", NameOf(kBitsyncModelNames, record.Model));
    file.WriteString(section, "InputSource", NameOf(kBitsyncInputNames, record.InputSource));
    file.WriteString(section, "InputCode", NameOf(kPcmCodeNames, record.InputCode));
    file.WriteString(section, "OutputCode", NameOf(kShortPcmCodeNames, record.OutputCode));
    if (UsesListA(record.Model)) {
        file.WriteString(section, "LoopBandwidth",
                         NameOf(kLoopBandwidthNamesA, record.LoopBandwidth));
    } else if (UsesListB(record.Model)) {
        // For model 4, bandwidth 3 is written as the name at index 3, 8 as "8", and 12 as "-1",
        // which reads back as -1 and not as 12.
        const std::int32_t bandwidth = record.LoopBandwidth;
        file.WriteString(section, "LoopBandwidth",
                         bandwidth >= 0 && bandwidth <= 7 ? NameOf(kLoopBandwidthNamesB, bandwidth)
                         : bandwidth == kAutoBandwidth    ? std::string("8")
                                                          : std::string("-1"));
    }
    file.WriteInt(section, "BitRate", static_cast<std::int32_t>(record.BitRate));
    SaveProfileFields(file, section, "", kSettingsBools, &record);
    return CommitProfileFile(file, fileName);
}

bool ReadBitsyncSettings(const std::string& fileName, BitsyncSetupRecord& record,
                         const std::string& section) {
    const common::ProfileSnapshot file(fileName);
    // Model comes first because the bandwidth below is decoded by record.Model; with this key
    // missing, the list follows the model the caller passed in.
    ReadName(file, section, "Model", kBitsyncModelNames, record.Model);
    ReadName(file, section, "InputSource", kBitsyncInputNames, record.InputSource);
    ReadName(file, section, "InputCode", kPcmCodeNames, record.InputCode);
    ReadName(file, section, "OutputCode", kShortPcmCodeNames, record.OutputCode);
    std::string bandwidth;
    if (file.ReadString(section, "LoopBandwidth", bandwidth)) {
        if (UsesListA(record.Model)) {
            record.LoopBandwidth = BitsyncNameIndex(kLoopBandwidthNamesA, bandwidth);
        } else if (UsesListB(record.Model)) {
            record.LoopBandwidth = bandwidth == "8" ? kAutoBandwidth
                                   : bandwidth == "-1"
                                       ? kUnknownBandwidth
                                       : BitsyncNameIndex(kLoopBandwidthNamesB, bandwidth);
        }
    }
    file.ReadUInt(section, "BitRate", 10, record.BitRate);
    LoadProfileFields(file, section, "", kSettingsBools, &record);
    // Must follow LoadProfileFields, which loads this flag from the file: cleared any earlier, a
    // stored YES would switch it back on.
    record.BerTestingEnabled = 0;
    return true;
}

}  // namespace setup
