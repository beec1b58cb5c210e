#pragma once

// A simulator user wave in its profile file (".ORVNSimUserWave"): the label,
// the default value and the count in one section, the values by 1-based
// position in another.

#include <string>

#include "setup/UserDefWaveRecord.h"

namespace setup {

inline constexpr char kUserWaveCommonSection[] = "UserDef Wave Info Common Area";
inline constexpr char kUserWaveValueSection[] = "UserDef Wave Info Word Value Area (1 based)";
inline constexpr int kUserWaveNameLength = 64;

// Writes the label, default value, count and the first NumWords values (at
// most 1,024) in one replacement of the file, then flushes it. False, logged,
// with the file untouched when it cannot be written or the label holds a
// line break.
bool WriteUserDefWaveFile(const std::string& fileName, const UserDefWaveRecord& wave);

// False with the wave untouched when the file does not exist. Otherwise the
// label is cut to 64 characters (one with a line break is refused, logged),
// a missing or invalid default is 0, the count is held to 0-1,024 (0 when
// missing), every value is the default except the positions below the count
// whose keys are present and valid.
bool ReadUserDefWaveFile(const std::string& fileName, UserDefWaveRecord& wave);

}  // namespace setup
