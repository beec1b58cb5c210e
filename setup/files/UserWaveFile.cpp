/*
 * Moves a simulator user wave between its record and its profile file. Writing gathers every key
 * in one batch, which CommitProfileFile then puts on disk together. Reading takes one snapshot of
 * the file and fills the record in an order that matters: the default value and the count have to
 * be known before the values are set.
 */
#include "setup/files/UserWaveFile.h"

#include <algorithm>
#include <cstring>

#include "common/Profile.h"
#include "common/ProfileSnapshot.h"
#include "setup/files/ProfileFields.h"

namespace setup {
namespace {

std::uint32_t HeldCount(std::uint32_t count) {
    return std::min<std::uint32_t>(count, kUserWaveValues);
}

}  // namespace

bool WriteUserDefWaveFile(const std::string& fileName, const UserDefWaveRecord& wave) {
    common::ProfileWriteBatch batch(fileName);
    batch.WriteString(kUserWaveCommonSection, "Name",
                      std::string(wave.Name, strnlen(wave.Name, sizeof(wave.Name))));
    batch.WriteInt(kUserWaveCommonSection, "DefaultValue", wave.DefaultValue);
    batch.WriteInt(kUserWaveCommonSection, "NumWords", static_cast<std::int32_t>(wave.NumWords));
    // Keys count from 1, so Values[0] goes under "1". HeldCount keeps the loop inside the array
    // when NumWords is larger than it.
    for (std::uint32_t i = 0; i < HeldCount(wave.NumWords); ++i) {
        batch.WriteInt(kUserWaveValueSection, std::to_string(i + 1), wave.Values[i]);
    }
    return CommitProfileFile(batch, fileName);
}

bool ReadUserDefWaveFile(const std::string& fileName, UserDefWaveRecord& wave) {
    const common::ProfileSnapshot file(fileName);
    if (!file.Exists()) return false;

    // Zeroed first, so a shorter label leaves no tail of the old one and a refused label leaves
    // the name empty.
    std::memset(wave.Name, 0, sizeof(wave.Name));
    std::string name;
    if (ReadOneLineText(file, kUserWaveCommonSection, "Name", name)) {
        std::memcpy(wave.Name, name.data(),
                    std::min<std::size_t>(name.size(), kUserWaveNameLength));
    }
    std::uint32_t number = 0;
    wave.DefaultValue = 0;
    if (file.ReadUInt(kUserWaveCommonSection, "DefaultValue", 10, number)) {
        wave.DefaultValue = static_cast<std::uint16_t>(number);
    }
    // Signed: a negative count is held to 0, not read as four billion.
    std::int32_t count = 0;
    file.ReadInt(kUserWaveCommonSection, "NumWords", count);
    wave.NumWords = static_cast<std::uint32_t>(std::clamp(count, 0, kUserWaveValues));

    // Has to come after the default is read and before the keyed values: with default 7, count 3
    // and only key "2" present as 9, the values become 7, 9, 7 and then 7 to the end.
    std::fill(std::begin(wave.Values), std::end(wave.Values), wave.DefaultValue);
    for (std::uint32_t i = 0; i < wave.NumWords; ++i) {
        if (file.ReadUInt(kUserWaveValueSection, std::to_string(i + 1), 10, number)) {
            wave.Values[i] = static_cast<std::uint16_t>(number);
        }
    }
    return true;
}

}  // namespace setup
