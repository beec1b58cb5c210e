#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

inline constexpr int kUserWaveValues = 1024;

// One user-defined simulator wave: a value per minor frame of the major frame,
// and a default for the frames past NumWords.
struct UserDefWaveRecord {
    std::uint32_t NumWords;  // 0-1024
    std::uint16_t Values[kUserWaveValues];
    std::uint16_t DefaultValue;
    char Name[66];  // at most 64 characters; empty: unnamed
};

static_assert(sizeof(UserDefWaveRecord) == 2120);
static_assert(offsetof(UserDefWaveRecord, Values) == 4);
static_assert(offsetof(UserDefWaveRecord, DefaultValue) == 2052);
static_assert(offsetof(UserDefWaveRecord, Name) == 2054);

}  // namespace setup
